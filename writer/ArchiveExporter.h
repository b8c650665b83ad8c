// Saving the decompiled sources of a whole archive as a ZIP archive of ".java" files.
#pragma once

#include "util/Array.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class Loader;
class wxFFileOutputStream;
class wxFFileInputStream;
class wxZipInputStream;
class wxZipOutputStream;

/// Walks an archive's entries in steps: every top-level class becomes a ".java" entry
/// decompiled by the export printer, inner classes whose outer class exists are left out
/// (they are printed inside it), and every other entry, directories included, is copied
/// unchanged with its compressed data. A class that fails still gets its entry with
/// whatever was printed; the export goes on.
///
/// The output is written under a temporary name beside the output path and renamed over
/// it only by Finish, so a failed or cancelled export never destroys an earlier file.
/// Errors are raised as IOException or LoaderException with a message for the user.
class ArchiveExporter {
public:
    /// Makes a loader over the archive; called on each worker thread, which deletes it.
    using LoaderFactory = std::function<Loader*()>;
    /// Called on the decompiling thread with the class's location before it is decompiled
    /// and with the empty text after.
    using ClassObserver = std::function<void(const wxString&)>;

    /// loader supplies the archive's classes (not owned, must outlive the exporter).
    ArchiveExporter(Loader& loader, const wxString& archivePath, const wxString& outputPath);
    /// Removes the temporary file of an export that was not finished.
    ~ArchiveExporter();

    ArchiveExporter(const ArchiveExporter&) = delete;
    ArchiveExporter& operator=(const ArchiveExporter&) = delete;

    /// Decompile on threads worker threads, each with a loader from factory. Call before
    /// Open. The output is the same whatever the number of threads.
    void SetThreads(uint32_t threads, LoaderFactory factory);
    void SetClassObserver(ClassObserver observer) { classObserver = std::move(observer); }
    /// The export printer's line placement (on by default) and label listing (off); see
    /// JarSourcePrinter. Call before Open.
    void SetPrinterSettings(bool placeLines, bool listLabels) {
        linePlacement = placeLines;
        labelListing = listLabels;
    }

    /// Reads the archive's catalogue and creates the temporary output file.
    void Open();

    /// Processes at most maxEntries entries; false when no entry was left to take.
    bool Step(uint32_t maxEntries);

    /// Completes the output archive and moves it to the output path.
    void Finish();

    /// Stops the export and removes the temporary file; the output path is left alone.
    void Cancel();

    uint32_t GetTotal() const { return total; }
    uint32_t GetDone() const { return done; }
    /// Number of ".java" entries written and, among them, of classes that raised.
    uint32_t GetClassCount() const { return classCount; }
    uint32_t GetFailedCount() const { return failedCount; }

private:
    struct Job;
    struct Workers;
    enum Action : uint8_t { kCopy, kDecompile, kSkip };

    /// Decompiles entryPath into a new memory buffer (whatever the printer held when it failed).
    static void Decompile(Loader& loader, const wxString& location, const wxString& entryPath, Job& job,
                          const ClassObserver& observer, bool placeLines, bool listLabels);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop();
    void CloseStreams();

    Loader& loader;
    wxString archivePath;
    wxString outputPath;
    wxString temporaryPath; ///< Empty until Open created it, and again once renamed or removed
    uint32_t threads = 1;
    LoaderFactory loaderFactory;
    ClassObserver classObserver;
    bool linePlacement = true; ///< See SetPrinterSettings
    bool labelListing = false; ///< See SetPrinterSettings

    Array<uint8_t> actions; ///< Per entry in archive order
    PtrList<Job> jobs;      ///< One per class to decompile, in archive order
    uint32_t nextJob = 0;   ///< The job the next decompiled entry takes
    uint32_t total = 0;
    uint32_t done = 0;
    uint32_t classCount = 0;
    uint32_t failedCount = 0;

    std::unique_ptr<wxFFileInputStream> inputFile;
    std::unique_ptr<wxZipInputStream> input;
    std::unique_ptr<wxFFileOutputStream> outputFile;
    std::unique_ptr<wxZipOutputStream> output;
    std::unique_ptr<Workers> workers;
};
