// Writes small class files byte by byte, for code shapes no compiler at hand produces.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

class ClassAssembler {
public:
    using Bytes = std::vector<uint8_t>;

    uint16_t Utf8(const std::string& text) {
        pool.push_back(1);
        U2(pool, uint16_t(text.size()));
        pool.insert(pool.end(), text.begin(), text.end());
        return count++;
    }
    uint16_t Class(const std::string& name) { return Ref(7, Utf8(name)); }
    uint16_t String(const std::string& text) { return Ref(8, Utf8(text)); }
    uint16_t Fieldref(uint16_t owner, const std::string& name, const std::string& descriptor) {
        return Ref(9, owner, NameAndType(name, descriptor));
    }
    uint16_t Methodref(uint16_t owner, const std::string& name, const std::string& descriptor) {
        return Ref(10, owner, NameAndType(name, descriptor));
    }

    void Field(uint16_t flags, const std::string& name, const std::string& descriptor) {
        U2(fields, flags);
        U2(fields, Utf8(name));
        U2(fields, Utf8(descriptor));
        U2(fields, 0);
        ++fieldCount;
    }

    void Method(uint16_t flags, const std::string& name, const std::string& descriptor, uint16_t maxStack,
                uint16_t maxLocals, const Bytes& code) {
        U2(methods, flags);
        U2(methods, Utf8(name));
        U2(methods, Utf8(descriptor));
        U2(methods, 1);
        U2(methods, Utf8("Code"));
        U4(methods, uint32_t(12 + code.size()));
        U2(methods, maxStack);
        U2(methods, maxLocals);
        U4(methods, uint32_t(code.size()));
        methods.insert(methods.end(), code.begin(), code.end());
        U2(methods, 0); // exception table
        U2(methods, 0); // attributes
        ++methodCount;
    }

    /// Writes the class (major version 48) named thisClass, a subclass of java/lang/Object.
    void Write(const std::string& path, uint16_t thisClass) {
        uint16_t super = Class("java/lang/Object");
        Bytes out;
        U4(out, 0xCAFEBABE);
        U2(out, 0);
        U2(out, 48);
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
    uint16_t count = 1, fieldCount = 0, methodCount = 0;
};

} // namespace testing_support
