// Saving the decompiled sources of a whole archive as a ZIP archive of ".java" files.
#include "pipeline/ArchiveExporter.h"

#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "pipeline/Decompiler.h"
#include "loader/EntryName.h"
#include "loader/JarLoader.h"
#include "loader/JdkImageLoader.h"
#include "loader/ZipArchive.h"
#include "printer/JarSourcePrinter.h"
#include "util/ByteBuffer.h"
#include "util/ClassFileInput.h"
#include "util/Exception.h"
#include "util/StringToValueMap.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <zlib.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr size_t kCopyChunk = 65536;
constexpr size_t kMaxReasonLength = 300;
const wxString kVersionsFolder = wxS("META-INF/versions/");

enum Action : uint8_t { kCopy, kDirectory, kDecompile, kSkip, kLeaveOut };

/// Collects a document's text in a reusable buffer.
class BufferOutputStream : public wxOutputStream {
public:
    explicit BufferOutputStream(ByteBuffer& bytes) : bytes(bytes) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override {
        bytes.Append(buffer, size);
        return size;
    }

private:
    ByteBuffer& bytes;
};

/// The name without control characters and cut to a readable length, for a one-line comment.
wxString OneLine(const wxString& text) {
    wxString line;
    for (wxUniChar c : text) {
        if (line.length() >= kMaxReasonLength) {
            line += wxS("...");
            break;
        }
        line += c.GetValue() < 0x20 ? wxUniChar(' ') : c;
    }
    return line;
}

bool IsClassName(const wxString& name) {
    return name.length() > 6 && name.EndsWith(wxS(".class"));
}

/// The folder of a versioned entry ("META-INF/versions/11/"), or empty.
wxString VersionPrefix(const wxString& name) {
    if (!name.StartsWith(kVersionsFolder))
        return wxString();
    size_t slash = name.find(wxS('/'), kVersionsFolder.length());
    if (slash == wxString::npos || slash == kVersionsFolder.length())
        return wxString();
    for (size_t i = kVersionsFolder.length(); i < slash; ++i)
        if (name[i] < wxS('0') || name[i] > wxS('9'))
            return wxString();
    return name.substr(0, slash + 1);
}

} // namespace

/// One entry of the output, in order: an entry of the input, or a member class exported
/// on its own at the end.
struct ArchiveExporter::Item {
    const ZipArchiveEntry* entry = nullptr; ///< The input entry (owned by the archive)
    uint8_t action = kCopy;
    wxString name;       ///< Safe name in the archive, as the loader knows it
    wxString outputName; ///< Name written to the output
    int32_t job = -1;    ///< Index of the decompile job
};

/// One class to decompile; the result is handed from a worker to the writing thread.
struct ArchiveExporter::Job {
    wxString entryPath;                     ///< The class as the pipeline loads it
    wxString prefix;                        ///< Versioned folder whose entries come first, or empty
    const ZipArchiveEntry* entry = nullptr; ///< Read for entryPath itself when not the loader's
    ByteBuffer data;                        ///< The deflated source
    uint32_t crc = 0;
    uint64_t size = 0;
    bool failed = false;
    bool deflated = false;                  ///< data is deflated, not stored
    uint32_t failedMethods = 0;             ///< Methods the source shows as byte code listings
    FailureLog failures;                    ///< What the source shows as failed, in its order
    wxString reason;       ///< Why the class failed
    wxArrayString members; ///< Class entries the source took in, when it did not fail
    wxArrayString missingTypes; ///< Classes the type inference asked for and did not find
    bool ready = false;
};

/// What a worker decompiles and compresses its jobs with, made once for all of them: a deflate
/// state costs a few hundred KiB, an inflate state and its window some tens.
struct ArchiveExporter::JobTools {
    JobTools() {
        deflaterReady = deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                                     Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~JobTools() {
        if (deflaterReady)
            deflateEnd(&deflater);
    }
    JobTools(const JobTools&) = delete;
    JobTools& operator=(const JobTools&) = delete;

    ZipInflater inflater; ///< Reads the job's own entry
    z_stream deflater{};
    bool deflaterReady = false;
    ByteBuffer text; ///< The document being compressed, reused
    ClassHierarchy::Shared headers; ///< Supertypes the worker's decompilations read
};

namespace {

/// The loader one job sees: the archive, with the job's versioned folder first and its own
/// entry in place of a duplicate of the same name. Records the class files read through
/// LoadBytes, which the pipeline uses to load a class and its member classes.
class JobLoader : public Loader {
public:
    JobLoader(JarLoader& archive, const wxString& prefix, const wxString& entryPath, const ZipArchiveEntry* entry,
              ZipInflater& inflater)
        : archive(archive), prefix(prefix), entryPath(entryPath), entry(entry), inflater(inflater) {}

    wxString GetLocation() const override { return archive.GetLocation(); }
    int GetType() const override { return kArchive; }
    void CollectClassNames(wxArrayString& classNames) override { archive.CollectClassNames(classNames); }
    bool CanLoad(const wxString& path) override {
        return (entry != nullptr && path == entryPath) || (!prefix.empty() && archive.CanLoad(prefix + path)) ||
               archive.CanLoad(path);
    }
    wxInputStream* Load(const wxString& path) override {
        if (entry != nullptr && path == entryPath) {
            ByteBuffer bytes;
            wxString reason;
            if (!archive.GetArchive().Read(*entry, bytes, reason, &inflater))
                return nullptr;
            wxMemoryOutputStream copy;
            copy.Write(bytes.GetData(), bytes.GetLength());
            return new wxMemoryInputStream(copy);
        }
        if (!prefix.empty() && archive.CanLoad(prefix + path))
            return archive.Load(prefix + path);
        return archive.Load(path);
    }
    bool LoadBytes(const wxString& path, ByteBuffer& bytes) override {
        bool found;
        wxString stored = path;
        if (entry != nullptr && path == entryPath) {
            wxString reason;
            if (!archive.GetArchive().Read(*entry, bytes, reason, &inflater))
                throw new LoaderException(
                    wxString::Format(wxS("'%s' can not be read: %s."), EntryName::Escape(path), reason));
            found = true;
        } else if (!prefix.empty() && archive.CanLoad(prefix + path)) {
            stored = prefix + path;
            found = archive.LoadBytes(stored, bytes);
        } else {
            found = archive.LoadBytes(path, bytes);
        }
        if (found)
            loaded.Add(stored);
        return found;
    }

    wxArrayString loaded; ///< Entries read through LoadBytes, as stored

private:
    JarLoader& archive;
    wxString prefix;
    wxString entryPath;
    const ZipArchiveEntry* entry;
    ZipInflater& inflater; ///< The worker's, for the job's own entry
};

// Little-endian fields of the ZIP format.
void Put16(ByteBuffer& out, uint32_t value) {
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    out.Append(b, 2);
}
void Put32(ByteBuffer& out, uint64_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    out.Append(b, 4);
}
void Put64(ByteBuffer& out, uint64_t value) {
    Put32(out, value & 0xFFFFFFFF);
    Put32(out, value >> 32);
}

} // namespace

/// The output archive, written front to back: local headers with the sizes known, so no
/// data descriptors; the central directory collected in memory and written by Close.
class ArchiveExporter::Output {
public:
    /// One entry's fields in both headers.
    struct Header {
        wxString name;
        uint16_t method = 0;
        uint16_t dosTime = 0;
        uint16_t dosDate = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint16_t versionMadeBy = (3 << 8) | 20; ///< Unix, 2.0
        uint32_t externalAttributes = 0100644u << 16;
    };

    explicit Output(const wxString& path) : path(path) {
        file = std::fopen(path.fn_str(), "wb");
        if (file != nullptr)
            std::setvbuf(file, nullptr, _IOFBF, 1 << 18);
    }
    ~Output() {
        if (file != nullptr)
            std::fclose(file);
    }
    bool IsOk() const { return file != nullptr && ok; }

    /// Writes the local header; the caller then writes exactly compressedSize bytes.
    void Begin(const Header& header) {
        if (header.compressedSize > 0xFFFFFFFE || header.size > 0xFFFFFFFE || offset > 0xFFFFFFFE)
            throw new IOException(wxString::Format(wxS("'%s' would be too large for the archive format."),
                                                   EntryName::Escape(header.name)));
        wxScopedCharBuffer name = header.name.utf8_str();
        uint16_t needed = header.method == 8 ? 20 : 10;
        ByteBuffer& local = scratch;
        local.Clear();
        Put32(local, 0x04034b50);
        Put16(local, needed);
        Put16(local, 0x0800); // names in UTF-8
        Put16(local, header.method);
        Put16(local, header.dosTime);
        Put16(local, header.dosDate);
        Put32(local, header.crc);
        Put32(local, header.compressedSize);
        Put32(local, header.size);
        Put16(local, uint32_t(name.length()));
        Put16(local, 0);
        local.Append(name.data(), name.length());
        Write(local.GetData(), local.GetLength());

        Put32(central, 0x02014b50);
        Put16(central, header.versionMadeBy);
        Put16(central, needed);
        Put16(central, 0x0800);
        Put16(central, header.method);
        Put16(central, header.dosTime);
        Put16(central, header.dosDate);
        Put32(central, header.crc);
        Put32(central, header.compressedSize);
        Put32(central, header.size);
        Put16(central, uint32_t(name.length()));
        Put16(central, 0); // extra
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, header.externalAttributes);
        Put32(central, localOffset);
        central.Append(name.data(), name.length());
        ++count;
    }

    void Write(const void* data, size_t n) {
        if (n == 0)
            return;
        if (file == nullptr || std::fwrite(data, 1, n, file) != n)
            ok = false;
        offset += n;
    }

    /// Marks where the next local header starts.
    void StartEntry() { localOffset = offset; }

    /// Writes the central directory and the end records, ZIP64 ones when the entries or
    /// the directory's offset exceed the classic fields, and closes the file.
    bool Close(const ByteBuffer& comment) {
        uint64_t directoryOffset = offset;
        Write(central.GetData(), central.GetLength());
        uint64_t directorySize = central.GetLength();
        ByteBuffer& end = scratch;
        end.Clear();
        bool zip64 = count >= 0xFFFF || directoryOffset >= 0xFFFFFFFF || directorySize >= 0xFFFFFFFF;
        if (zip64) {
            uint64_t end64Offset = offset;
            Put32(end, 0x06064b50);
            Put64(end, 44);
            Put16(end, 45);
            Put16(end, 45);
            Put32(end, 0);
            Put32(end, 0);
            Put64(end, count);
            Put64(end, count);
            Put64(end, directorySize);
            Put64(end, directoryOffset);
            Put32(end, 0x07064b50);
            Put32(end, 0);
            Put64(end, end64Offset);
            Put32(end, 1);
        }
        Put32(end, 0x06054b50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, count >= 0xFFFF ? 0xFFFF : uint32_t(count));
        Put16(end, count >= 0xFFFF ? 0xFFFF : uint32_t(count));
        Put32(end, directorySize >= 0xFFFFFFFF ? 0xFFFFFFFF : directorySize);
        Put32(end, directoryOffset >= 0xFFFFFFFF ? 0xFFFFFFFF : directoryOffset);
        Put16(end, uint32_t(comment.GetLength()));
        end.Append(comment.GetData(), comment.GetLength());
        Write(end.GetData(), end.GetLength());
        bool closed = file != nullptr && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        closed = file != nullptr && std::fclose(file) == 0 && closed;
        file = nullptr;
        return ok && closed;
    }

private:
    wxString path;
    FILE* file = nullptr;
    bool ok = true;
    uint64_t offset = 0;      ///< Bytes written so far
    uint64_t localOffset = 0; ///< Start of the entry being written
    uint64_t count = 0;       ///< Entries in the central directory
    ByteBuffer central;       ///< The central directory, written by Close
    ByteBuffer scratch;
};

/// The decompiling threads and what they share with the writing thread.
struct ArchiveExporter::Workers {
    std::mutex mutex;
    std::condition_variable work;   ///< A job to claim, room in the buffer, or stop
    std::condition_variable writer; ///< The job the writer waits for is ready
    uint32_t claimed = 0;           ///< Jobs handed to a worker so far
    uint32_t jobCount = 0;          ///< Jobs that may be claimed (grows by the orphans)
    uint32_t waitingFor = UINT32_MAX; ///< The job the writer sleeps on
    uint32_t idle = 0;              ///< Workers asleep on work
    size_t buffered = 0;            ///< Bytes of finished, unwritten jobs
    bool stopping = false;
    PtrList<std::thread> threads;
};

ArchiveExporter::ArchiveExporter(Loader& loader, const wxString& archivePath, const wxString& outputPath)
    : loader(loader), archivePath(archivePath), outputPath(outputPath) {}

ArchiveExporter::~ArchiveExporter() {
    Cancel();
}

void ArchiveExporter::SetThreads(uint32_t count) {
    threads = count == 0 ? 1 : count;
}

void ArchiveExporter::AddProblem(const wxString& text) {
    problems.Add(text);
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

    if (loader.GetType() == Loader::kArchive && loader.GetLocation() == input.GetFullPath())
        archive = dynamic_cast<JarLoader*>(&loader);
    if (archive == nullptr) {
        if (!wxFileName::FileExists(input.GetFullPath()))
            throw new LoaderException(wxString::Format(wxT("Can not read file '%s'."), archivePath));
        ownLoader.reset(new JarLoader(input.GetFullPath()));
        archive = ownLoader.get();
    }
    BuildCatalogue();
    platform = JdkImageLoader::OpenPlatformImage();

    temporaryPath = wxFileName::CreateTempFileName(output.GetFullPath() + wxT("."));
    if (temporaryPath.empty())
        throw new IOException(wxString::Format(wxT("Can not create file '%s'."), outputPath));
    this->output.reset(new Output(temporaryPath));
    if (!this->output->IsOk())
        throw new IOException(wxString::Format(wxT("Can not create file '%s'."), outputPath));

    if (threads > 1)
        StartWorkers();
}

void ArchiveExporter::BuildCatalogue() {
    // What to do with each entry and under which name, decided before anything is written,
    // so the output is the same whatever the threads do.
    const ZipArchive& zip = archive->GetArchive();
    StringToValueMap<bool> written;
    written.SetBucketCount(zip.GetCount() / 4 + 1);
    for (uint32_t i = 0; i < zip.GetCount(); ++i) {
        const ZipArchiveEntry& entry = zip.GetEntry(i);
        Item* item = new Item();
        items.Add(item);
        item->entry = &entry;
        if (!EntryName::MakeSafe(entry.name, item->name)) {
            item->action = kLeaveOut;
            ++leftOutCount;
            AddProblem(wxString::Format(wxT("'%s' left out: the name is not safe to write"),
                                        EntryName::Escape(entry.name)));
            continue;
        }
        if (!entry.nameValid)
            AddProblem(wxString::Format(wxT("'%s': the name is not valid UTF-8; written with U+FFFD"),
                                        EntryName::Escape(entry.name)));
        item->outputName = item->name;
        if (entry.IsDirectory()) {
            item->action = kDirectory;
        } else if (IsClassName(item->name)) {
            wxString prefix = VersionPrefix(item->name);
            const wxString& name = item->name;
            size_t slash = name.find_last_of(wxT('/'));
            size_t dollar = name.find(wxT('$'), slash == wxString::npos ? 0 : slash + 1);
            bool member = dollar != wxString::npos && dollar > prefix.length() &&
                          archive->CanLoad(name.Left(dollar) + wxT(".class"));
            item->action = member ? kSkip : kDecompile;
            item->outputName = name.Left(name.length() - 6) + wxT(".java");
        }
        if (item->action == kSkip)
            continue;
        if (written.Contains(item->outputName)) {
            if (item->action != kDecompile) {
                item->action = kLeaveOut;
                ++leftOutCount;
                AddProblem(wxString::Format(wxT("'%s' left out: an entry of that name is written already"),
                                            EntryName::Escape(item->name)));
                continue;
            }
            wxString first = item->outputName;
            for (unsigned n = 2; written.Contains(item->outputName); ++n)
                item->outputName = EntryName::Numbered(first, n);
            AddProblem(wxString::Format(wxT("'%s': a second class of that name, written as '%s'"),
                                        EntryName::Escape(item->name), EntryName::Escape(item->outputName)));
        }
        written.Put(item->outputName, true);
        if (item->action == kDecompile) {
            Job* job = new Job();
            wxString prefix = VersionPrefix(item->name);
            job->prefix = prefix;
            job->entryPath = item->name.substr(prefix.length());
            if (archive->FindEntry(item->name) != &entry)
                job->entry = &entry; // a later entry of a name the loader gives to the first
            item->job = int32_t(jobs.GetCount());
            jobs.Add(job);
        }
    }
    total = items.GetCount();
}

void ArchiveExporter::RunJob(Job& job, JobTools& tools) {
    wxString location = archive->GetLocation();
    if (classObserver)
        classObserver(location + wxT("|") + job.prefix + job.entryPath);
    ByteBuffer& text = tools.text;
    text.Clear();
    JobLoader jobLoader(*archive, job.prefix, job.entryPath, job.entry, tools.inflater);
    {
        BufferOutputStream stream(text);
        JarSourcePrinter printer(stream);
        printer.SetLinePlacement(linePlacement);
        printer.SetLabelListing(labelListing);
        try {
            DecompileOptions options;
            options.failures = &job.failures;
            options.missingTypes = &job.missingTypes;
            options.platformLoader = platform.get();
            // Every job of a prefix sees the same classes, its own entry aside.
            options.sharedHeaders = &tools.headers;
            options.sharedView = job.prefix;
            Decompiler::DecompileClass(jobLoader, printer, job.entryPath, options);
            for (const Failure* failure : job.failures)
                if (failure->listing)
                    ++job.failedMethods;
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            job.failed = true;
            job.reason = DescribeFailure(*e);
        } catch (const std::bad_alloc&) {
            job.failed = true;
            job.reason = wxT("out of memory");
        } catch (const std::exception& e) {
            job.failed = true;
            job.reason = wxString::FromUTF8(e.what());
        }
    }
    if (job.failed) {
        // What was printed may stop in the middle of a member; the file says why instead.
        text.Clear();
        if (job.reason.empty())
            job.reason = wxT("no reason given");
        wxString comment = wxString::Format(wxT("// ERROR // Can not decompile '%s': %s\n"),
                                            OneLine(job.prefix + job.entryPath), OneLine(job.reason));
        wxScopedCharBuffer utf8 = comment.utf8_str();
        text.Append(utf8.data(), utf8.length());
    } else {
        job.members.swap(jobLoader.loaded);
    }
    if (classObserver)
        classObserver(wxString());

    job.size = text.GetLength();
    job.crc = uint32_t(crc32(crc32(0, Z_NULL, 0), text.GetData(), uInt(text.GetLength())));
    job.data.Clear();
    z_stream& z = tools.deflater;
    if (!tools.deflaterReady || text.GetLength() > 0xFFFFFFFE) {
        job.data.Append(text.GetData(), text.GetLength());
        job.deflated = false;
        return;
    }
    job.deflated = true;
    deflateReset(&z);
    job.data.Reserve(deflateBound(&z, uLong(text.GetLength())));
    z.next_in = text.GetData();
    z.avail_in = uInt(text.GetLength());
    z.next_out = job.data.GetData();
    z.avail_out = uInt(job.data.GetCapacity());
    deflate(&z, Z_FINISH);
    job.data.SetLength(job.data.GetCapacity() - z.avail_out);
    text.Shrink(size_t(8) << 20);
}

void ArchiveExporter::StartWorkers() {
    workers.reset(new Workers());
    workers->jobCount = jobs.GetCount();
    for (uint32_t i = 0; i < threads; ++i)
        workers->threads.Add(new std::thread([this] { WorkerLoop(); }));
}

void ArchiveExporter::WorkerLoop() {
    std::unique_ptr<JobTools> tools; // made with the first job, for all of this worker's jobs
    std::unique_lock<std::mutex> lock(workers->mutex);
    for (;;) {
        // Only a full buffer holds a worker back: the writer is then busy with what is in it.
        auto canClaim = [this] {
            return workers->claimed < workers->jobCount &&
                   (workers->buffered < bufferLimit || workers->claimed == workers->waitingFor);
        };
        while (!workers->stopping && !canClaim()) {
            ++workers->idle;
            workers->work.wait(lock);
            --workers->idle;
        }
        if (workers->stopping)
            return;
        uint32_t index = workers->claimed++;
        Job* job = jobs[index];
        // Pass the turn on while there is more to take and room for it.
        if (workers->idle > 0 && canClaim())
            workers->work.notify_one();
        lock.unlock();
        try {
            if (!tools)
                tools.reset(new JobTools());
            RunJob(*job, *tools);
        } catch (...) {
            // Out of memory while compressing: the entry is written empty, marked failed.
            job->failed = true;
            job->reason = wxT("out of memory");
            ByteBuffer().Swap(job->data);
            job->size = 0;
            job->crc = 0;
            job->deflated = false;
        }
        lock.lock();
        job->ready = true;
        workers->buffered += job->data.GetLength();
        if (workers->waitingFor == index)
            workers->writer.notify_one();
    }
}

void ArchiveExporter::StopWorkers() {
    if (!workers)
        return;
    {
        std::lock_guard<std::mutex> lock(workers->mutex);
        workers->stopping = true;
    }
    workers->work.notify_all();
    for (std::thread* thread : workers->threads)
        thread->join();
    workers.reset();
}

void ArchiveExporter::WriteJob(Job& job) {
    uint32_t index = nextJob;
    if (workers) {
        std::unique_lock<std::mutex> lock(workers->mutex);
        if (!job.ready) {
            workers->waitingFor = index;
            // The job may not be claimed yet because the buffer is full of later ones.
            if (workers->claimed == index && workers->idle > 0)
                workers->work.notify_one();
            workers->writer.wait(lock, [&job] { return job.ready; });
            workers->waitingFor = UINT32_MAX;
        }
    } else {
        if (!ownTools)
            ownTools.reset(new JobTools());
        RunJob(job, *ownTools);
    }
    ++nextJob;
}

void ArchiveExporter::WriteItem(uint32_t index) {
    Item& item = *items[index];
    const ZipArchiveEntry& entry = *item.entry;
    Output::Header header;
    header.name = item.outputName;
    header.dosTime = entry.dosTime;
    header.dosDate = entry.dosDate;
    switch (item.action) {
    case kSkip:
    case kLeaveOut:
        return;
    case kDirectory:
        header.versionMadeBy = entry.versionMadeBy;
        header.externalAttributes = entry.externalAttributes;
        output->StartEntry();
        output->Begin(header);
        return;
    case kCopy: {
        uint64_t dataOffset = 0;
        wxString reason;
        if (!archive->GetArchive().Verify(entry, dataOffset, reason)) {
            ++leftOutCount;
            AddProblem(wxString::Format(wxT("'%s' left out: %s"), EntryName::Escape(item.name), reason));
            return;
        }
        header.method = entry.method;
        header.crc = entry.crc;
        header.compressedSize = entry.compressedSize;
        header.size = entry.size;
        header.versionMadeBy = entry.versionMadeBy;
        header.externalAttributes = entry.externalAttributes;
        output->StartEntry();
        output->Begin(header);
        uint8_t chunk[kCopyChunk];
        for (uint64_t copied = 0; copied < entry.compressedSize;) {
            size_t n = size_t(std::min<uint64_t>(sizeof chunk, entry.compressedSize - copied));
            if (!archive->GetArchive().ReadAt(dataOffset + copied, chunk, n))
                throw new LoaderException(wxString::Format(wxT("'%s' can not be read."), archivePath));
            output->Write(chunk, n);
            copied += n;
        }
        return;
    }
    case kDecompile: {
        Job& job = *jobs[uint32_t(item.job)];
        WriteJob(job);
        header.method = job.deflated ? 8 : 0;
        header.crc = job.crc;
        header.compressedSize = job.data.GetLength();
        header.size = job.size;
        output->StartEntry();
        output->Begin(header);
        output->Write(job.data.GetData(), job.data.GetLength());
        ++classCount;
        failedMethodCount += job.failedMethods;
        if (job.failedMethods > 0)
            ++classesWithFailedMethods;
        if (job.failed) {
            ++failedCount;
            AddProblem(wxString::Format(wxT("'%s' failed: %s"), EntryName::Escape(item.name), OneLine(job.reason)));
        } else if (job.failedMethods > 0) {
            AddProblem(wxString::Format(wxT("'%s': %u method%s written as byte code"), EntryName::Escape(item.name),
                                        job.failedMethods, job.failedMethods == 1 ? wxT("") : wxT("s")));
        }
        // Each failure the source shows, where it is and why.
        for (const Failure* failure : job.failures)
            AddProblem(wxString::Format(wxT("  %s: %s"), EntryName::Escape(failure->Where(), 300),
                                        OneLine(failure->Describe())));
        job.failures.Clear();
        if (!job.failed && !job.missingTypes.IsEmpty()) {
            wxString names;
            for (const wxString& name : job.missingTypes)
                names += (names.IsEmpty() ? wxT("") : wxT(", ")) + name;
            AddProblem(wxString::Format(wxT("'%s': classes not found, declared types kept for their variables: %s"),
                                        EntryName::Escape(item.name), names));
        }
        size_t length = job.data.GetLength();
        ByteBuffer().Swap(job.data);
        if (workers) {
            std::lock_guard<std::mutex> lock(workers->mutex);
            bool wasFull = workers->buffered >= bufferLimit;
            workers->buffered -= length;
            if (wasFull && workers->buffered < bufferLimit && workers->idle > 0)
                workers->work.notify_one();
        }
        return;
    }
    }
}

namespace {

/// True when the class file says the compiler made it (ACC_SYNTHETIC): such a class, like
/// javac's empty access-tag class Outer$1, has no Java form of its own, so a source written
/// for it would not compile. A file that cannot be read is not synthetic.
bool IsSyntheticClassFile(const ZipArchive& archive, const ZipArchiveEntry& entry) {
    ByteBuffer bytes;
    wxString reason;
    if (!archive.Read(entry, bytes, reason))
        return false;
    wxMemoryInputStream stream(bytes.GetData(), bytes.GetLength());
    ClassFileInput input(&stream);
    ClassFile classFile;
    try {
        ClassFileUtil::DeserializeClassHeader(input, classFile);
        return (classFile.accessFlags & kAccSynthetic) != 0;
    } catch (Exception* exception) {
        std::unique_ptr<Exception> owned(exception);
        return false;
    }
}

} // namespace

bool ArchiveExporter::QueueOrphans() {
    orphansQueued = true;
    StringToValueMap<bool> taken;
    taken.SetBucketCount(items.GetCount() / 4 + 1);
    for (Job* job : jobs)
        for (const wxString& member : job->members)
            taken.Put(member, true);
    StringToValueMap<bool> written;
    for (Item* item : items)
        if (item->action != kSkip && item->action != kLeaveOut)
            written.Put(item->outputName, true);
    uint32_t first = jobs.GetCount();
    uint32_t count = items.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        Item& skipped = *items[i];
        if (skipped.action != kSkip || taken.Contains(skipped.name) ||
            archive->FindEntry(skipped.name) != skipped.entry || IsSyntheticClassFile(archive->GetArchive(), *skipped.entry))
            continue;
        // Its outer class exists but did not take it in (it is not listed as a member, or
        // the outer class failed): it gets a source of its own.
        Item* item = new Item();
        item->entry = skipped.entry;
        item->action = kDecompile;
        item->name = skipped.name;
        item->outputName = skipped.outputName;
        for (unsigned n = 2; written.Contains(item->outputName); ++n)
            item->outputName = EntryName::Numbered(skipped.outputName, n);
        written.Put(item->outputName, true);
        Job* job = new Job();
        job->prefix = VersionPrefix(item->name);
        job->entryPath = item->name.substr(job->prefix.length());
        item->job = int32_t(jobs.GetCount());
        {
            // The workers are idle now, but they read the list under the lock.
            std::unique_lock<std::mutex> lock;
            if (workers)
                lock = std::unique_lock<std::mutex>(workers->mutex);
            jobs.Add(job);
        }
        items.Add(item);
    }
    total = items.GetCount();
    if (workers && jobs.GetCount() > first) {
        std::lock_guard<std::mutex> lock(workers->mutex);
        workers->jobCount = jobs.GetCount();
        if (workers->idle > 0)
            workers->work.notify_one();
    }
    return jobs.GetCount() > first;
}

bool ArchiveExporter::Step(uint32_t maxEntries) {
    if (!output)
        return false;
    bool taken = false;
    for (uint32_t n = 0; n < maxEntries; ++n) {
        if (nextItem == items.GetCount() && !orphansQueued)
            QueueOrphans();
        if (nextItem >= items.GetCount())
            break;
        taken = true;
        WriteItem(nextItem);
        ++nextItem;
        ++done;
        if (!output->IsOk())
            throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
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
    while (Step(1024)) {
    }
    StopWorkers();
    if (!output)
        throw new IOException(wxString::Format(wxT("Can not write file '%s'."), outputPath));
    wxLogNull quiet;
    bool ok = output->Close(archive->GetArchive().GetComment());
    output.reset();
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

void ArchiveExporter::Cancel() {
    StopWorkers();
    output.reset();
    if (!temporaryPath.empty()) {
        wxLogNull quiet;
        wxRemoveFile(temporaryPath);
        temporaryPath.clear();
    }
}
