// Recompiling decompiled text with javac, for the tests that require valid Java.
#pragma once

#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

/// javac's exit status for source written at relativePath into a fresh directory; its
/// messages in log.
inline int RecompileWithJavac(const std::string& relativePath, const std::string& source, std::string& log) {
    std::string dir = MakeTempDir();
    std::string path = dir + "/" + relativePath;
    std::string parent = path.substr(0, path.rfind('/'));
    std::system(("mkdir -p '" + parent + "' '" + dir + "/out'").c_str());
    std::ofstream(path) << source;
    std::string logPath = dir + "/javac.log";
    int status =
        std::system(("javac -nowarn -d '" + dir + "/out' '" + path + "' > '" + logPath + "' 2>&1").c_str());
    std::ifstream in(logPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf '" + dir + "'").c_str());
    return status;
}

} // namespace testing_support
