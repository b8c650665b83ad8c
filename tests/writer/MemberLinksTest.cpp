// The source printer's member links: uses of fields and methods, and member declarations.
#include "pipeline/Decompiler.h"
#include "loader/JarLoader.h"
#include "printer/JavaSourcePrinter.h"
#include "search/TextTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// "kind name->target = shown text" of every member link of a decompiled fixture class.
std::set<std::string> MemberLinks(const char* entry) {
    JarLoader loader(wxString::FromUTF8(testing_support::FixtureJar("g")));
    TextTarget target;
    PtrList<VkLinkInfo> links;
    // The printer fills both the text and the link list, and the links are positions in that text,
    // so the two are only meaningful together.
    JavaSourcePrinter printer(&target, &links);
    Decompiler::DecompileClass(loader, printer, entry);
    // The text is taken as UTF-8, so start and length are applied below as byte offsets.
    std::string text(target.GetText().utf8_str());
    std::set<std::string> rows;
    for (const VkLinkInfo* link : links) {
        // Type links are left out. Class declarations stay in, with an empty member name, as in
        // "declares ->search/Drawing.class = Drawing".
        if (link->kind == VkLinkInfo::kType)
            continue;
        // Cutting the shown text out by the link's own range tests its position too: a range off
        // by one would give a different row.
        std::string shown = text.substr(link->start, link->length);
        rows.insert(std::string(link->kind == VkLinkInfo::kDeclaration ? "declares " : "uses ") +
                    testing_support::Utf8(link->memberName + link->memberDescriptor + "->" + link->target) +
                    " = " + shown);
    }
    return rows;
}

TEST(MemberLinks, MarkEveryFieldAndMethodUseWithTheClassTheReferenceNames) {
    std::set<std::string> links = MemberLinks("search/Drawing.class");
    for (const char* expected : {
             "uses area()I->search/Square.class = area",
             "uses area()I->search/Shape.class = area",
             "uses greeting()Ljava/lang/String;->search/Circle.class = greeting",
             "uses labelLjava/lang/String;->search/Square.class = label",
             "uses squareLsearch/Square;->search/Drawing.class = square",
             "uses total()I->search/Drawing.class = total",
             "uses strokeWidthI->search/Drawing$Pen.class = strokeWidth",
         }) {
        std::string row = expected;
        EXPECT_EQ(links.count(row), 1u) << row << "\n" << ::testing::PrintToString(links);
    }
}

TEST(MemberLinks, MarkTheNamesOfDeclaredClassesFieldsConstructorsAndMethods) {
    std::set<std::string> links = MemberLinks("search/Drawing.class");
    // Pen is declared inside the text of Drawing, yet its links must name its own entry,
    // search/Drawing$Pen.class.
    for (const char* expected : {
             "declares ->search/Drawing.class = Drawing",
             "declares ->search/Drawing$Pen.class = Pen",
             "declares squareLsearch/Square;->search/Drawing.class = square",
             "declares total()I->search/Drawing.class = total",
             "declares stroke(Lsearch/Drawing;)V->search/Drawing$Pen.class = stroke",
             "declares strokeWidthI->search/Drawing$Pen.class = strokeWidth",
         })
        EXPECT_EQ(links.count(expected), 1u) << expected << "\n" << ::testing::PrintToString(links);
    // A constructor is called <init> in the class file but shows the class name in the source, so
    // the link has to join the two.
    std::set<std::string> square = MemberLinks("search/Square.class");
    EXPECT_EQ(square.count("declares <init>()V->search/Square.class = Square"), 1u)
        << ::testing::PrintToString(square);
}

} // namespace
