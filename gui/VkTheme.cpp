// The light and the dark palette of the pages.
#include "gui/VkTheme.h"

#include <wx/config.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

/// A colour of the light palette and the colour that plays its role on a dark background.
struct Pair {
    unsigned char red, green, blue;
    unsigned char darkRed, darkGreen, darkBlue;
};

const Pair kDarkPalette[] = {
    {255, 255, 255, 30, 31, 34},    // page background
    {0, 0, 0, 212, 212, 212},       // text
    {255, 255, 0, 80, 70, 0},       // found text (every foreground stays readable on it)
    {136, 136, 136, 150, 154, 160}, // line numbers, plain log text
    {85, 85, 85, 160, 160, 160},    // manifest text
    {127, 0, 85, 214, 135, 70},     // keywords, XML tags
    {0, 0, 192, 152, 160, 255},     // field names
    {42, 0, 255, 120, 190, 120},    // literals, values
    {100, 100, 100, 190, 180, 90},  // annotations
    {63, 127, 95, 130, 165, 140},   // comments
    {127, 159, 191, 110, 160, 210}, // javadoc
    {255, 0, 0, 255, 110, 100},     // error markers
    {232, 242, 254, 44, 56, 80},    // the line a jump or a click marks
    {63, 127, 127, 110, 180, 180},  // XML processing instructions
    {127, 0, 127, 200, 140, 210},   // XML attribute names
    {63, 95, 191, 130, 160, 230},   // CDATA
};

} // namespace

VkTheme::Mode VkTheme::mode = VkTheme::kFollowDesktop;

void VkTheme::Configure(wxConfigBase* config) {
    wxString value = config != nullptr ? config->Read("View/Theme", wxString()) : wxString();
    value.MakeLower();
    SetMode(value == "dark" ? kDark : value == "light" ? kLight : kFollowDesktop);
}

void VkTheme::SetMode(Mode newMode) {
    mode = newMode;
}

bool VkTheme::IsDark() {
    if (mode != kFollowDesktop)
        return mode == kDark;
    return wxSystemSettings::GetAppearance().IsDark();
}

wxColour VkTheme::Colour(const wxColour& light) {
    if (!light.IsOk() || !IsDark())
        return light;
    for (const Pair& pair : kDarkPalette)
        if (light.Red() == pair.red && light.Green() == pair.green && light.Blue() == pair.blue)
            return wxColour(pair.darkRed, pair.darkGreen, pair.darkBlue);
    // A colour without a pair keeps its hue; its lightness is turned around so that it
    // stands out from the dark background as it did from the white one.
    wxImage::RGBValue rgb(light.Red(), light.Green(), light.Blue());
    wxImage::HSVValue hsv = wxImage::RGBtoHSV(rgb);
    hsv.value = std::max(0.6, 1.0 - hsv.value * 0.4);
    hsv.saturation *= 0.7;
    wxImage::RGBValue dark = wxImage::HSVtoRGB(hsv);
    return wxColour(dark.red, dark.green, dark.blue);
}
