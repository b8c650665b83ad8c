// Helpers for the class reader tests: a writer of hand-made class files, a loader over
// in-memory entries, and reading with the exception family turned into results.
#pragma once

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/Loader.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/mstream.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace classfile_testing {

using Bytes = std::vector<uint8_t>;

/// Appends big-endian fields to a byte vector.
class ByteWriter {
public:
    ByteWriter& U1(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    ByteWriter& U2(uint32_t v) { return U1(v >> 8).U1(v); }
    ByteWriter& U4(uint32_t v) { return U2(v >> 16).U2(v); }
    ByteWriter& U8(uint64_t v) { return U4(uint32_t(v >> 32)).U4(uint32_t(v)); }
    ByteWriter& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    /// An attribute: name index, the length of body (or a stated one), the body.
    ByteWriter& Attribute(uint32_t nameIndex, const Bytes& body, int64_t statedLength = -1) {
        U2(nameIndex).U4(statedLength < 0 ? uint32_t(body.size()) : uint32_t(statedLength));
        return Raw(body);
    }
    Bytes bytes;
};

/// Builds a class file entry by entry. Pool entries are written in the order they are asked
/// for; the class's this/super entries are the first two classes by default.
class ClassBuilder {
public:
    explicit ClassBuilder(const std::string& name = "a/b/C", const std::string& super = "java/lang/Object") {
        thisClass = Class(name);
        superClass = super.empty() ? 0 : Class(super);
    }

    uint16_t Utf8(const std::string& text) {
        pool.U1(1).U2(uint32_t(text.size()));
        pool.bytes.insert(pool.bytes.end(), text.begin(), text.end());
        return Next(1);
    }
    uint16_t Utf8Bytes(const Bytes& raw) {
        pool.U1(1).U2(uint32_t(raw.size())).Raw(raw);
        return Next(1);
    }
    uint16_t Class(const std::string& name) {
        uint16_t nameIndex = Utf8(name);
        pool.U1(7).U2(nameIndex);
        return Next(1);
    }
    uint16_t Integer(int32_t v) {
        pool.U1(3).U4(uint32_t(v));
        return Next(1);
    }
    uint16_t Long(int64_t v) {
        pool.U1(5).U8(uint64_t(v));
        return Next(2);
    }
    uint16_t Double(uint64_t bits) {
        pool.U1(6).U8(bits);
        return Next(2);
    }
    /// Any entry: the tag, its payload and the number of slots it takes.
    uint16_t Entry(uint8_t tag, const Bytes& payload, uint16_t slots = 1) {
        pool.U1(tag).Raw(payload);
        return Next(slots);
    }

    /// A field or method: flags, name, descriptor and raw attribute bytes (count included).
    void AddField(uint16_t flags, uint16_t name, uint16_t descriptor, const Bytes& attributes = {0, 0}) {
        fields.U2(flags).U2(name).U2(descriptor).Raw(attributes);
        ++fieldCount;
    }
    void AddMethod(uint16_t flags, uint16_t name, uint16_t descriptor, const Bytes& attributes = {0, 0}) {
        methods.U2(flags).U2(name).U2(descriptor).Raw(attributes);
        ++methodCount;
    }
    void AddInterface(uint16_t index) { interfaces.push_back(index); }
    void AddClassAttribute(uint16_t name, const Bytes& body, int64_t statedLength = -1) {
        classAttributes.Attribute(name, body, statedLength);
        ++classAttributeCount;
    }

    Bytes Build() const {
        ByteWriter out;
        out.U4(magic).U2(0).U2(61).U2(poolCount).Raw(pool.bytes);
        out.U2(accessFlags).U2(thisClass).U2(superClass).U2(uint32_t(interfaces.size()));
        for (uint16_t i : interfaces)
            out.U2(i);
        out.U2(fieldCount).Raw(fields.bytes).U2(methodCount).Raw(methods.bytes);
        out.U2(classAttributeCount).Raw(classAttributes.bytes);
        return out.bytes;
    }

    uint32_t magic = 0xCAFEBABE;
    uint16_t accessFlags = 0x0021;
    uint16_t thisClass = 0;
    uint16_t superClass = 0;
    uint16_t poolCount = 1;

private:
    uint16_t Next(uint16_t slots) {
        uint16_t index = poolCount;
        poolCount = uint16_t(poolCount + slots);
        return index;
    }

    ByteWriter pool, fields, methods, classAttributes;
    std::vector<uint16_t> interfaces;
    uint16_t fieldCount = 0, methodCount = 0, classAttributeCount = 0;
};

/// Result of reading bytes: which member of the exception family was raised, and its message.
struct ReadOutcome {
    std::string exception; ///< "" on success, else "IOException", "LoaderException", ...
    std::string message;
};

/// Runs f and turns an exception of the family into an outcome; deletes what it catches.
inline ReadOutcome Catch(const std::function<void()>& f) {
    try {
        f();
    } catch (IOException* e) {
        std::unique_ptr<Exception> owned(e);
        return {"IOException", testing_support::Utf8(e->GetMessage())};
    } catch (DeserializationException* e) {
        std::unique_ptr<Exception> owned(e);
        return {"DeserializationException", testing_support::Utf8(e->GetMessage())};
    } catch (OutOfBoundException* e) {
        std::unique_ptr<Exception> owned(e);
        return {"OutOfBoundException", testing_support::Utf8(e->GetMessage())};
    } catch (LoaderException* e) {
        std::unique_ptr<Exception> owned(e);
        return {"LoaderException", testing_support::Utf8(e->GetMessage())};
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        return {"Exception", testing_support::Utf8(e->GetMessage())};
    }
    return {};
}

/// Reads a whole class file from memory into classFile.
inline ReadOutcome Read(const Bytes& bytes, ClassFile& classFile) {
    return Catch([&] {
        ClassFileUtil::ReadClassFile(new wxMemoryInputStream(bytes.data(), bytes.size()), classFile);
    });
}

/// A loader over in-memory entries; an entry can be made to throw LoaderException.
class MapLoader : public Loader {
public:
    wxString GetLocation() const override { return wxS("memory-test"); }
    wxInputStream* Load(const wxString& entryPath) override {
        std::string path = testing_support::Utf8(entryPath);
        loads.push_back(path);
        if (failing.count(path))
            throw new LoaderException(wxS("Can not load ") + entryPath);
        auto it = entries.find(path);
        if (it == entries.end())
            return nullptr;
        return new wxMemoryInputStream(it->second.data(), it->second.size());
    }
    bool CanLoad(const wxString& entryPath) override {
        return entries.count(testing_support::Utf8(entryPath)) != 0;
    }
    int GetType() const override { return kMemory; }
    void CollectClassNames(wxArrayString&) override {}

    std::map<std::string, Bytes> entries;
    std::map<std::string, bool> failing;
    std::vector<std::string> loads;
};

} // namespace classfile_testing

namespace classfile_testing {

/// Reads a compiled fixture ("g", "gnone" or "r8"; entry such as "fixtures/Simple.class");
/// fails the test on any exception.
inline std::unique_ptr<ClassFile> ReadFixture(const std::string& variant, const std::string& entry) {
    auto classFile = std::make_unique<ClassFile>();
    Bytes bytes = testing_support::ReadFileBytes(testing_support::FixturePath(variant, entry));
    ReadOutcome outcome = Read(bytes, *classFile);
    if (!outcome.exception.empty())
        throw std::runtime_error(entry + ": " + outcome.exception + " " + outcome.message);
    return classFile;
}

template <typename Member>
Member* FindMember(const ClassFile& classFile, const PtrArray<Member>& members, const std::string& name) {
    for (Member* member : members)
        if (testing_support::Utf8(classFile.constantPool.GetConstantUtf8Text(member->nameIndex)) == name)
            return member;
    return nullptr;
}

inline Field* FindField(const ClassFile& classFile, const std::string& name) {
    return FindMember(classFile, classFile.fields, name);
}

inline Method* FindMethod(const ClassFile& classFile, const std::string& name) {
    return FindMember(classFile, classFile.methods, name);
}

inline std::string Text(const ConstantPool& pool, uint32_t index) {
    return testing_support::Utf8(pool.GetConstantUtf8Text(index));
}

} // namespace classfile_testing
