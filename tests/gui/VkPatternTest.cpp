// The open type pattern language: preparation with camel markers and matching.
#include "gui/VkPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PatternTest, PrepareMarksEveryCapitalButTheFirstCharacter) {
    const wxString m(VkPattern::kCamelMarker);
    EXPECT_EQ(VkPattern::Prepare("TZ"), "T" + m + "Z");
    EXPECT_EQ(VkPattern::Prepare("NPE"), "N" + m + "P" + m + "E");
    EXPECT_EQ(VkPattern::Prepare("TiZ"), "Ti" + m + "Z");
    EXPECT_EQ(VkPattern::Prepare("aBC"), "a" + m + "B" + m + "C");
    EXPECT_EQ(VkPattern::Prepare("Z"), "Z");
    EXPECT_EQ(VkPattern::Prepare(""), "");
}

TEST(PatternTest, MatchesSimpleNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"TZ", "TimeZone.class", true},
        {"TZ", "TaskZone.class", true},
        {"TZ", "TZ.class", true},
        {"TZ", "Timezone.class", false}, // the lower-case run ends at '.', not at Z
        {"tz", "TZFile.class", true},
        {"tz", "tzdata.class", true},
        {"tz", "Tea.class", false},
        {"Time?one", "TimeZone.class", true},
        {"Time?one", "Timezone.class", true},
        {"Time?one", "Tim.class", false},
        {"*Zone", "TimeZone.class", true},
        {"*Zone", "Zone.class", true},
        {"*Zone", "Timezone.class", false}, // a capital matches itself only
        {"*", "A.class", true},
        {"**", "A.class", true},
        {"Foo.classExtra", "Foo.class", true}, // the whole name matches the pattern's beginning
        {"NPE", "NullPointerException.class", true},
        {"NPE", "NoPointer.class", false},
        {"string", "String.class", true},
        {"S", "string.class", false},
        {"?", "x.class", true},
        {"ab*", "ab", true},  // the name ends before the star
        {"a*c", "ab", false}, // the star needs a character left in the name
        {"*b", "ab", true},
        {"*c", "ab", false},
        {"L*d.c", "Linked.class", true},
        {"L*d.x", "Linked.class", false},
        {"", "Any.class", true},
        // A capital may start the next word of the name: word prefixes as IDE users type them.
        {"ImSoMa", "ImmutableSortedMap.class", true},
        {"ImSorMap", "ImmutableSortedMap.class", true},
        {"ISM", "ImmutableSortedMap.class", true},
        {"IS*Map", "ImmutableSortedMap.class", true},
        {"ImSoMa", "ImmutableSetMultimap.class", false}, // "o" is not the next word's second letter
        {"ImSoMa", "ImmutablesortedMap.class", false},   // the S must start a word
        {"TiZo", "TimeZone.class", true},
        {"TimeZ", "Timezone.class", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VkPattern::Matches(c.name, VkPattern::Prepare(c.pattern)), c.matches)
            << c.pattern << " against " << c.name;
}

TEST(PatternTest, ManyStarsAgainstALongNameFinishTheirWork) {
    // Each star tries every remaining position; without remembering the tries made, this
    // pattern would take about 200^10 steps to fail.
    std::string name(200, 'a');
    name += "c.class";
    EXPECT_FALSE(VkPattern::Matches(name, VkPattern::Prepare("*a*a*a*a*a*a*a*a*a*a*b")));
    EXPECT_TRUE(VkPattern::Matches(name, VkPattern::Prepare("*a*a*a*a*a*a*a*a*a*a*c")));
    // A pasted pattern far longer than any name, and a name of a hostile archive far longer
    // than any pattern.
    EXPECT_TRUE(VkPattern::Matches("Ab.class", VkPattern::Prepare(wxString('*', 5000) + "b")));
    EXPECT_TRUE(VkPattern::Matches(wxString('x', 100000) + ".class", VkPattern::Prepare("*.cl")));
}

} // namespace
