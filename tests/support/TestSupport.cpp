// Helpers shared by the test suites.
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

// Builds fixture paths under VORLEK_FIXTURE_DIR, reads whole files and makes temporary
// directories, throwing std::runtime_error when a file can't be opened or a directory can't be
// made.
std::string FixturePath(const std::string& variant, const std::string& entry) {
    return std::string(VORLEK_FIXTURE_DIR) + "/" + variant + "/" + entry;
}

std::string FixtureJar(const std::string& variant) {
    return std::string(VORLEK_FIXTURE_DIR) + "/fixtures-" + variant + ".jar";
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeTempDir() {
    // A writable array, because mkdtemp replaces the six X characters in place and returns a
    // pointer to this same buffer.
    char pattern[] = "/tmp/vorlek-test-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return dir;
}

} // namespace testing_support
