// Reading the class files of the opened locations into summaries, and the searches over them.
#include "search/ClassCatalog.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/Descriptor.h"
#include "loader/DirectoryLoader.h"
#include "loader/JarLoader.h"
#include "search/ByteCodeListing.h"
#include "search/SearchPattern.h"
#include "search/SourceTextSearch.h"
#include "util/Exception.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {


// Appends the class files under directory, entry names joined with '/'. budget counts down
// the directories still to be read, so that a class opened from the top of a large tree does
// not make a search read the whole disk.
void ScanDirectory(const wxString& directory, const wxString& prefix, int depth, uint32_t& budget,
                   wxArrayString& entries) {
    // budget is shared by reference through the whole recursion, so it limits the directories of
    // the tree together, while depth limits a single path.
    if (depth > kMaxScanDepth || budget == 0)
        return;
    // Counted before the directory is opened, so unreadable ones use up the budget too.
    --budget;
    // Keeps wxWidgets from reporting a directory that can not be opened; such a directory just
    // adds no entries.
    wxLogNull quiet;
    wxDir dir(directory);
    if (!dir.IsOpened())
        return;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES); more; more = dir.GetNext(&name))
        if (name.EndsWith(wxS(".class")))
            entries.Add(prefix + name);
    // GetFirst restarts the same wxDir, this time for the subdirectories. The path on disk is
    // joined with the platform's separator, the entry name with '/', so that b/C.class under the
    // root is found as "b/C.class" on every platform.
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name))
        ScanDirectory(directory + wxFileName::GetPathSeparator() + name, prefix + name + wxS("/"), depth + 1,
                      budget, entries);
}

} // namespace

// The caller owns the loader. A directory is tried first, an existing file is taken for an
// archive, and everything else, including a loader whose constructor throws, gives null.
Loader* ClassCatalog::CreateLoader(const wxString& location) {
    try {
        if (wxDirExists(location))
            return new DirectoryLoader(location);
        if (wxFileExists(location))
            return new JarLoader(location);
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        wxLogDebug(wxS("ClassCatalog::CreateLoader('%s'): %s"), location, failure->GetMessage());
    }
    return nullptr;
}

namespace {

// Reads code bytes with every access checked against the code's end.
class CodeBytes {
public:
    // Keeps a reference, so the code array must outlive this object.
    explicit CodeBytes(const AttributeCode::Code& code) : code(code) {}
    uint32_t Size() const { return code.GetSize(); }
    // Bytes past the end read as 0, which lets the callers decode a truncated instruction without
    // tests of their own. Offsets are 64 bits wide so that sums with large switch sizes do not
    // wrap.
    uint32_t U1(uint64_t offset) const { return offset < code.GetSize() ? code[uint32_t(offset)] : 0; }
    uint32_t U2(uint64_t offset) const { return (U1(offset) << 8) | U1(offset + 1); }
    // Big-endian like the class file, and signed because switch bounds may be negative: FF FF FF
    // FE gives -2.
    int32_t S4(uint64_t offset) const { return int32_t((U2(offset) << 16) | U2(offset + 2)); }

private:
    const AttributeCode::Code& code;
};

// The offset of the instruction after the one at offset; past the code's end when the
// instruction does not fit in it.
uint64_t NextInstruction(const CodeBytes& code, uint64_t offset) {
    unsigned opcode = code.U1(offset);
    if (opcode == kTableswitch || opcode == kLookupswitch) {
        // Switch operands begin at the next multiple of 4 after the opcode, counted from the start
        // of the code: an opcode at 5 has them at 8, one at 3 has them at 4.
        uint64_t position = (offset + 4) & ~uint64_t(3);
        if (opcode == kTableswitch) {
            // After the default target come low and high, then one 4-byte target per value. With
            // position 8, low 1 and high 3 the next instruction is at 8 + 12 + 12 = 32. The 64-bit
            // type keeps high - low + 1 from overflowing for the full int range.
            int64_t low = code.S4(position + 4);
            int64_t high = code.S4(position + 8);
            // Reversed bounds describe no valid table. A result past the end stops the caller's
            // loop instead of sending it backwards.
            if (high < low)
                return uint64_t(code.Size()) + 1;
            return position + 12 + 4 * uint64_t(high - low + 1);
        }
        // The default target and the pair count take 8 bytes, and each pair of match value and
        // target another 8.
        int64_t pairs = code.S4(position + 4);
        if (pairs < 0)
            return uint64_t(code.Size()) + 1;
        return position + 8 + 8 * uint64_t(pairs);
    }
    // wide doubles the operands of the instruction it precedes: iinc then takes 6 bytes in all,
    // the loads, stores and ret 4.
    if (opcode == kWide)
        return offset + (code.U1(offset + 1) == kIinc ? 6 : 4);
    // A table entry that is not positive counts as no operands, so the result is at least offset +
    // 1 and a walk over the code must come to an end.
    int length = OpcodeOperandLengths[opcode];
    return offset + 1 + (length > 0 ? uint64_t(length) : 0);
}

void AddSite(List<UseSite>& sites, uint32_t member, uint16_t line) {
    for (const UseSite& site : sites)
        if (site.member == member && site.line == line)
            return;
    sites.Add(UseSite{member, line});
}

// "[[La/B;" and "a/B" both name the class a/B; a primitive array names none.
wxString ElementClass(const wxString& name) {
    // For "[[La/B;" start ends at 2, and Mid(3, 3) cuts out "a/B". A name without a leading
    // bracket is already a plain class name and is returned as it is.
    size_t start = 0;
    while (start < name.length() && name[start] == wxS('['))
        ++start;
    if (start == 0)
        return name;
    if (start < name.length() && name[start] == wxS('L') && name.EndsWith(wxS(";")))
        return name.Mid(start + 1, name.length() - start - 2);
    return wxString();
}

// Reads one type at position and moves position past it. Names lose their package:
// "[Ljava/util/Map$Entry;" becomes "Map.Entry[]". Each '[' costs one level of recursion, which
// depth bounds. An unknown letter is consumed and gives an empty name.
wxString TypeName(const wxString& descriptor, size_t& position, int depth = 0) {
    if (position >= descriptor.length() || depth > 255)
        return wxString();
    wxUniChar c = descriptor[position++];
    switch (c.GetValue()) {
    case 'B':
        return wxS("byte");
    case 'C':
        return wxS("char");
    case 'D':
        return wxS("double");
    case 'F':
        return wxS("float");
    case 'I':
        return wxS("int");
    case 'J':
        return wxS("long");
    case 'S':
        return wxS("short");
    case 'Z':
        return wxS("boolean");
    case 'V':
        return wxS("void");
    case '[':
        return TypeName(descriptor, position, depth + 1) + wxS("[]");
    case 'L': {
        size_t end = descriptor.find(wxS(';'), position);
        // Without the closing ';' the rest can not be read as a type, so position goes to the end
        // and a caller reading on finds nothing more.
        if (end == wxString::npos) {
            position = descriptor.length();
            return wxString();
        }
        wxString name = descriptor.Mid(position, end - position);
        position = end + 1;
        // The package is cut off before '$' is replaced, so the dots that remain separate nested
        // classes.
        int slash = name.Find(wxS('/'), true);
        name = name.Mid(slash == wxNOT_FOUND ? 0 : size_t(slash) + 1);
        name.Replace(wxS("$"), wxS("."));
        return name;
    }
    default:
        return wxString();
    }
}

} // namespace

// Both parts must match: overloads share a name, and a method's descriptor begins with '(' and so
// can not equal a field's. Returns the index in members, or -1.
int32_t ClassSummary::FindMember(const wxString& memberName, const wxString& memberDescriptor) const {
    for (uint32_t i = 0; i < members.GetCount(); ++i)
        if (members[i]->name == memberName && members[i]->descriptor == memberDescriptor)
            return int32_t(i);
    return -1;
}

// The state shared by the workers of one Build. The arrays get their full size before a thread
// starts, and each slot of summaries is written by the one worker that drew its index, so the two
// counters are the only members that need to be atomic.
struct ClassCatalog::Work {
    wxArrayString entries;
    Array<uint32_t> locationIndex;  ///< Per entry: which location it is in
    Array<ClassSummary*> summaries; ///< Per entry: the result, null when it failed
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> failed{0};
};

// Works in three steps: the entries of all locations are listed on the calling thread, the workers
// read and summarise them, and the calling thread then merges the results in entry order. The
// order of newLocations matters, since the first class of a name is the one kept.
void ClassCatalog::Build(const wxArrayString& newLocations, uint32_t threads) {
    locations = newLocations;
    Work work;
    List<uint32_t> counts;
    for (uint32_t i = 0; i < locations.size(); ++i) {
        const wxString& location = locations[i];
        size_t before = work.entries.size();
        if (wxDirExists(location)) {
            wxString root = location;
            // ScanDirectory adds a separator itself. The length test keeps a root directory "/"
            // from becoming empty.
            while (root.length() > 1 && root.EndsWith(wxFileName::GetPathSeparator()))
                root.RemoveLast();
            // Each location starts with a full budget, so one large tree does not use up the share
            // of the next.
            uint32_t budget = kMaxScanDirectories;
            ScanDirectory(root, wxString(), 0, budget, work.entries);
        } else {
            // This loader serves just to list the names; the workers open their own. A location
            // that can not be opened leaves archive null and adds no entries.
            std::unique_ptr<Loader> loader(CreateLoader(location));
            JarLoader* archive = dynamic_cast<JarLoader*>(loader.get());
            if (archive != nullptr)
                for (const wxString& file : archive->GetFiles())
                    if (file.EndsWith(wxS(".class")))
                        work.entries.Add(file);
        }
        // counts runs parallel to entries: every entry added since before belongs to location i.
        // If location 0 has two entries and location 1 has one, it holds 0, 0, 1.
        for (size_t j = before; j < work.entries.size(); ++j)
            counts.Add(i);
    }
    uint32_t total = uint32_t(work.entries.size());
    work.locationIndex.SetSize(total);
    work.summaries.SetSize(total);
    for (uint32_t i = 0; i < total; ++i) {
        work.locationIndex[i] = counts[i];
        work.summaries[i] = nullptr;
    }

    auto worker = [this, &work, total, threads] {
        // With one thread the worker runs on the calling thread, whose priority must not change.
        if (threads > 1)
            SourceTextSearch::LowerWorkerPriority();
        // Every worker has loaders of its own, so no loader is used by two threads at once.
        // byLocation finds them by location index, and they are opened when the worker first draws
        // an entry of that location.
        PtrList<Loader> loaders;
        Array<Loader*> byLocation(uint32_t(locations.size()));
        for (uint32_t i = 0; i < byLocation.GetSize(); ++i)
            byLocation[i] = nullptr;
        // The atomic increment gives each index to exactly one worker. With 3 entries and 2
        // workers, 0 to 2 are handed out, and the values 3 and 4 end the two loops.
        for (uint32_t i = work.next++; i < total; i = work.next++) {
            uint32_t location = work.locationIndex[i];
            if (byLocation[location] == nullptr) {
                Loader* created = CreateLoader(locations[location]);
                if (created == nullptr) {
                    // The slot stays null, so each further entry drawn from this location tries to
                    // open it again and counts as failed itself.
                    ++work.failed;
                    continue;
                }
                loaders.Add(created);
                byLocation[location] = created;
            }
            // Owned here until the last step succeeds, so an exception half way through discards
            // the partly filled summary and leaves the entry's slot null.
            std::unique_ptr<ClassSummary> summary(new ClassSummary);
            try {
                ClassFile classFile;
                wxInputStream* stream = byLocation[location]->Load(work.entries[i]);
                // A missing stream is turned into an exception so that it takes the same path as
                // an unreadable class file.
                if (stream == nullptr)
                    throw new LoaderException(wxS("Entry can not be opened."));
                ClassFileUtil::ReadClassFile(stream, classFile);
                Summarise(classFile, *summary);
                summary->location = locations[location];
                summary->entry = work.entries[i];
                work.summaries[i] = summary.release();
            } catch (Exception* raised) {
                std::unique_ptr<Exception> failure(raised);
                ++work.failed;
            }
        }
    };
    if (threads <= 1) {
        worker();
    } else {
        List<std::thread*> running;
        for (uint32_t i = 0; i < threads; ++i)
            running.Add(new std::thread(worker));
        // The workers refer to work and to this object's locations, so they must all have ended
        // before the results are read and before work goes out of scope.
        for (std::thread* thread : running) {
            thread->join();
            delete thread;
        }
    }
    failedCount = work.failed;
    // Going by entry index makes the result independent of which worker finished first.
    for (uint32_t i = 0; i < total; ++i) {
        ClassSummary* summary = work.summaries[i];
        if (summary == nullptr)
            continue;
        // The class found earlier in the order of locations wins, as on a class path. The
        // duplicate was released by its worker and is in no list yet, so it is deleted here; it
        // does not count as failed.
        if (byName.Contains(summary->name)) {
            delete summary;
            continue;
        }
        byName.Put(summary->name, summary);
        classes.Add(summary);
    }
}

// Reduces a class file to what the searches need, since the class file itself is gone once its
// entry has been read. Fields are added before methods, and constants and use sites refer to both
// by their index in members. It fills just the summary it is given, so workers can run it side by
// side.
void ClassCatalog::Summarise(const ClassFile& classFile, ClassSummary& summary) {
    const ConstantPool& pool = classFile.constantPool;
    summary.name = classFile.thisClassName;
    summary.superName = classFile.superClassName;
    summary.accessFlags = classFile.accessFlags;
    for (uint32_t index : classFile.interfaces)
        summary.interfaces.Add(pool.GetConstantClassName(index));
    for (const Field* field : classFile.fields) {
        if (field == nullptr)
            continue;
        MemberSummary* member = summary.members.Add(new MemberSummary);
        member->name = pool.GetConstantUtf8Text(field->nameIndex);
        member->descriptor = pool.GetConstantUtf8Text(field->descriptorIndex);
        member->accessFlags = field->accessFlags;
        member->isField = true;
        // A String constant in a field's declaration has no instruction using it, so it is
        // recorded with the field's index in place of use sites.
        const ConstantValue* value = field->GetConstantValue(pool);
        if (value != nullptr && value->tag == Constant::kString) {
            ConstantSummary* constant = summary.constants.Add(new ConstantSummary);
            constant->text = pool.GetConstantUtf8Text(static_cast<const ConstantString*>(value)->stringIndex);
            constant->field = int32_t(summary.members.GetCount() - 1);
        }
    }
    // Pool index to the reference or constant recorded for it.
    NumericToValueMap<uint32_t, uint32_t> referenceOf(64);
    // Both maps serve all methods of the class, because they share one pool: a constant used in
    // several methods gets one record that gathers all their sites. Constants recorded for field
    // declarations above are not in the map, so use of the same text in code gets a record of its
    // own.
    NumericToValueMap<uint32_t, uint32_t> constantOf(16);
    for (const Method* method : classFile.methods) {
        if (method == nullptr)
            continue;
        // Taken before the method is added, so it is the index the new member gets.
        uint32_t memberIndex = summary.members.GetCount();
        MemberSummary* member = summary.members.Add(new MemberSummary);
        member->name = pool.GetConstantUtf8Text(method->nameIndex);
        member->descriptor = pool.GetConstantUtf8Text(method->descriptorIndex);
        member->accessFlags = method->accessFlags;
        // The smallest line that is not 0, since rows need not be in line order: 12, 10, 14 give
        // 10. It stays 0 without a line table.
        if (method->lineNumbers != nullptr)
            for (const LineNumber* row : *method->lineNumbers)
                if (row != nullptr && row->lineNumber != 0 &&
                    (member->firstLine == 0 || row->lineNumber < member->firstLine))
                    member->firstLine = row->lineNumber;
        if (method->code == nullptr)
            continue;
        CodeBytes code(*method->code);
        // The offset has 64 bits because NextInstruction may return a value far past the end for a
        // damaged switch, which must end the loop and not wrap round to its start.
        for (uint64_t offset = 0; offset < code.Size(); offset = NextInstruction(code, offset)) {
            unsigned opcode = code.U1(offset);
            uint32_t index = 0;
            // The range from getstatic to invokeinterface covers field access and the calls that
            // name a class. invokedynamic is left out because its constant names no owner, and
            // ldc2_w because it loads a long or double, which is neither searched text nor a
            // reference.
            if (opcode == kLdc)
                index = code.U1(offset + 1);
            else if ((opcode >= kGetstatic && opcode <= kInvokeinterface) || opcode == kLdcW ||
                     opcode == kNew || opcode == kAnewarray || opcode == kCheckcast ||
                     opcode == kInstanceof || opcode == kMultianewarray)
                index = code.U2(offset + 1);
            // index is still 0 for instructions that name no constant, and also when the operand
            // lay past the end of the code.
            if (index == 0 || index >= pool.GetCount())
                continue;
            const Constant* constant = pool.GetConstant(index);
            if (constant == nullptr)
                continue;
            uint16_t line = ByteCodeListing::SourceLineOf(*method, uint32_t(offset));
            if (constant->tag == Constant::kString) {
                // The text is copied at the first use of the pool index; later uses just add their
                // site to the same record.
                if (!constantOf.Contains(index)) {
                    ConstantSummary* added = summary.constants.Add(new ConstantSummary);
                    added->text =
                        pool.GetConstantUtf8Text(static_cast<const ConstantString*>(constant)->stringIndex);
                    constantOf.Put(index, summary.constants.GetCount() - 1);
                }
                AddSite(summary.constants[constantOf.Get(index)]->sites, memberIndex, line);
                continue;
            }
            if (!referenceOf.Contains(index)) {
                // Held by a unique_ptr because the continue statements below give up on constants
                // that yield no reference, such as numbers loaded with ldc. Those are not entered
                // in referenceOf.
                std::unique_ptr<ReferenceSummary> reference(new ReferenceSummary);
                uint32_t classIndex = 0;
                uint32_t nameAndTypeIndex = 0;
                // A class constant leaves the name empty and sets the owner alone.
                if (constant->tag == Constant::kClass) {
                    reference->owner = ElementClass(pool.GetConstantClassName(index));
                } else if (constant->tag == Constant::kFieldref) {
                    classIndex = static_cast<const ConstantFieldref*>(constant)->classIndex;
                    nameAndTypeIndex = static_cast<const ConstantFieldref*>(constant)->nameAndTypeIndex;
                    reference->isField = true;
                } else if (constant->tag == Constant::kMethodref ||
                           constant->tag == Constant::kInterfaceMethodref) {
                    classIndex = static_cast<const ConstantMethodref*>(constant)->classIndex;
                    nameAndTypeIndex = static_cast<const ConstantMethodref*>(constant)->nameAndTypeIndex;
                } else {
                    continue;
                }
                if (nameAndTypeIndex != 0) {
                    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
                    if (nameAndType == nullptr)
                        continue;
                    // This is the class the instruction names, which may merely inherit the
                    // member. The declaring class is worked out in FindUsages, because the super
                    // classes may not have been read yet. A call on an array such as "[La/B;" is
                    // credited to a/B.
                    reference->owner = ElementClass(pool.GetConstantClassName(classIndex));
                    reference->name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
                    reference->descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
                }
                // An array of a primitive type, such as "[I", has no class that could be searched
                // for.
                if (reference->owner.empty())
                    continue;
                summary.references.Add(reference.release());
                // The map stores the position of the record just added, so the list must only grow
                // while the methods are read.
                referenceOf.Put(index, summary.references.GetCount() - 1);
            }
            AddSite(summary.references[referenceOf.Get(index)]->sites, memberIndex, line);
        }
    }
}

// For display: "a/b/C$D" becomes "a.b.C.D". The result can not be turned back, because a package
// separator and a nested class look alike afterwards, so lookups must use the internal name.
wxString ClassCatalog::JavaName(const wxString& internalName) {
    wxString name = internalName;
    name.Replace(wxS("/"), wxS("."));
    name.Replace(wxS("$"), wxS("."));
    return name;
}

// The return type is left out: "put" with "(Ljava/lang/String;[I)V" becomes "put(String, int[])".
// A constructor takes the simple name of its class, so "<init>" with "(I)V" in "a/B$C" becomes
// "C(int)".
wxString ClassCatalog::FormatMember(const wxString& name, const wxString& descriptor,
                                    const wxString& className) {
    wxString shown = name;
    if (name == wxS("<init>")) {
        wxString java = JavaName(className);
        int dot = java.Find(wxS('.'), true);
        shown = java.Mid(dot == wxNOT_FOUND ? 0 : size_t(dot) + 1);
    }
    wxArrayString parameters;
    wxString returned;
    // A field's descriptor does not split as a method's, so fields end here with the bare name.
    if (!Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameters, returned))
        return shown;
    shown += wxS("(");
    for (size_t i = 0; i < parameters.GetCount(); ++i) {
        // Each parameter is a descriptor of its own, so reading starts again at 0.
        size_t position = 0;
        if (i > 0)
            shown += wxS(", ");
        shown += TypeName(parameters[i], position);
    }
    return shown + wxS(")");
}

// Tries the prefixes before each '$' from the shortest on, so the outermost known class wins:
// "a/B$C$D" asks for "a/B" and then for "a/B$C". The search begins after the last '/', which
// leaves a '$' in a package name alone.
wxString ClassCatalog::TopLevelEntry(const ClassSummary& summary) const {
    int slash = summary.name.Find(wxS('/'), true);
    size_t from = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    for (size_t dollar = summary.name.find(wxS('$'), from); dollar != wxString::npos;
         dollar = summary.name.find(wxS('$'), dollar + 1)) {
        const ClassSummary* outer = FindClass(summary.name.Left(dollar));
        // A '$' that opens the simple name has no outer name before it. The outer class must come
        // from the same location, or a nested class would be opened from a different archive or
        // directory than its own.
        if (dollar > from && outer != nullptr && outer->location == summary.location)
            return outer->entry;
    }
    return summary.entry;
}

// A nested class whose outer class is not in the catalogue counts as top level, so its code is not
// lost to the callers. The two arrays run parallel.
void ClassCatalog::CollectTopLevelClasses(wxArrayString& outLocations, wxArrayString& entries) const {
    for (const ClassSummary* summary : classes)
        if (TopLevelEntry(*summary) == summary->entry) {
            outLocations.Add(summary->location);
            entries.Add(summary->entry);
        }
}

// Searches depth first: an interface's own members, then those of the interfaces it extends,
// before the next one in the list. The depth limit also ends the recursion when damaged classes
// extend each other in a circle. declaring is set only when the result is true.
bool ClassCatalog::DeclaresThroughInterfaces(const ClassLookup& lookup, const ClassSummary& summary,
                                             const wxString& name, const wxString& descriptor, uint32_t depth,
                                             wxString& declaring) {
    if (depth > kMaxHierarchyDepth)
        return false;
    for (const wxString& interfaceName : summary.interfaces) {
        const ClassSummary* interface = lookup(interfaceName);
        // An interface the catalogue does not hold is passed over, as its members are not known.
        if (interface == nullptr)
            continue;
        if (interface->FindMember(name, descriptor) >= 0) {
            declaring = interface->name;
            return true;
        }
        if (DeclaresThroughInterfaces(lookup, *interface, name, descriptor, depth + 1, declaring))
            return true;
    }
    return false;
}

wxString ClassCatalog::ResolveDeclaringClass(const wxString& owner, const wxString& name,
                                             const wxString& descriptor, bool isField) const {
    (void)isField; // fields and methods are looked up alike: own class, supers, interfaces
    // The other overload does the work and sees classes only through the lookup, which here asks
    // this catalogue.
    return ResolveDeclaringClass([this](const wxString& className) { return FindClass(className); }, owner,
                                 name, descriptor);
}

// Walks up the super classes and then tries the interfaces of the classes passed. If a/Sub
// inherits m from a/Base, owner a/Sub gives a/Base. The result is empty when the whole chain is
// known and nothing declares the member.
wxString ClassCatalog::ResolveDeclaringClass(const ClassLookup& lookup, const wxString& owner,
                                             const wxString& name, const wxString& descriptor) {
    wxString current = owner;
    wxString unknown; // the first super class the catalogue does not hold
    List<const ClassSummary*> visited(8);
    // The bound on depth ends the walk if classes name each other as super class in a circle.
    for (uint32_t depth = 0; depth <= kMaxHierarchyDepth && !current.empty(); ++depth) {
        const ClassSummary* summary = lookup(current);
        if (summary == nullptr) {
            // The walk can go no further, but the interfaces of the classes already visited are
            // still tried before this name is returned.
            unknown = current;
            break;
        }
        if (summary->FindMember(name, descriptor) >= 0)
            return current;
        visited.Add(summary);
        current = summary->superName;
    }
    // Default methods and interface constants come after the super classes.
    wxString declaring;
    for (const ClassSummary* summary : visited)
        if (DeclaresThroughInterfaces(lookup, *summary, name, descriptor, 0, declaring))
            return declaring;
    // The member is taken to be declared in, or above, the first class that is not known.
    // References that leave the catalogue at the same class thus resolve alike, and uses of
    // library members can be compared as well.
    return unknown;
}

// A negative member stands for the class itself and leaves the member texts unset. The entry is
// that of the top-level class, while className and declaringClass keep naming the nested class.
void ClassCatalog::AddResult(PtrList<SearchResult>& results, const ClassSummary& summary, int32_t member,
                             uint16_t line, const wxString& text) const {
    SearchResult* result = results.Add(new SearchResult);
    result->location = summary.location;
    result->entry = TopLevelEntry(summary);
    result->className = JavaName(summary.name);
    result->declaringClass = summary.name;
    if (member >= 0 && uint32_t(member) < summary.members.GetCount()) {
        const MemberSummary* declared = summary.members[uint32_t(member)];
        result->memberName = declared->name;
        result->descriptor = declared->descriptor;
        // Only the shown text changes for a static initializer; memberName keeps "<clinit>".
        result->member = declared->name == wxS("<clinit>")
                             ? wxString(wxS("static {...}"))
                             : FormatMember(declared->name, declared->descriptor, summary.name);
    }
    result->line = line;
    result->text = text;
}

namespace {

// Java compilers number such classes: "a/B$1" and "a/B$1Local" match, "a/B$C" does not. Only the
// part after the last '$' is looked at, so "a/B$1$C" does not match either. The length test covers
// a name that ends in '$'.
bool IsAnonymousOrLocal(const wxString& name) {
    int dollar = name.Find(wxS('$'), true);
    return dollar != wxNOT_FOUND && size_t(dollar) + 1 < name.length() && wxIsdigit(name[size_t(dollar) + 1]);
}

} // namespace

// Finds declarations by name, in catalogue order. Skipping a synthetic, anonymous or local class
// skips its members too.
void ClassCatalog::SearchNames(const SearchPattern& pattern, unsigned scopes,
                               PtrList<SearchResult>& results) const {
    for (const ClassSummary* summary : classes) {
        if ((summary->accessFlags & kAccSynthetic) != 0 || IsAnonymousOrLocal(summary->name))
            continue;
        if ((scopes & kTypes) != 0) {
            wxString java = JavaName(summary->name);
            int dot = java.Find(wxS('.'), true);
            wxString simple = java.Mid(dot == wxNOT_FOUND ? 0 : size_t(dot) + 1);
            // The pattern is compared with the simple name, while the result shows the full one.
            if (pattern.Matches(simple)) {
                AddResult(results, *summary, -1, 0, java);
                // AddResult has just appended this result, so GetLast is the one to mark.
                results.GetLast()->declaration = true;
            }
        }
        if ((scopes & (kMethods | kFields)) == 0)
            continue;
        for (uint32_t i = 0; i < summary->members.GetCount(); ++i) {
            const MemberSummary* member = summary->members[i];
            // Names beginning with '<' are constructors and static initializers, which have no
            // name of their own in the source.
            if ((member->accessFlags & kAccSynthetic) != 0 || member->name.StartsWith(wxS("<")))
                continue;
            // The bridge bit has the same value as volatile on a field, so it is tested for
            // methods alone; otherwise volatile fields would be missing from the results.
            if (member->isField ? (scopes & kFields) == 0
                                : (scopes & kMethods) == 0 || (member->accessFlags & kAccBridge) != 0)
                continue;
            if (pattern.Matches(member->name)) {
                AddResult(results, *summary, int32_t(i), member->firstLine,
                          FormatMember(member->name, member->descriptor, summary->name));
                results.GetLast()->declaration = true;
            }
        }
    }
}

void ClassCatalog::SearchConstants(const SearchPattern& pattern, PtrList<SearchResult>& results) const {
    for (const ClassSummary* summary : classes)
        for (const ConstantSummary* constant : summary->constants) {
            if (!pattern.Matches(constant->text))
                continue;
            wxString text = wxS("\"") + constant->text + wxS("\"");
            // A constant from a field declaration has this result and no sites. One from code has
            // field below 0 and gives a result per site.
            if (constant->field >= 0)
                AddResult(results, *summary, constant->field, 0, text);
            for (const UseSite& site : constant->sites)
                AddResult(results, *summary, int32_t(site.member), site.line, text);
        }
}

// For a member, owner must be the class that declares it, as ResolveDeclaringClass returns it; a
// call through a subclass is then found too. References come from instructions alone, so a type
// named just in a descriptor or as a super class is not reported.
void ClassCatalog::FindUsages(const wxString& owner, const wxString& name, const wxString& descriptor,
                              PtrList<SearchResult>& results) const {
    // A type is used by its class constants and by the members named through it.
    bool typeUsage = name.empty();
    for (const ClassSummary* summary : classes) {
        // Gathered per class before results are made: calls to m through a/Sub and through a/Base
        // are two references, but on the same line of one method they should give one result.
        List<UseSite> sites(4);
        for (const ReferenceSummary* reference : summary->references) {
            if (typeUsage) {
                if (reference->owner != owner)
                    continue;
            } else if (reference->name != name || reference->descriptor != descriptor ||
                       ResolveDeclaringClass(reference->owner, name, descriptor, reference->isField) !=
                           owner) {
                continue;
            }
            for (const UseSite& site : reference->sites)
                AddSite(sites, site.member, site.line);
        }
        for (const UseSite& site : sites)
            AddResult(results, *summary, int32_t(site.member), site.line,
                      typeUsage ? JavaName(owner) : FormatMember(name, descriptor, owner));
    }
}
