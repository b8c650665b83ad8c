// The Save source and Save JAR sources commands and the export's progress dialog.
#include "gui/VkSaveJarSourcesDialog.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkJarPage.h"
#include "gui/VkLocation.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTextWithLinksPage.h"
#include "loader/JarLoader.h"
#include "util/Exception.h"

#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textbuf.h>
#include <wx/wfstream.h>

#include <memory>

namespace {
VkFileSaveHandler fileSaveHandler = nullptr;

const char* const kSaveTitle = "Save";

void ShowSaveError(const wxString& message, wxWindow* parent) {
    VkMessageBox(message, kSaveTitle, wxOK | wxICON_ERROR, parent);
}

/// Asks before replacing path; true when it does not exist or the user said Yes.
bool MayReplace(const wxString& path, wxWindow* parent) {
    if (!wxFileExists(path))
        return true;
    return VkMessageBox(wxString::Format(
                            "The file '%s' already exists.\nDo you want to replace the existing file?", path),
                        kSaveTitle, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

/// text less its last n characters (empty when it is shorter).
wxString DropEnd(const wxString& text, size_t n) {
    // "B.class" has 7 characters, so dropping 6 leaves "B". A text of exactly n characters becomes
    // empty as well.
    return text.length() >= n ? text.Left(text.length() - n) : wxString();
}
} // namespace

wxString VkFileSaveDialog(const wxString& title, const wxString& fileName, const wxString& filter,
                          wxWindow* parent) {
    if (fileSaveHandler != nullptr)
        return fileSaveHandler(title, fileName, filter, parent);
    // No overwrite prompt is asked for in the style, so callers have to question the user
    // themselves, as they do with MayReplace. That also keeps the question when a handler stands
    // in for the dialog.
    wxFileDialog dialog(parent, title, wxEmptyString, fileName, filter, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return wxEmptyString;
    return dialog.GetPath();
}

void VkSetFileSaveHandler(VkFileSaveHandler handler) {
    fileSaveHandler = handler;
}

VkSaveJarSourcesDialog::VkSaveJarSourcesDialog(wxWindow* parent, JarLoader* loader,
                                               const wxString& outputPath, wxFileConfig* config)
    : wxDialog(parent, kDialogId, "Save Jar sources", wxDefaultPosition, wxDefaultSize, wxCAPTION, "dialog"),
      loader(loader), outputPath(outputPath), exporter(*loader, loader->GetLocation(), outputPath),
      config(config) {
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    wxPanel* progress = new wxPanel(this);
    wxBoxSizer* progressSizer = new wxBoxSizer(wxVERTICAL);
    progressSizer->Add(new wxStaticText(
        progress, wxID_ANY, wxString::Format("Saving '%s' file...", VkLocation::FileName(outputPath))));
    progressSizer->Add(10, 10);
    gauge = new wxGauge(progress, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(300, 20), wxGA_HORIZONTAL);
    progressSizer->Add(gauge);
    progressSizer->Add(5, 5);
    // Sized for the widest count it will show, so the dialog does not have to grow.
    countText = new wxStaticText(progress, wxID_ANY, "000000 of 000000 entries", wxDefaultPosition,
                                 wxDefaultSize, wxST_NO_AUTORESIZE, "count");
    countText->SetLabel(wxString());
    progressSizer->Add(countText, 0, wxEXPAND);
    progress->SetSizer(progressSizer);
    sizer->Add(progress, 0, wxALL, 15);

    wxPanel* buttons = new wxPanel(this);
    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(new wxButton(buttons, kCancelId, "Cancel"));
    buttons->SetSizer(buttonSizer);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 15);

    SetSizerAndFit(sizer);
    // Escape is the Cancel button.
    SetEscapeId(kCancelId);
    // The callback holds this; the exporter is a member of the dialog, so both go together.
    exporter.SetClassObserver([this](const wxString& location) { RecordClass(location); });
    // Without a configuration the first setting is true, the same as when the key is absent from
    // it.
    exporter.SetPrinterSettings(config == nullptr || config->ReadBool("Decompilation/AlignLines", true), false);
    Bind(wxEVT_IDLE, &VkSaveJarSourcesDialog::OnIdle, this);
    Bind(wxEVT_BUTTON, &VkSaveJarSourcesDialog::OnCancel, this, kCancelId);
}

// Has to succeed before the dialog is shown, since OnIdle steps an exporter that is already open.
// On failure finished is set, so an idle event does no work, and the error box belongs to the
// parent because this dialog is not on screen yet.
bool VkSaveJarSourcesDialog::Start() {
    try {
        exporter.Open();
    } catch (Exception* raised) {
        // Exceptions are thrown as pointers, so the handler owns the object and the unique_ptr
        // frees it on each way out.
        std::unique_ptr<Exception> failure(raised);
        finished = true;
        cancelled = true;
        exporter.Cancel();
        ShowSaveError(DescribeFailure(*failure), GetParent());
        return false;
    }
    return true;
}

void VkSaveJarSourcesDialog::RecordClass(const wxString& location) {
    // Left non-empty in the file, the key names the class during which the program stopped.
    if (config == nullptr)
        return;
    config->Write("Decompilation/LastClassId", location);
    // Flushed at every call: a value still held in memory would be lost if the program stopped
    // during the class, which is the case the key exists for.
    config->Flush();
}

void VkSaveJarSourcesDialog::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (finished)
        return;
    bool taken = false;
    try {
        // Ten entries take four steps: 4, 4 and 2 entries, then one that takes none and ends the
        // export.
        taken = exporter.Step(kEntriesPerStep);
        ++stepCount;
        if (!taken) {
            // Finish stands inside the try block so that an error while completing the output
            // reaches Fail like one from a step. finished is set only after it has returned.
            exporter.Finish();
            finished = true;
            gauge->SetValue(kGaugeRange);
            EndDialog(wxID_OK);
            return;
        }
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        Fail(DescribeFailure(*failure));
        return;
    }
    uint32_t total = exporter.GetTotal();
    // With 3 of 12 entries done the gauge stands at 3 * 1024 / 12 = 256. The product is formed in
    // 64 bits, as it would pass 32 bits from 4194304 entries on. A total of zero must not reach
    // the division.
    if (total > 0)
        gauge->SetValue(static_cast<int>(uint64_t(exporter.GetDone()) * kGaugeRange / total));
    countText->SetLabel(wxString::Format("%u of %u entries", exporter.GetDone(), total));
    // Without this request the next idle event would wait for some other event, such as a mouse
    // move, and the export would stand still until then.
    event.RequestMore();
}

// The flags are set before the error box opens: the box runs its own event loop, in which OnIdle
// can be called again, and finished turns it away. The recorded class is emptied because the
// program survived the error, so the key must not name a class it stopped in.
void VkSaveJarSourcesDialog::Fail(const wxString& message) {
    wxLogWarning("VkSaveJarSourcesDialog: %s", message);
    cancelled = true;
    finished = true;
    exporter.Cancel();
    RecordClass(wxString());
    ShowSaveError(message, this);
    EndDialog(wxID_CANCEL);
}

// The guard makes a second Cancel, or one that comes after the export has ended, do nothing, so a
// wxID_OK result is not overwritten.
void VkSaveJarSourcesDialog::CancelExport() {
    if (finished)
        return;
    cancelled = true;
    finished = true;
    exporter.Cancel();
    EndDialog(wxID_CANCEL);
}

void VkSaveJarSourcesDialog::OnCancel(wxCommandEvent&) {
    CancelExport();
}

// EndModal may be called only while ShowModal is running. A dialog driven without it just stores
// the code, and closing it is left to its owner.
void VkSaveJarSourcesDialog::EndDialog(int code) {
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

void VkSaveJarSourcesDialog::SaveSource(VkFrame* frame) {
    VkTextWithLinksPage* page = frame->GetRootNotebook()->GetCurrentInnermostClassPage();
    if (page == nullptr)
        return;
    // The six characters dropped are those of ".class": the simple name "B.class" is proposed as
    // "B.java".
    wxString name = DropEnd(VkLocation::SimpleName(VkLocation::EntryPart(page->GetLocation())), 6) + ".java";
    wxString path = VkFileSaveDialog(kSaveTitle, name, "Java file (*.java)|*.java", frame);
    if (path.empty() || !MayReplace(path, frame))
        return;
    // Line ends become the platform's own first, then the text is encoded, so the file is UTF-8
    // whatever the locale.
    wxString text = wxTextBuffer::Translate(page->GetText(), wxTextBuffer::typeDefault);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    bool ok;
    {
        // Written beside the file and renamed over it at the end: a failed write keeps the
        // earlier file and leaves no half-written one.
        wxLogNull quiet;
        wxTempFileOutputStream out(path);
        // The chain stops at the first failure, so Commit, which does the renaming, is reached
        // only after all bytes were written.
        ok = out.IsOk() && out.WriteAll(utf8.data(), utf8.length()) && out.Commit();
        if (!ok)
            out.Discard();
    }
    // Reported outside the block, when the temporary file is closed and logging is switched on
    // again.
    if (!ok)
        ShowSaveError(wxString::Format("Can not write file '%s'.", path), frame);
}

void VkSaveJarSourcesDialog::SaveJarSources(VkFrame* frame) {
    VkRootNotebook* root = frame->GetRootNotebook();
    if (!root->IsCurrentArchivePage())
        return;
    wxString archive = VkLocation::LoaderPart(root->GetCurrentLocation());
    Loader* found = frame->GetLoaderManager().GetLoader(archive);
    JarLoader* loader =
        found != nullptr && found->GetType() == Loader::kArchive ? dynamic_cast<JarLoader*>(found) : nullptr;
    if (loader == nullptr)
        return;
    // The page can stay open after its file was moved or deleted, so the file is looked for again
    // before a name is asked for.
    if (!wxFileExists(archive)) {
        ShowSaveError(wxString::Format("The Jar file '%s' cannot be found.", archive), frame);
        return;
    }
    // Four characters are dropped for the extension: "lib.jar" is proposed as "lib.src.zip".
    wxString name = DropEnd(VkLocation::FileName(archive), 4) + ".src.zip";
    wxString path = VkFileSaveDialog(kSaveTitle, name, "Zip file (*.zip)|*.zip", frame);
    if (path.empty())
        return;
    // Replacing means deleting first: never the archive that is being read.
    if (wxFileName(path).SameAs(wxFileName(archive))) {
        ShowSaveError(wxString::Format("The output file '%s' is the input file.", path), frame);
        return;
    }
    // An existing file is replaced only by a complete export: the exporter writes beside it
    // and renames at the end, so Cancel or a failure keeps the earlier file.
    if (!MayReplace(path, frame))
        return;
    // The dialog lives on the stack, so the export must be over when ShowModal returns. The work
    // is done by OnIdle during that call; nothing is exported if Start fails.
    VkSaveJarSourcesDialog dialog(frame, loader, path, frame->GetConfig());
    if (!dialog.Start())
        return;
    dialog.CentreOnParent();
    dialog.ShowModal();
}
