// The parallel search of decompiled source text.
#include "search/SourceTextSearch.h"

#include "pipeline/Decompiler.h"
#include "loader/JdkImageLoader.h"
#include "loader/Loader.h"
#include "printer/JavaSourcePrinter.h"
#include "search/ClassCatalog.h"
#include "search/SearchPattern.h"
#include "search/TextTarget.h"
#include "util/Exception.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// The thread id passed to setpriority limits the change to the calling thread on Linux; on other
// platforms this does nothing.
void SourceTextSearch::LowerWorkerPriority() {
#ifdef __linux__
    // Below the thread that started the work, so that a window polling for results keeps
    // answering while every core is busy.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kWorkerNiceness);
#endif
}

// The caller reads the text after the lock is released, which relies on Put leaving an existing
// entry in place.
const SourceText* SourceTextCache::Get(const wxString& key) {
    std::lock_guard<std::mutex> lock(mutex);
    return texts.Get(key);
}

const SourceText* SourceTextCache::Put(const wxString& key, SourceText* text) {
    std::lock_guard<std::mutex> lock(mutex);
    SourceText* known = texts.Get(key);
    if (known != nullptr) {
        delete text;
        return known;
    }
    texts.Put(key, text);
    return text;
}

uint32_t SourceTextCache::GetCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts.GetCount();
}

struct SourceTextSearch::Threads {
    PtrList<std::thread> list;
};

SourceTextSearch::SourceTextSearch(const SearchPattern& pattern, const wxArrayString& locations,
                                   const wxArrayString& entries, SourceTextCache* cache)
    : pattern(pattern.Clone()), locations(locations), entries(entries), cache(cache), pending(64) {}

SourceTextSearch::~SourceTextSearch() {
    // The workers use this object's members, so they have to end before those are destroyed.
    Cancel();
    Join();
}

void SourceTextSearch::Start(uint32_t threadCount) {
    if (started)
        return;
    started = true;
    threads.reset(new Threads);
    // No more threads than classes, but at least one: 8 threads for 3 classes become 3, and with
    // no classes a single worker starts, finds nothing to do and ends.
    uint32_t count = std::max<uint32_t>(1, std::min<uint32_t>(threadCount, GetTotal() > 0 ? GetTotal() : 1));
    // Set before the first thread starts, because a quick worker may lower it while the others are
    // still being created.
    running = count;
    for (uint32_t i = 0; i < count; ++i)
        threads->list.Add(new std::thread([this] { Work(); }));
}

void SourceTextSearch::Join() {
    if (!threads)
        return;
    for (std::thread* thread : threads->list)
        if (thread->joinable())
            thread->join();
}

void SourceTextSearch::TakeResults(PtrList<SearchResult>& out) {
    std::lock_guard<std::mutex> lock(resultMutex);
    out.MoveAllFrom(pending);
}

SourceText* SourceTextSearch::Decompile(Loader& loader, const wxString& entry, bool placeLines,
                                        Loader* platformLoader) {
    std::unique_ptr<SourceText> source(new SourceText);
    TextTarget target;
    PtrList<VkLinkInfo> links(16);
    try {
        JavaSourcePrinter printer(&target, &links);
        printer.SetLinePlacement(placeLines);
        DecompileOptions options;
        options.platformLoader = platformLoader;
        Decompiler::DecompileClass(loader, printer, entry, options);
        source->text = target.GetText();
        // Each declaration's line, counted on from the previous one (they come in text order).
        const char* bytes = target.GetBytes();
        uint32_t counted = 0;
        uint32_t line = 0;
        for (const VkLinkInfo* link : links) {
            // A link that starts before the position already counted is skipped too, since the
            // newline count only runs forward.
            if (link->kind != VkLinkInfo::kDeclaration || link->start > target.GetLength() ||
                link->start < counted)
                continue;
            line += uint32_t(std::count(bytes + counted, bytes + link->start, '\n'));
            counted = link->start;
            wxString internal = link->target.EndsWith(wxS(".class"))
                                    ? link->target.Left(link->target.length() - 6)
                                    : link->target;
            source->declarationLines.Add(line);
            source->declarationClasses.Add(ClassCatalog::JavaName(internal));
            // A type's declaration adds an empty member, which keeps the three declaration lists
            // at the same length and index.
            source->declarationMembers.Add(
                link->memberName.empty()
                    ? wxString()
                    : ClassCatalog::FormatMember(link->memberName, link->memberDescriptor, internal));
        }
        uint32_t count = target.GetLabelCount();
        source->labels.SetSize(count);
        for (uint32_t i = 0; i < count; ++i)
            source->labels[i] = target.GetLabels()[i];
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        source->failed = true;
        source->text = failure->GetMessage();
    }
    return source.release();
}

void SourceTextSearch::Match(const SearchPattern& pattern, const SourceText& source, const wxString& location,
                             const wxString& entry, PtrList<SearchResult>& out) {
    // The text of a failed class is an error message, which must not turn up as a match in source.
    if (source.failed)
        return;
    const wxString& text = source.text;
    wxString className =
        ClassCatalog::JavaName(entry.EndsWith(wxS(".class")) ? entry.Left(entry.length() - 6) : entry);
    size_t lineStart = 0;
    uint32_t declaration = 0; // the next declaration not yet passed
    // The comparison includes the text's length so that an empty last line is visited. For "a\nb"
    // the lines start at 0 and 2; the next start, 4, is past the length of 3 and ends the loop.
    for (uint32_t line = 0; lineStart <= text.length(); ++line) {
        while (declaration < source.declarationLines.GetCount() &&
               source.declarationLines[declaration] <= line)
            ++declaration;
        size_t lineEnd = text.find(wxS('\n'), lineStart);
        if (lineEnd == wxString::npos)
            lineEnd = text.length();
        wxString lineText = text.Mid(lineStart, lineEnd - lineStart);
        size_t from = 0;
        size_t start, length;
        while (from <= lineText.length() && pattern.Find(lineText, from, start, length)) {
            SearchResult* result = out.Add(new SearchResult);
            result->location = location;
            result->entry = entry;
            result->className = declaration > 0 ? source.declarationClasses[declaration - 1] : className;
            result->member = declaration > 0 ? source.declarationMembers[declaration - 1] : wxString();
            result->line = line < source.labels.GetSize() ? source.labels[line] : 0;
            result->editorLine = int32_t(line);
            // Counted in the untrimmed line, so it fits the page but is not an index into the
            // result's text, which is stripped below.
            result->column = uint32_t(start);
            result->length = uint32_t(length);
            result->text = lineText.Strip(wxString::both);
            from = start + std::max<size_t>(length, 1);
        }
        lineStart = lineEnd + 1;
    }
}

// Each worker keeps its own pattern and loaders; the workers share the index counter, the cache
// and the pending results.
void SourceTextSearch::Work() {
    LowerWorkerPriority();
    std::unique_ptr<SearchPattern> own(pattern->Clone());
    PtrList<Loader> loaders(2);
    StringToValueMap<Loader*> byLocation;
    std::unique_ptr<JdkImageLoader> platform; // opened with the first class this worker decompiles
    bool platformOpened = false;
    // Workers draw the next index as they become free, so one slow class holds up just its own
    // worker. Cancelling takes effect between classes, not within one.
    for (uint32_t i = next++; i < GetTotal() && !cancelled; i = next++) {
        const wxString& location = locations[i];
        const wxString& entry = entries[i];
        if (classObserver)
            classObserver(entry);
        wxString key = SourceTextCache::Key(location, entry);
        const SourceText* source = cache != nullptr ? cache->Get(key) : nullptr;
        // Owns the text when there is no cache, and so must live until Match below has read it.
        std::unique_ptr<SourceText> uncached;
        if (source == nullptr) {
            Loader* loader = byLocation.Get(location);
            if (loader == nullptr) {
                loader = ClassCatalog::CreateLoader(location);
                if (loader != nullptr) {
                    loaders.Add(loader);
                    byLocation.Put(location, loader);
                }
            }
            if (loader != nullptr) {
                // A separate flag, because platform may stay null after the attempt and should not
                // be tried again for each class. A run served wholly from the cache never opens
                // the image.
                if (!platformOpened) {
                    platform = JdkImageLoader::OpenPlatformImage();
                    platformOpened = true;
                }
                uncached.reset(Decompile(*loader, entry, linePlacement, platform.get()));
                if (cache != nullptr)
                    source = cache->Put(key, uncached.release());
                else
                    source = uncached.get();
            }
        }
        if (source != nullptr) {
            // Matches are gathered locally so that the lock is held just for the move, not during
            // the search.
            PtrList<SearchResult> found(4);
            Match(*own, *source, location, entry, found);
            if (!found.IsEmpty()) {
                resultCount += found.GetCount();
                std::lock_guard<std::mutex> lock(resultMutex);
                pending.MoveAllFrom(found);
            }
        }
        // Counted after the results are handed over, and also for a class whose location gave no
        // loader.
        ++done;
    }
    --running;
}
