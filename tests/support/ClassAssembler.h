// Writes small class files byte by byte, for code shapes no compiler at hand produces.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

/// Byte code with named jump targets: branches are written before their labels are known
/// and patched when the code is taken.
class CodeBuilder {
public:
    CodeBuilder& Op(uint8_t opcode) {
        code.push_back(opcode);
        return *this;
    }
    CodeBuilder& U1(uint8_t value) { return Op(value); }
    // High byte first, as class files store numbers: 0x1234 is appended as 12 34.
    CodeBuilder& U2(uint16_t value) {
        code.push_back(uint8_t(value >> 8));
        code.push_back(uint8_t(value));
        return *this;
    }
    /// An instruction with a constant-pool or other two-byte operand.
    CodeBuilder& Op(uint8_t opcode, uint16_t operand) { return Op(opcode).U2(operand); }
    /// A branch with a 16-bit displacement (goto, jsr, if...) to label.
    CodeBuilder& Jump(uint8_t opcode, const std::string& label) {
        // The offset is taken before the opcode is appended, because a branch displacement counts
        // from the opcode itself. The two zero bytes hold the place that Take fills in.
        fixups.push_back({uint32_t(code.size()), label, false});
        return Op(opcode).U2(0);
    }
    /// goto_w or jsr_w to label.
    CodeBuilder& JumpWide(uint8_t opcode, const std::string& label) {
        // Same bookkeeping as Jump, but with four operand bytes, so the instruction is five bytes
        // long and Take must know to patch it as wide.
        fixups.push_back({uint32_t(code.size()), label, true});
        return Op(opcode).U2(0).U2(0);
    }
    // Binds label to the offset of whatever is appended next. Labels need to be distinct within
    // one builder: marking a name again moves it, and every branch to that name then goes to the
    // later place.
    CodeBuilder& Mark(const std::string& label) {
        labels[label] = uint16_t(code.size());
        return *this;
    }
    // The label must have been marked already; an unknown one throws std::out_of_range.
    uint16_t At(const std::string& label) const { return labels.at(label); }
    uint16_t Size() const { return uint16_t(code.size()); }

    // Patches a copy, so the builder keeps its placeholders and can be extended and taken again.
    // Every label used by a branch must be marked by now, or labels.at throws. A goto at offset 3
    // to a label at 10 gets displacement 7, bytes 00 07; one at 10 back to 3 gets -7, bytes FF F9.
    std::vector<uint8_t> Take() const {
        std::vector<uint8_t> out = code;
        for (const Fixup& fixup : fixups) {
            int32_t displacement = int32_t(labels.at(fixup.label)) - int32_t(fixup.at);
            if (fixup.wide) {
                out[fixup.at + 1] = uint8_t(uint32_t(displacement) >> 24);
                out[fixup.at + 2] = uint8_t(uint32_t(displacement) >> 16);
                out[fixup.at + 3] = uint8_t(uint32_t(displacement) >> 8);
                out[fixup.at + 4] = uint8_t(displacement);
            } else {
                // Just the low 16 bits are kept, so the target has to lie within -32768 to 32767
                // bytes of the opcode; farther ones need JumpWide.
                out[fixup.at + 1] = uint8_t(uint16_t(displacement) >> 8);
                out[fixup.at + 2] = uint8_t(displacement);
            }
        }
        return out;
    }

private:
    struct Fixup {
        // Offset of the opcode; the operand to patch starts one byte later.
        uint32_t at;
        std::string label;
        bool wide;
    };
    std::vector<uint8_t> code;
    std::vector<Fixup> fixups;
    std::map<std::string, uint16_t> labels;
};

// Collects a class in three separate buffers: constant pool, fields and methods. Constants, fields
// and methods can therefore be added in any mix, and Write joins the buffers in the order the
// format demands. Pool methods return the index of the entry they add, to be used as an operand or
// as the owner of another entry. Entries are not shared: asking twice for the same text adds it
// twice.
class ClassAssembler {
public:
    using Bytes = std::vector<uint8_t>;

    // The length prefix counts bytes, not characters, and has 16 bits, so text can be at most
    // 65535 bytes. The bytes are copied as given and must already be in modified UTF-8.
    uint16_t Utf8(const std::string& text) {
        pool.push_back(1);
        U2(pool, uint16_t(text.size()));
        pool.insert(pool.end(), text.begin(), text.end());
        return count++;
    }
    // The name takes slashes, as in java/lang/Class. Its text entry is added first: in a new
    // assembler the text gets index 1 and the class entry index 2, which is returned.
    uint16_t Class(const std::string& name) { return Ref(7, Utf8(name)); }
    uint16_t String(const std::string& text) { return Ref(8, Utf8(text)); }
    // Adds four entries: name, descriptor, the pair of them, then the reference. If owner is 2 and
    // the next free index is 3, these become 3 to 6 and 6 is returned.
    uint16_t Fieldref(uint16_t owner, const std::string& name, const std::string& descriptor) {
        return Ref(9, owner, NameAndType(name, descriptor));
    }
    uint16_t Methodref(uint16_t owner, const std::string& name, const std::string& descriptor) {
        return Ref(10, owner, NameAndType(name, descriptor));
    }

    /// An attribute given by its name and body bytes.
    struct RawAttribute {
        std::string name;
        Bytes body;
    };

    void Field(uint16_t flags, const std::string& name, const std::string& descriptor,
               const std::vector<RawAttribute>& attributes = {}) {
        U2(fields, flags);
        U2(fields, Utf8(name));
        U2(fields, Utf8(descriptor));
        U2(fields, uint16_t(attributes.size()));
        for (const RawAttribute& attribute : attributes) {
            U2(fields, Utf8(attribute.name));
            U4(fields, uint32_t(attribute.body.size()));
            fields.insert(fields.end(), attribute.body.begin(), attribute.body.end());
        }
        ++fieldCount;
    }

    /// One row of a method's exception table; catchType 0 catches everything (finally).
    struct Handler {
        // The first three are code offsets, as CodeBuilder::At returns them. The range includes
        // start but not end; catchType is the pool index of a Class entry unless it is 0.
        uint16_t start, end, handler, catchType;
    };

    /// codeAttributes go into the Code attribute (a LocalVariableTable, say).
    void Method(uint16_t flags, const std::string& name, const std::string& descriptor, uint16_t maxStack,
                uint16_t maxLocals, const Bytes& code, const std::vector<Handler>& handlers = {},
                const std::vector<RawAttribute>& codeAttributes = {}) {
        U2(methods, flags);
        U2(methods, Utf8(name));
        U2(methods, Utf8(descriptor));
        U2(methods, 1);
        U2(methods, Utf8("Code"));
        // The Code attribute states its length ahead of its content, so the nested attributes are
        // summed up first: each takes 2 bytes for its name index, 4 for its length, and its body.
        uint32_t attributesSize = 0;
        for (const RawAttribute& attribute : codeAttributes)
            attributesSize += uint32_t(6 + attribute.body.size());
        // The 12 fixed bytes are max stack (2), max locals (2), code length (4), handler count (2)
        // and attribute count (2). Each handler row adds 8: ten bytes of code with one handler and
        // no attributes give 12 + 10 + 8 = 30.
        U4(methods, uint32_t(12 + code.size() + 8 * handlers.size() + attributesSize));
        U2(methods, maxStack);
        U2(methods, maxLocals);
        U4(methods, uint32_t(code.size()));
        methods.insert(methods.end(), code.begin(), code.end());
        U2(methods, uint16_t(handlers.size()));
        // Rows keep the caller's order, which matters because the JVM takes the first row that
        // matches.
        for (const Handler& row : handlers) {
            U2(methods, row.start);
            U2(methods, row.end);
            U2(methods, row.handler);
            U2(methods, row.catchType);
        }
        U2(methods, uint16_t(codeAttributes.size()));
        for (const RawAttribute& attribute : codeAttributes) {
            U2(methods, Utf8(attribute.name));
            U4(methods, uint32_t(attribute.body.size()));
            methods.insert(methods.end(), attribute.body.begin(), attribute.body.end());
        }
        ++methodCount;
    }

    /// Writes the class (major version 48) named thisClass, a subclass of superName.
    void Write(const std::string& path, uint16_t thisClass, const std::string& superName = "java/lang/Object") {
        // Has to come before count and pool are copied out, since it adds two more entries to the
        // pool.
        uint16_t super = Class(superName);
        Bytes out;
        U4(out, 0xCAFEBABE);
        U2(out, 0);
        U2(out, 48);
        // The format wants the number of entries plus one here, which count already is because it
        // starts at 1.
        U2(out, count);
        out.insert(out.end(), pool.begin(), pool.end());
        U2(out, 0x0021);
        U2(out, thisClass);
        U2(out, super);
        U2(out, 0);
        U2(out, fieldCount);
        out.insert(out.end(), fields.begin(), fields.end());
        U2(out, methodCount);
        out.insert(out.end(), methods.begin(), methods.end());
        U2(out, 0);
        // The directory must exist already, as an ofstream creates none.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
    }

    static void U2(Bytes& out, uint16_t value) {
        out.push_back(uint8_t(value >> 8));
        out.push_back(uint8_t(value));
    }
    static void U4(Bytes& out, uint32_t value) {
        U2(out, uint16_t(value >> 16));
        U2(out, uint16_t(value));
    }

private:
    // Adding the name in a statement of its own fixes the pool order; two calls as arguments of
    // one call could run in either order.
    uint16_t NameAndType(const std::string& name, const std::string& descriptor) {
        uint16_t nameIndex = Utf8(name);
        return Ref(12, nameIndex, Utf8(descriptor));
    }
    uint16_t Ref(uint8_t tag, uint16_t first) {
        pool.push_back(tag);
        U2(pool, first);
        return count++;
    }
    uint16_t Ref(uint8_t tag, uint16_t first, uint16_t second) {
        pool.push_back(tag);
        U2(pool, first);
        U2(pool, second);
        return count++;
    }

    Bytes pool, fields, methods;
    // count is the next free pool index; it starts at 1 because index 0 is reserved by the format.
    uint16_t count = 1, fieldCount = 0, methodCount = 0;
};

} // namespace testing_support
