// The main window and its commands.
#include "app/VkFrame.h"

#include "app/VkAboutDialog.h"
#include "gui/VkCodePanels.h"
#include "gui/VkDialogs.h"
#include "gui/VkDnDFile.h"
#include "gui/VkFindPanel.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkMemberNavigation.h"
#include "gui/VkOpenTypeDialog.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkPageMenu.h"
#include "gui/VkSaveJarSourcesDialog.h"
#include "gui/VkSearchDialog.h"
#include "gui/VkTextPage.h"
#include "gui/VkTheme.h"
#include "gui/VkTree.h"
#include "loader/FileUtil.h"
#include "loader/MemoryLoader.h"
#include "util/Exception.h"

#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/toolbar.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

#include "resources/newversion16.xpm"
#include "resources/newversion16_disabled.xpm"
#include "resources/vorlek16.xpm"

#include "VkIconData.h"

// Builds the main window and routes menu, toolbar, timer, dialog and hand-over events to the
// notebook that shows the pages. Files enter through OpenFile, which turns a path into a location
// string for the notebook; CurrentLocationChanged then records the location, and GoBack and
// GoForward move it between two history lists. The menu items hold the enabled state of the
// commands: RefreshCommandStates derives it from the notebook and the lists, and the toolbar
// copies it, so call it after changing either. The constructor's order matters, because layout and
// command states need the pages, menus and toolbar to exist. Layout and recent files are read from
// the config at start and written back on close.
VkFrame::VkFrame(wxFileConfig* config)
    : wxFrame(nullptr, kFrameId, "Tessaly", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      updateThread(this, config), config(config), blinkTimer(this, kBlinkTimerId), keyRouter(this),
      modalWatch(this), recentFiles(kRecentFileCount, kRecentFileId) {
    // The icon at every size the desktop may show it, each drawn for its size.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxIconBundle icons;
    for (const VkIconPng& png : kVorlekIcons) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap::NewFromPNGData(png.data, png.size));
        if (icon.IsOk())
            icons.AddIcon(icon);
    }
    // The built-in XPM is used only when none of the PNGs could be decoded, so the frame still
    // gets an icon.
    if (icons.IsEmpty())
        icons.AddIcon(wxIcon(vorlek16_xpm));
    SetIcons(icons);
    // Before any page exists: the pages take their colours from it.
    VkTheme::Configure(config);
    panel = new wxPanel(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    codePanels = new VkCodePanels(panel, &loaderManager);
    // The notebook's parent window comes from the code panels, so they are created first and are
    // told about the notebook afterwards.
    rootNotebook = new VkRootNotebook(codePanels->GetNotebookParent(), this, &loaderManager);
    codePanels->SetNotebook(rootNotebook);
    sizer->Add(codePanels, 1, wxEXPAND);
    // The first thing a new user sees: how to get something to read.
    emptyHint = new wxStaticText(panel, wxID_ANY,
                                 "Open a class file, a JAR archive or a log with File, Open File (Ctrl+O),\n"
                                 "drop files on this window, or paste a stack trace with Edit, Paste Log (Ctrl+V).",
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "emptyHint");
    // The hint and the code panels both sit in the sizer with proportion 1. RefreshCommandStates
    // shows one of them at a time, and a hidden sizer item takes no space.
    sizer->Add(emptyHint, 1, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 60);
    findPanel = new VkFindPanel(panel, rootNotebook);
    sizer->Add(findPanel, 0, wxEXPAND);
    panel->SetSizer(sizer);

    CreateMenus();
    // Must come before the update check below, because AddNewVersionTool appends to the existing
    // toolbar.
    CreateTools();
    // Update check: a release already known is shown at once, without asking again.
    if (updateThread.KnowsNewerVersion())
        AddNewVersionTool();
    else
        updateThread.StartIfDue();

    SetMinSize(wxSize(410, 160));
    // Needs the notebook, since restoring the zoom walks its pages through SetZoom.
    RestoreLayout();
    // Adds the watch to the toolkit's list of modal hooks. The destructor has to take it out
    // again, as the watch is a member and dies with the frame.
    modalWatch.Register();

    Bind(wxEVT_MENU, &VkFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &VkFrame::OnUpdateTool, this, wxID_BACKWARD);
    Bind(wxEVT_UPDATE_UI, &VkFrame::OnUpdateTool, this, wxID_FORWARD);
    Bind(wxEVT_UPDATE_UI, &VkFrame::OnUpdateTool, this, kOpenTypeId);
    Bind(wxEVT_UPDATE_UI, &VkFrame::OnUpdateTool, this, wxID_FIND);
    Bind(wxEVT_UPDATE_UI, &VkFrame::OnUpdateTool, this, kNewVersionId);
    Bind(wxEVT_TIMER, &VkFrame::OnBlinkTimer, this, kBlinkTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &VkFrame::OnClose, this);
    Bind(VK_EVT_UPDATE_CHECKED, &VkFrame::OnUpdateChecked, this, kFrameId);
    // Bound on the frame rather than on each page: the zoom event is a command event and travels
    // up from the page to its parents.
    Bind(wxEVT_STC_ZOOM, &VkFrame::OnPageZoomed, this);
    // Last, because it reads the menu items, the toolbar and the history lists. With no page open
    // yet, it also hides the code panels and leaves the hint visible.
    RefreshCommandStates();
}

VkFrame::~VkFrame() {
    modalWatch.Unregister();
    blinkTimer.Stop();
    // The pages refer to the loader manager: destroy them while it still exists.
    panel->DestroyChildren();
}

// Keeps pointers to the items whose state changes later, so RefreshCommandStates can enable them
// and OnCommand can tick the view items. The menu bar owns the menus and their items once it is
// set on the frame.
void VkFrame::CreateMenus() {
    wxMenu* file = new wxMenu;
    file->Append(wxID_OPEN, "&Open File...\tCtrl+O");
    file->AppendSeparator();
    saveSourceItem = file->Append(wxID_SAVE, "&Save source\tCtrl+S");
    saveJarSourcesItem = file->Append(kSaveJarSourcesId, "Save &JAR sources\tCtrl+Alt+S");
    file->AppendSeparator();
    closeItem = file->Append(wxID_CLOSE, "&Close\tCtrl+W");
    file->AppendSeparator();
    recentMenu = new wxMenu;
    file->AppendSubMenu(recentMenu, "Recent &Files");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit\tAlt+X");

    wxMenu* edit = new wxMenu;
    copyItem = edit->Append(wxID_COPY, "&Copy\tCtrl+C");
    pasteLogItem = edit->Append(wxID_PASTE, "Paste Log\tCtrl+V");
    edit->AppendSeparator();
    selectAllItem = edit->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    edit->AppendSeparator();
    findItem = edit->Append(wxID_FIND, "&Find...\tCtrl+F");
    edit->Append(kFindNextId, "Find &Next\tF3");
    edit->Append(kFindPreviousId, "Find Pre&vious\tShift+F3");

    wxMenu* view = new wxMenu;
    view->Append(wxID_ZOOM_IN, "Zoom &In\tCtrl++");
    view->Append(wxID_ZOOM_OUT, "Zoom &Out\tCtrl+-");
    view->Append(wxID_ZOOM_100, "&Normal Size\tCtrl+0");
    view->AppendSeparator();
    byteCodeItem = view->AppendCheckItem(kByteCodeViewId, "&Byte Code");
    outlineItem = view->AppendCheckItem(kOutlineId, "Out&line");

    wxMenu* navigate = new wxMenu;
    backItem = navigate->Append(wxID_BACKWARD, "Back\tAlt+Left");
    forwardItem = navigate->Append(wxID_FORWARD, "Forward\tAlt+Right");
    navigate->AppendSeparator();
    openTypeItem = navigate->Append(kOpenTypeId, "Open Type\tCtrl+Shift+T");
    navigate->AppendSeparator();
    navigate->Append(kNextTabId, "&Next Tab\tCtrl+PgDn");
    navigate->Append(kPreviousTabId, "&Previous Tab\tCtrl+PgUp");
    navigate->AppendSeparator();
    navigate->Append(kGoToDeclarationId, "Go to Declaration\tF12");
    navigate->Append(kFindUsagesId, "Find Usages\tAlt+F7");

    wxMenu* search = new wxMenu;
    search->Append(kSearchId, "&Search...\tCtrl+Shift+F");

    wxMenu* help = new wxMenu;
    help->Append(kPostSuggestionsId, "Post S&uggestions\tCtrl+U");
    help->Append(kReportBugsId, "Report &Bugs\tCtrl+B");
    help->AppendSeparator();
    help->Append(wxID_ABOUT, "About...\tF1");

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(navigate, "&Navigate");
    bar->Append(search, "&Search");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    // These commands need a page, a history or loaded classes, none of which exists yet. Paste Log
    // is left out because it works without an open page.
    for (wxMenuItem* item : {saveSourceItem, saveJarSourcesItem, closeItem, copyItem, selectAllItem, findItem,
                             backItem, forwardItem, openTypeItem})
        item->Enable(false);

    // The recent files are loaded from their own group, and the config's previous path is put back
    // afterwards. RestoreLayout and SaveLayout use relative keys such as "Window/Width", which
    // would otherwise land under /RecentFiles.
    if (config != nullptr) {
        wxString path = config->GetPath();
        config->SetPath("/RecentFiles");
        recentFiles.Load(*config);
        config->SetPath(path);
    }
    // UseMenu ties the submenu to the history, so later additions and removals show up in it; the
    // next call fills in the entries loaded above.
    recentFiles.UseMenu(recentMenu);
    recentFiles.AddFilesToMenu(recentMenu);
}

// The tools reuse the ids of the menu items, so OnCommand serves both without knowing which one
// was used.
void VkFrame::CreateTools() {
    wxToolBar* tools = CreateToolBar();
    wxSize size(16, 16);
    tools->SetToolBitmapSize(size);
    tools->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmapBundle(wxART_FILE_OPEN, wxART_TOOLBAR, size),
                   "Open a file");
    tools->AddSeparator();
    tools->AddTool(kOpenTypeId, "Open Type",
                   wxArtProvider::GetBitmapBundle(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size), "Open type");
    tools->AddTool(wxID_FIND, "Find", wxArtProvider::GetBitmapBundle(wxART_FIND, wxART_TOOLBAR, size), "Find");
    tools->AddSeparator();
    tools->AddTool(wxID_BACKWARD, "Back", wxArtProvider::GetBitmapBundle(wxART_GO_BACK, wxART_TOOLBAR, size),
                   "Back");
    tools->AddTool(wxID_FORWARD, "Forward", wxArtProvider::GetBitmapBundle(wxART_GO_FORWARD, wxART_TOOLBAR, size),
                   "Forward");
    // Tools added to the bar take effect only after Realize, and AddNewVersionTool has to repeat
    // the call for the same reason.
    tools->Realize();
    for (int id : {int(kOpenTypeId), int(wxID_FIND), int(wxID_BACKWARD), int(wxID_FORWARD)})
        tools->EnableTool(id, false);
}

// Returns 0 when the file was passed on to the notebook and -1 when it is not a usable input file.
// An empty input also gives 0, so callers show no error for it. No message box is shown here: the
// callers decide how to report -1.
int VkFrame::OpenFile(const wxString& input) {
    if (input.empty())
        return 0;
    // Normalised before anything else, so the checks, the recent files and the location all use
    // the same form of the path.
    wxString path = FileUtil::NormalizePath(input);
    if (!FileUtil::CheckFile(path))
        return -1;
    switch (FileUtil::GetFileKind(path)) {
    case FileUtil::kClassFile: {
        recentFiles.AddFileToHistory(path);
        wxString root;
        wxString entry;
        try {
            FileUtil::GetClassFileRootAndEntry(path, root, entry);
        } catch (Exception* raised) {
            // A header that passed the check but whose class name cannot be read is just
            // another invalid input file to the user.
            std::unique_ptr<Exception> failure(raised);
            wxLogWarning("VkFrame::OpenFile('%s'): %s", path, DescribeFailure(*failure));
            return -1;
        }
        rootNotebook->OpenLocation(VkLocation::Join(root, entry));
        break;
    }
    case FileUtil::kArchive:
        recentFiles.AddFileToHistory(path);
        rootNotebook->OpenLocation(VkLocation::ArchiveLocation(path));
        break;
    case FileUtil::kLogFile: {
        recentFiles.AddFileToHistory(path);
        wxUniChar separator = wxFileName::GetPathSeparator();
        // Searches from the end for the last separator. For "/var/log/a.log" it is at index 8,
        // giving root "/var/log/" and entry "a.log". Without a separator the result is -1, so the
        // root becomes the current folder and Mid(0) keeps the whole name.
        int last = path.Find(separator, true);
        wxString root = last == wxNOT_FOUND ? wxString(".") + separator : path.Left(last + 1);
        rootNotebook->OpenLocation(VkLocation::Join(root, path.Mid(last + 1)));
        break;
    }
    default:
        return -1;
    }
    return 0;
}

// Records a new location in the history. Opening A, B and C leaves A and B in the back list with C
// current; going back then makes B current and puts C in the forward list, and opening D after
// that clears the forward list and pushes B. An archive and its entries count as one step: moving
// from the archive page to an entry only replaces the current location, and returning to the
// archive page changes nothing.
void VkFrame::CurrentLocationChanged(const wxString& location) {
    if (location != currentLocation) {
        bool archive = VkLocation::GetPageKind(location) == VkLocation::kArchive;
        bool fromArchive = VkLocation::GetPageKind(currentLocation) == VkLocation::kArchive;
        if (archive && currentLocation.StartsWith(location)) {
            // Back on the archive page from one of its entries.
        } else if (fromArchive && location.StartsWith(currentLocation)) {
            currentLocation = location; // an entry opened from the archive page
        } else {
            // A fresh navigation ends the branch that Forward would have followed. The first
            // location of all has no predecessor, so nothing is pushed for it.
            forwardList.Clear();
            if (!currentLocation.empty())
                backList.Add(currentLocation);
            currentLocation = location;
        }
    }
    // Enabled from the first location on. RefreshCommandStates copies this item's state to the
    // toolbar but does not work it out anew, so it has to be set before that call.
    openTypeItem->Enable(true);
    RefreshCommandStates();
    // Navigation the user did not start in an archive's tree leaves the focus in the page, so
    // the next key (Alt+Left, Page Down) acts on what was just opened.
    VkTree* tree = dynamic_cast<VkTree*>(FindFocus());
    if (tree == nullptr || tree->IsSelectingEntry())
        FocusCurrentPage();
}

// Gives the keyboard to the innermost page if it is a text page; with another kind of page, or
// none, the focus stays where it is.
void VkFrame::FocusCurrentPage() {
    if (modalWatch.running > 0)
        return; // the dialog keeps the focus
    wxWindow* page = rootNotebook->GetCurrentInnermostPage();
    if (dynamic_cast<VkTextPage*>(page) != nullptr)
        page->SetFocus();
}

// Recomputes the state of the commands from the notebook and the history lists. The menu items are
// set first, because the tools below and OnUpdateTool take their state from them.
void VkFrame::RefreshCommandStates() {
    bool text = rootNotebook->IsCurrentTextPage();
    copyItem->Enable(text);
    selectAllItem->Enable(text);
    findItem->Enable(text);
    saveSourceItem->Enable(rootNotebook->IsCurrentClassPage());
    saveJarSourcesItem->Enable(rootNotebook->IsCurrentArchivePage());
    closeItem->Enable(rootNotebook->GetSelection() != wxNOT_FOUND);
    backItem->Enable(!backList.empty());
    forwardItem->Enable(!forwardList.empty());
    wxToolBar* tools = GetToolBar();
    tools->EnableTool(wxID_BACKWARD, backItem->IsEnabled());
    tools->EnableTool(wxID_FORWARD, forwardItem->IsEnabled());
    tools->EnableTool(kOpenTypeId, openTypeItem->IsEnabled());
    tools->EnableTool(wxID_FIND, findItem->IsEnabled());
    bool empty = rootNotebook->GetPageCount() == 0;
    // True when either window's visibility disagrees with the page count, so the layout is redone
    // only on a change between no pages and some. On the first call both windows are still shown
    // and the count is 0, so the code panels get hidden.
    if (emptyHint->IsShown() != empty || codePanels->IsShown() == empty) {
        emptyHint->Show(empty);
        codePanels->Show(!empty);
        rootNotebook->Show(!empty);
        panel->Layout();
    }
}

// Moves the current location to the forward list and takes the newest entry of the back list in
// its place. GoForward is the mirror image.
void VkFrame::GoBack() {
    if (backList.empty())
        return;
    forwardList.Add(currentLocation);
    // Set before the location is opened: when CurrentLocationChanged is then called with this same
    // location, it sees no difference and leaves both lists alone. Otherwise going back would
    // count as a new navigation and clear the forward list.
    currentLocation = backList.Last();
    backList.RemoveAt(backList.size() - 1);
    if (!currentLocation.empty())
        rootNotebook->OpenLocation(currentLocation);
    RefreshCommandStates();
    FocusCurrentPage();
}

void VkFrame::GoForward() {
    if (forwardList.empty())
        return;
    backList.Add(currentLocation);
    currentLocation = forwardList.Last();
    // Removed before the page is opened, so the lists are already consistent when the notebook
    // reports back.
    forwardList.RemoveAt(forwardList.size() - 1);
    if (!currentLocation.empty())
        rootNotebook->OpenLocation(currentLocation);
    RefreshCommandStates();
    FocusCurrentPage();
}

void VkFrame::OpenWithDialog() {
    wxString path = VkFileOpenDialog("Open File",
                                     "All files|*.class;*.jar;*.log|Class files (*.class)|*.class|"
                                     "JAR files (*.jar)|*.jar|Log files (*.log)|*.log",
                                     this);
    if (path.empty())
        return;
    if (OpenFile(path) != 0)
        VkShowError(wxString::Format("Invalid input file '%s'.", path), this);
}

// Stores the clipboard's text in the memory loader, which returns a name for it, and opens it as a
// location under "memory". A clipboard without text is ignored, but once opened it has to be
// closed on that path too.
void VkFrame::PasteLog() {
    if (!wxTheClipboard->Open())
        return;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) {
            wxString name = loaderManager.GetMemoryLoader().AddText(data.GetText());
            rootNotebook->OpenLocation(VkLocation::Join("memory", name));
        }
    }
    wxTheClipboard->Close();
}

void VkFrame::OpenType() {
    wxArrayString classNames;
    {
        // The inner block limits the busy cursor to collecting and sorting; it is gone before the
        // dialog appears.
        wxBusyCursor busy;
        loaderManager.CollectClassNames(classNames);
        wxArrayString nested;
        loaderManager.CollectNestedClassNames(nested);
        for (const wxString& name : nested)
            classNames.Add(name);
        // Sorted after both lists are joined, so member classes stand next to their outer classes
        // instead of at the end.
        classNames.Sort();
    }
    VkOpenTypeDialog dialog(this, classNames);
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString name = dialog.GetSelectedClassName();
    // A member class is shown inside its outer class's page, as a link to it would be.
    size_t slash = name.find_last_of('/');
    // The search starts after the last slash, so a '$' in a package name does not count. For
    // "a/b/Outer$Inner.class" the slash is at 3 and the '$' at 9, and the name becomes
    // "a/b/Outer.class". Deeper nesting also ends at the outermost class, since the first '$' is
    // taken.
    size_t dollar = name.find('$', slash == wxString::npos ? 0 : slash + 1);
    if (dollar != wxString::npos)
        name = name.Left(dollar) + ".class";
    if (!name.empty())
        rootNotebook->OpenClass(name);
}

// Creates the dialog on first use and then hands out the same one. The frame is its parent, so it
// is destroyed along with the frame.
VkSearchDialog* VkFrame::GetSearchDialog() {
    if (searchDialog == nullptr)
        searchDialog = new VkSearchDialog(this);
    return searchDialog;
}

// Works from the caret of the innermost class page, and does nothing when the current page is not
// one.
void VkFrame::GoToDeclaration() {
    VkTextWithLinksPage* page = rootNotebook->GetCurrentInnermostClassPage();
    if (page != nullptr)
        VkMemberNavigation::GoToDeclaration(this, page, page->GetCurrentPos());
}

// The focus decides what is looked up: the class selected in a tree, or else whatever is at the
// caret of the class page.
void VkFrame::FindUsages() {
    VkTree* tree = dynamic_cast<VkTree*>(FindFocus());
    if (tree != nullptr) {
        wxString name = VkPageMenu::SelectedClass(tree);
        if (!name.empty())
            GetSearchDialog()->ShowUsages(name, wxString(), wxString());
        // Returns even when no class is selected, so a focused tree does not fall through to a
        // search from a caret the user is not looking at.
        return;
    }
    VkTextWithLinksPage* page = rootNotebook->GetCurrentInnermostClassPage();
    if (page != nullptr)
        VkMemberNavigation::FindUsages(this, page, page->GetCurrentPos());
}

// Strips every trailing slash, because the callers append paths that begin with one; "host//"
// becomes "host".
wxString VkFrame::GetSiteAddress() const {
    wxString site = VkUpdateThread::GetSite(config);
    while (site.EndsWith("/"))
        site.RemoveLast();
    return site;
}

void VkFrame::ShowAbout() {
    VkAboutDialog about(this, config);
    about.ShowModal();
}

// Callers must make sure the tool is added only once: the constructor calls this on a fresh
// toolbar, and OnUpdateChecked first tests newVersionTool. The one-shot timer started here sets
// off the blinking that OnBlinkTimer keeps going.
void VkFrame::AddNewVersionTool() {
    wxToolBar* tools = GetToolBar();
    tools->AddSeparator();
    newVersionTool = tools->AddTool(kNewVersionId, "New version", wxBitmap(newversion16_xpm),
                                    wxBitmap(newversion16_disabled_xpm), wxITEM_NORMAL,
                                    "New version is available !", "New version is available !");
    tools->Realize();
    blinkTimer.StartOnce(800);
}

void VkFrame::OnUpdateChecked(wxCommandEvent&) {
    // ApplyResult stands first so that the result is taken over even when the tool is already
    // shown.
    if (updateThread.ApplyResult() && newVersionTool == nullptr)
        AddNewVersionTool();
}

void VkFrame::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case wxID_OPEN:
        OpenWithDialog();
        break;
    case wxID_CLOSE:
        rootNotebook->CloseCurrent();
        // Closing the last page has to bring back the hint and disable the page commands.
        RefreshCommandStates();
        break;
    case wxID_EXIT:
        Close(true);
        // Goes through OnClose like any other close, so the layout is saved.
        break;
    case wxID_COPY:
        rootNotebook->Copy();
        break;
    case wxID_PASTE:
        PasteLog();
        break;
    case wxID_SELECTALL:
        rootNotebook->SelectAll();
        break;
    case wxID_SAVE:
        VkSaveJarSourcesDialog::SaveSource(this);
        break;
    case kSaveJarSourcesId:
        VkSaveJarSourcesDialog::SaveJarSources(this);
        break;
    case wxID_BACKWARD:
        GoBack();
        break;
    case wxID_FORWARD:
        GoForward();
        break;
    case kPostSuggestionsId:
        wxLaunchDefaultBrowser(GetSiteAddress() + "/vorlek/suggestions");
        break;
    case kReportBugsId:
        wxLaunchDefaultBrowser(GetSiteAddress() + "/vorlek/bugs");
        break;
    case kNewVersionId:
        wxLaunchDefaultBrowser(GetSiteAddress() + "/vorlek/downloads");
        break;
    case wxID_FIND:
        findPanel->Open();
        break;
    case kFindNextId:
    case kFindPreviousId:
        // With nothing typed to search for yet, both find commands open the panel instead.
        if (findPanel->GetComboBox()->GetValue().empty())
            findPanel->Open();
        else if (event.GetId() == kFindNextId)
            findPanel->FindNext();
        else
            findPanel->FindPrevious();
        break;
    case kNextTabId:
    case kPreviousTabId:
        SwitchTab(FindFocus(), event.GetId() == kNextTabId);
        break;
    case wxID_ZOOM_IN:
        Zoom(+1);
        break;
    case wxID_ZOOM_OUT:
        Zoom(-1);
        break;
    case wxID_ZOOM_100:
        Zoom(0);
        break;
    case kOpenTypeId:
        OpenType();
        break;
    case kSearchId:
        GetSearchDialog()->Show();
        GetSearchDialog()->Raise();
        GetSearchDialog()->GetText()->SetFocus();
        break;
    case kGoToDeclarationId:
        GoToDeclaration();
        break;
    case kFindUsagesId:
        FindUsages();
        break;
    case kByteCodeViewId:
        codePanels->ShowByteCode(!codePanels->IsByteCodeShown());
        // The tick is read back from the panels, so it shows their real state and not just the one
        // asked for.
        byteCodeItem->Check(codePanels->IsByteCodeShown());
        break;
    case kOutlineId:
        codePanels->ShowOutline(!codePanels->IsOutlineShown());
        outlineItem->Check(codePanels->IsOutlineShown());
        break;
    case wxID_ABOUT:
        ShowAbout();
        break;
    default:
        // The recent files take up kRecentFileCount consecutive ids, and the offset from the first
        // is the index in the history. Other ids are skipped so that another handler can still see
        // them.
        if (event.GetId() >= kRecentFileId && event.GetId() < kRecentFileId + kRecentFileCount)
            OpenRecentFile(static_cast<size_t>(event.GetId() - kRecentFileId));
        else
            event.Skip();
        break;
    }
}

// Answers the toolkit's own requests for tool states. The answers must match what
// RefreshCommandStates and OnBlinkTimer set with EnableTool, or the next update would undo it.
void VkFrame::OnUpdateTool(wxUpdateUIEvent& event) {
    switch (event.GetId()) {
    case wxID_BACKWARD:
        event.Enable(backItem->IsEnabled());
        break;
    case wxID_FORWARD:
        event.Enable(forwardItem->IsEnabled());
        break;
    case kOpenTypeId:
        event.Enable(openTypeItem->IsEnabled());
        break;
    case wxID_FIND:
        event.Enable(findItem->IsEnabled());
        break;
    case kNewVersionId:
        event.Enable(blinkState);
        break;
    }
}

void VkFrame::OnBlinkTimer(wxTimerEvent&) {
    if (newVersionTool == nullptr)
        return;
    // The delay is chosen from the state that is ending: a lit tool goes dark for 200 ms, a dark
    // one lights up for 4000 ms. The timer fires once per start, so each tick has to start the
    // next.
    blinkTimer.StartOnce(blinkState ? 200 : 4000);
    blinkState = !blinkState;
    GetToolBar()->EnableTool(kNewVersionId, blinkState);
}

// Saves while the window still has its size and position. Skipping the event at the end lets the
// toolkit's default handling destroy the frame.
void VkFrame::OnClose(wxCloseEvent& event) {
    SaveLayout();
    // A check still waiting for the web site is cancelled, not waited for; an answer that
    // already came is stored before the frame goes.
    updateThread.Finish();
    event.Skip();
}

// ---- Tabs and zoom ----

namespace {

/// Calls visit on every text page below window (the pages of archive pages included).
template <typename Visit> void ForEachTextPage(wxWindow* window, Visit visit, int depth = 0) {
    // Bounds the recursion. A text page is visited but not searched further, while other windows
    // are descended into.
    if (depth > 16)
        return;
    for (wxWindow* child : window->GetChildren()) {
        if (VkTextPage* page = dynamic_cast<VkTextPage*>(child))
            visit(page);
        else
            ForEachTextPage(child, visit, depth + 1);
    }
}

} // namespace

void VkFrame::SwitchTab(wxWindow* window, bool forward) {
    VkNotebook* notebook = nullptr;
    // Climbs from the focused window to the nearest notebook, so the keys switch tabs inside an
    // archive page when the focus is there. If the frame is reached without finding one, the root
    // notebook is used.
    for (wxWindow* w = window; w != nullptr && w != this && notebook == nullptr; w = w->GetParent())
        notebook = dynamic_cast<VkNotebook*>(w);
    if (notebook == nullptr)
        notebook = rootNotebook;
    int count = static_cast<int>(notebook->GetPageCount());
    if (count < 2)
        return;
    int selection = notebook->GetSelection();
    // Wraps at both ends. Going backward adds count - 1 instead of subtracting 1, which keeps the
    // dividend from going negative: with 3 tabs, backward from 0 gives (0 + 2) % 3 = 2, and
    // forward from 2 gives 3 % 3 = 0.
    notebook->SetSelection(static_cast<size_t>((selection + (forward ? 1 : count - 1)) % count));
}

// A step of 0 means back to normal size; other steps are relative to the shared level.
void VkFrame::Zoom(int step) {
    SetZoom(step == 0 ? 0 : zoom + step);
}

void VkFrame::SetZoom(int level) {
    // The shared level is set before any page is touched. Each page's SetZoom can raise a zoom
    // event that comes back through OnPageZoomed, which then finds the page equal to this level
    // and stops; with the reverse order the two would keep calling each other.
    zoom = std::max(int(kMinZoom), std::min(int(kMaxZoom), level));
    ForEachTextPage(rootNotebook, [this](VkTextPage* page) {
        if (page->GetZoom() != zoom)
            page->SetZoom(zoom);
    });
}

void VkFrame::OnPageZoomed(wxEvent& event) {
    event.Skip();
    // Ctrl+wheel zooms the page under the pointer; every other page follows it.
    VkTextPage* page = dynamic_cast<VkTextPage*>(event.GetEventObject());
    // The difference test separates a zoom by the user from one that SetZoom made. A page zoomed
    // beyond the limits is brought back too, because SetZoom clamps the level and then applies it
    // to that page as well.
    if (page != nullptr && page->GetZoom() != zoom)
        SetZoom(page->GetZoom());
}

// ---- Hand-over ----

int VkFrame::ModalWatch::Enter(wxDialog*) {
    ++running;
    // wxID_NONE lets the dialog run as usual; any other value would be taken as its result and the
    // dialog would not be shown.
    return wxID_NONE;
}

void VkFrame::ModalWatch::Exit(wxDialog*) {
    // Dialogs can nest, so only the change from 1 to 0 releases the queue. CallAfter puts the work
    // off until the event loop runs again, as the closing dialog is still inside its modal call
    // here.
    if (running > 0 && --running == 0)
        frame->CallAfter(&VkFrame::OpenQueuedHandOvers);
}

// An empty path means that a later start had no file to pass on: the window is just restored and
// raised. While a dialog runs, empty paths are queued like the others.
void VkFrame::HandOver(const wxString& path) {
    if (modalWatch.running > 0) {
        // Opened behind the dialog the user is answering, the file would go unnoticed (and
        // the dialog may be about something the open changes).
        queuedHandOvers.Add(path);
        return;
    }
    if (path.empty()) {
        if (IsIconized())
            Iconize(false);
        Raise();
        return;
    }
    // The file may have gone since the later start checked it.
    if (OpenFile(path) != 0)
        VkShowError(wxString::Format("Invalid input file '%s'.", path), this);
}

void VkFrame::OpenQueuedHandOvers() {
    if (modalWatch.running > 0)
        return;
    // The keyboard goes back to the window and its page; without a window manager nobody
    // else gives the frame the focus back when a dialog goes.
    if (IsShown() && !IsIconized()) {
        Raise();
        FocusCurrentPage();
    }
    // Tested again on each round, because opening a file can itself bring up a dialog. The rest
    // then waits until that dialog's Exit schedules this method again.
    while (!queuedHandOvers.empty() && modalWatch.running == 0) {
        wxString path = queuedHandOvers[0];
        // Taken out before it is handed over, so a nested run of this method cannot open the same
        // file twice.
        queuedHandOvers.RemoveAt(0);
        HandOver(path);
    }
}

// ---- Recent files and the remembered layout ----

void VkFrame::OpenRecentFile(size_t index) {
    // The menu id range covers the full capacity of the history, which may hold fewer files.
    if (index >= recentFiles.GetCount())
        return;
    // Kept in a local string because the message below still needs the name after the entry has
    // been removed.
    wxString path = recentFiles.GetHistoryFile(index);
    if (!wxFileName::FileExists(path)) {
        recentFiles.RemoveFileFromHistory(index);
        VkShowError(wxString::Format("The file '%s' no longer exists; it was removed from the recent files.", path),
                    this);
        return;
    }
    if (OpenFile(path) != 0)
        VkShowError(wxString::Format("Invalid input file '%s'.", path), this);
}

void VkFrame::RestoreLayout() {
    int display = wxDisplay::GetFromWindow(this);
    wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // A first start takes about two thirds of the screen, at least the size of old.
    wxSize size(std::max(600, screen.width * 2 / 3), std::max(400, screen.height * 2 / 3));
    size.DecTo(screen.GetSize());
    // The position -1, -1 stands for none remembered: the test further down wants both coordinates
    // to be at least 0, so the window is centred.
    wxRect rect(wxPoint(-1, -1), size);
    bool maximized = false;
    if (config != nullptr) {
        long width = config->ReadLong("Window/Width", 0);
        long height = config->ReadLong("Window/Height", 0);
        // Missing keys read as 0 and fail this test, which keeps the default size. The lower
        // bounds are those of SetMinSize in the constructor, and the upper ones reject absurd
        // values from an edited config.
        if (width >= 410 && height >= 160 && width <= 16384 && height <= 16384)
            rect = wxRect(int(config->ReadLong("Window/X", -1)), int(config->ReadLong("Window/Y", -1)),
                          int(width), int(height));
        maximized = config->ReadBool("Window/Maximized", false);
        long sash = config->ReadLong("Window/Sash", sashPosition);
        // A value outside the range leaves sashPosition at its default.
        if (sash >= 20 && sash <= 4096)
            sashPosition = int(sash);
        // No range check is needed here, as SetZoom clamps the level.
        SetZoom(int(config->ReadLong("View/Zoom", 0)));
    }
    // A size remembered from a larger screen is cut to this one.
    wxSize remembered = rect.GetSize();
    remembered.DecTo(screen.GetSize());
    SetSize(remembered);
    // A remembered position counts only when the window's top left lies on some screen now.
    if (rect.x >= 0 && rect.y >= 0 && wxDisplay::GetFromPoint(rect.GetTopLeft() + wxPoint(20, 20)) != wxNOT_FOUND)
        Move(rect.GetTopLeft());
    else
        Centre(wxBOTH);
    // Done last, so the size and position set above remain the ones the window returns to when it
    // is no longer maximized.
    if (maximized)
        Maximize(true);
}

void VkFrame::SaveLayout() {
    if (config == nullptr)
        return;
    bool maximized = IsMaximized();
    config->Write("Window/Maximized", maximized);
    // A maximized or iconized window has no useful rectangle of its own, so the last normal
    // geometry stays in the config and is used after a restore.
    if (!maximized && !IsIconized()) {
        wxRect rect = GetRect();
        config->Write("Window/X", long(rect.x));
        config->Write("Window/Y", long(rect.y));
        config->Write("Window/Width", long(rect.width));
        config->Write("Window/Height", long(rect.height));
    }
    config->Write("Window/Sash", long(sashPosition));
    config->Write("View/Zoom", long(zoom));
    // The old group goes first; otherwise a list that has become shorter would leave its former
    // last entries behind.
    config->DeleteGroup("/RecentFiles");
    wxString path = config->GetPath();
    config->SetPath("/RecentFiles");
    recentFiles.Save(*config);
    config->SetPath(path);
    // Writes the file now instead of leaving it to the config object's destruction.
    config->Flush();
}
