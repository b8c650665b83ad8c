// The main window: menus, toolbar, the root notebook and the navigation history.
#pragma once

#include "app/VkUpdateThread.h"
#include "loader/LoaderManager.h"

#include <wx/frame.h>
#include <wx/timer.h>

class wxFileConfig;
class wxMenuItem;
class wxPanel;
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
        kSearchId = 6030,
        kFindUsagesId = 6031,
        kGoToDeclarationId = 6032,
        kByteCodeViewId = 6033,
        kOutlineId = 6034,
    };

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
};
