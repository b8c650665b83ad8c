// Saving the decompiled sources of a whole archive as a ZIP archive of ".java" files.
#include "writer/ArchiveExporter.h"

#include "classfile/Decompiler.h"
#include "loader/Loader.h"
#include "printer/JarSourcePrinter.h"
#include "util/Exception.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The loaders decode entry names the same way, so the names the exporter sees and the
// names it asks the loader for agree.
wxMBConv& EntryNameConversion() {
    return wxConvWhateverWorks;
}

} // namespace

/// One class to decompile; the result is handed from a worker to the writing thread.
struct ArchiveExporter::Job {
    wxString entryPath;
    std::unique_ptr<wxMemoryOutputStream> result; ///< The entry's text, set once ready
    bool ready = false;
    bool failed = false;
};

/// The decompiling threads and what they share with the writing thread.
struct ArchiveExporter::Workers {
    std::mutex mutex;
    std::condition_variable changed; ///< A job became ready, or room for more jobs
    uint32_t claimed = 0;            ///< Jobs handed to a worker so far
    uint32_t window = 0;             ///< How far ahead of the writer workers may run
    bool stopping = false;
    uint32_t alive = 0; ///< Workers that made their loader and may still take jobs
    PtrList<std::thread> threads;
};

ArchiveExporter::ArchiveExporter(Loader& loader, const wxString& archivePath, const wxString& outputPath)
    : loader(loader), archivePath(archivePath), outputPath(outputPath) {}

ArchiveExporter::~ArchiveExporter() {
    Cancel();
}

void ArchiveExporter::SetThreads(uint32_t threads, LoaderFactory factory) {
    this->threads = threads == 0 ? 1 : threads;
    loaderFactory = std::move(factory);
}

void ArchiveExporter::Open() {
    wxLogNull quiet;
    wxFileName input(archivePath);
    wxFileName output(outputPath);
    input.MakeAbsolute();
    output.MakeAbsolute();
    // Renaming over the archive being read would destroy it.
    if (input.SameAs(output) || input.GetFullPath() == output.GetFullPath())
        throw new IOException(wxString::Format(wxT("The output file '%s' is the input file."), outputPath));

    // The catalogue: what to do with each entry, decided before anything is written.
    {
        wxFFileInputStream file(archivePath);
        if (!file.IsOk())
            throw new LoaderException(wxString::Format(wxT("Can not read file '%s'."), archivePath));
        wxZipInputStream zip(file, EntryNameConversion());
        List<uint8_t> actionList;
        for (;;) {
            std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
            if (!entry)
                break;
            wxString name = entry->GetInternalName();
            uint8_t action = kCopy;
            if (!entry->IsDir() && name.EndsWith(wxT(".class"))) {
                int dollar = name.Find(wxT('$'), true);
                action = dollar != wxNOT_FOUND && loader.CanLoad(name.Left(dollar) + wxT(".class"))
                             ? kSkip
                             : kDecompile;
            }
            if (action == kDecompile) {
                Job* job = new Job();
                job->entryPath = name;
                jobs.Add(job);
            }
            actionList.Add(action);
        }
        if (zip.GetLastError() != wxSTREAM_EOF)
            throw new LoaderException(wxString::Format(wxT("'%s' is not a valid archive."), archivePath));
        actions.SetSize(actionList.GetCount());
        for (uint32_t i = 0; i < actionList.GetCount(); ++i)
            actions[i] = actionList[i];
        total = actionList.GetCount();
    }

    inputFile.reset(new wxFFileInputStream(archivePath));
    if (!inputFile->IsOk())
        throw new LoaderException(wxString::Format(wxT("Can not read file '%s'."), archivePath));
    this->input.reset(new wxZipInputStream(*inputFile, EntryNameConversion()));

    temporaryPath = wxFileName::CreateTempFileName(output.GetFullPath() + wxT("."));
    if (temporaryPath.empty())
        throw new IOException(wxString::Format(wxT("Can not create file '%s'."), outputPath));
    outputFile.reset(new wxFFileOutputStream(temporaryPath));
    if (!outputFile->IsOk())
        throw new IOException(wxString::Format(wxT("Can not create file '%s'."), outputPath));
    this->output.reset(new wxZipOutputStream(*outputFile, -1, EntryNameConversion()));

    if (threads > 1 && loaderFactory)
        StartWorkers();
}

void ArchiveExporter::Decompile(Loader& loader, const wxString& location, const wxString& entryPath, Job& job,
                                const ClassObserver& observer, bool placeLines, bool listLabels) {
    job.result.reset(new wxMemoryOutputStream());
    JarSourcePrinter printer(*job.result);
    printer.SetLinePlacement(placeLines);
    printer.SetLabelListing(listLabels);
    if (observer)
        observer(location + wxT("|") + entryPath);
    try {
        Decompiler::DecompileClass(loader, printer, entryPath);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        job.failed = true;
    } catch (const std::exception&) {
        job.failed = true;
    }
    if (job.failed) {
        // The entry keeps what was printed before the failure.
        try {
            printer.End();
        } catch (Exception* e) {
            delete e;
        }
    }
    if (observer)
        observer(wxString());
}

void ArchiveExporter::StartWorkers() {
    workers.reset(new Workers());
    workers->window = threads * 4;
    workers->alive = threads;
    for (uint32_t i = 0; i < threads; ++i)
        workers->threads.Add(new std::thread([this] { WorkerLoop(); }));
}

void ArchiveExporter::WorkerLoop() {
    // Each thread makes its own loader, so that reading the archive's catalogue for it runs
    // in parallel too. A thread without one leaves its share to the others.
    std::unique_ptr<Loader> workerLoader;
    try {
        workerLoader.reset(loaderFactory());
    } catch (Exception* e) {
        delete e;
    } catch (const std::exception&) {
    }
    if (!workerLoader) {
        {
            std::lock_guard<std::mutex> lock(workers->mutex);
            --workers->alive;
        }
        workers->changed.notify_all();
        return;
    }
    wxString location = loader.GetLocation();
    for (;;) {
        uint32_t index;
        {
            std::unique_lock<std::mutex> lock(workers->mutex);
            workers->changed.wait(lock, [this] {
                return workers->stopping || workers->claimed >= jobs.GetCount() ||
                       workers->claimed < nextJob + workers->window;
            });
            if (workers->stopping || workers->claimed >= jobs.GetCount())
                return;
            index = workers->claimed++;
        }
        Job& job = *jobs[index];
        Decompile(*workerLoader, location, job.entryPath, job, classObserver, linePlacement, labelListing);
        {
            std::lock_guard<std::mutex> lock(workers->mutex);
            job.ready = true;
        }
        workers->changed.notify_all();
    }
}

void ArchiveExporter::StopWorkers() {
    if (!workers)
        return;
    {
        std::lock_guard<std::mutex> lock(workers->mutex);
        workers->stopping = true;
    }
    workers->changed.notify_all();
    for (std::thread* thread : workers->threads)
        thread->join();
    workers.reset();
}

bool ArchiveExporter::Step(uint32_t maxEntries) {
    if (!input || !output)
        return false;
    wxLogNull quiet;
    bool taken = false;
    for (uint32_t n = 0; n < maxEntries; ++n) {
        std::unique_ptr<wxZipEntry> entry(input->GetNextEntry());
        if (!entry) {
            if (input->GetLastError() != wxSTREAM_EOF || done != total)
                throw new LoaderException(wxString::Format(wxT("'%s' can not be read."), archivePath));
            break;
        }
        taken = true;
        if (done >= total)
            throw new LoaderException(wxString::Format(wxT("'%s' changed while it was read."), archivePath));
        uint8_t action = actions[done];
        if (action == kCopy) {
            wxString name = entry->GetInternalName();
            if (!output->CopyEntry(entry.release(), *input))
                throw new IOException(wxString::Format(wxT("Can not copy entry '%s' of '%s' to '%s'."), name,
                                                       archivePath, outputPath));
        } else if (action == kDecompile) {
            Job& job = *jobs[nextJob];
            if (workers) {
                std::unique_lock<std::mutex> lock(workers->mutex);
                workers->changed.wait(lock, [this, &job] {
                    return job.ready || (workers->alive == 0 && workers->claimed <= nextJob);
                });
                if (!job.ready) {
                    // No worker could make a loader: this thread decompiles with its own.
                    workers->claimed = nextJob + 1;
                    lock.unlock();
                    Decompile(loader, loader.GetLocation(), job.entryPath, job, classObserver, linePlacement, labelListing);
                }
            } else {
                Decompile(loader, loader.GetLocation(), job.entryPath, job, classObserver, linePlacement, labelListing);
            }
            wxString name = job.entryPath.Left(job.entryPath.length() - 6) + wxT(".java");
            // The class's own date rather than the time of the run: the same archive always
            // exports to the same bytes.
            wxZipEntry* javaEntry = new wxZipEntry(name, entry->GetDateTime());
            if (!output->PutNextEntry(javaEntry))
                throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
            size_t length = job.result->GetLength();
            if (length > 0) {
                const void* data = job.result->GetOutputStreamBuffer()->GetBufferStart();
                output->Write(data, length);
            }
            if (!output->CloseEntry() || !output->IsOk())
                throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
            ++classCount;
            if (job.failed)
                ++failedCount;
            job.result.reset();
            if (workers) {
                {
                    std::lock_guard<std::mutex> lock(workers->mutex);
                    ++nextJob;
                }
                workers->changed.notify_all();
            } else {
                ++nextJob;
            }
        }
        ++done;
    }
    return taken;
}

namespace {

/// The process's umask, read without changing it: setting it to read it back would race
/// with files other threads create meanwhile.
mode_t CurrentUmask() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status != nullptr) {
        char line[256];
        unsigned int value = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1;
        std::fclose(status);
        if (found)
            return mode_t(value & 0777);
    }
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

mode_t OutputMode(const wxString& path) {
    struct stat existing;
    if (stat(path.fn_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

} // namespace

void ArchiveExporter::Finish() {
    StopWorkers();
    if (!output)
        throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
    wxLogNull quiet;
    output->CopyArchiveMetaData(*input);
    bool ok = output->Close();
    output.reset();
    ok = outputFile->Close() && ok;
    outputFile.reset();
    input.reset();
    inputFile.reset();
    if (!ok)
        throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
    // The temporary file is created private; the archive takes the mode of the file it
    // replaces, or the one a file newly created under the umask would get.
    if (chmod(temporaryPath.fn_str(), OutputMode(outputPath)) != 0)
        throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
    if (!wxRenameFile(temporaryPath, outputPath, true))
        throw new IOException(wxString::Format(wxT("Can not replace file '%s'."), outputPath));
    temporaryPath.clear();
}

void ArchiveExporter::CloseStreams() {
    wxLogNull quiet;
    output.reset();
    outputFile.reset();
    input.reset();
    inputFile.reset();
}

void ArchiveExporter::Cancel() {
    StopWorkers();
    CloseStreams();
    if (!temporaryPath.empty()) {
        wxLogNull quiet;
        wxRemoveFile(temporaryPath);
        temporaryPath.clear();
    }
}
