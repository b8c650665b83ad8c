// The outline tree, its icons and its links with the page.
#include "gui/VkOutlinePanel.h"

#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "gui/VkLocation.h"
#include "gui/VkTextWithLinksPage.h"
#include "loader/LoaderManager.h"
#include "search/ClassCatalog.h"
#include "util/Exception.h"
#include "util/StringToValueMap.h"

#include <wx/dcmemory.h>

#include <memory>

namespace {

/// Where an item's declaration is in the page.
class OutlineItem : public wxTreeItemData {
public:
    // Both values are text positions in the page: FindItemIn compares start with the caret, and
    // OnSelectionChanged selects from start to start + length. The tree deletes this data together
    // with its item.
    OutlineItem(int start, int length) : start(start), length(length) {}
    int start;
    int length;
};

// Indexed by VkOutlinePanel::Access, so the order must stay public, protected, package, private.
const wxColour kAccessColours[] = {wxColour(0, 150, 60), wxColour(220, 150, 0), wxColour(50, 100, 220),
                                   wxColour(210, 40, 40)};

// Shape by kind, colour by access: class a square, field a diamond, constructor a
// triangle, method a circle.
wxBitmap DrawIcon(int kind, int access) {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(kAccessColours[access].ChangeLightness(70)));
    dc.SetBrush(wxBrush(kAccessColours[access]));
    switch (kind) {
    case VkOutlinePanel::kClassKind:
        dc.DrawRectangle(2, 2, 12, 12);
        break;
    case VkOutlinePanel::kFieldKind: {
        wxPoint diamond[] = {{8, 2}, {14, 8}, {8, 14}, {2, 8}};
        dc.DrawPolygon(4, diamond);
        break;
    }
    case VkOutlinePanel::kConstructorKind: {
        wxPoint triangle[] = {{8, 2}, {14, 14}, {2, 14}};
        dc.DrawPolygon(3, triangle);
        break;
    }
    default:
        dc.DrawCircle(8, 8, 6);
        break;
    }
    // The bitmap has to be released from the device context before it is handed out, as a bitmap
    // still selected there cannot be reliably used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Searches depth first, classFile itself included, and returns null when no class has the name.
// The result points into classFile's own tree and lives no longer than that.
const ClassFile* FindClassFile(const ClassFile& classFile, const wxString& name, int depth = 0) {
    if (classFile.thisClassName == name)
        return &classFile;
    // Bounds the recursion. The name is compared first, so a class at depth 65 can still be found,
    // but its member classes are not visited.
    if (depth > 64)
        return nullptr;
    for (const ClassFile* member : classFile.innerClasses) {
        const ClassFile* found = member != nullptr ? FindClassFile(*member, name, depth + 1) : nullptr;
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Name and descriptor must both match because overloaded methods share a name. Without a match the
// result is 0, which AccessOf maps to package access.
uint16_t MemberFlags(const ClassFile& classFile, const wxString& name, const wxString& descriptor) {
    const ConstantPool& pool = classFile.constantPool;
    for (const Field* field : classFile.fields)
        if (field != nullptr && pool.GetConstantUtf8Text(field->nameIndex) == name &&
            pool.GetConstantUtf8Text(field->descriptorIndex) == descriptor)
            return field->accessFlags;
    for (const Method* method : classFile.methods)
        if (method != nullptr && pool.GetConstantUtf8Text(method->nameIndex) == name &&
            pool.GetConstantUtf8Text(method->descriptorIndex) == descriptor)
            return method->accessFlags;
    return 0;
}

// The access a class's InnerClasses row gives it (its own flags lack private and protected).
uint16_t ClassFlags(const ClassFile& classFile) {
    // The attribute can also list other classes, such as this one's members, so only the row
    // naming this class counts. Without one, as for a top-level class, the class file's own flags
    // apply.
    const AttributeInnerClasses* inner = classFile.GetInnerClassesAttribute();
    if (inner != nullptr)
        for (const Classes* row : inner->classes)
            if (row != nullptr && classFile.constantPool.GetConstantClassName(row->innerClassInfoIndex) ==
                                      classFile.thisClassName)
                return row->innerAccessFlags;
    return classFile.accessFlags;
}

} // namespace

VkOutlinePanel::VkOutlinePanel(wxWindow* parent, LoaderManager* loaderManager)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(220, -1),
                 wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_LINES_AT_ROOT, wxDefaultValidator,
                 "outline"),
      loaderManager(loaderManager), images(16, 16, true, 16) {
    // Kind is the outer loop and access the inner one, so that list positions agree with ImageOf:
    // a private field is 1 * 4 + 3 = 7.
    for (int kind = 0; kind < 4; ++kind)
        for (int access = 0; access < 4; ++access)
            images.Add(DrawIcon(kind, access));
    // SetImageList does not take ownership, so the list has to stay alive as a member of the
    // panel.
    SetImageList(&images);
    AddRoot("outline");
    Bind(wxEVT_TREE_SEL_CHANGED, &VkOutlinePanel::OnSelectionChanged, this);
}

// The first bit found decides; flags with none of the three, including the 0 used for an unknown
// owner or member, give package access.
VkOutlinePanel::Access VkOutlinePanel::AccessOf(uint16_t flags) {
    if ((flags & kAccPublic) != 0)
        return kPublic;
    if ((flags & kAccProtected) != 0)
        return kProtected;
    if ((flags & kAccPrivate) != 0)
        return kPrivate;
    return kPackage;
}

void VkOutlinePanel::ShowPage(VkTextWithLinksPage* shown) {
    // Must run before page is replaced, because Watch unbinds its handler from the old page.
    Watch(shown);
    page = shown;
    // Deleting the selected item can raise a selection event; the flag keeps OnSelectionChanged
    // from applying an old item's positions to the new page.
    following = true;
    DeleteChildren(GetRootItem());
    following = false;
    if (page == nullptr)
        return;
    std::unique_ptr<ClassFile> classFile(new ClassFile);
    wxString location = page->GetLocation();
    Loader* loader = loaderManager->GetLoader(VkLocation::LoaderPart(location));
    try {
        if (loader != nullptr)
            ClassFileUtil::LoadClassFile(*loader, VkLocation::EntryPart(location), *classFile);
    } catch (Exception* raised) {
        // Exceptions are thrown as pointers here, so the handler takes ownership to free the
        // object.
        std::unique_ptr<Exception> failure(raised);
        classFile.reset(); // the tree still lists the declarations, with package access
    }
    // Lets later links find their parent item, so a class's declaration has to come before those
    // of its members for them to nest under it.
    StringToValueMap<void*> classItems; // class-file path to its item's id
    for (const VkLinkInfo* link : page->GetMemberLinks()) {
        if (link->kind != VkLinkInfo::kDeclaration)
            continue;
        // Drops the extension: a/B$C.class gives a/B$C, the form compared with thisClassName.
        wxString internal = link->target.BeforeLast('.');
        // A null owner leaves flags at 0, so the item is still listed, with the package icon.
        const ClassFile* owner = classFile ? FindClassFile(*classFile, internal) : nullptr;
        wxTreeItemId parent = GetRootItem();
        Kind kind;
        wxString label;
        uint16_t flags = 0;
        if (link->memberName.empty()) {
            kind = kClassKind;
            wxString java = ClassCatalog::JavaName(internal);
            label = java.AfterLast('.');
            // The last '$' separates a member class from its encloser: a/B$C looks for the item of
            // a/B.class. If that class has not been listed, the item goes directly under the root.
            int dollar = internal.Find('$', true);
            if (dollar != wxNOT_FOUND && classItems.Contains(internal.Left(size_t(dollar)) + ".class"))
                parent = wxTreeItemId(classItems.Get(internal.Left(size_t(dollar)) + ".class"));
            flags = owner != nullptr ? ClassFlags(*owner) : 0;
        } else {
            if (classItems.Contains(link->target))
                parent = wxTreeItemId(classItems.Get(link->target));
            // A method descriptor begins with its parameter list, as in (I)V, while a field
            // descriptor never starts with a parenthesis.
            bool method = link->memberDescriptor.StartsWith("(");
            kind = !method ? kFieldKind : link->memberName == "<init>" ? kConstructorKind : kMethodKind;
            label = ClassCatalog::FormatMember(link->memberName, link->memberDescriptor, internal);
            flags = owner != nullptr ? MemberFlags(*owner, link->memberName, link->memberDescriptor) : 0;
        }
        wxTreeItemId item = AppendItem(parent, label, ImageOf(kind, AccessOf(flags)), -1,
                                       new OutlineItem(int(link->start), int(link->length)));
        // The first declaration of a class keeps the entry, so a repeated one does not draw
        // members away from it.
        if (kind == kClassKind && !classItems.Contains(link->target))
            classItems.Put(link->target, item.GetID());
    }
    following = true;
    ExpandAll();
    following = false;
    FollowCaret();
}

wxTreeItemId VkOutlinePanel::FindItemIn(const wxTreeItemId& parent, int position) const {
    // The last item starting at or before position, looked for depth first in text order.
    wxTreeItemId best;
    // Starts below 0 so that a declaration at position 0 still qualifies.
    int bestStart = -1;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetNextChild(parent, cookie)) {
        const OutlineItem* data = static_cast<const OutlineItem*>(GetItemData(child));
        if (data != nullptr && data->start <= position && data->start > bestStart) {
            best = child;
            bestStart = data->start;
        }
        // Children are searched even when the parent was not chosen, and the greatest start wins.
        // With a class at 10, its method at 50 and a member class at 80, position 60 gives the
        // method and 90 the member class. On equal starts the item met first stays.
        wxTreeItemId inner = FindItemIn(child, position);
        const OutlineItem* innerData =
            inner.IsOk() ? static_cast<const OutlineItem*>(GetItemData(inner)) : nullptr;
        if (innerData != nullptr && innerData->start > bestStart) {
            best = inner;
            bestStart = innerData->start;
        }
    }
    return best;
}

wxTreeItemId VkOutlinePanel::FindItem(int position) const {
    // Declaration lengths play no part, so a position inside a method's body still finds that
    // method. The item is invalid when position lies before the first declaration.
    return FindItemIn(GetRootItem(), position);
}

void VkOutlinePanel::FollowCaret() {
    if (page == nullptr)
        return;
    wxTreeItemId item = FindItem(page->GetCurrentPos());
    // Leaving an already selected item alone avoids scrolling the tree back to it on each caret
    // move within one member.
    if (!item.IsOk() || (GetSelection().IsOk() && GetSelection() == item))
        return;
    // Without the flag, SelectItem would run OnSelectionChanged, which would move the page's caret
    // from where the user put it to the declaration.
    following = true;
    SelectItem(item);
    EnsureVisible(item);
    following = false;
}

void VkOutlinePanel::OnSelectionChanged(wxTreeEvent& event) {
    if (following || page == nullptr)
        return;
    const OutlineItem* data = static_cast<const OutlineItem*>(GetItemData(event.GetItem()));
    if (data == nullptr)
        return;
    page->GotoLine(page->LineFromPosition(data->start));
    page->SetSelection(data->start, data->start + data->length);
    page->EnsureCaretVisible();
}

void VkOutlinePanel::Watch(VkTextWithLinksPage* shown) {
    // Showing the same page again changes nothing here, so the destroy handler is never bound
    // twice to one page.
    if (page != nullptr && page != shown)
        page->Unbind(wxEVT_DESTROY, &VkOutlinePanel::OnPageDestroyed, this);
    if (shown != nullptr && shown != page)
        shown->Bind(wxEVT_DESTROY, &VkOutlinePanel::OnPageDestroyed, this);
}

void VkOutlinePanel::OnPageDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events propagate from child windows to their parents, so the page's own has to be
    // told apart from one of a window inside it.
    if (event.GetEventObject() == page)
        ShowPage(nullptr);
}
