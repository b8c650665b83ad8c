// Location texts, page kinds, class versions.
#include "gui/VkLocation.h"

#include <gtest/gtest.h>

// Pins down the text rules for locations, which join a loader part and an entry part with a bar.
// The first bar splits, so later bars belong to the entry, and a text without a bar yields two
// empty parts. The other tests cover the page kind chosen from a location and the version and
// qualified name shown for a class.
TEST(VkLocation, SplitsAtTheFirstBar) {
    EXPECT_EQ(VkLocation::LoaderPart("/a/b.jar|x/Y.class"), "/a/b.jar");
    EXPECT_EQ(VkLocation::EntryPart("/a/b.jar|x/Y.class"), "x/Y.class");
    EXPECT_EQ(VkLocation::EntryPart("/a/b.jar|x|y"), "x|y");
    EXPECT_EQ(VkLocation::LoaderPart("nobar"), "");
    EXPECT_EQ(VkLocation::EntryPart("nobar"), "");
    EXPECT_EQ(VkLocation::Join("/d/", "a/B.class"), "/d/|a/B.class");
    EXPECT_EQ(VkLocation::ArchiveLocation("/a.jar"), "/a.jar|");
    EXPECT_EQ(VkLocation::SimpleName("a/b/C.class"), "C.class");
    EXPECT_EQ(VkLocation::SimpleName("C.class"), "C.class");
    EXPECT_EQ(VkLocation::FileName("/x/y/lib.jar"), "lib.jar");
}

// An empty entry part means the archive itself. The manifest must match by its full entry path, so
// the same name below x/ is kOther, as are log files from a directory or from memory.
TEST(VkLocation, DecidesThePageKindInTheGivenOrder) {
    struct Case {
        const char* location;
        int kind;
    } cases[] = {
        {"/a.jar|", VkLocation::kArchive},
        {"/d/|a/B.class", VkLocation::kClass},
        {"/d/|a/B.CLASS", VkLocation::kOther}, // suffixes are case-sensitive
        {"/a.jar|x.properties", VkLocation::kProperties},
        {"/a.jar|readme.txt", VkLocation::kText},
        {"/a.jar|a.xml", VkLocation::kXml},
        {"/a.jar|a.xsd", VkLocation::kXml},
        {"/a.jar|META-INF/c.tld", VkLocation::kXml},
        {"/a.jar|META-INF/MANIFEST.MF", VkLocation::kManifest},
        {"/a.jar|x/META-INF/MANIFEST.MF", VkLocation::kOther},
        {"/d/|trace.log", VkLocation::kOther},
        {"memory|clipboard-1.log", VkLocation::kOther},
        {"", VkLocation::kOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VkLocation::GetPageKind(c.location), c.kind) << c.location;
}

// The Java number is the major version less 44: 48 gives 4, written 1.4, while 50 gives 6 and 61
// gives 17 without the "1." prefix. Major 44 gives an empty text. In the qualified name both '/'
// and '$' become dots and the suffix goes.
TEST(VkLocation, WritesTheClassVersionAndQualifiedName) {
    EXPECT_EQ(VkLocation::ClassVersionText(44, 0), "");
    EXPECT_EQ(VkLocation::ClassVersionText(45, 3), "1.1 (45.3)");
    EXPECT_EQ(VkLocation::ClassVersionText(46, 0), "1.2 (46.0)");
    EXPECT_EQ(VkLocation::ClassVersionText(48, 0), "1.4 (48.0)");
    EXPECT_EQ(VkLocation::ClassVersionText(50, 0), "6 (50.0)");
    EXPECT_EQ(VkLocation::ClassVersionText(61, 0), "17 (61.0)");
    EXPECT_EQ(VkLocation::QualifiedName("a/b/C$D.class"), "a.b.C.D");
}
