// The page of an XML, XML schema or tag library entry.
#pragma once

#include "gui/VkTextPage.h"

/// An ".xml", ".xsd" or ".tld" entry, coloured by a one-pass scanner of tags, attributes,
/// processing instructions, CDATA delimiters, comments and declarations.
class VkXmlPage : public VkTextPage {
public:
    enum Style {
        kTextStyle = 0,
        kProcessingStyle = 1,
        kTagStyle = 2,
        kAttributeNameStyle = 3,
        kAttributeValueStyle = 4,
        kCdataStyle = 5,
        kCommentStyle = 6,
    };

    VkXmlPage(wxWindow* notebook, const wxString& location, VkFrame* frame);

    void SetPageText(const wxString& text) override;

private:
    /// Styles the attributes from i up to the end of the tag ("?>" for a processing
    /// instruction, otherwise ">" or "/>") and returns the position after it; an attribute
    /// without '=' or closing quote ends the tag's scan there.
    size_t ScanAttributes(const char* bytes, size_t length, size_t i, bool processing);
};
