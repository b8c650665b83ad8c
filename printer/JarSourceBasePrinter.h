// The recording export printer: the layout items of the source printer, text only.
#pragma once

#include "printer/SourceRecordingPrinter.h"

#include <wx/string.h>

/// Records a document for a saved source file: no styles, links, line marks or class set.
class JarSourceBasePrinter : public SourceRecordingPrinter {
public:
    /// A JarSourceBufferPrinter; the caller owns it.
    BufferPrinter* CreateBuffer() override;

protected:
    explicit JarSourceBasePrinter(const wxString& indentation);
};
