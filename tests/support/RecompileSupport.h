// Recompiling decompiled text with javac, for the tests that require valid Java.
#pragma once

#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

/// javac's exit status for source written at relativePath into a fresh directory, with
/// extraOptions (already quoted) before the file; its messages in log.
inline int RunJavac(const std::string& relativePath, const std::string& source,
                    const std::string& extraOptions, std::string& log) {
    std::string dir = MakeTempDir();
    std::string path = dir + "/src/" + relativePath;
    std::string parent = path.substr(0, path.rfind('/'));
    std::system(("mkdir -p '" + parent + "' '" + dir + "/out' '" + dir + "/empty'").c_str());
    std::ofstream(path) << source;
    std::string logPath = dir + "/javac.log";
    std::string options = extraOptions;
    size_t empty = options.find("@EMPTY@");
    if (empty != std::string::npos)
        options.replace(empty, 7, dir + "/empty");
    int status = std::system(
        ("javac -nowarn " + options + " -d '" + dir + "/out' '" + path + "' > '" + logPath + "' 2>&1")
            .c_str());
    std::ifstream in(logPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf '" + dir + "'").c_str());
    return status;
}

/// javac's exit status for source written at relativePath into a fresh directory; its
/// messages in log.
inline int RecompileWithJavac(const std::string& relativePath, const std::string& source, std::string& log) {
    return RunJavac(relativePath, source, "", log);
}

/// javac's exit status for the source compiled against the fixture classes of a variant
/// ("g", "gnone", "r8") and nothing else; its messages in log.
inline int RecompileAgainstFixtures(const std::string& variant, const std::string& relativePath,
                                    const std::string& source, std::string& log) {
    std::string classPath = std::string(VORLEK_FIXTURE_DIR) + "/" + variant;
    return RunJavac(relativePath, source,
                    "-encoding UTF-8 -implicit:none -sourcepath '@EMPTY@' -cp '" + classPath + "'", log);
}

} // namespace testing_support
