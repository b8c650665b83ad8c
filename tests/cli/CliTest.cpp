// vorlek-cli as a user runs it: exit codes, messages and the texts it writes.
#include "classfile/Opcodes.h"
#include "support/ClassAssembler.h"
#include "tests/loader/LoaderTestSupport.h"
#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace writer_testing;

namespace {

// Starts the built vorlek-cli binary as a separate process and checks its exit status, its two
// output streams and the files it leaves behind. Most tests go through Cli, which runs a shell
// command and hands back a CliRun; the signal test forks by itself because it needs the process
// id. Inputs are compiled fixtures, small archives and class files made on the spot, or an
// installed guava.jar, without which those tests are skipped. Across the tests, status 2 stands
// for a refused command line or input, 1 for a class or output that could not be written, and 3
// for an export that finished with errors.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller
// comparing two files has to make sure there was something to compare.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments pass through the shell, so a path with spaces or parentheses must arrive quoted.
// All calls share one directory, made on the first call, and overwrite the same two files there;
// runs must therefore follow one another, and the texts are copied out before returning.
CliRun Cli(const std::string& arguments) {
    static const std::string directory = testing_support::MakeTempDir();
    std::string out = directory + "/out", err = directory + "/err";
    std::string command =
        std::string(VORLEK_BINARY_DIR) + "/vorlek-cli " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    // -1 stands for a command that did not exit normally; it equals none of the statuses the tests
    // expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

} // namespace

TEST(Cli, ExplainsItsUseAndRejectsBadCommandLines) {
    CliRun help = Cli("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("vorlek-cli export [-j N] [-v] IN.jar OUT.src.zip")) << help.out;
    // In turn: no command, an unknown one, missing operands, a thread count of zero and an unknown
    // option.
    for (const char* arguments : {"", "frobnicate", "print", "export only-one.jar", "export -j 0 a.jar b.zip",
                                  "export -x a.jar b.zip"}) {
        CliRun run = Cli(arguments);
        EXPECT_EQ(2, run.status) << arguments;
        EXPECT_NE(std::string::npos, run.err.find("Usage:")) << arguments << "\n" << run.err;
    }
}

TEST(Cli, RejectsInvalidInputFilesWithTheCheckThatFailed) {
    std::string directory = testing_support::MakeTempDir();
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the tool starts.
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
    // The refused export must not have created its output: stat has to fail.
    struct stat info;
    EXPECT_NE(0, stat((directory + "/out.zip").c_str(), &info));
}

TEST(Cli, PrintsAClassFileOrAnArchiveEntryAsTheExportWritesIt) {
    // The expected text is produced inside the test process, so both runs below are compared in
    // full with what the library writes.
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
    // The folders have to match the package in the class name, because the message checked below
    // names the root above them and the entry a/b/C.class separately.
    mkdir((root + "/a").c_str(), 0700);
    mkdir((root + "/a/b").c_str(), 0700);
    std::ofstream(root + "/a/b/C.class", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CliRun run = Cli("print " + root + "/a/b/C.class");
    EXPECT_EQ(1, run.status);
    // Nothing may reach standard output when the class fails, so a redirected file does not end up
    // holding half a class.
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
    // Slurp gives an empty string for a missing file, and two missing archives would compare
    // equal; the size check rules that out.
    EXPECT_GT(bytes.size(), 100u);
    // Whole archives are compared, so the order of entries and their metadata must not depend on
    // which thread finishes first.
    EXPECT_EQ(bytes, Slurp(directory + "/three.src.zip"));

    CliRun unwritable =
        Cli("export " + testing_support::FixtureJar("g") + " " + directory + "/no/such/dir.src.zip");
    // The input is fine and only the output cannot be created, hence 1 and not the 2 of a refused
    // input.
    EXPECT_EQ(1, unwritable.status);
    EXPECT_NE(std::string::npos, unwritable.err.find("Can not create file")) << unwritable.err;
}

namespace {

// Errors are not reported: a source that cannot be read leaves an empty target, which shows up
// only when the tool is run on it.
void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// A folder that cannot be opened yields an empty list, just like one without matches. Names
// shorter than the prefix never match.
std::vector<std::string> FilesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

} // namespace

TEST(Cli, PrintsAClassFileWhateverItsNameAndFindsItsMembersBesideIt) {
    std::string expected = DecompileFixture("g", "fixtures/writer/Deep.class", true);
    // A renamed file, one whose folder does not match its package, and names that are not
    // valid UTF-8, which must reach the file system as the same bytes.
    for (const std::string& name : {std::string("Renamed.class"), std::string("download (1).class"),
                                    std::string("bad\xFF\xFE.class"), std::string("\xE9t\xE9/Deep.class")}) {
        std::string directory = testing_support::MakeTempDir();
        std::string path = directory + "/" + name;
        // Only the last name contains a folder, which has to exist before the copy.
        size_t slash = name.find('/');
        if (slash != std::string::npos)
            mkdir((directory + "/" + name.substr(0, slash)).c_str(), 0700);
        // The folder of the copied file with its closing slash: for D/Renamed.class this is D/,
        // for the last name it includes the extra folder.
        std::string beside = path.substr(0, path.find_last_of('/') + 1);
        CopyFile(testing_support::FixturePath("g", "fixtures/writer/Deep.class"), path);
        // The members keep their own names even beside Renamed.class, since they are looked up by
        // the class names in the file and not by the name the file was given.
        for (const char* member : {"Deep$Middle.class", "Deep$Middle$Innermost.class"})
            CopyFile(testing_support::FixturePath("g", std::string("fixtures/writer/") + member), beside + member);
        // The single quotes keep the shell from splitting "download (1).class" or reading its
        // parentheses.
        CliRun run = Cli("print '" + path + "'");
        EXPECT_EQ(0, run.status) << name << "\n" << run.err;
        EXPECT_EQ(expected, run.out) << name;
    }
}

TEST(Cli, ExportSaysWhatFailedInItsSummaryStatusAndWithVerboseList) {
    std::string directory = testing_support::MakeTempDir();
    loader_test::ZipItem bad, evil, fine;
    bad.name = "bad/Bad.class";
    // The magic number is right and the rest is not a class, so the entry is taken for a class and
    // fails while being read.
    bad.data = "\xCA\xFE\xBA\xBE truncated";
    // The name climbs out of the folder an archive would be unpacked into, which is why the export
    // leaves the entry out.
    evil.name = "../evil.txt";
    evil.data = "evil";
    fine.name = "fine.txt";
    fine.data = "fine";
    loader_test::WriteFile(directory + "/in.jar", loader_test::BuildZip({fine, evil, bad}));
    std::string arguments = directory + "/in.jar " + directory + "/out.src.zip";
    CliRun quiet = Cli("export " + arguments);
    // 3 means that the archive was written but something in it went wrong; the last check of this
    // test confirms that the file is there.
    EXPECT_EQ(3, quiet.status) << quiet.err;
    EXPECT_NE(std::string::npos, quiet.err.find("Exported 3 entries, 1 classes (1 with errors, 0 methods as "
                                                "byte code in 0 classes, 1 entries left out)"))
        << quiet.err;
    // Without -v only the totals appear, not the single entries behind them.
    EXPECT_EQ(std::string::npos, quiet.err.find("left out: the name")) << quiet.err;
    CliRun verbose = Cli("export -v -j 2 " + arguments);
    EXPECT_EQ(3, verbose.status) << verbose.err;
    EXPECT_NE(std::string::npos, verbose.err.find("  '../evil.txt' left out: the name is not safe")) << verbose.err;
    EXPECT_NE(std::string::npos, verbose.err.find("  'bad/Bad.class' failed: ")) << verbose.err;
    struct stat status;
    EXPECT_EQ(0, stat((directory + "/out.src.zip").c_str(), &status)) << "the export still completes";
}

TEST(Cli, AnExportEndedBySignalLeavesNoTemporaryFile) {
    const std::string guava = "/usr/share/java/guava.jar";
    struct stat status;
    if (stat(guava.c_str(), &status) != 0)
        GTEST_SKIP() << "needs a large jar: " << guava;
    std::string cli = std::string(VORLEK_BINARY_DIR) + "/vorlek-cli";
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        std::string directory = testing_support::MakeTempDir();
        std::string output = directory + "/out.src.zip";
        // Forked by hand, because std::system would not give the process id that kill needs.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            // Only standard error is silenced, so the export's messages stay out of the test log.
            dup2(null, 2);
            execl(cli.c_str(), cli.c_str(), "export", "-j", "2", guava.c_str(), output.c_str(), nullptr);
            // Reached only when execl fails. _exit ends the child at once, without running the
            // exit handlers it inherited from the test program.
            _exit(127);
        }
        // Wait for the temporary file, then end the export while it writes.
        bool started = false;
        for (int i = 0; i < 2000 && !started; ++i) {
            // The temporary file's name begins with the output's name, so a single match means
            // that writing has begun. The loop looks up to 2000 times, 5 ms apart, which makes
            // about ten seconds.
            started = FilesStartingWith(directory, "out.src.zip").size() == 1; // the temporary file
            if (!started)
                usleep(5000);
        }
        EXPECT_TRUE(started) << "signal " << signalNumber;
        kill(child, signalNumber);
        int waited = 0;
        // The child must be gone before the folder is examined, and waiting for it also collects
        // its status.
        ASSERT_EQ(child, waitpid(child, &waited, 0));
        if (WIFEXITED(waited) && WEXITSTATUS(waited) == 0)
            continue; // finished before the signal came: nothing to check
        // Cleaning up and then exiting with a code is not enough: the process has to end by the
        // signal itself, so that its parent can see why it stopped.
        EXPECT_TRUE(WIFSIGNALED(waited) && WTERMSIG(waited) == signalNumber) << "signal " << signalNumber;
        // The finished archive would match the prefix as well, so an interrupted export may leave
        // neither file.
        EXPECT_EQ(std::vector<std::string>(), FilesStartingWith(directory, "out.src.zip")) << "signal " << signalNumber;
    }
}

namespace {

// The bytes of a class name with a fine method and one method per name in failing, each
// ending in a goto past its code (bad input).
std::string FailingClassBytes(const std::string& name, const std::vector<std::string>& failing) {
    testing_support::ClassAssembler out;
    uint16_t self = out.Class(name);
    out.Method(0x0009, "fine", "()I", 1, 0, {0x10, 7, 0xac}); // bipush 7; ireturn
    // The goto sits at offset 0 and its operand 0x0064 is 100, while the code is only 3 bytes
    // long, so the target lies outside it.
    for (const std::string& method : failing)
        out.Method(0x0009, method, "()V", 0, 0, {0xa7, 0x00, 0x64}); // goto +100
    // The assembler writes to a path, so the class takes a detour through a folder of its own and
    // comes back as a string for the archive.
    std::string path = testing_support::MakeTempDir() + "/C.class";
    out.Write(path, self);
    return Slurp(path);
}

} // namespace

TEST(Cli, PrintAndExportListEveryFailureWithItsPassAndCountThemTruly) {
    std::string directory = testing_support::MakeTempDir();
    loader_test::ZipItem two, one, none;
    two.name = "f/Two.class";
    // Two failing methods here, one in f/One and none in f/None: that makes the 3 methods in 2
    // classes, out of 3 classes, that the export must report.
    two.data = FailingClassBytes("f/Two", {"first", "second"});
    one.name = "f/One.class";
    one.data = FailingClassBytes("f/One", {"only"});
    none.name = "f/None.class";
    none.data = FailingClassBytes("f/None", {});
    loader_test::WriteFile(directory + "/in.jar", loader_test::BuildZip({two, one, none}));

    CliRun print = Cli("print -v " + directory + "/in.jar f/Two.class");
    // A method shown as byte code is still a usable result, so printing succeeds.
    EXPECT_EQ(0, print.status) << print.err;
    // The expected text runs on into the next line, which ties the error comment to the
    // declaration of the method it concerns.
    EXPECT_NE(std::string::npos,
              print.out.find("// ERROR // instructions: bad input: Branch to offset 100 outside "
                             "the instructions\n  public static void first()"))
        << print.out;
    EXPECT_NE(std::string::npos, print.err.find("2 methods shown as byte code, 2 failures shown"))
        << print.err;
    EXPECT_NE(
        std::string::npos,
        print.err.find(
            "  f.Two.second()V: instructions: bad input: Branch to offset 100 outside the instructions"))
        << print.err;
    CliRun quietPrint = Cli("print " + directory + "/in.jar f/Two.class");
    // The same class without -v: the failures stay visible in the printed text, but nothing goes
    // to standard error.
    EXPECT_EQ("", quietPrint.err);

    // Methods shown as byte code are counted, with the classes that hold them; they leave
    // the exit status alone.
    CliRun run = Cli("export -v " + directory + "/in.jar " + directory + "/out.src.zip");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(
        std::string::npos,
        run.err.find("3 classes (0 with errors, 3 methods as byte code in 2 classes, 0 entries left out)"))
        << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("  f.One.only()V: instructions: bad input: Branch to offset 100"))
        << run.err;
}

TEST(Cli, ListsThePassesInOrderAndSkipsTheOnesNamed) {
    CliRun passes = Cli("print --passes");
    EXPECT_EQ(0, passes.status) << passes.err;
    size_t at = 0;
    for (const char* name :
         {"field-names", "methods", "instructions", "local-variables", "synthetic-access", "expressions",
          "structuring.try-blocks", "structuring.control-flow", "scaffolding", "try-with-resources",
          "for-each", "dup-store-declarations", "lambda-bodies", "field-values", "method-trims",
          "enum-values", "non-sealed", "references", "hiding-names", "local-classes", "generic-casts"}) {
        // Each search starts at the previous match, so a pass listed too early is not found. The
        // spaces around the name keep it from matching inside a longer one.
        size_t found = passes.out.find(std::string(" ") + name + " ", at);
        ASSERT_NE(std::string::npos, found) << name << " after " << at << "\n" << passes.out;
        EXPECT_NE(std::string::npos, passes.out.find("=>", found)) << name;
        at = found;
    }

    std::string fixture = testing_support::FixturePath("g", "fixtures/foreach/ForEachLoops.class");
    CliRun whole = Cli("print " + fixture);
    EXPECT_EQ(0, whole.status) << whole.err;
    EXPECT_NE(std::string::npos, whole.out.find("for (int x : xs)")) << whole.out;
    CliRun skipped = Cli("print --skip for-each " + fixture);
    EXPECT_EQ(0, skipped.status) << skipped.err;
    // Without the pass the loop must fall back to its iterator calls, and the method must still be
    // written without an error.
    EXPECT_EQ(std::string::npos, skipped.out.find("for (int x : xs)")) << skipped.out;
    EXPECT_NE(std::string::npos, skipped.out.find(".iterator()")) << skipped.out;
    EXPECT_EQ(std::string::npos, skipped.out.find("// ERROR //")) << skipped.out;

    // Leaving out the list preparation leaves every list unprepared, a catch block's too: its
    // conditional expression stops the method as it does one in the method's own list.
    std::string paths = testing_support::FixturePath("g", "fixtures/labels/ReturnPaths.class");
    EXPECT_NE(std::string::npos, Cli("print " + paths).out.find("return ((e.getMessage() == null) ? 0 : -1);"));
    CliRun unprepared = Cli("print -v --skip structuring.lists " + paths);
    EXPECT_EQ(0, unprepared.status) << unprepared.err;
    for (const char* method : {"handle(Ljava/io/IOException;)I", "parse(Ljava/lang/String;Z)I"})
        EXPECT_NE(std::string::npos,
                  unprepared.err.find(std::string(method) +
                                      ": structuring.control-flow: Unresolved conditional expression"))
            << method << "\n" << unprepared.err;

    // An unknown pass, a pass that is listed but may not be left out, and an option without its
    // value, where the fixture's path stands in the place of the pass name.
    for (const char* arguments : {"--skip nosuch", "--skip methods", "--skip"}) {
        CliRun refused = Cli(std::string("print ") + arguments + " " + fixture);
        EXPECT_EQ(2, refused.status) << arguments;
        // Refused before anything is printed, so a mistyped name cannot pass for a result.
        EXPECT_EQ("", refused.out) << arguments;
    }
    EXPECT_NE(std::string::npos, Cli("print --skip nosuch " + fixture).err.find("There is no pass 'nosuch'"));
}

TEST(Cli, AnInnerConstructorWithoutVariableTableLosesOnlyItsGeneratedStatements) {
    // guava's inner classes have no variable table in their constructors: the analysis
    // declares the outer instance's slot before this.this$0 = ...; super(), and that bare
    // declaration made the whole constructor a listing.
    const std::string guava = "/usr/share/java/guava.jar";
    struct stat status;
    if (stat(guava.c_str(), &status) != 0)
        GTEST_SKIP() << "needs " << guava;
    CliRun print = Cli("print -v " + guava + " com/google/common/collect/AbstractBiMap.class");
    EXPECT_EQ(0, print.status) << print.err;
    // With -v a failing pass is listed by name, so its absence shows that the pass got through
    // every constructor of the class.
    EXPECT_EQ(std::string::npos, print.err.find("method-trims")) << print.err;
    // The outer instance's field is generated, so neither its declaration nor its assignment may
    // show up anywhere in the text.
    EXPECT_EQ(std::string::npos, print.out.find("this$0")) << print.out;
    EXPECT_NE(std::string::npos, print.out.find("private class KeySet extends ForwardingSet<K> {\n")) << print.out;
}
