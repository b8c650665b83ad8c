// The parallel search of decompiled text: the same results on any number of threads,
// cancelling, and the texts kept for the next search.
#include "search/SourceTextSearch.h"

#include "search/ClassCatalog.h"
#include "search/SearchPattern.h"
#include "search/SearchTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Classes {
    wxArrayString locations;
    wxArrayString entries;
};

Classes FixtureClasses(bool searchOnly) {
    ClassCatalog catalog;
    wxArrayString jar;
    jar.Add(wxString::FromUTF8(testing_support::FixtureJar("g")));
    catalog.Build(jar, 4);
    Classes classes;
    wxArrayString locations, entries;
    catalog.CollectTopLevelClasses(locations, entries);
    for (size_t i = 0; i < entries.size(); ++i)
        if (!searchOnly || entries[i].StartsWith("search/")) {
            classes.locations.Add(locations[i]);
            classes.entries.Add(entries[i]);
        }
    return classes;
}

// The results are taken only after Join, when no worker can add more. They go to the caller's list
// so that a test can look at fields the returned rows leave out. The rows are a set, so neither
// order nor repeats show in them.
std::set<std::string> RunToEnd(SourceTextSearch& search, uint32_t threads, PtrList<SearchResult>& results) {
    search.Start(threads);
    search.Join();
    EXPECT_TRUE(search.IsFinished());
    search.TakeResults(results);
    std::set<std::string> rows;
    for (const SearchResult* result : results)
        rows.insert(testing_support::Utf8(result->className + ":" + result->text) + "@" +
                    std::to_string(result->line));
    return rows;
}

TEST(SourceTextSearch, FindsMatchesInTheDecompiledTextWithTheirLines) {
    Classes classes = FixtureClasses(true);
    SearchPattern pattern("area()", true, false, false);
    SourceTextSearch search(pattern, classes.locations, classes.entries, nullptr);
    PtrList<SearchResult> results;
    std::set<std::string> rows = RunToEnd(search, 2, results);
    EXPECT_EQ(search.GetDone(), search.GetTotal());
    std::string shapeLine = std::to_string(search_testing::SourceLine("Drawing.java", "shape.area()"));
    EXPECT_EQ(rows.count("search.Drawing:sum += shape.area();@" + shapeLine), 1u)
        << ::testing::PrintToString(rows);
    EXPECT_EQ(rows.count("search.Shape:public int area() {@0"), 1u) << ::testing::PrintToString(rows);
    // The column and length point at the match inside the page's line.
    for (const SearchResult* result : results) {
        EXPECT_GE(result->editorLine, 0);
        // Six is the length of the search text "area()".
        EXPECT_EQ(result->length, 6u);
    }
}

TEST(SourceTextSearch, NamesTheClassAndMemberDeclaredAroundEachMatch) {
    Classes classes = FixtureClasses(true);
    // The leading dot limits the matches to calls, so declarations such as "public int area() {"
    // are left out.
    SearchPattern pattern("\\.(area|total)\\(", true, false, true);
    SourceTextSearch search(pattern, classes.locations, classes.entries, nullptr);
    PtrList<SearchResult> results;
    RunToEnd(search, 2, results);
    std::set<std::string> rows;
    for (const SearchResult* result : results)
        rows.insert(testing_support::Utf8(result->className + "#" + result->member + ":" + result->text));
    EXPECT_EQ(rows, (std::set<std::string>{
                        "search.Drawing#total():int sum = this.square.area();",
                        "search.Drawing#total():sum += shape.area();",
                        "search.Drawing.Pen#stroke(Drawing):this.strokeWidth = drawing.total();"}));
}

TEST(SourceTextSearch, GivesTheSameResultsOnOneThreadAndOnMany) {
    Classes classes = FixtureClasses(false);
    SearchPattern pattern("return\\s+\\w+;", false, false, true);
    SourceTextSearch single(pattern, classes.locations, classes.entries, nullptr);
    SourceTextSearch many(pattern, classes.locations, classes.entries, nullptr);
    PtrList<SearchResult> first, second;
    std::set<std::string> one = RunToEnd(single, 1, first);
    std::set<std::string> eight = RunToEnd(many, 8, second);
    // Without this check two empty result sets would count as equal and the comparison below would
    // prove nothing.
    EXPECT_GT(one.size(), 10u);
    EXPECT_EQ(one, eight);
    // The sets hide repeated rows, so the counts are compared too. They would differ if a class
    // were searched twice or a repeated match were lost.
    EXPECT_EQ(first.GetCount(), second.GetCount());
}

TEST(SourceTextSearch, KeepsTheDecompiledTextsForTheNextSearch) {
    Classes classes = FixtureClasses(true);
    // The cache belongs to the test and is declared before the searches that point to it, so it is
    // destroyed after them.
    SourceTextCache cache;
    SearchPattern first("needle", false, false, false);
    SourceTextSearch search(first, classes.locations, classes.entries, &cache);
    PtrList<SearchResult> results;
    RunToEnd(search, 3, results);
    // Every class searched leaves one text in the cache, whether or not the pattern occurs in it.
    EXPECT_EQ(cache.GetCount(), classes.entries.size());
    const SourceText* kept = cache.Get(SourceTextCache::Key(classes.locations[0], classes.entries[0]));
    ASSERT_NE(kept, nullptr);
    // A second search reads the same texts: nothing is decompiled again.
    SearchPattern second("sides", false, true, false);
    SourceTextSearch again(second, classes.locations, classes.entries, &cache);
    PtrList<SearchResult> more;
    RunToEnd(again, 3, more);
    EXPECT_EQ(cache.GetCount(), classes.entries.size());
    EXPECT_EQ(cache.Get(SourceTextCache::Key(classes.locations[0], classes.entries[0])), kept);
    // The new pattern must find something, which shows that the second search really read the kept
    // texts.
    EXPECT_FALSE(more.IsEmpty());
}

TEST(SourceTextSearch, StopsWhenCancelledAndDestroysWhileRunning) {
    Classes classes = FixtureClasses(false);
    SearchPattern pattern("x", false, false, false);
    {
        SourceTextSearch search(pattern, classes.locations, classes.entries, nullptr);
        // Cancelling comes before Start here, so Start must not clear the request. The search
        // still has to reach its finished state, with no class counted as done.
        search.Cancel();
        search.Start(4);
        search.Join();
        EXPECT_TRUE(search.IsFinished());
        EXPECT_EQ(search.GetDone(), 0u);
    }
    {
        // Destroyed while the workers run: the destructor cancels and waits for them.
        SourceTextSearch search(pattern, classes.locations, classes.entries, nullptr);
        // No Join follows and nothing is asserted. The test passes if leaving the scope neither
        // hangs nor crashes.
        search.Start(2);
    }
}

} // namespace
