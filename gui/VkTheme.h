// The colours of the pages in a light or a dark palette, following the desktop's theme.
#pragma once

#include <wx/colour.h>

class wxConfigBase;

/// Chooses the palette of the pages and maps every colour of the light palette to its dark
/// counterpart with the same role (keyword, literal, comment, found text, ...). The desktop's
/// theme decides unless the configuration key "View/Theme" says "light" or "dark".
class VkTheme {
public:
    enum Mode { kFollowDesktop, kLight, kDark };

    /// Reads "View/Theme" (config may be null: follow the desktop).
    static void Configure(wxConfigBase* config);
    static void SetMode(Mode mode);
    static Mode GetMode() { return mode; }

    /// Whether the pages use the dark palette now.
    static bool IsDark();

    /// The colour of the current palette for the role the light palette's colour has.
    static wxColour Colour(const wxColour& light);
    static wxColour Colour(unsigned char red, unsigned char green, unsigned char blue) {
        return Colour(wxColour(red, green, blue));
    }
    /// Page background, default text, and the background of text the find panel found.
    static wxColour Background() { return Colour(255, 255, 255); }
    static wxColour Text() { return Colour(0, 0, 0); }
    static wxColour FoundBackground() { return Colour(255, 255, 0); }

private:
    static Mode mode; ///< GUI thread only
};
