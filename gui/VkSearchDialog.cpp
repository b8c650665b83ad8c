// The search dialog: catalogue and source-text searches, usages, and the result list.
#include "gui/VkSearchDialog.h"

#include "app/VkFrame.h"
#include "gui/VkMemberNavigation.h"
#include "loader/Loader.h"
#include "search/ClassCatalog.h"
#include "search/SearchPattern.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// hardware_concurrency may return 0 when the number is not known; one worker is used then.
uint32_t Workers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

/// The result list reads its rows from the dialog's results, so adding thousands costs
/// nothing but a new item count.
class VkSearchDialog::ResultList : public wxListCtrl {
public:
    // The list keeps a reference to the dialog's results, not a copy. Whoever changes them has to
    // call ShowResults afterwards, or the control goes on with the old row count.
    ResultList(wxWindow* parent, const PtrList<SearchResult>& results)
        : wxListCtrl(parent, kResultsId, wxDefaultPosition, wxSize(640, 260),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL, wxDefaultValidator, "results"),
          results(results) {
        AppendColumn("Class", wxLIST_FORMAT_LEFT, 200);
        AppendColumn("Member", wxLIST_FORMAT_LEFT, 150);
        AppendColumn("Line", wxLIST_FORMAT_RIGHT, 50);
        AppendColumn("Text", wxLIST_FORMAT_LEFT, 320);
    }

    wxString OnGetItemText(long item, long column) const override {
        // The results can be cleared while the control still has its earlier item count, so a row
        // past the end is answered with empty text rather than read.
        if (item < 0 || uint32_t(item) >= results.GetCount())
            return wxString();
        const SearchResult* result = results.Get(uint32_t(item));
        switch (column) {
        case 0:
            return result->className;
        case 1:
            return result->member;
        case 2:
            return result->line != 0 ? wxString::Format("%u", unsigned(result->line)) : wxString();
        default:
            return result->text;
        }
    }

private:
    const PtrList<SearchResult>& results;
};

VkSearchDialog::VkSearchDialog(VkFrame* frame)
    : wxDialog(frame, kId, "Search", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "searchDialog"),
      frame(frame), timer(this, kTimerId), results(64) {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, "Search for:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    text = new wxTextCtrl(this, kTextId, wxString(), wxDefaultPosition, wxSize(300, -1), wxTE_PROCESS_ENTER,
                          wxDefaultValidator, "text");
    line->Add(text, 1, wxEXPAND);
    searchButton = new wxButton(this, kSearchButtonId, "Search", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "search");
    searchButton->SetDefault();
    line->Add(searchButton, 0, wxLEFT, 6);
    cancelButton = new wxButton(this, kCancelButtonId, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "cancel");
    cancelButton->Enable(false);
    line->Add(cancelButton, 0, wxLEFT, 6);
    top->Add(line, 0, wxEXPAND | wxALL, 8);

    wxBoxSizer* options = new wxBoxSizer(wxHORIZONTAL);
    caseBox = new wxCheckBox(this, kCaseId, "Match case", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "case");
    wholeWordBox = new wxCheckBox(this, kWholeWordId, "Whole word", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "wholeWord");
    regexBox = new wxCheckBox(this, kRegexId, "Regular expression", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "regex");
    for (wxCheckBox* box : {caseBox, wholeWordBox, regexBox})
        options->Add(box, 0, wxRIGHT, 12);
    top->Add(options, 0, wxLEFT | wxRIGHT, 8);

    wxBoxSizer* scopes = new wxBoxSizer(wxHORIZONTAL);
    // The position of a choice is what GetSelection returns and what is compared with the kScope
    // constants, so the order here has to follow theirs.
    wxString choices[] = {"Names", "String constants", "Source text"};
    scopeBox = new wxRadioBox(this, kScopeId, "Search in", wxDefaultPosition, wxDefaultSize, 3, choices, 3,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "scope");
    scopes->Add(scopeBox, 0, wxRIGHT, 12);
    typesBox = new wxCheckBox(this, kTypesId, "Types", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "types");
    methodsBox = new wxCheckBox(this, kMethodsId, "Methods", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "methods");
    fieldsBox = new wxCheckBox(this, kFieldsId, "Fields", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "fields");
    for (wxCheckBox* box : {typesBox, methodsBox, fieldsBox}) {
        box->SetValue(true);
        scopes->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    }
    top->Add(scopes, 0, wxALL, 8);

    wxBoxSizer* progress = new wxBoxSizer(wxHORIZONTAL);
    gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(200, -1), wxGA_HORIZONTAL,
                        wxDefaultValidator, "progress");
    progress->Add(gauge, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "status");
    progress->Add(status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    list = new ResultList(this, results);
    top->Add(list, 1, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    Bind(wxEVT_TIMER, &VkSearchDialog::OnTimer, this, kTimerId);
    Bind(wxEVT_BUTTON, &VkSearchDialog::OnSearchButton, this, kSearchButtonId);
    // Enter in the text box takes the same path as the button; wxTE_PROCESS_ENTER above is what
    // makes the control send this event.
    Bind(wxEVT_TEXT_ENTER, &VkSearchDialog::OnSearchButton, this, kTextId);
    Bind(wxEVT_BUTTON, &VkSearchDialog::OnCancelButton, this, kCancelButtonId);
    Bind(wxEVT_RADIOBOX, &VkSearchDialog::OnScopeChanged, this, kScopeId);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &VkSearchDialog::OnActivated, this, kResultsId);
    Bind(wxEVT_CLOSE_WINDOW, &VkSearchDialog::OnClose, this);
    // The hook sees a key before the focused control does, so Escape works from the text box and
    // the list alike.
    Bind(wxEVT_CHAR_HOOK, &VkSearchDialog::OnCharHook, this);
}

// A search that is already cancelled but still winding down no longer holds Escape back: the first
// press cancels, the second closes. Other keys, and Escape with a modifier, must be skipped or the
// controls would never receive them.
void VkSearchDialog::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    // Escape stops a running search first, and closes the dialog after.
    if (search && !search->IsCancelled())
        CancelSearch();
    else
        Close();
}

VkSearchDialog::~VkSearchDialog() {
    // The timer goes first so that no tick runs during the teardown. The builder has to be joined
    // before the members go, because its thread writes to building and buildDone.
    timer.Stop();
    search.reset(); // cancels and joins its workers
    StopBuilder();
}

wxListCtrl* VkSearchDialog::GetResultList() const {
    return list;
}

// Blocks until the thread has ended. Deleting a std::thread that is still joinable would terminate
// the program, so the join cannot be left out. OnTimer calls this only once buildDone is set, when
// the wait is short; the destructor may wait for the whole build.
void VkSearchDialog::StopBuilder() {
    if (builder == nullptr)
        return;
    builder->join();
    delete builder;
    builder = nullptr;
}

wxArrayString VkSearchDialog::OpenedLocations() const {
    wxArrayString locations;
    LoaderManager& loaders = frame->GetLoaderManager();
    for (uint32_t i = 0; i < loaders.GetLoaderCount(); ++i) {
        Loader* loader = loaders.GetLoaderAt(i);
        // Other loaders, such as the one for pasted text, are left out, so opening one does not
        // make the catalogue count as outdated.
        if (loader->GetType() == Loader::kArchive || loader->GetType() == Loader::kDirectory)
            locations.Add(loader->GetLocation());
    }
    return locations;
}

// Runs the action at once when the catalogue was read from the locations open now. Otherwise it
// starts a build and returns, and OnTimer runs the action later. Callers therefore cannot rely on
// its having run, and the action must own what it uses.
void VkSearchDialog::WithCatalog(std::function<void()> then) {
    wxArrayString locations = OpenedLocations();
    if (catalog && locations == catalogLocations) {
        then();
        return;
    }
    if (builder != nullptr) {
        // The files changed while a catalogue was read: read again once it is done.
        afterBuild = [this, then] { WithCatalog(then); };
        return;
    }
    status->SetLabel("Reading the class files...");
    // The length of the build is not known here, so the gauge only pulses, here and at each tick,
    // until the build is done.
    gauge->Pulse();
    searchButton->Enable(false);
    afterBuild = then;
    catalogLocations = locations;
    // The new catalogue is filled apart from the one in use and replaces it in OnTimer, after the
    // thread is joined.
    building.reset(new ClassCatalog);
    buildDone = false;
    // The locations are captured by copy because this method returns while the thread is running.
    // The thread touches no control; it sets buildDone last, and the timer notices it on the main
    // thread.
    builder = new std::thread([this, locations] {
        building->Build(locations, Workers());
        buildDone = true;
    });
    timer.Start(50);
}

void VkSearchDialog::StartSearch() {
    if (IsBusy())
        return;
    // The pattern is checked before the catalogue is asked for, so a bad expression shows its
    // error at once and leaves the earlier results in the list.
    SearchPattern pattern(text->GetValue(), caseBox->GetValue(), wholeWordBox->GetValue(),
                          regexBox->GetValue());
    if (!pattern.IsValid()) {
        status->SetLabel(pattern.GetError());
        return;
    }
    int scope = scopeBox->GetSelection();
    // The local pattern is gone when a build delays the search, so a clone is kept. It is shared
    // because a std::function must be copyable, which a lambda holding a unique_ptr is not. The
    // scope is captured too, so changing the box during the build does not redirect the search.
    std::shared_ptr<SearchPattern> kept(pattern.Clone());
    WithCatalog([this, kept, scope] {
        if (scope == kScopeSourceText)
            StartSourceSearch(*kept);
        else
            SearchCatalog(*kept, scope);
    });
}

// Runs on the main thread from start to end, without the timer. The list is updated only after the
// search, when the results are complete.
void VkSearchDialog::SearchCatalog(const SearchPattern& pattern, int scope) {
    results.Clear();
    if (scope == kScopeConstants) {
        catalog->SearchConstants(pattern, results);
    } else {
        // Each ticked box adds its flag, so Types and Fields without Methods give kTypes |
        // kFields; with none ticked the mask is 0.
        unsigned scopes = (typesBox->GetValue() ? unsigned(ClassCatalog::kTypes) : 0u) |
                          (methodsBox->GetValue() ? unsigned(ClassCatalog::kMethods) : 0u) |
                          (fieldsBox->GetValue() ? unsigned(ClassCatalog::kFields) : 0u);
        catalog->SearchNames(pattern, scopes, results);
    }
    gauge->SetValue(0);
    status->SetLabel(wxString::Format("%u results", results.GetCount()));
    ShowResults();
}

void VkSearchDialog::StartSourceSearch(const SearchPattern& pattern) {
    results.Clear();
    // The emptied list is shown right away, since the new results arrive only tick by tick.
    ShowResults();
    wxArrayString locations, entries;
    catalog->CollectTopLevelClasses(locations, entries);
    search.reset(new SourceTextSearch(pattern, locations, entries, cache.get()));
    search->SetClassObserver(searchObserver);
    // The texts searched are those the pages show.
    wxFileConfig* config = frame->GetConfig();
    bool placeLines = config == nullptr || config->ReadBool("Decompilation/AlignLines", true);
    if (placeLines != cachePlacesLines) {
        cache.reset(new SourceTextCache);
        cachePlacesLines = placeLines;
    }
    search->SetLinePlacement(placeLines);
    // The observer and the line placement are set before this call, so the workers begin with
    // them. A workerCount of 0 means one worker per hardware thread.
    search->Start(workerCount != 0 ? workerCount : Workers());
    // With no classes to search the total is 0 and the range becomes 1, so the gauge never gets an
    // empty range.
    gauge->SetRange(int(std::max<uint32_t>(1, search->GetTotal())));
    gauge->SetValue(0);
    searchButton->Enable(false);
    cancelButton->Enable(true);
    status->SetLabel(StatusText(0, search->GetTotal(), 0, false, false));
    timer.Start(50);
}

// Only asks the workers to stop. The search object stays until OnTimer sees it finished, and that
// tick takes the last results, frees it and sets the buttons back.
void VkSearchDialog::CancelSearch() {
    if (search)
        search->Cancel();
}

// An empty name asks for the usages of the type itself. While a search or a build is running the
// dialog is only brought to the front and the request is dropped.
void VkSearchDialog::ShowUsages(const wxString& owner, const wxString& name, const wxString& descriptor) {
    if (!IsShown())
        Show();
    Raise();
    if (IsBusy())
        return;
    wxString what = name.empty() ? ClassCatalog::JavaName(owner)
                                 : ClassCatalog::JavaName(owner) + "." +
                                       ClassCatalog::FormatMember(name, descriptor, owner);
    // All arguments are captured by value, as the references may be gone when a build delays the
    // search.
    WithCatalog([this, owner, name, descriptor, what] {
        results.Clear();
        catalog->FindUsages(owner, name, descriptor, results);
        gauge->SetValue(0);
        status->SetLabel(wxString::Format("%u usages of %s", results.GetCount(), what));
        ShowResults();
    });
}

wxString VkSearchDialog::StatusText(uint32_t done, uint32_t total, uint32_t found, bool finished,
                                    bool cancelled) {
    // Tested before finished because a cancelled search ends as finished too. Cancelled at 40 of
    // 200 classes with 7 results it reads "Cancelled after 40 of 200 classes: 7 results".
    if (cancelled)
        return wxString::Format("Cancelled after %u of %u classes: %u results", done, total, found);
    if (finished)
        return wxString::Format("%u results in %u classes", found, total);
    return wxString::Format("Searching %u of %u classes: %u results", done, total, found);
}

void VkSearchDialog::ShowResults() {
    list->SetItemCount(long(results.GetCount()));
    // A new search can find as many results as the last one; the repaint makes the rows change
    // even when the count does not.
    list->Refresh();
}

void VkSearchDialog::OpenResult(long index) {
    if (index < 0 || uint32_t(index) >= results.GetCount())
        return;
    VkMemberNavigation::OpenResult(frame, *results.Get(uint32_t(index)));
}

// One timer serves both kinds of background work. While a builder exists the tick looks only at
// the build; otherwise it moves results from the running search to the list. With neither it stops
// itself.
void VkSearchDialog::OnTimer(wxTimerEvent&) {
    if (builder != nullptr) {
        if (!buildDone) {
            gauge->Pulse();
            return;
        }
        // The thread is joined before building is moved, so nothing writes to the catalogue once
        // it is in use.
        StopBuilder();
        catalog = std::move(building);
        searchButton->Enable(true);
        status->SetLabel(wxString());
        // Taken out and cleared before it is called, because the action may call WithCatalog again
        // and store a new one, which clearing afterwards would lose.
        std::function<void()> then = std::move(afterBuild);
        afterBuild = nullptr;
        // Stopped before the action, not after: a source search started by the action starts the
        // timer again and needs it running.
        if (!search)
            timer.Stop();
        if (then)
            then();
        return;
    }
    if (!search) {
        timer.Stop();
        return;
    }
    // Only what the workers found since the last tick is moved: the tick stays short.
    uint32_t before = results.GetCount();
    search->TakeResults(results);
    if (results.GetCount() != before)
        ShowResults();
    gauge->SetValue(int(search->GetDone()));
    // Read once, so the status text and the decision to end below agree even if the workers finish
    // in between.
    bool finished = search->IsFinished();
    status->SetLabel(StatusText(search->GetDone(), search->GetTotal(), results.GetCount(), finished,
                                search->IsCancelled()));
    if (!finished)
        return;
    // Workers may have added results after the first take and before they were seen as finished.
    // Taken again here, these are not lost when the search is freed.
    search->TakeResults(results);
    ShowResults();
    search.reset();
    timer.Stop();
    searchButton->Enable(true);
    cancelButton->Enable(false);
}

void VkSearchDialog::OnSearchButton(wxCommandEvent&) {
    StartSearch();
}

void VkSearchDialog::OnCancelButton(wxCommandEvent&) {
    CancelSearch();
}

void VkSearchDialog::OnScopeChanged(wxCommandEvent&) {
    // The three boxes are read only by a search of names, so they are disabled for the other
    // scopes. Their ticks are kept.
    bool names = scopeBox->GetSelection() == kScopeNames;
    for (wxCheckBox* box : {typesBox, methodsBox, fieldsBox})
        box->Enable(names);
}

void VkSearchDialog::OnActivated(wxListEvent& event) {
    OpenResult(event.GetIndex());
}

// The event is handled without destroying the window, so the dialog object stays usable and
// ShowUsages can show it again. The timer still runs while it is hidden, and ends the cancelled
// search.
void VkSearchDialog::OnClose(wxCloseEvent&) {
    // Kept for the next search with its results; a running search stops.
    CancelSearch();
    Hide();
}
