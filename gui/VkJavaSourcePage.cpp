// Styles and rendering of the Java source page.
#include "gui/VkJavaSourcePage.h"

#include "app/VkFrame.h"
#include "classfile/Decompiler.h"
#include "gui/VkMemberNavigation.h"
#include "gui/VkTheme.h"
#include "printer/JavaSourcePrinter.h"

#include <wx/fileconf.h>

#include <memory>

namespace {

struct StyleLook {
    bool bold;
    bool italic;
    bool link;            ///< Underlined hot spot
    int red, green, blue; ///< Negative red: the default text colour
};

// Indexed by the printer's style ids 0 to 13.
const StyleLook kStyles[] = {
    {false, false, false, -1, 0, 0},      // text
    {true, false, false, 127, 0, 85},     // keywords
    {true, false, false, 127, 0, 85},     // built-in names printed like keywords
    {false, false, false, 0, 0, 192},     // field name in its declaration
    {false, true, false, 0, 0, 192},      // static field name
    {false, true, false, -1, 0, 0},       // static method name
    {false, false, false, 42, 0, 255},    // literals
    {false, false, false, -1, 0, 0},      // type name that may become a link
    {false, false, true, -1, 0, 0},       // validated link
    {false, false, false, 100, 100, 100}, // annotations
    {false, false, true, 100, 100, 100},  // validated link inside an annotation
    {false, false, false, 63, 127, 95},   // comments
    {true, false, false, 127, 159, 191},  // javadoc
    {false, false, false, 255, 0, 0},     // error markers
};

const int kLineNumberMargin = 0;
const int kJumpMarker = 1;

} // namespace

VkJavaSourcePage::VkJavaSourcePage(wxWindow* notebook, LoaderManager* loaderManager,
                                   VkRootNotebook* rootNotebook, const wxString& location, VkFrame* frame)
    : VkTextWithLinksPage(notebook, location, frame, loaderManager, rootNotebook), owner(frame) {
    DefineStyles();
    Bind(wxEVT_LEFT_DOWN, &VkJavaSourcePage::OnLeftDown, this);
    Bind(wxEVT_STC_ZOOM, &VkJavaSourcePage::OnZoom, this);
}

void VkJavaSourcePage::OnLeftDown(wxMouseEvent& event) {
    if (!event.ControlDown()) {
        event.Skip();
        return;
    }
    int position = PositionFromPoint(event.GetPosition());
    if (GetMemberLinkAt(position) == nullptr) {
        event.Skip(); // a type link's hot spot follows it as before
        return;
    }
    SetSelection(position, position);
    // After the click: opening the declaration may switch or close this page.
    CallAfter([this, position] {
        VkFrame* owner = dynamic_cast<VkFrame*>(wxGetTopLevelParent(this));
        if (owner != nullptr)
            VkMemberNavigation::GoToDeclaration(owner, this, position);
    });
}

void VkJavaSourcePage::OnZoom(wxStyledTextEvent& event) {
    event.Skip();
    SetMarginWidth(kLineNumberMargin, GetLineNumberMarginWidth());
}

int VkJavaSourcePage::GetLineNumberMarginWidth() {
    if (widestLabel.empty())
        return 0;
    // Room for the widest label and a few pixels between the numbers and the text; the
    // label's width already follows the zoom.
    return TextWidth(wxSTC_STYLE_LINENUMBER, widestLabel) + 11;
}

void VkJavaSourcePage::DefineStyles() {
    SetLexer(wxSTC_LEX_CONTAINER); // every style comes from the printer and the page
    // The palette follows the desktop's theme (or the configuration's choice).
    wxColour grey = VkTheme::Colour(136, 136, 136);
    wxColour white = VkTheme::Background();
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_MODERN));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, grey);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, white);
    StyleClearAll();
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, grey);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, white);

    wxColour text = VkTheme::Text();
    SetCaretForeground(text);
    for (int i = 0; i < int(sizeof(kStyles) / sizeof(kStyles[0])); ++i) {
        const StyleLook& look = kStyles[i];
        wxColour foreground = look.red < 0 ? text : VkTheme::Colour(look.red, look.green, look.blue);
        for (int highlight = 0; highlight <= kHighlightBit; highlight += kHighlightBit) {
            int style = i | highlight;
            StyleSetFont(style, font);
            StyleSetBold(style, look.bold);
            StyleSetItalic(style, look.italic);
            StyleSetUnderline(style, look.link);
            StyleSetHotSpot(style, look.link);
            StyleSetForeground(style, foreground);
            StyleSetBackground(style, highlight ? VkTheme::FoundBackground() : white);
        }
    }
    SetHotspotActiveUnderline(true);

    MarkerDefine(kJumpMarker, wxSTC_MARK_BACKGROUND, wxNullColour, VkTheme::Colour(232, 242, 254));
    SetYCaretPolicy(wxSTC_CARET_SLOP, 5);

    // Source line numbers are labels, not the editor's own numbering.
    SetMarginType(kLineNumberMargin, wxSTC_MARGIN_RTEXT);
    SetMarginWidth(kLineNumberMargin, 0);
    for (int margin = 1; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
}

JavaSourcePrinter* VkJavaSourcePage::CreatePrinter() {
    JavaSourcePrinter* printer = new JavaSourcePrinter(this, &pendingLinks);
    wxFileConfig* config = owner != nullptr ? owner->GetConfig() : nullptr;
    printer->SetLinePlacement(config == nullptr || config->ReadBool("Decompilation/AlignLines", true));
    return printer;
}

void VkJavaSourcePage::Decompile(Loader* loader, const wxString& entry, unsigned& major, unsigned& minor) {
    std::unique_ptr<JavaSourcePrinter> printer(CreatePrinter());
    Decompiler::DecompileClass(*loader, *printer, entry);
    major = printer->GetMajorVersion();
    minor = printer->GetMinorVersion();
}

uint32_t VkJavaSourcePage::GetLength() {
    return static_cast<uint32_t>(wxStyledTextCtrl::GetLength());
}

void VkJavaSourcePage::AppendText(const char* utf8, uint32_t length) {
    AppendTextRaw(utf8, static_cast<int>(length));
}

void VkJavaSourcePage::SetStyle(uint32_t start, uint32_t length, int style) {
    StartStyling(static_cast<int>(start));
    SetStyling(static_cast<int>(length), style & 31);
}

void VkJavaSourcePage::LabelLine(uint16_t sourceLine, uint32_t position) {
    VkTextWithLinksPage::LabelLine(sourceLine, position);
}

void VkJavaSourcePage::AddLineEntry(uint16_t sourceLine, uint32_t position) {
    VkTextWithLinksPage::AddLineEntry(sourceLine, position);
}

void VkJavaSourcePage::SetLineNumberMargin(const wxString& widest) {
    widestLabel = widest;
    SetMarginWidth(kLineNumberMargin, GetLineNumberMarginWidth());
}

void VkJavaSourcePage::Finish() {
    SetReadOnly(true);
    SetSelection(0, 0);
    EnsureCaretVisible();
}
