// invokedynamic through the whole pipeline: string concatenation, method references and
// lambdas compiled by javac, and malformed call sites and bootstrap tables.
#include "analysis/InvokeDynamic.h"

#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace writer_testing;
using classfile_testing::MapLoader;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// javac's exit status for source written into a fresh directory, its output in log.
int Javac(const std::string& relativePath, const std::string& source, std::string& log) {
    std::string dir = testing_support::MakeTempDir();
    std::string path = dir + "/" + relativePath;
    std::string parent = path.substr(0, path.rfind('/'));
    std::system(("mkdir -p '" + parent + "' '" + dir + "/out'").c_str());
    std::ofstream(path) << source;
    std::string logPath = dir + "/javac.log";
    int status =
        std::system(("javac -nowarn -d '" + dir + "/out' '" + path + "' > '" + logPath + "' 2>&1").c_str());
    std::ifstream in(logPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf '" + dir + "'").c_str());
    return status;
}

uint16_t U2(const std::vector<unsigned char>& bytes, size_t at) {
    return uint16_t((bytes[at] << 8) | bytes[at + 1]);
}

void PutU2(std::vector<unsigned char>& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

/// Where a compiled class keeps what the call sites refer to.
struct Layout {
    uint16_t bootstrapName = 0;  ///< Pool index of the Utf8 "BootstrapMethods"
    size_t firstCallSite = 0;    ///< File offset of the first InvokeDynamic constant's tag
    size_t bootstrapMethods = 0; ///< File offset of the attribute's name index
};

// Walks the constant pool by the sizes of its entries, then finds the attribute header
// whose name is BootstrapMethods and whose length fits the rest of the file.
Layout FindLayout(const std::vector<unsigned char>& bytes) {
    Layout layout;
    uint16_t count = U2(bytes, 8);
    size_t at = 10;
    for (uint16_t i = 1; i < count; ++i) {
        uint8_t tag = bytes[at];
        switch (tag) {
        case 1: {
            uint16_t length = U2(bytes, at + 1);
            if (std::string(bytes.begin() + long(at) + 3, bytes.begin() + long(at) + 3 + length) ==
                "BootstrapMethods")
                layout.bootstrapName = i;
            at += 3 + length;
            break;
        }
        case 5:
        case 6:
            at += 9;
            ++i;
            break;
        case 7:
        case 8:
        case 16:
        case 19:
        case 20:
            at += 3;
            break;
        case 15:
            at += 4;
            break;
        case 18:
            if (layout.firstCallSite == 0)
                layout.firstCallSite = at;
            at += 5;
            break;
        default: // 3, 4, 9, 10, 11, 12, 17
            at += 5;
            break;
        }
    }
    for (size_t p = at; p + 8 <= bytes.size(); ++p) {
        if (U2(bytes, p) != layout.bootstrapName)
            continue;
        size_t length =
            (size_t(bytes[p + 2]) << 24) | (size_t(bytes[p + 3]) << 16) | (bytes[p + 4] << 8) | bytes[p + 5];
        if (p + 6 + length <= bytes.size() && size_t(U2(bytes, p + 6)) * 4 + 2 <= length)
            layout.bootstrapMethods = p;
    }
    return layout;
}

const char* const kConcat = "fixtures/indy/Concat.class";
const char* const kLambdas = "fixtures/indy/Lambdas.class";

} // namespace

TEST(InvokeDynamic, ConcatenationPrintsAsAPlusChain) {
    std::string text = DecompileFixture("g", kConcat);
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
    for (const char* part : {
             // the recipe starts with two numbers: "" makes the chain a string concatenation
             "return (\"\" + (n + l));",
             "return (\"\" + c + n);",
             // String.valueOf(Object) around an object operand is javac's, not the source's
             "return (s + n + l + d + c + o);",
             "return (\"say \\\"\" + s + \"\\\" \\\\ done\\t\");",
             "return (o + \"xnull\");",
             "return (\"total \" + (a + b) + \" of \" + a);",
             "return ((\"<\" + a + \">\").length() + \"=\" + b);",
             // the recipe's own marker characters come in as constants and stay text
             "return (\"\\1\" + s + \"\\2\");",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
}

TEST(InvokeDynamic, MethodReferencesOfEachKind) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, kLambdas);
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        // The type of a static reference is imported like any other.
        for (const char* part :
             {"return String::valueOf;", "return String::length;", "return this::twice;",
              "return Lambdas::new;", "return Objects::isNull;", "import java.util.Objects;"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        // The receiver's null check that javac adds is folded into the bound reference.
        EXPECT_TRUE(Contains(text, "::trim;")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "requireNonNull")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "getClass")) << variant << "\n" << text;
    }
}

TEST(InvokeDynamic, LambdasShowTheBodyOfTheirHiddenMethod) {
    std::string text = DecompileFixture("g", kLambdas);
    for (const char* part : {
             "return (a, b) -> Integer.valueOf((a.intValue() * b.intValue()));",
             "return () -> this.base + 1;",
             "return (value) -> prefix + value + count;",
             "for (int i = 0; i < 3; i++)",
             "return (s) -> () -> System.out.println((s + \"!\"));",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    EXPECT_FALSE(Contains(text, "lambda$")) << text;
    // Without debug information the captured values are still those of the creating method.
    std::string plain = DecompileFixture("gnone", kLambdas);
    EXPECT_TRUE(Contains(plain, "(paramInteger) -> paramString + paramInteger + paramLong;")) << plain;
    EXPECT_TRUE(Contains(plain, "paramStringBuilder.append(i);")) << plain;
    EXPECT_FALSE(Contains(plain, "lambda$")) << plain;
}

// The Java 8 variant concatenates with StringBuilder chains inside the lambdas, which are not
// yet rebuilt into expressions, so only the invokedynamic variants are recompiled.
TEST(InvokeDynamic, DecompiledFixturesCompile) {
    for (const char* variant : {"g", "gnone"}) {
        for (const char* name : {"Concat", "Lambdas"}) {
            std::string entry = std::string("fixtures/indy/") + name;
            std::string text = DecompileFixture(variant, entry + ".class");
            std::string log;
            EXPECT_EQ(0, Javac(entry + ".java", text, log)) << variant << "\n" << log << "\n" << text;
        }
    }
}

TEST(InvokeDynamic, MalformedCallSitesFailTheMethodOrTheClassCleanly) {
    std::vector<unsigned char> original =
        testing_support::ReadFileBytes(testing_support::FixturePath("g", kConcat));
    Layout layout = FindLayout(original);
    ASSERT_NE(0u, layout.bootstrapName);
    ASSERT_NE(0u, layout.firstCallSite);
    ASSERT_NE(0u, layout.bootstrapMethods);

    struct Case {
        const char* what;
        size_t at;
        uint16_t value;
        bool classFails; ///< else only the methods that use the call site fail
    };
    const Case cases[] = {
        {"call site names a bootstrap row past the table", layout.firstCallSite + 1, 0x7FFF, false},
        {"call site's name-and-type is another kind of constant", layout.firstCallSite + 3, 1, true},
        {"more bootstrap rows than the attribute holds", layout.bootstrapMethods + 6, 0xFFFF, true},
        {"a row with more arguments than the attribute holds", layout.bootstrapMethods + 10, 0xFFFF, true},
        {"a bootstrap handle that is not a method handle", layout.bootstrapMethods + 8, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = original;
        PutU2(bytes, c.at, c.value);
        MapLoader loader;
        loader.entries[kConcat] = bytes;
        std::string text = DecompileEntry(loader, kConcat);
        if (c.classFails) {
            EXPECT_TRUE(Contains(text, "<DeserializationException")) << c.what << "\n" << text;
        } else {
            EXPECT_TRUE(Contains(text, "// ERROR //")) << c.what << "\n" << text;
            EXPECT_TRUE(Contains(text, "public class Concat")) << c.what << "\n" << text;
        }
    }
}
