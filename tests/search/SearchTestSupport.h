// Helpers of the search suites: the search fixtures' source lines and compact result views.
#pragma once

#include "search/SearchResult.h"
#include "support/TestSupport.h"
#include "util/List.h"

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace search_testing {

/// The 1-based line of the first line of fixture source file (under fixtures/search) that
/// contains snippet, so that expected line numbers follow the fixture when it is edited.
inline unsigned SourceLine(const std::string& file, const std::string& snippet) {
    std::ifstream in(std::string(VORLEK_SOURCE_DIR) + "/tests/fixtures/fixtures/search/" + file);
    std::string text;
    for (unsigned line = 1; std::getline(in, text); ++line)
        if (text.find(snippet) != std::string::npos)
            return line;
    throw std::runtime_error(snippet + " not in " + file);
}

/// "class#member@line" of each result, for order-free comparisons.
inline std::set<std::string> Rows(const PtrList<SearchResult>& results) {
    std::set<std::string> rows;
    for (const SearchResult* result : results)
        rows.insert(testing_support::Utf8(result->className + "#" + result->member) + "@" +
                    std::to_string(result->line));
    return rows;
}

} // namespace search_testing
