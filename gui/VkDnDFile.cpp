// Dropped files.
#include "gui/VkDnDFile.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"

namespace {
// A long report would make a message box taller than the screen.
const int kReportedFailures = 20;
} // namespace

wxString VkDnDFile::OpenFiles(VkFrame* frame, const wxArrayString& fileNames) {
    wxString report;
    int failures = 0;
    for (const wxString& path : fileNames) {
        // A result of 0 counts as a failure; the loop goes on to the remaining files.
        if (frame->OpenFile(path) == 0)
            continue;
        ++failures;
        // With 25 failures the report has 20 file lines and one "..." line; the last four add
        // nothing, but every file is still tried.
        if (failures > kReportedFailures + 1)
            continue;
        if (!report.empty())
            report += "\n";
        report += failures <= kReportedFailures ? "Invalid input file '" + path + "'" : wxString("...");
    }
    return report;
}

bool VkDnDFile::OnDropFiles(wxCoord, wxCoord, const wxArrayString& fileNames) {
    wxString report = OpenFiles(frame, fileNames);
    if (report.empty())
        return true;
    VkShowError(report, frame);
    // One failure is enough for false, even when other files opened.
    return false;
}
