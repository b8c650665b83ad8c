// Searching the decompiled source text of many classes on worker threads.
#pragma once

#include "search/SearchResult.h"
#include "util/Array.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class SearchPattern;

/// The decompiled text of one class and the source line of each of its text lines.
struct SourceText {
    wxString text;
    Array<uint16_t> labels; ///< By text line; lines past the end have no label
    /// The declarations of classes and members, in text order: the text line of each, its
    /// class's Java name and the member as result lists show it (empty for a class).
    List<uint32_t> declarationLines;
    wxArrayString declarationClasses;
    wxArrayString declarationMembers;
    bool failed = false; ///< The class could not be decompiled (text holds the error)
};

/// Decompiled texts kept between searches, by location and entry; shared by the threads.
class SourceTextCache {
public:
    /// The cached text, or null; the text stays valid as long as the cache.
    const SourceText* Get(const wxString& key);
    /// Stores text under key (the cache takes it) and returns the stored one: an earlier
    /// text of the same key wins.
    const SourceText* Put(const wxString& key, SourceText* text);
    uint32_t GetCount();
    static wxString Key(const wxString& location, const wxString& entry) {
        return location + wxS("|") + entry;
    }

private:
    std::mutex mutex;
    StringToPtrMap<SourceText> texts;
};

/// One search over the decompiled text of a list of classes. Start runs it on worker
/// threads and returns at once; the caller polls GetDone, TakeResults and IsFinished, and
/// may Cancel at any time. The destructor cancels and joins the threads.
///
/// Results come class by class in no fixed order between classes; within a class, in text order.
class SourceTextSearch {
public:
    /// classes: parallel lists of loader locations and class entries (top-level classes).
    /// cache (not owned, may be null) supplies texts decompiled before and keeps new ones.
    SourceTextSearch(const SearchPattern& pattern, const wxArrayString& locations,
                     const wxArrayString& entries, SourceTextCache* cache);
    ~SourceTextSearch();
    SourceTextSearch(const SourceTextSearch&) = delete;
    SourceTextSearch& operator=(const SourceTextSearch&) = delete;

    /// Called on a worker thread with each class's entry before it is searched.
    using ClassObserver = std::function<void(const wxString&)>;
    /// Call before Start.
    void SetClassObserver(ClassObserver observer) { classObserver = std::move(observer); }

    /// How much lower the workers run than the thread that starts them (Linux only).
    static constexpr int kWorkerNiceness = 5;
    /// Lowers the calling worker thread's priority by kWorkerNiceness (Linux only).
    static void LowerWorkerPriority();

    /// Starts threads workers (at least one).
    void Start(uint32_t threads);
    /// Asks the workers to stop after the class each is on; returns at once.
    void Cancel() { cancelled = true; }
    bool IsCancelled() const { return cancelled; }
    /// All workers are done (every class searched, or cancelled).
    bool IsFinished() const { return running == 0 && started; }
    /// Waits for the workers.
    void Join();

    uint32_t GetTotal() const { return uint32_t(entries.size()); }
    uint32_t GetDone() const { return done; }
    uint32_t GetResultCount() const { return resultCount; }
    /// Moves the results found since the last call to the end of out.
    void TakeResults(PtrList<SearchResult>& out);

    /// Lays the text out on the class file's source lines, as the pages do by default (on);
    /// call before Start. The cache holds the texts of one setting only.
    void SetLinePlacement(bool on) { linePlacement = on; }

    /// Decompiles one class into a source text, laid out as a page with that line placement
    /// shows it, looking up platform types in platformLoader (may be null); never raises (a
    /// failure is marked).
    static SourceText* Decompile(class Loader& loader, const wxString& entry, bool linePlacement,
                                 class Loader* platformLoader);
    /// Appends to out the matches of pattern in text, one result per match.
    static void Match(const SearchPattern& pattern, const SourceText& text, const wxString& location,
                      const wxString& entry, PtrList<SearchResult>& out);

private:
    void Work();

    std::unique_ptr<SearchPattern> pattern;
    ClassObserver classObserver;
    wxArrayString locations;
    wxArrayString entries;
    SourceTextCache* cache;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> resultCount{0};
    std::atomic<uint32_t> running{0};
    std::atomic<bool> cancelled{false};
    bool started = false;
    bool linePlacement = true;
    std::mutex resultMutex;
    PtrList<SearchResult> pending; ///< Found and not yet taken, guarded by resultMutex
    struct Threads;
    std::unique_ptr<Threads> threads;
};
