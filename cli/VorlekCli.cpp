// vorlek-cli: the headless front end that exports an archive's sources or prints one class.
#include "pipeline/Decompiler.h"
#include "pipeline/Passes.h"
#include "loader/ClassFileLoader.h"
#include "loader/EntryName.h"
#include "loader/FileUtil.h"
#include "loader/JarLoader.h"
#include "loader/JdkImageLoader.h"
#include "loader/ZipArchive.h"
#include "printer/JarSourcePrinter.h"
#include "util/Exception.h"
#include "pipeline/ArchiveExporter.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <langinfo.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Parses the command line, then either exports an archive's sources to a zip or prints one class,
// and turns the outcome into an exit status. The entry point sets up the toolkit, file-name
// conversion and logging first, because the path helpers and input checks depend on them. Each
// command strips its options from argv, checks the input and hands a loader to the exporter or the
// printer. Options land in variables shared across the file, so parsing has to come before the
// work. Exceptions arrive as pointers, and the handlers that report them take ownership.
constexpr int kExitFailure = 1; // the work failed (a class that cannot be written, an I/O error)
constexpr int kExitUsage = 2;   // the command line or an input file is invalid
constexpr int kExitPartly = 3;  // the export completed, but entries or methods failed
// Passed to every Step call of the export loop, which can redraw its progress line only between
// calls.
constexpr uint32_t kEntriesPerStep = 4;

const char kUsage[] =
    "Usage:\n"
    "  vorlek-cli export [-j N] [-v] IN.jar OUT.src.zip\n"
    "      Decompiles every top-level class of IN.jar into a .java entry of OUT.src.zip and\n"
    "      copies every other entry unchanged. -j N decompiles on N threads (the output is\n"
    "      the same for every N). OUT.src.zip is replaced only when the export completes.\n"
    "      -v lists the entries left out or renamed, and every method and member the sources\n"
    "      show as failed, with the pass that gave up and its reason.\n"
    "  vorlek-cli print [-v] [--skip PASS]... FILE.class\n"
    "  vorlek-cli print [-v] [--skip PASS]... IN.jar a/b/C.class\n"
    "      Writes the decompiled source of one class to standard output. FILE.class may\n"
    "      declare any class; its member classes are looked up beside it. -v lists the\n"
    "      methods and members shown as failed, with the pass and the reason, on standard\n"
    "      error. --skip PASS (repeatable) runs the pipeline without that pass, or without\n"
    "      every pass of a group (\"structuring\"), to find the pass behind a wrong output.\n"
    "  vorlek-cli print --passes\n"
    "      Lists the decompiler's passes in the order they run.\n"
    "  export and print also take --no-align, which keeps the layout of braces and blank\n"
    "  lines instead of placing every statement on its source line, and --labels, which ends\n"
    "  each source with a comment listing the line labels the viewer's margin shows.\n"
    "  vorlek-cli --help\n"
    "  vorlek-cli --version\n"
    "Exit status: 0 on success, 1 when the work failed, 2 for an invalid command line or input file,\n"
    "3 when the export completed but classes failed or entries were left out (methods written as byte code\n"
    "are counted in the summary and listed by -v, and do not change the status).\n";

// Path arguments are taken as the bytes they are, through the file-name conversion that
// also opens them (see main).
wxString PathArgument(const char* argument) {
    // wxConvFileName is read at the time of the call, so main must have chosen the conversion
    // before any path is taken.
    wxString text(argument, *wxConvFileName);
    // A failed conversion gives an empty string, so an empty result from a non-empty argument
    // means the bytes could not be converted. An argument that is really empty stays empty.
    if (text.empty() && argument[0] != '\0') {
        bool valid;
        text = ZipArchive::DecodeName(reinterpret_cast<const uint8_t*>(argument), std::strlen(argument), valid);
    }
    return text;
}

// Entry names are matched against names decoded from the archive, so they are decoded alike.
wxString EntryArgument(const char* argument) {
    // The validity flag is dropped: the name is looked up as decoded, and one that matches no
    // entry is reported by the caller.
    bool valid;
    return ZipArchive::DecodeName(reinterpret_cast<const uint8_t*>(argument), std::strlen(argument), valid);
}

// The temporary file of a running export, removed when a signal ends the process. Only
// async-signal-safe calls happen in the handler.
char temporaryFile[4096];
// A flag of this type can be written by the program and read in a signal handler without being
// seen half changed.
volatile std::sig_atomic_t temporaryFileSet = 0;

// Removes the file and then lets the same signal end the process, so the parent sees a death by
// that signal and not an ordinary exit.
void RemoveTemporaryFileAndDie(int signalNumber) {
    if (temporaryFileSet)
        unlink(temporaryFile);
    // The default action must be back before raise, or the signal would enter this handler again.
    // The signal is blocked while the handler runs, so the raised one takes effect on return.
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Copies the path into the static buffer, because the handler can not safely convert or allocate a
// string, and then installs the handler for the three ending signals.
void WatchTemporaryFile(const wxString& path) {
    // Cleared before the copy and set after it, so the handler does not unlink a half-written
    // name.
    temporaryFileSet = 0;
    wxCharBuffer name = path.fn_str();
    // The terminating zero needs a byte too: a name of 4095 bytes fits the buffer, one of 4096
    // does not. A name that does not fit, or is empty, leaves the signal actions as they were.
    if (name.length() == 0 || name.length() >= sizeof temporaryFile)
        return;
    std::memcpy(temporaryFile, name.data(), name.length() + 1);
    temporaryFileSet = 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporaryFileAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

void Error(const wxString& message) {
    std::fprintf(stderr, "vorlek-cli: %s\n", static_cast<const char*>(message.utf8_str()));
}

// Returns the status so that callers can report and leave in one statement. The text goes to
// standard error, which keeps it out of a source redirected from standard output.
int Usage(const wxString& message) {
    Error(message);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Prints the reason the input check logged (a warning naming the failed step) and the
// user-facing message.
int InvalidInput(const wxString& path) {
    // Flushed first so that the logged reason appears before the general message.
    wxLog::FlushActive();
    Error(wxString::Format(wxT("Invalid input file '%s'"), path));
    return kExitUsage;
}

// Set while the options are parsed and read later by both PrintClass and Export.
bool placeLines = true;  // --no-align turns it off
bool listLabels = false; // --labels

/// Takes the layout options out of argv; false for an unknown one.
bool TakeLayoutOptions(int& argc, char** argv) {
    // Compacts argv in place: kept never passes i, so no unread argument is overwritten. From
    // "--labels a.jar b.zip" it leaves "a.jar b.zip" and argc 2. A lone "--" and options with a
    // single dash stay for the caller.
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-align") == 0)
            placeLines = false;
        else if (std::strcmp(argv[i], "--labels") == 0)
            listLabels = true;
        else if (std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0')
            return false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return true;
}

// One line of -v: where the failure is shown and why.
wxString FailureLine(const Failure& failure) {
    return EntryName::Escape(failure.Where(), 300) + wxT(": ") + EntryName::Escape(failure.Describe(), 1100);
}

bool verbose = false;        // -v
wxArrayString skippedPasses; // --skip

int PrintClass(Loader& loader, const wxString& entryPath) {
    wxFFileOutputStream out(stdout);
    JarSourcePrinter printer(out);
    printer.SetLinePlacement(placeLines);
    printer.SetLabelListing(listLabels);
    FailureLog failures;
    try {
        DecompileOptions options;
        options.skippedPasses = &skippedPasses;
        options.failures = &failures;
        std::unique_ptr<JdkImageLoader> platform = JdkImageLoader::OpenPlatformImage();
        options.platformLoader = platform.get();
        Decompiler::DecompileClass(loader, printer, entryPath, options);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        Error(wxString::Format(wxT("Invalid class file '%s' '%s': %s"), loader.GetLocation(),
                               EntryName::Escape(entryPath), EntryName::Escape(DescribeFailure(*e), 1100)));
        return kExitFailure;
    }
    if (verbose) {
        uint32_t listings = 0;
        // Failures with a listing are counted apart but stay in the total: three failures, one of
        // them with a listing, print as "1 method shown as byte code, 3 failures shown".
        for (const Failure* failure : failures)
            if (failure->listing)
                ++listings;
        std::fprintf(stderr, "%u method%s shown as byte code, %u failure%s shown\n", listings,
                     listings == 1 ? "" : "s", failures.GetCount(), failures.GetCount() == 1 ? "" : "s");
        for (const Failure* failure : failures)
            std::fprintf(stderr, "  %s\n", static_cast<const char*>(FailureLine(*failure).utf8_str()));
    }
    // Buffered output may meet a full disk or a closed pipe only when it is flushed, so the state
    // is tested after the sync.
    out.Sync();
    if (!out.IsOk()) {
        Error(wxT("Can not write to standard output."));
        return kExitFailure;
    }
    return 0;
}

// Takes print's own options (-v, --skip PASS, --passes) out of argv; false with a usage
// error in message for a bad one.
bool TakePrintOptions(int& argc, char** argv, bool& listPasses, wxString& message) {
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--passes") == 0) {
            listPasses = true;
        } else if (std::strcmp(argv[i], "--skip") == 0 || std::strncmp(argv[i], "--skip=", 7) == 0) {
            // Index 6 is just past "--skip", so it holds either '=' or the terminating zero.
            // "--skip=structuring" takes its value from index 7, while "--skip structuring"
            // consumes the next argument, and a last "--skip" gives null.
            const char* value = argv[i][6] == '=' ? argv[i] + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value == nullptr) {
                message = wxT("--skip takes the name of a pass (print --passes lists them).");
                return false;
            }
            wxString name = wxString::FromUTF8(value);
            // The name is checked here, so a bad one ends as a usage error before any class is
            // loaded.
            if (!Passes::Skip(nullptr, name, message))
                return false;
            skippedPasses.Add(name);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

int Print(int argc, char** argv) {
    bool listPasses = false;
    wxString message;
    // Must run before TakeLayoutOptions, which rejects any "--" option it does not know and would
    // refuse --skip and --passes.
    if (!TakePrintOptions(argc, argv, listPasses, message))
        return Usage(message);
    if (listPasses) {
        // Layout options are still in argv at this point, so "print --passes --labels" is refused
        // as well.
        if (argc != 0)
            return Usage(wxT("print --passes takes no file."));
        std::fputs(static_cast<const char*>(Passes::Describe().utf8_str()), stdout);
        return 0;
    }
    if (!TakeLayoutOptions(argc, argv))
        return Usage(wxT("Unknown option."));
    if (argc == 1) {
        wxString path = FileUtil::NormalizePath(PathArgument(argv[0]));
        // The kind is tested first, so the content check runs only on a path taken for a class
        // file. The message shows the path as it was typed, not the normalized one.
        if (FileUtil::GetFileKind(path) != FileUtil::kClassFile || !FileUtil::CheckClassFile(path))
            return InvalidInput(PathArgument(argv[0]));
        // Both are filled in from the class file. The entry then names the class to PrintClass in
        // the same way as an archive entry does.
        wxString root;
        wxString entry;
        try {
            FileUtil::GetClassFileRootAndEntry(path, root, entry);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            Error(wxString::Format(wxT("Invalid class file '%s': %s"), path, DescribeFailure(*e)));
            return kExitUsage;
        }
        ClassFileLoader loader(root, path, entry);
        return PrintClass(loader, entry);
    }
    if (argc == 2) {
        wxString path = FileUtil::NormalizePath(PathArgument(argv[0]));
        wxString entry = EntryArgument(argv[1]);
        if (FileUtil::GetFileKind(path) != FileUtil::kArchive || !FileUtil::CheckJarFile(path))
            return InvalidInput(PathArgument(argv[0]));
        try {
            JarLoader loader(path);
            // The suffix test comes first, so a resource that exists in the archive is still
            // refused as a class.
            if (!entry.EndsWith(wxT(".class")) || !loader.CanLoad(entry)) {
                Error(wxString::Format(wxT("'%s' has no class entry '%s'."), path, EntryName::Escape(entry)));
                return kExitUsage;
            }
            return PrintClass(loader, entry);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            Error(DescribeFailure(*e));
            return kExitFailure;
        }
    }
    return Usage(wxT("print takes a class file, or an archive and a class entry."));
}

int Export(int argc, char** argv) {
    // Runs over the whole of argv, so layout options may stand anywhere, even after the file
    // names. The options -v and -j are read only in front of them.
    if (!TakeLayoutOptions(argc, argv))
        return Usage(wxT("Unknown option."));
    uint32_t threads = 1;
    int first = 0;
    // A lone "-" ends the options and counts as a file name. If -j is repeated, the last one wins.
    while (first < argc && argv[first][0] == '-' && argv[first][1] != '\0') {
        const char* option = argv[first];
        const char* value = nullptr;
        if (std::strcmp(option, "-v") == 0) {
            verbose = true;
            ++first;
            continue;
        }
        // Both "-j 4" and "-j4" are accepted. A "-j" with nothing after it matches neither form
        // and is reported as unknown.
        if (std::strcmp(option, "-j") == 0 && first + 1 < argc) {
            value = argv[first + 1];
            first += 2;
        } else if (std::strncmp(option, "-j", 2) == 0 && option[2] != '\0') {
            value = option + 2;
            first += 1;
        } else {
            return Usage(wxString::Format(wxT("Unknown option '%s'."), wxString::FromUTF8(option)));
        }
        char* end = nullptr;
        long n = std::strtol(value, &end, 10);
        // An empty value leaves end at the start, and "8x" leaves it at the 'x'; both are refused.
        // A number too large for long comes back as the largest or smallest long, which the range
        // test catches.
        if (end == value || *end != '\0' || n < 1 || n > 256)
            return Usage(wxString::Format(wxT("-j takes a number of threads from 1 to 256, not '%s'."),
                                          wxString::FromUTF8(value)));
        threads = static_cast<uint32_t>(n);
    }
    if (argc - first != 2)
        return Usage(wxT("export takes an input archive and an output file."));
    wxString inputPath = FileUtil::NormalizePath(PathArgument(argv[first]));
    wxString outputPath = FileUtil::NormalizePath(PathArgument(argv[first + 1]));
    if (FileUtil::GetFileKind(inputPath) != FileUtil::kArchive || !FileUtil::CheckJarFile(inputPath))
        return InvalidInput(PathArgument(argv[first]));

    // Progress rewrites one line with carriage returns, which would only clutter a redirected log.
    bool progress = isatty(fileno(stderr)) != 0;
    try {
        JarLoader loader(inputPath);
        ArchiveExporter exporter(loader, inputPath, outputPath);
        exporter.SetPrinterSettings(placeLines, listLabels);
        exporter.SetThreads(threads);
        // A signal that comes while the temporary file is being created waits until the
        // handler knows its name.
        sigset_t endings, previous;
        sigemptyset(&endings);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&endings, signalNumber);
        pthread_sigmask(SIG_BLOCK, &endings, &previous);
        try {
            exporter.Open();
        } catch (...) {
            // The mask outlives the exception, so it is restored here; otherwise Ctrl-C would stay
            // blocked. The rethrow lets the outer handler report the failure.
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        WatchTemporaryFile(exporter.GetTemporaryPath());
        // A signal held back during Open is delivered now, when the handler is installed and knows
        // the path.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        while (exporter.Step(kEntriesPerStep)) {
            if (progress)
                std::fprintf(stderr, "\rExporting %u/%u entries", exporter.GetDone(), exporter.GetTotal());
        }
        exporter.Finish();
        // The export is finished, so a signal during the summary must no longer unlink that path.
        temporaryFileSet = 0;
        if (progress)
            std::fprintf(stderr, "\r");
        std::fprintf(
            stderr,
            "Exported %u entries, %u classes (%u with errors, %u methods as byte code in %u classes, %u "
            "entries left out) to %s\n",
            exporter.GetDone(), exporter.GetClassCount(), exporter.GetFailedCount(),
            exporter.GetFailedMethodCount(), exporter.GetClassesWithFailedMethods(),
            exporter.GetLeftOutCount(), static_cast<const char*>(outputPath.utf8_str()));
        if (verbose)
            for (const wxString& problem : exporter.GetProblems())
                std::fprintf(stderr, "  %s\n", static_cast<const char*>(problem.utf8_str()));
        if (exporter.GetFailedCount() > 0 || exporter.GetLeftOutCount() > 0)
            return kExitPartly;
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        // Leaves the progress line standing and starts the error on a line of its own.
        if (progress)
            std::fprintf(stderr, "\n");
        Error(DescribeFailure(*e));
        return kExitFailure;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read here, as bytes; the toolkit gets only the program's name, so
    // it does not warn about arguments that are not text in the locale's encoding.
    int toolkitArgc = 1;
    // Lives until main returns, so the toolkit stays initialised for both commands.
    wxInitializer initializer(toolkitArgc, argv);
    if (!initializer.IsOk()) {
        std::fputs("vorlek-cli: Can not initialise the toolkit.\n", stderr);
        return kExitFailure;
    }
    // File names are bytes: under a UTF-8 locale, bytes that are not UTF-8 get characters of
    // their own that convert back to the same bytes, so such a file can still be opened.
    static wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    // Needed before nl_langinfo, which otherwise describes the "C" locale and not the user's. With
    // another codeset the toolkit's own file-name conversion stays in place.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        wxConvFileName = &fileNames;
    // The input checks log their reason as a warning; show it plainly on standard error.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxLog::SetTimestamp(wxString());
    if (argc < 2)
        return Usage(wxT("No command given."));
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
        std::strcmp(command, "help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("vorlek-cli %s\n", VORLEK_VERSION);
        return 0;
    }
    // Drops the program and command names: for "print A.class" Print gets argc 1 with the file as
    // argv[0].
    if (std::strcmp(command, "export") == 0)
        return Export(argc - 2, argv + 2);
    if (std::strcmp(command, "print") == 0)
        return Print(argc - 2, argv + 2);
    return Usage(wxString::Format(wxT("Unknown command '%s'."), wxString::FromUTF8(command)));
}
