// The export printer: writes each decompiled class as plain text into a stream.
#pragma once

#include "printer/JarSourceBasePrinter.h"
#include "printer/Printer.h"

#include <wx/stream.h>
#include <wx/txtstrm.h>

/// Serves one output stream for many documents: each End aligns and renders the document
/// recorded since the last End exactly as a source page shows it, as UTF-8 with the
/// platform's line ends, and leaves the printer empty for the next one.
class JarSourcePrinter : public Printer, public JarSourceBasePrinter {
public:
    /// stream must outlive the printer; nothing is written before the first End.
    explicit JarSourcePrinter(wxOutputStream& stream);

    void Start() override;
    /// Writes the document and resets the printer; false when the stream reports an error.
    bool End() override;

    /// Ends each document with a line comment that lists the line labels the source page
    /// would show, "// line labels: 3=3 7=7,8", editor line = label[,other lines of its code],
    /// for tools that measure the alignment.
    void SetLabelListing(bool on) { labelListing = on; }

private:
    bool labelListing = false;  ///< See SetLabelListing
    wxOutputStream& stream;  ///< The stream under the text stream (not owned)
    wxTextOutputStream text; ///< UTF-8 with native line ends, over stream
};
