// The page of a Java properties entry.
#pragma once

#include "gui/VkTextPage.h"

/// A ".properties" entry: keys in the default colour, values (after the first '=') in blue,
/// '#' comment lines in green.
class VkPropertiesPage : public VkTextPage {
public:
    enum Style { kKeyStyle = 0, kValueStyle = 1, kCommentStyle = 2 };

    VkPropertiesPage(wxWindow* notebook, const wxString& location, VkFrame* frame);

    void SetPageText(const wxString& text) override;
};
