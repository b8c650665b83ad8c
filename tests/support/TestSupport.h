// Helpers shared by the test suites: fixture paths and byte streams.
#pragma once

#include <wx/mstream.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

/// Path of a compiled fixture: variant is "g", "gnone" or "r8"; entry a class entry path
/// such as "fixtures/Simple.class".
std::string FixturePath(const std::string& variant, const std::string& entry);

/// Path of a fixture jar ("g", "gnone", "r8").
std::string FixtureJar(const std::string& variant);

/// The whole content of a file.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

/// Narrow text of a toolkit string, for assertion messages.
inline std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

/// A fresh, empty temporary directory, removed by the caller if it wants.
std::string MakeTempDir();

} // namespace testing_support
