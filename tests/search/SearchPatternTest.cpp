// Plain, whole-word, case and regular-expression matching of the search text.
#include "search/SearchPattern.h"

#include <gtest/gtest.h>

namespace {

// Checks the matcher through tables of a pattern, its three options and a subject line. Each case
// expects the zero-based start and the length of the first match, or a start of -1 when nothing
// may match. The later tests repeat Find along a line and check how unusable patterns behave. A
// pattern has to be valid before a match means anything, so the table test asserts that first.
struct PatternCase {
    const char* text;
    bool caseSensitive;
    bool wholeWord;
    bool regex;
    const char* subject;
    int start; ///< -1: no match
    int length;
};

TEST(SearchPattern, FindsTheFirstMatchUnderEachOption) {
    // Some cases depend on what counts as a word. In "summary += sum_2 + sum;" the first two
    // candidates continue with a letter and an underscore, so only the one at 19 stands alone. In
    // "a$x $x" the dollar sign belongs to the word, so the match at 1 is rejected after the a and
    // the one at 4 is taken. The expression "x*" could match an empty string in "abc", but an
    // empty match is reported as none.
    const PatternCase cases[] = {
        {"area", false, false, false, "int totalArea = area();", 9, 4},
        {"area", true, false, false, "int totalArea = area();", 16, 4},
        {"area", false, true, false, "int totalArea = area();", 16, 4},
        {"AREA", true, false, false, "int totalArea = area();", -1, 0},
        {"sum", false, true, false, "summary += sum_2 + sum;", 19, 3},
        {"$x", false, true, false, "a$x $x", 4, 2},
        {"a.e", false, false, false, "area a.e", 5, 3},
        {"a.e", false, false, true, "area a.e", 0, 3},
        {"s[0-9]+", false, false, true, "s sides s42", 8, 3},
        {"^return", false, false, true, "x return y", -1, 0},
        {"x*", false, false, true, "abc", -1, 0},
        {"Side", false, true, true, "sides side", 6, 4},
        {"\\d+", true, true, true, "a1 22 b3", 3, 2},
    };
    for (const PatternCase& c : cases) {
        SearchPattern pattern(c.text, c.caseSensitive, c.wholeWord, c.regex);
        ASSERT_TRUE(pattern.IsValid()) << c.text;
        size_t start = 0, length = 0;
        bool found = pattern.Find(c.subject, 0, start, length);
        SCOPED_TRACE(std::string(c.text) + " in " + c.subject);
        EXPECT_EQ(found, c.start >= 0);
        // The start and length are compared only when a match was both expected and found. A wrong
        // found value has already been reported above.
        if (found && c.start >= 0) {
            EXPECT_EQ(int(start), c.start);
            EXPECT_EQ(int(length), c.length);
        }
    }
}

TEST(SearchPattern, FindsEveryMatchOfALineFromAStartPosition) {
    for (bool regex : {false, true}) {
        SearchPattern pattern("ab", false, false, regex);
        wxString subject = "ab xab ab";
        std::vector<size_t> starts;
        size_t from = 0, start, length;
        while (pattern.Find(subject, from, start, length)) {
            starts.push_back(start);
            // The next search starts right behind the match. This loop ends because a reported
            // match is never empty, so from grows on each round: 0, 2, 6 and 9 for this subject.
            from = start + length;
        }
        EXPECT_EQ(starts, (std::vector<size_t>{0, 4, 7})) << regex;
    }
}

TEST(SearchPattern, RejectsAnEmptyTextAndABrokenExpression) {
    SearchPattern empty("", false, false, false);
    SearchPattern broken("(unclosed", false, false, true);
    for (SearchPattern* pattern : {&empty, &broken}) {
        EXPECT_FALSE(pattern->IsValid());
        EXPECT_FALSE(pattern->GetError().empty());
        // The subject contains the broken pattern's text literally, so a fallback from a bad
        // expression to a plain search would be noticed here.
        EXPECT_FALSE(pattern->Matches("(unclosed"));
    }
    // With the regular-expression option off, the parenthesis is an ordinary character and the
    // same text is valid.
    EXPECT_TRUE(SearchPattern("(unclosed", false, false, false).Matches("a (unclosed b"));
}

} // namespace
