// The main window: menus, toolbar, the root notebook and the navigation history.
#pragma once

#include "app/VkKeyRouter.h"
#include "app/VkUpdateThread.h"
#include "loader/LoaderManager.h"

#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

class wxFileConfig;
class wxMenu;
class wxMenuItem;
class wxPanel;
class wxStaticText;
class wxToolBarToolBase;
class VkCodePanels;
class VkFindPanel;
class VkSearchDialog;
class VkRootNotebook;

/// The program's only top-level window. It owns the loader manager and the root notebook,
/// routes every command and keeps the command states in line with the current page.
class VkFrame : public wxFrame {
public:
    enum {
        kFrameId = 6000,
        kSaveJarSourcesId = 6001,
        kOpenTypeId = 6002,
        kPostSuggestionsId = 6003,
        kReportBugsId = 6004,
        kNewVersionId = 6005,
        kBlinkTimerId = 6006,
        kFindNextId = 6030,
        kFindPreviousId = 6031,
        kNextTabId = 6032,
        kPreviousTabId = 6033,
        kRecentFileId = 6040, ///< First of the recent files' items
        kSearchId = 6060,
        kFindUsagesId = 6061,
        kGoToDeclarationId = 6062,
        kByteCodeViewId = 6063,
        kOutlineId = 6064,
    };
    /// How many files File, Recent Files lists.
    static const int kRecentFileCount = 10;
    /// Zoom steps of the pages, in the editor's points added to every font.
    static const int kMinZoom = -8;
    static const int kMaxZoom = 20;

    /// config is the application's configuration (not owned; may be null in tests).
    explicit VkFrame(wxFileConfig* config);
    ~VkFrame() override;

    /// Opens an input file; 0 when the path was empty or the file opened, -1 when the
    /// input check failed.
    int OpenFile(const wxString& path);

    /// Records a change of the current page in the history and refreshes the commands.
    void CurrentLocationChanged(const wxString& location);
    void RefreshCommandStates();

    void GoBack();
    void GoForward();
    /// Shows the Open dialog and opens the chosen file.
    void OpenWithDialog();
    /// Opens the clipboard's text as a log.
    void PasteLog();
    /// Shows the open type dialog and opens the chosen class.
    void OpenType();
    VkFindPanel* GetFindPanel() const { return findPanel; }
    /// The search dialog, created on first use and kept (hidden when closed).
    VkSearchDialog* GetSearchDialog();
    VkCodePanels* GetCodePanels() const { return codePanels; }
    /// Go to declaration and find usages on the current class page's caret, or (usages) on
    /// the class selected in a focused archive tree.
    void GoToDeclaration();
    void FindUsages();

    LoaderManager& GetLoaderManager() { return loaderManager; }
    VkRootNotebook* GetRootNotebook() const { return rootNotebook; }
    wxFileConfig* GetConfig() const { return config; }
    const wxString& GetCurrentLocation() const { return currentLocation; }
    const wxArrayString& GetBackList() const { return backList; }
    const wxArrayString& GetForwardList() const { return forwardList; }
    /// The project web site (scheme, host, optional port) the web pages are appended to.
    wxString GetSiteAddress() const;
    /// The update check and the new-version tool it may add.
    VkUpdateThread& GetUpdateThread() { return updateThread; }
    wxToolBarToolBase* GetNewVersionTool() const { return newVersionTool; }
    bool GetBlinkState() const { return blinkState; }
    /// Shows the about box modally, centred on the frame.
    void ShowAbout();

    /// Selects the next (or previous) tab of the notebook holding window, wrapping around;
    /// the root notebook's when window lies in no notebook.
    void SwitchTab(wxWindow* window, bool forward);

    /// Zooms every page one step in (+1) or out (-1), or back to normal size (0).
    void Zoom(int step);
    /// Sets every page's zoom; remembered in the configuration at exit.
    void SetZoom(int zoom);
    int GetZoom() const { return zoom; }

    /// Opens a file handed over by a later start; queued while a modal dialog runs and opened
    /// when it closes.
    void HandOver(const wxString& path);
    const wxArrayString& GetQueuedHandOvers() const { return queuedHandOvers; }

    /// File, Recent Files: the files opened, most recent first.
    wxFileHistory& GetRecentFiles() { return recentFiles; }
    /// Opens the recent file at index; a file that is gone is dropped from the list with a note.
    void OpenRecentFile(size_t index);

    /// Sash position of archive pages: the last one the user set.
    int GetSashPosition() const { return sashPosition; }
    void SetSashPosition(int position) { sashPosition = position; }

    /// The hint the empty window shows.
    wxStaticText* GetEmptyHint() const { return emptyHint; }

    wxMenuItem* saveSourceItem = nullptr;
    wxMenuItem* saveJarSourcesItem = nullptr;
    wxMenuItem* closeItem = nullptr;
    wxMenuItem* copyItem = nullptr;
    wxMenuItem* pasteLogItem = nullptr;
    wxMenuItem* selectAllItem = nullptr;
    wxMenuItem* findItem = nullptr;
    wxMenuItem* backItem = nullptr;
    wxMenuItem* forwardItem = nullptr;
    wxMenuItem* openTypeItem = nullptr;
    wxMenuItem* byteCodeItem = nullptr;
    wxMenuItem* outlineItem = nullptr;

private:
    void CreateMenus();
    void CreateTools();
    void OnCommand(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void OnBlinkTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void AddNewVersionTool();
    void OnUpdateChecked(wxCommandEvent& event);
    void OnPageZoomed(wxEvent& event);
    void OpenQueuedHandOvers();
    /// Size, position and sash from the configuration, or two thirds of the screen.
    void RestoreLayout();
    void SaveLayout();
    /// The innermost current page gets the keyboard focus.
    void FocusCurrentPage();

    /// Opens the handed-over files queued while a modal dialog ran, once the last one closes.
    class ModalWatch : public wxModalDialogHook {
    public:
        explicit ModalWatch(VkFrame* frame) : frame(frame) {}
        int Enter(wxDialog* dialog) override;
        void Exit(wxDialog* dialog) override;
        int running = 0; ///< Modal dialogs running now
        VkFrame* frame;  ///< Not owned
    };

    wxString currentLocation;    ///< Location of the current page
    wxArrayString backList;      ///< Locations visited before, oldest first
    wxArrayString forwardList;   ///< Locations left by Back, oldest first
    LoaderManager loaderManager; ///< Every loader of the run
    VkUpdateThread updateThread; ///< The update check; joined before the frame goes
    wxPanel* panel;              ///< Holds the root notebook in a vertical box sizer
    VkRootNotebook* rootNotebook;
    VkFindPanel* findPanel;                      ///< Below the root notebook, hidden until Find
    VkCodePanels* codePanels;                    ///< The root notebook, byte code view and outline
    VkSearchDialog* searchDialog = nullptr;      ///< Child window, created on first use
    wxFileConfig* config;                        ///< The application's configuration (not owned)
    wxToolBarToolBase* newVersionTool = nullptr; ///< Added when a newer version is announced
    wxTimer blinkTimer;                          ///< Makes the new-version tool blink
    bool blinkState = true;                      ///< Whether the new-version tool is enabled
    VkKeyRouter keyRouter;                       ///< Frame-wide keys and mouse buttons
    ModalWatch modalWatch;                       ///< Tells when hand-overs may be opened
    wxArrayString queuedHandOvers;               ///< Files handed over while a modal dialog ran
    wxFileHistory recentFiles;                   ///< File, Recent Files
    wxMenu* recentMenu = nullptr;                ///< The Recent Files submenu (owned by the menu bar)
    wxStaticText* emptyHint = nullptr;           ///< Shown instead of the notebook when no page is open
    int zoom = 0;                                ///< Zoom of every page
    int sashPosition = 300;                      ///< Sash of archive pages
};
