// Saving sources: one class as a ".java" file, a whole archive as a ZIP archive of sources.
#pragma once

#include "pipeline/ArchiveExporter.h"

#include <wx/dialog.h>

class wxFileConfig;
class wxGauge;
class wxStaticText;
class JarLoader;
class VkFrame;

/// Shows the file-save dialog (title, proposed file name, filter); returns the chosen path,
/// or the empty text when cancelled.
wxString VkFileSaveDialog(const wxString& title, const wxString& fileName, const wxString& filter,
                          wxWindow* parent);
/// Replaces the file-save dialog (tests); a null handler restores the real one.
typedef wxString (*VkFileSaveHandler)(const wxString& title, const wxString& fileName, const wxString& filter,
                                      wxWindow* parent);
void VkSetFileSaveHandler(VkFileSaveHandler handler);

/// The progress dialog of an archive export. The export runs in the dialog's idle time, at
/// most kEntriesPerStep archive entries at a time, so the dialog stays responsive and Cancel
/// is handled between steps. It ends itself with wxID_OK once every entry is written; Cancel
/// and failures end it with wxID_CANCEL and leave no output file.
class VkSaveJarSourcesDialog : public wxDialog {
public:
    enum { kDialogId = 6011, kCancelId = 6020 };
    static const uint32_t kEntriesPerStep = 4;
    static const int kGaugeRange = 1024;

    /// loader is the archive's loader (not owned); config receives "Decompilation/LastClassId"
    /// around every class (may be null).
    VkSaveJarSourcesDialog(wxWindow* parent, JarLoader* loader, const wxString& outputPath,
                           wxFileConfig* config);

    /// Opens the archive and the output; false after an error box titled "Save".
    bool Start();

    /// The Save source command: the current class page's text as a ".java" file.
    static void SaveSource(VkFrame* frame);
    /// The Save JAR sources command: the current archive page's sources as a ".src.zip" file.
    static void SaveJarSources(VkFrame* frame);

    /// Entries processed so far and in all.
    uint32_t GetDone() const { return exporter.GetDone(); }
    uint32_t GetTotal() const { return exporter.GetTotal(); }
    /// Idle steps run so far, the last one (that found no entry) included.
    uint32_t GetStepCount() const { return stepCount; }
    bool IsCancelled() const { return cancelled; }
    wxGauge* GetGauge() const { return gauge; }
    wxStaticText* GetCountText() const { return countText; }

    /// Cancels the export: the output file is removed and the dialog ends with wxID_CANCEL.
    void CancelExport();

private:
    void OnIdle(wxIdleEvent& event);
    void OnCancel(wxCommandEvent& event);
    /// Stops the export after an error and tells the user.
    void Fail(const wxString& message);
    void EndDialog(int code);
    void RecordClass(const wxString& location);

    JarLoader* loader;        ///< The archive (not owned)
    wxString outputPath;      ///< The file being written
    bool cancelled = false;   ///< Cancel was pressed or the export failed
    bool finished = false;    ///< The export ended one way or the other
    ArchiveExporter exporter; ///< Walks the archive and writes the output
    wxFileConfig* config;     ///< Where the class in progress is recorded (not owned, may be null)
    wxGauge* gauge = nullptr;
    wxStaticText* countText = nullptr; ///< "done of total entries"
    uint32_t stepCount = 0;
};
