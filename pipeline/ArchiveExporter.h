// Saving the decompiled sources of a whole archive as a ZIP archive of ".java" files.
#pragma once

#include "util/Array.h"
#include "util/List.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class JarLoader;
class JdkImageLoader;
class Loader;

/// Walks an archive's entries in steps: every top-level class becomes a ".java" entry
/// decompiled by the export printer, inner classes whose outer class exists are left out
/// (they are printed inside it), and every other entry, directories included, is copied
/// with its compressed data once its CRC is verified. A member class that no exported
/// source took in is exported on its own at the end. A class that fails gets a ".java"
/// holding a comment with the reason; an entry that cannot be read or whose name cannot
/// be written safely is left out and reported; the export goes on.
///
/// The archive's central directory is read once (or taken from the loader when it reads
/// the same archive) and shared by all threads; each worker decompiles and compresses
/// whole entries, and the writing thread only puts them in archive order, so workers wait
/// for it only when the finished sources not yet written exceed a memory bound.
///
/// The output is written under a temporary name beside the output path and renamed over
/// it only by Finish, so a failed or cancelled export never destroys an earlier file.
/// Errors that stop the export are raised as IOException or LoaderException with a
/// message for the user.
class ArchiveExporter {
public:
    /// Called on the decompiling thread with the class's location before it is decompiled
    /// and with the empty text after.
    using ClassObserver = std::function<void(const wxString&)>;

    /// loader supplies the archive's classes (not owned, must outlive the exporter); when it
    /// is an archive loader of archivePath its catalogue is used, else the archive is read.
    ArchiveExporter(Loader& loader, const wxString& archivePath, const wxString& outputPath);
    /// Removes the temporary file of an export that was not finished.
    ~ArchiveExporter();

    ArchiveExporter(const ArchiveExporter&) = delete;
    ArchiveExporter& operator=(const ArchiveExporter&) = delete;

    /// Decompile on threads worker threads besides the caller's. Call before Open. The
    /// output is the same whatever the number of threads.
    void SetThreads(uint32_t threads);
    void SetClassObserver(ClassObserver observer) { classObserver = std::move(observer); }
    /// The export printer's line placement (on by default) and label listing (off); see
    /// JarSourcePrinter. Call before Open.
    void SetPrinterSettings(bool placeLines, bool listLabels) {
        linePlacement = placeLines;
        labelListing = listLabels;
    }
    /// Finished sources held for the writer at most (bytes, compressed); for tests.
    void SetBufferLimit(size_t bytes) { bufferLimit = bytes; }

    /// Reads the archive's catalogue and creates the temporary output file.
    void Open();

    /// Processes at most maxEntries entries; false when no entry was left to take.
    bool Step(uint32_t maxEntries);

    /// Completes the output archive and moves it to the output path.
    void Finish();

    /// Stops the export and removes the temporary file; the output path is left alone.
    void Cancel();

    /// The file being written until Finish renames it; empty before Open and after.
    const wxString& GetTemporaryPath() const { return temporaryPath; }

    uint32_t GetTotal() const { return total; }
    uint32_t GetDone() const { return done; }
    /// Number of ".java" entries written and, among them, of classes that raised.
    uint32_t GetClassCount() const { return classCount; }
    uint32_t GetFailedCount() const { return failedCount; }
    /// Entries of the input left out of the output (unreadable, unsafe name, duplicate).
    uint32_t GetLeftOutCount() const { return leftOutCount; }
    /// Methods written as byte code listings in the exported sources, and the classes
    /// (exported sources) that hold at least one.
    uint32_t GetFailedMethodCount() const { return failedMethodCount; }
    uint32_t GetClassesWithFailedMethods() const { return classesWithFailedMethods; }
    /// One line per entry that failed, was left out or was renamed, in output order; names
    /// are escaped for display.
    const wxArrayString& GetProblems() const { return problems; }

private:
    struct Item;
    struct Job;
    struct Workers;
    struct JobTools;
    class Output;

    void BuildCatalogue();
    /// Decompiles and compresses one class into job with tools (on the calling thread).
    void RunJob(Job& job, JobTools& tools);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop();
    /// Waits for the job (running it here when there are no workers) and writes it.
    void WriteJob(Job& job);
    void WriteItem(uint32_t index);
    /// After the last entry: member classes that no written source took in get jobs of
    /// their own; false when there were none.
    bool QueueOrphans();
    void AddProblem(const wxString& text);

    Loader& loader;
    wxString archivePath;
    wxString outputPath;
    wxString temporaryPath; ///< Empty until Open created it, and again once renamed or removed
    uint32_t threads = 1;
    size_t bufferLimit = size_t(64) << 20;
    ClassObserver classObserver;
    bool linePlacement = true; ///< See SetPrinterSettings
    bool labelListing = false; ///< See SetPrinterSettings

    std::unique_ptr<JarLoader> ownLoader; ///< When loader does not read this archive
    std::unique_ptr<JobTools> ownTools;   ///< What jobs run without workers use, made with the first
    JarLoader* archive = nullptr;         ///< The archive loader every read goes through
    /// The platform's classes for the analysis, opened with the archive; may be null. Every
    /// worker reads it.
    std::unique_ptr<JdkImageLoader> platform;
    PtrList<Item> items;                  ///< One per central directory entry, then the orphans
    PtrList<Job> jobs;                    ///< One per class to decompile, in output order
    uint32_t nextItem = 0;                ///< The item the next step writes
    uint32_t nextJob = 0;                 ///< The job the next decompiled item takes
    bool orphansQueued = false;
    uint32_t total = 0;
    uint32_t done = 0;
    uint32_t classCount = 0;
    uint32_t failedCount = 0;
    uint32_t leftOutCount = 0;
    uint32_t failedMethodCount = 0;
    uint32_t classesWithFailedMethods = 0;
    wxArrayString problems;

    std::unique_ptr<Output> output;
    std::unique_ptr<Workers> workers;
};
