// The class files of every opened archive and directory, read once for fast searches.
#pragma once

#include "search/ClassSummary.h"
#include "search/SearchResult.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

class ClassFile;
class SearchPattern;

/// Summaries of the class files (member classes included) of a set of loader locations:
/// archive paths and directory paths. Names and string constants are searched here without
/// decompiling; usages are found from the code's constant-pool references, each resolved
/// through the class hierarchy to the class that declares the member.
///
/// Built once (Build) and then only read, so several threads may search it at once.
class ClassCatalog {
public:
    /// Scopes of a name search, combined as bits.
    enum Scope : unsigned { kTypes = 1, kMethods = 2, kFields = 4 };

    ClassCatalog() : classes(256) {}
    ClassCatalog(const ClassCatalog&) = delete;
    ClassCatalog& operator=(const ClassCatalog&) = delete;

    /// Reads every class file of the locations on threads threads (at least one). A class
    /// file that cannot be read is counted in GetFailedCount and left out; a location that
    /// is neither an archive nor a directory is left out. Of two classes with the same
    /// name, the location listed first wins.
    void Build(const wxArrayString& locations, uint32_t threads);

    uint32_t GetClassCount() const { return classes.GetCount(); }
    uint32_t GetFailedCount() const { return failedCount; }
    const wxArrayString& GetLocations() const { return locations; }
    const ClassSummary* GetClass(uint32_t index) const { return classes.Get(index); }
    /// The class with that internal name, or null.
    const ClassSummary* FindClass(const wxString& internalName) const { return byName.Get(internalName); }

    /// The internal name of the class that declares the member as the reference through
    /// owner finds it: owner itself, else its super classes, else (methods only) its
    /// interfaces. A class the catalogue does not hold ends the walk: it is taken as the
    /// declaring class. Depth-bounded against hostile cycles.
    wxString ResolveDeclaringClass(const wxString& owner, const wxString& name, const wxString& descriptor,
                                   bool isField) const;

    /// Finds the summary of a class by internal name, null when there is none.
    using ClassLookup = std::function<const ClassSummary*(const wxString&)>;
    /// The same walk over the classes lookup supplies.
    static wxString ResolveDeclaringClass(const ClassLookup& lookup, const wxString& owner,
                                          const wxString& name, const wxString& descriptor);

    /// Classes, methods and fields whose name matches, in catalogue order.
    void SearchNames(const SearchPattern& pattern, unsigned scopes, PtrList<SearchResult>& results) const;
    /// String constants that match, one result per place that loads it.
    void SearchConstants(const SearchPattern& pattern, PtrList<SearchResult>& results) const;

    /// Every place whose code refers to the member name/descriptor declared by owner (a
    /// class when name is empty): one result per method and line.
    void FindUsages(const wxString& owner, const wxString& name, const wxString& descriptor,
                    PtrList<SearchResult>& results) const;

    /// The top-level classes (those printed as pages: a member class is part of its outer
    /// one), as location and entry pairs in catalogue order.
    void CollectTopLevelClasses(wxArrayString& outLocations, wxArrayString& entries) const;

    /// The Java form of a member for result lists: "name(int, String)" or "name".
    static wxString FormatMember(const wxString& name, const wxString& descriptor, const wxString& className);
    /// "a/b/C$D" as "a.b.C.D".
    static wxString JavaName(const wxString& internalName);
    /// The entry of the top-level class that shows name in loader location ("a/B.class" for "a/B$C").
    wxString TopLevelEntry(const ClassSummary& summary) const;

    /// A new loader over an archive path or a directory path (the caller owns it), or null.
    static class Loader* CreateLoader(const wxString& location);

    /// Fills summary from a read class file.
    static void Summarise(const ClassFile& classFile, ClassSummary& summary);

    /// Directories read at most below one directory location.
    static constexpr uint32_t kMaxScanDirectories = 20000;

private:
    struct Work;
    void AddResult(PtrList<SearchResult>& results, const ClassSummary& summary, int32_t member, uint16_t line,
                   const wxString& text) const;
    static bool DeclaresThroughInterfaces(const ClassLookup& lookup, const ClassSummary& summary,
                                          const wxString& name, const wxString& descriptor, uint32_t depth,
                                          wxString& declaring);

    wxArrayString locations;
    PtrList<ClassSummary> classes;          ///< Owned, in location order then entry order
    StringToValueMap<ClassSummary*> byName; ///< Internal name to summary; not owning
    uint32_t failedCount = 0;
};
