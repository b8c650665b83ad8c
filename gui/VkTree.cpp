// The archive tree: lazy directory listings, pictures, and opening entries.
#include "gui/VkTree.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkLocation.h"
#include "loader/JarLoader.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace {
const int kTreeId = 6009;
const int kImageSize = 16;

/// The colour that stands for "transparent" in the pictures: none of them uses it, so a white
/// letter keeps its pixels (a white mask would make the letters holes on a dark tree).
const wxColour kMaskColour(255, 0, 255);

/// A sheet of paper with a coloured band and a letter, so each file kind is told apart at a
/// glance without borrowing anyone's artwork. Drawn at scale times 16 pixels, each scale from
/// its own geometry, so the pictures are crisp on a screen of twice the density too.
wxBitmap DrawSheet(const wxColour& band, const wxString& letter, int scale) {
    int size = kImageSize * scale;
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kMaskColour));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(110, 110, 110), scale));
    dc.SetBrush(wxBrush(wxColour(252, 252, 252)));
    auto at = [scale](int x, int y) { return wxPoint(x * scale + scale / 2, y * scale + scale / 2); };
    wxPoint sheet[] = {at(2, 0), at(10, 0), at(13, 3), at(13, 15), at(2, 15)};
    dc.DrawPolygon(5, sheet);
    dc.DrawLine(at(10, 0), at(10, 3));
    dc.DrawLine(at(10, 3), at(13, 3));
    if (band.IsOk()) {
        dc.SetPen(wxPen(band));
        dc.SetBrush(wxBrush(band));
        dc.DrawRectangle(3 * scale, 6 * scale, 10 * scale, 9 * scale);
        dc.SetTextForeground(*wxWHITE);
        wxFont font(wxFontInfo(7 * scale).Family(wxFONTFAMILY_SWISS).Bold());
        dc.SetFont(font);
        wxSize extent = dc.GetTextExtent(letter);
        dc.DrawText(letter, 3 * scale + (10 * scale - extent.x) / 2, 6 * scale + (9 * scale - extent.y) / 2);
    } else {
        dc.SetPen(wxPen(wxColour(170, 170, 170), scale));
        for (int y = 6; y <= 12; y += 3)
            dc.DrawLine(at(4, y), at(12, y));
    }
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, kMaskColour));
    return bitmap;
}

wxBitmap DrawFolder(int scale) {
    int size = kImageSize * scale;
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kMaskColour));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(160, 120, 30), scale));
    dc.SetBrush(wxBrush(wxColour(240, 200, 90)));
    dc.DrawRectangle(1 * scale, 2 * scale, 7 * scale, 3 * scale);
    dc.DrawRectangle(1 * scale, 4 * scale, 14 * scale, 10 * scale);
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, kMaskColour));
    return bitmap;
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
