// Go to declaration, find usages and opening search results.
#include "gui/VkMemberNavigation.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkSearchDialog.h"
#include "search/ClassCatalog.h"
#include "search/DeclarationFinder.h"
#include "search/SearchResult.h"

namespace {

// Carries out what a user asks of a name in a class page, and brings search results to their place
// in the source. MemberAt turns an editor position into a class, name and descriptor, which
// GoToDeclaration and FindUsages both build on. GoToDeclaration and OpenResult go through
// OpenClassPage, then select by matching declaration links or by searching a line's text. Class
// paths with ".class" identify link targets and entries, while the finder works with internal
// names, so InternalName converts between the two.
wxString InternalName(const wxString& classPath) {
    return classPath.EndsWith(wxS(".class")) ? classPath.Left(classPath.length() - 6) : classPath;
}

// The class the page shows a member class inside: the outermost one its loader has.
wxString TopLevelEntry(DeclarationFinder& finder, const ClassSummary& summary) {
    int slash = summary.name.Find(wxS('/'), true);
    // The search for '$' starts after the package, so a '$' in a directory name is not taken for
    // nesting.
    size_t from = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    for (size_t dollar = summary.name.find(wxS('$'), from); dollar != wxString::npos;
         dollar = summary.name.find(wxS('$'), dollar + 1)) {
        // For "a/B$C$D" this tries "a/B" and then "a/B$C". A '$' that begins the simple name is
        // skipped, since nothing would stand before it. The outer class must come from the same
        // loader location, or the page opened would belong to another archive.
        const ClassSummary* outer = dollar > from ? finder.GetClass(summary.name.Left(dollar)) : nullptr;
        if (outer != nullptr && outer->location == summary.location)
            return outer->entry;
    }
    return summary.entry;
}

// The position of character column of line: editor positions are bytes of UTF-8.
int PositionInLine(VkTextWithLinksPage* page, int line, unsigned column) {
    // Columns count characters: with "é" before it, character column 1 lies 2 bytes into the line.
    wxString text = page->GetLineText(line);
    return page->PositionFromLine(line) + int(text.Left(column).utf8_str().length());
}

} // namespace

bool VkMemberNavigation::MemberAt(VkFrame* frame, VkTextWithLinksPage* page, int position,
                                  VkMemberTarget& target) {
    const VkLinkInfo* link = page->GetMemberLinkAt(position);
    // Member links are asked first; a type link counts when no member link covers the position.
    if (link != nullptr) {
        target.name = link->memberName;
        target.descriptor = link->memberDescriptor;
        target.declaringClass = InternalName(link->target);
        // A reference names the class it was made through, which may merely inherit the member.
        // When the finder knows no declaring class, the named one stays in the target.
        if (link->kind == VkLinkInfo::kMemberReference) {
            DeclarationFinder finder(frame->GetLoaderManager());
            wxString declaring =
                finder.FindDeclaringClass(target.declaringClass, target.name, target.descriptor);
            if (!declaring.empty())
                target.declaringClass = declaring;
        }
        return true;
    }
    const VkLinkInfo* type = page->GetActiveLinkAround(position);
    // The end is inclusive, so a caret directly behind the last letter still counts as on the
    // link.
    if (type == nullptr || position < int(type->start) || position > int(type->start + type->length))
        return false;
    target.declaringClass = InternalName(type->target);
    // An empty name marks the target as the class itself; clearing also removes what the caller's
    // target held before.
    target.name.clear();
    target.descriptor.clear();
    return true;
}

VkJavaSourcePage* VkMemberNavigation::OpenClassPage(VkFrame* frame, const wxString& location,
                                                    const wxString& entry) {
    wxString wanted = VkLocation::Join(location, entry);
    VkRootNotebook* root = frame->GetRootNotebook();
    root->OpenLocation(wanted);
    VkJavaSourcePage* page = dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostClassPage());
    // The current page may still be a different one when the location could not be opened, so its
    // location is compared before it is handed out.
    return page != nullptr && page->GetLocation() == wanted ? page : nullptr;
}

bool VkMemberNavigation::GoToDeclaration(VkFrame* frame, VkTextWithLinksPage* page, int position) {
    VkMemberTarget target;
    if (!MemberAt(frame, page, position, target))
        return false;
    DeclarationFinder finder(frame->GetLoaderManager());
    const ClassSummary* declaring = finder.GetClass(target.declaringClass);
    if (declaring == nullptr) {
        VkShowError(wxString::Format("The declaration of '%s' is in '%s', which no opened file holds.",
                                     target.name.empty() ? ClassCatalog::JavaName(target.declaringClass)
                                                         : target.name,
                                     ClassCatalog::JavaName(target.declaringClass)),
                    frame);
        // True although nothing opened: the position did name something, and the user has been
        // told.
        return true;
    }
    // The page is copied into a local: opening another page may close this one.
    VkJavaSourcePage* opened = OpenClassPage(frame, declaring->location, TopLevelEntry(finder, *declaring));
    if (opened != nullptr)
        SelectDeclaration(opened, declaring->entry, target.name, target.descriptor);
    return true;
}

bool VkMemberNavigation::FindUsages(VkFrame* frame, VkTextWithLinksPage* page, int position) {
    VkMemberTarget target;
    if (!MemberAt(frame, page, position, target))
        return false;
    frame->GetSearchDialog()->ShowUsages(target.declaringClass, target.name, target.descriptor);
    return true;
}

bool VkMemberNavigation::SelectDeclaration(VkTextWithLinksPage* page, const wxString& classPath,
                                           const wxString& name, const wxString& descriptor) {
    for (const VkLinkInfo* link : page->GetMemberLinks()) {
        // An empty descriptor matches any overload, and the first match wins. An empty name
        // matches links whose memberName is empty.
        if (link->kind != VkLinkInfo::kDeclaration || link->target != classPath || link->memberName != name ||
            (!descriptor.empty() && link->memberDescriptor != descriptor))
            continue;
        int line = page->LineFromPosition(int(link->start));
        page->GotoLine(line);
        page->SetSelection(int(link->start), int(link->start + link->length));
        page->EnsureCaretVisible();
        return true;
    }
    return false;
}

void VkMemberNavigation::SelectInLine(VkTextWithLinksPage* page, int line, unsigned column, unsigned length) {
    if (line < 0 || line >= page->GetLineCount())
        return;
    page->GotoLine(line);
    int start = PositionInLine(page, line, column);
    // Converted separately from the start, because length counts characters and a selection needs
    // bytes.
    int end = PositionInLine(page, line, column + length);
    page->SetSelection(start, end);
    page->EnsureCaretVisible();
}

bool VkMemberNavigation::OpenResult(VkFrame* frame, const SearchResult& result) {
    VkJavaSourcePage* page = OpenClassPage(frame, result.location, result.entry);
    if (page == nullptr)
        return false;
    // A result that already has an editor line needs no lookup by declaration or source line.
    if (result.editorLine >= 0) {
        SelectInLine(page, result.editorLine, result.column, result.length);
        return true;
    }
    wxString classPath = result.declaringClass + wxS(".class");
    if (result.declaration && SelectDeclaration(page, classPath, result.memberName, result.descriptor))
        return true;
    // A usage or a constant: the first place on its source line that names what was found.
    int line = result.line != 0 ? page->FindSourceLine(result.line) : -1;
    if (line >= 0) {
        page->GoToSourceLine(result.line);
        wxString text = page->GetLineText(line);
        wxString wanted = result.text;
        // Drops the first and last character, the quotes of a string constant.
        if (wanted.StartsWith(wxS("\"")))
            wanted = wanted.Mid(1, wanted.length() - 2);
        int paren = wanted.Find(wxS('('));
        if (paren != wxNOT_FOUND)
            wanted = wanted.Left(size_t(paren));
        int dot = wanted.Find(wxS('.'), true);
        // Keeps the simple name: "a.B.run(int)" was cut to "a.B.run" and now becomes "run". A
        // quoted constant keeps its dots, as they are part of its text.
        if (dot != wxNOT_FOUND && !result.text.StartsWith(wxS("\"")))
            wanted = wanted.Mid(size_t(dot) + 1);
        int column = wanted.empty() ? wxNOT_FOUND : text.Find(wanted);
        // When the text is not found, the page still stays at the source line.
        if (column != wxNOT_FOUND)
            SelectInLine(page, line, unsigned(column), unsigned(wanted.length()));
        return true;
    }
    // A constant without a line: the declaration of the member it belongs to.
    SelectDeclaration(page, classPath, result.memberName, result.descriptor);
    return true;
}
