// The search across every opened archive and directory, and the list of its results.
#pragma once

#include "search/SearchResult.h"
#include "search/SourceTextSearch.h"
#include "util/List.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class ClassCatalog;
class VkFrame;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxListCtrl;
class wxListEvent;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

/// A modeless dialog owned by the frame. Names and string constants are searched in a
/// catalogue of the class files, read on worker threads whenever the opened files changed;
/// source text is searched by decompiling on all cores, with a progress bar, the count of
/// results so far and Cancel, while the window goes on answering. Decompiled texts are kept
/// for the next search. The result list also shows the usages of a member (ShowUsages).
/// Activating a result opens its page at the match.
class VkSearchDialog : public wxDialog {
public:
    enum {
        kId = 6100,
        kTextId,
        kCaseId,
        kWholeWordId,
        kRegexId,
        kScopeId,
        kTypesId,
        kMethodsId,
        kFieldsId,
        kSearchButtonId,
        kCancelButtonId,
        kResultsId,
        kTimerId,
    };
    /// Choices of the scope box.
    enum { kScopeNames = 0, kScopeConstants = 1, kScopeSourceText = 2 };

    explicit VkSearchDialog(VkFrame* frame);
    ~VkSearchDialog() override;

    /// Searches with the dialog's settings; the results replace the list's.
    void StartSearch();
    /// Stops a source-text search; the results found so far stay.
    void CancelSearch();
    /// Lists every use of the member (a class when name is empty) declared by owner.
    void ShowUsages(const wxString& owner, const wxString& name, const wxString& descriptor);
    /// Reading the catalogue or searching source text.
    bool IsBusy() const { return builder != nullptr || search != nullptr; }

    uint32_t GetResultCount() const { return results.GetCount(); }
    const SearchResult* GetResult(uint32_t index) const { return results.Get(index); }
    /// Opens the page of result index at its match.
    void OpenResult(long index);

    wxTextCtrl* GetText() const { return text; }
    wxCheckBox* GetCaseBox() const { return caseBox; }
    wxCheckBox* GetWholeWordBox() const { return wholeWordBox; }
    wxCheckBox* GetRegexBox() const { return regexBox; }
    wxRadioBox* GetScopeBox() const { return scopeBox; }
    wxCheckBox* GetTypesBox() const { return typesBox; }
    wxCheckBox* GetMethodsBox() const { return methodsBox; }
    wxCheckBox* GetFieldsBox() const { return fieldsBox; }
    wxButton* GetSearchButton() const { return searchButton; }
    wxButton* GetCancelButton() const { return cancelButton; }
    wxGauge* GetGauge() const { return gauge; }
    wxStaticText* GetStatus() const { return status; }
    wxListCtrl* GetResultList() const;
    SourceTextCache& GetCache() { return *cache; }
    /// Threads of the source-text search; 0 (the default) uses every core.
    void SetWorkerCount(uint32_t count) { workerCount = count; }
    /// Given to each source-text search (SourceTextSearch::SetClassObserver).
    void SetSearchObserver(SourceTextSearch::ClassObserver observer) { searchObserver = std::move(observer); }

    /// Number of results added to the list so far in the running search, for the status line.
    static wxString StatusText(uint32_t done, uint32_t total, uint32_t results, bool finished,
                               bool cancelled);

private:
    class ResultList;

    /// Runs then once the catalogue covers the opened files, reading it first if needed.
    void WithCatalog(std::function<void()> then);
    void SearchCatalog(const class SearchPattern& pattern, int scope);
    void StartSourceSearch(const SearchPattern& pattern);
    void ShowResults();
    void StopBuilder();
    wxArrayString OpenedLocations() const;
    void OnTimer(wxTimerEvent& event);
    void OnSearchButton(wxCommandEvent& event);
    void OnCancelButton(wxCommandEvent& event);
    void OnScopeChanged(wxCommandEvent& event);
    void OnActivated(wxListEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    VkFrame* frame;
    wxTextCtrl* text;
    wxCheckBox* caseBox;
    wxCheckBox* wholeWordBox;
    wxCheckBox* regexBox;
    wxRadioBox* scopeBox;
    wxCheckBox* typesBox;
    wxCheckBox* methodsBox;
    wxCheckBox* fieldsBox;
    wxButton* searchButton;
    wxButton* cancelButton;
    wxGauge* gauge;
    wxStaticText* status;
    ResultList* list;
    wxTimer timer;

    PtrList<SearchResult> results;         ///< What the list shows, in its order
    std::unique_ptr<ClassCatalog> catalog; ///< Of catalogLocations; null until first needed
    wxArrayString catalogLocations;
    std::unique_ptr<ClassCatalog> building; ///< Being read by builder
    std::thread* builder = nullptr;         ///< Reads building; joined by the timer once done
    std::atomic<bool> buildDone{false};
    std::function<void()> afterBuild;         ///< What runs once the catalogue is read
    std::unique_ptr<SourceTextSearch> search; ///< The running source-text search
    std::unique_ptr<SourceTextCache> cache{new SourceTextCache}; ///< Decompiled texts, kept for later searches
    bool cachePlacesLines = true;                                 ///< The line placement of the cached texts
    uint32_t workerCount = 0;
    SourceTextSearch::ClassObserver searchObserver;
};
