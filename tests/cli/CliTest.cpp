// vorlek-cli as a user runs it: exit codes, messages and the texts it writes.
#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace writer_testing;

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CliRun Cli(const std::string& arguments) {
    static const std::string directory = testing_support::MakeTempDir();
    std::string out = directory + "/out", err = directory + "/err";
    std::string command =
        std::string(VORLEK_BINARY_DIR) + "/vorlek-cli " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

} // namespace

TEST(Cli, ExplainsItsUseAndRejectsBadCommandLines) {
    CliRun help = Cli("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("vorlek-cli export [-j N] IN.jar OUT.src.zip")) << help.out;
    for (const char* arguments : {"", "frobnicate", "print", "export only-one.jar", "export -j 0 a.jar b.zip",
                                  "export -x a.jar b.zip"}) {
        CliRun run = Cli(arguments);
        EXPECT_EQ(2, run.status) << arguments;
        EXPECT_NE(std::string::npos, run.err.find("Usage:")) << arguments << "\n" << run.err;
    }
}

TEST(Cli, RejectsInvalidInputFilesWithTheCheckThatFailed) {
    std::string directory = testing_support::MakeTempDir();
    std::ofstream(directory + "/short.class") << "ab";
    std::ofstream(directory + "/wrong.jar") << "not a zip";
    struct Case {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"print " + directory + "/missing.class", "File not exists."},
        {"print " + directory + "/short.class", "Invalid size."},
        {"print " + directory + "/wrong.jar Some.class", "Invalid magic number."},
        {"export " + directory + "/wrong.jar " + directory + "/out.zip", "Invalid magic number."},
    };
    for (const Case& c : cases) {
        CliRun run = Cli(c.arguments);
        EXPECT_EQ(2, run.status) << c.arguments;
        EXPECT_NE(std::string::npos, run.err.find("Invalid input file '")) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.reason)) << run.err;
    }
    struct stat info;
    EXPECT_NE(0, stat((directory + "/out.zip").c_str(), &info));
}

TEST(Cli, PrintsAClassFileOrAnArchiveEntryAsTheExportWritesIt) {
    std::string expected = DecompileFixture("g", "fixtures/writer/Deep.class", true);
    CliRun file = Cli(testing_support::FixturePath("g", "fixtures/writer/Deep.class").insert(0, "print "));
    EXPECT_EQ(0, file.status) << file.err;
    EXPECT_EQ(expected, file.out);
    CliRun entry = Cli("print " + testing_support::FixtureJar("g") + " fixtures/writer/Deep.class");
    EXPECT_EQ(0, entry.status) << entry.err;
    EXPECT_EQ(expected, entry.out);
    CliRun missing = Cli("print " + testing_support::FixtureJar("g") + " fixtures/writer/Nowhere.class");
    EXPECT_EQ(2, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("has no class entry 'fixtures/writer/Nowhere.class'"))
        << missing.err;
}

TEST(Cli, ReportsAClassThatCannotBeWritten) {
    // The header names a/b/C, so the root and entry are found; the rest of the file is cut.
    classfile_testing::ClassBuilder builder("a/b/C");
    classfile_testing::Bytes bytes = builder.Build();
    bytes.resize(bytes.size() - 6);
    std::string root = testing_support::MakeTempDir();
    mkdir((root + "/a").c_str(), 0700);
    mkdir((root + "/a/b").c_str(), 0700);
    std::ofstream(root + "/a/b/C.class", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CliRun run = Cli("print " + root + "/a/b/C.class");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find("Invalid class file '" + root + "/' 'a/b/C.class': "))
        << run.err;
}

TEST(Cli, ExportsAnArchiveTheSameOnAnyNumberOfThreads) {
    std::string directory = testing_support::MakeTempDir();
    CliRun one = Cli("export " + testing_support::FixtureJar("g") + " " + directory + "/one.src.zip");
    EXPECT_EQ(0, one.status) << one.err;
    EXPECT_NE(std::string::npos, one.err.find("Exported ")) << one.err;
    CliRun three =
        Cli("export -j 3 " + testing_support::FixtureJar("g") + " " + directory + "/three.src.zip");
    EXPECT_EQ(0, three.status) << three.err;
    std::string bytes = Slurp(directory + "/one.src.zip");
    EXPECT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes, Slurp(directory + "/three.src.zip"));

    CliRun unwritable =
        Cli("export " + testing_support::FixtureJar("g") + " " + directory + "/no/such/dir.src.zip");
    EXPECT_EQ(1, unwritable.status);
    EXPECT_NE(std::string::npos, unwritable.err.find("Can not create file")) << unwritable.err;
}
