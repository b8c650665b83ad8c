// The archive tree: lazy directory listings, pictures, and opening entries.
#include "gui/VkTree.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkLocation.h"
#include "gui/VkPageMenu.h"
#include "loader/JarLoader.h"

#include <wx/artprov.h>
#include <wx/graphics.h>
#include <wx/imaglist.h>

#include <cstring>

namespace {
const int kTreeId = 6009;
const int kImageSize = 16;

/// A picture drawn into a transparent image through an anti-aliased graphics context, so
/// its edges blend with whatever background the tree has (light or dark).
class Picture {
public:
    explicit Picture(int scale) : scale(scale), image(kImageSize * scale, kImageSize * scale) {
        image.InitAlpha();
        std::memset(image.GetAlpha(), 0, static_cast<size_t>(image.GetWidth()) * image.GetHeight());
        gc = wxGraphicsContext::Create(image);
        gc->Scale(scale, scale);
    }
    wxGraphicsContext& Context() { return *gc; }
    wxBitmap Finish() {
        delete gc; // writes the drawing into the image
        gc = nullptr;
        return wxBitmap(image);
    }
    ~Picture() { delete gc; }

    const int scale;

private:
    wxImage image;
    wxGraphicsContext* gc;
};

/// A sheet of paper with a coloured band and a letter, so each file kind is told apart at a
/// glance without borrowing anyone's artwork. Drawn at scale times 16 pixels, each scale from
/// the same geometry, so the pictures are crisp on a screen of twice the density too.
wxBitmap DrawSheet(const wxColour& band, const wxString& letter, int scale) {
    Picture picture(scale);
    wxGraphicsContext& gc = picture.Context();
    gc.SetPen(wxPen(wxColour(110, 110, 110), 1));
    gc.SetBrush(wxBrush(wxColour(252, 252, 252)));
    wxGraphicsPath sheet = gc.CreatePath();
    sheet.MoveToPoint(2.5, 0.5);
    sheet.AddLineToPoint(10.5, 0.5);
    sheet.AddLineToPoint(13.5, 3.5);
    sheet.AddLineToPoint(13.5, 15.5);
    sheet.AddLineToPoint(2.5, 15.5);
    sheet.CloseSubpath();
    gc.DrawPath(sheet);
    gc.StrokeLine(10.5, 0.5, 10.5, 3.5);
    gc.StrokeLine(10.5, 3.5, 13.5, 3.5);
    if (band.IsOk()) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(band));
        gc.DrawRectangle(3, 6, 10, 9);
        // The letter in device pixels: a font of its own size at every scale, not a scaled one.
        gc.Scale(1.0 / scale, 1.0 / scale);
        wxFont font(wxFontInfo(7 * scale).Family(wxFONTFAMILY_SWISS).Bold());
        gc.SetFont(font, *wxWHITE);
        double width = 0, height = 0;
        gc.GetTextExtent(letter, &width, &height);
        gc.DrawText(letter, (3 + 5) * scale - width / 2, (6 + 4.5) * scale - height / 2);
    } else {
        gc.SetPen(wxPen(wxColour(170, 170, 170), 1));
        for (int y = 6; y <= 12; y += 3)
            gc.StrokeLine(4, y + 0.5, 12, y + 0.5);
    }
    return picture.Finish();
}

wxBitmap DrawFolder(int scale) {
    Picture picture(scale);
    wxGraphicsContext& gc = picture.Context();
    gc.SetPen(wxPen(wxColour(160, 120, 30), 1));
    gc.SetBrush(wxBrush(wxColour(240, 200, 90)));
    gc.DrawRectangle(1.5, 2.5, 6, 2);
    gc.DrawRectangle(1.5, 4.5, 13, 9);
    return picture.Finish();
}

bool EndsWithAny(const wxString& path, std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes)
        if (path.EndsWith(suffix))
            return true;
    return false;
}
} // namespace

VkTree::VkTree(wxWindow* parent, VkJarNotebook* notebook, JarLoader* loader)
    : wxTreeCtrl(parent, kTreeId, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxSUNKEN_BORDER, wxDefaultValidator,
                 "treeCtrl"),
      notebook(notebook), loader(loader) {
    wxVector<wxBitmapBundle> images;
    for (int image = kDirectoryImage; image <= kXmlImage; ++image)
        images.push_back(wxBitmapBundle::FromBitmaps(DrawPicture(image, 1), DrawPicture(image, 2)));
    SetImages(images);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &VkTree::OnItemExpanding, this, kTreeId);
    VkPageMenu::AttachToTree(this);
    Bind(wxEVT_TREE_SEL_CHANGED, &VkTree::OnItemChosen, this, kTreeId);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &VkTree::OnItemChosen, this, kTreeId);
}

wxBitmap VkTree::DrawPicture(int image, int scale) {
    // The desktop's folder where it has one of the size; the sheets are our own.
    if (image == kDirectoryImage) {
        wxSize size(kImageSize * scale, kImageSize * scale);
        wxBitmap stock = wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, size);
        return stock.IsOk() && stock.GetSize() == size ? stock : DrawFolder(scale);
    }
    switch (image) {
    case kClassImage:
        return DrawSheet(wxColour(40, 130, 60), "C", scale);
    case kTextImage:
        return DrawSheet(wxColour(90, 90, 160), "T", scale);
    case kManifestImage:
        return DrawSheet(wxColour(180, 90, 20), "M", scale);
    case kXmlImage:
        return DrawSheet(wxColour(150, 30, 110), "X", scale);
    default:
        return DrawSheet(wxNullColour, wxString(), scale);
    }
}

int VkTree::GetFileImage(const wxString& path) {
    if (path.EndsWith(".class"))
        return kClassImage;
    if (EndsWithAny(path, {".xml", ".xsd", ".tld"}))
        return kXmlImage;
    if (EndsWithAny(path, {".properties", ".txt"}))
        return kTextImage;
    if (path == "META-INF/MANIFEST.MF")
        return kManifestImage;
    return kFileImage;
}

bool VkTree::IsOpenable(const wxString& path) {
    return EndsWithAny(path, {".class", ".properties", ".txt", ".xml", ".xsd", ".tld"}) ||
           path == "META-INF/MANIFEST.MF";
}

void VkTree::FillTopLevel() {
    wxTreeItemId root = AddRoot(wxString());
    wxArrayString directories;
    wxArrayString files;
    loader->ListTopLevel(directories, files);
    AppendItems(root, directories, files);
}

void VkTree::AppendItems(const wxTreeItemId& parent, const wxArrayString& directories,
                         const wxArrayString& files) {
    for (const wxString& directory : directories) {
        wxTreeItemId item = AppendItem(parent, VkLocation::SimpleName(directory), kDirectoryImage, -1,
                                       new VkTreeItemData(directory, true));
        // The placeholder gives the directory its expand button before it is listed.
        AppendItem(item, wxString());
    }
    for (const wxString& file : files)
        AppendItem(parent, VkLocation::SimpleName(file), GetFileImage(file), -1,
                   new VkTreeItemData(file, false));
}

void VkTree::LoadChildren(const wxTreeItemId& item) {
    VkTreeItemData* data = dynamic_cast<VkTreeItemData*>(GetItemData(item));
    if (data == nullptr || !data->isDirectory || data->childrenLoaded)
        return;
    // Marked first: deleting the placeholder may make the toolkit collapse and re-expand.
    data->childrenLoaded = true;
    wxArrayString directories;
    wxArrayString files;
    loader->ListDirectory(data->path, directories, files);
    DeleteChildren(item);
    AppendItems(item, directories, files);
}

void VkTree::OnItemExpanding(wxTreeEvent& event) {
    LoadChildren(event.GetItem());
}

void VkTree::OnItemChosen(wxTreeEvent& event) {
    if (event.GetItem().IsOk())
        OpenItem(event.GetItem());
}

void VkTree::OpenItem(const wxTreeItemId& item) {
    VkTreeItemData* data = dynamic_cast<VkTreeItemData*>(GetItemData(item));
    if (data == nullptr || data->isDirectory)
        return;
    if (IsOpenable(data->path))
        notebook->OpenLocation(VkLocation::Join(loader->GetLocation(), data->path));
    // Only a choice the user made in the tree keeps the focus in the tree.
    if (!selectingEntry)
        SetFocus();
}

wxTreeItemId VkTree::FindChild(const wxTreeItemId& parent, const wxString& path) const {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetNextChild(parent, cookie)) {
        VkTreeItemData* data = dynamic_cast<VkTreeItemData*>(GetItemData(child));
        if (data != nullptr && data->path == path)
            return child;
    }
    return wxTreeItemId();
}

wxTreeItemId VkTree::FindEntry(const wxString& path) const {
    wxTreeItemId current = GetRootItem();
    size_t matched = 0;
    while (current.IsOk()) {
        size_t slash = path.find('/', matched);
        wxString prefix = slash == wxString::npos ? path : path.Left(slash);
        wxTreeItemId child = FindChild(current, prefix);
        if (!child.IsOk() || slash == wxString::npos)
            return child;
        current = child;
        matched = slash + 1;
    }
    return wxTreeItemId();
}

void VkTree::SelectEntry(const wxString& path) {
    wxTreeItemId current = GetRootItem();
    size_t matched = 0;
    // Each step matches at least one more character of path, so this ends.
    while (current.IsOk() && matched <= path.length()) {
        size_t slash = path.find('/', matched);
        wxString prefix = slash == wxString::npos ? path : path.Left(slash);
        wxTreeItemId child = FindChild(current, prefix);
        if (!child.IsOk())
            return;
        if (slash == wxString::npos) {
            EnsureVisible(child);
            bool wasSelecting = selectingEntry;
            selectingEntry = true;
            // Still selected after its page was closed, the item would fire no event: open
            // it directly then.
            if (IsSelected(child))
                OpenItem(child);
            else
                SelectItem(child);
            selectingEntry = wasSelecting;
            return;
        }
        LoadChildren(child);
        Expand(child);
        current = child;
        matched = slash + 1;
    }
}
