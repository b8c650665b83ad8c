// The recording source printer: layout items with styles, links and line marks.
#pragma once

#include "printer/SourceRecordingPrinter.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/string.h>

#include <cstdint>

/// Records a document for a source page. Shares the page's link list and the set of the
/// class files the document declares with the buffers it creates (neither is owned).
class JavaSourceBasePrinter : public SourceRecordingPrinter {
public:
    void AppendBuffer(BufferPrinter* buffer) override;
    void StartOfClass(const wxString& classFile, uint16_t major, uint16_t minor) override;
    /// A JavaSourceBufferPrinter; the caller owns it.
    BufferPrinter* CreateBuffer() override;

    /// Class-file version of the first class declared; 0 until then.
    uint16_t GetMajorVersion() const { return majorVersion; }
    uint16_t GetMinorVersion() const { return minorVersion; }

protected:
    JavaSourceBasePrinter(PtrList<VkLinkInfo>* links, StringToValueMap<unsigned char>* ownClassFiles,
                          const wxString& indentation);

    PtrList<VkLinkInfo>* links;                     ///< The page's links (not owned)
    StringToValueMap<unsigned char>* ownClassFiles; ///< Class files declared here (not owned)
    uint16_t majorVersion = 0;                      ///< Of the first class declared
    uint16_t minorVersion = 0;                      ///< Of the first class declared
};
