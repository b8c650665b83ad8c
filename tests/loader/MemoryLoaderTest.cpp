// The memory loader of pasted texts.
#include "loader/MemoryLoader.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace loader_test;
using testing_support::Utf8;

// Adds texts to a MemoryLoader and loads them back under the names AddText returned. The numbering
// belongs to the loader and grows with each paste, so the order of the AddText calls decides the
// expected names.
TEST(MemoryLoader, NamesPastesInOrderAndServesTheirBytes) {
    MemoryLoader loader;
    EXPECT_EQ(Utf8(loader.GetLocation()), "memory");
    EXPECT_EQ(loader.GetType(), Loader::kMemory);
    wxString first = loader.AddText("at a.B.c(B.java:12)\n");
    // An empty paste still takes a number and loads as an empty stream, unlike an unknown name,
    // which gives null.
    wxString second = loader.AddText("");
    EXPECT_EQ(Utf8(first), "clipboard-1.log");
    EXPECT_EQ(Utf8(second), "clipboard-2.log");
    EXPECT_TRUE(loader.CanLoad(first));
    EXPECT_FALSE(loader.CanLoad("clipboard-3.log"));
    EXPECT_EQ(ReadAll(loader.Load(first)), "at a.B.c(B.java:12)\n");
    EXPECT_EQ(ReadAll(loader.Load(first)), "at a.B.c(B.java:12)\n"); // loads again
    EXPECT_EQ(ReadAll(loader.Load(second)), "");
    EXPECT_EQ(loader.Load("clipboard-3.log"), nullptr);
    wxArrayString names;
    loader.CollectClassNames(names);
    // Pasted texts are not classes, so they stay out of the class list.
    EXPECT_TRUE(names.empty());
}

TEST(MemoryLoader, KeepsTextTheLocaleCannotEncode) {
    MemoryLoader loader;
    wxString text = wxString::FromUTF8("at \xE4\xB8\xAD.K\xC3\xB6(K.java:3)");
    std::string bytes = ReadAll(loader.Load(loader.AddText(text)));
    EXPECT_FALSE(bytes.empty());
    // The loader may encode in the locale's charset or in UTF-8, depending on the machine; either
    // is right if it decodes to the same text.
    EXPECT_TRUE(wxString(bytes.data(), *wxConvCurrent, bytes.size()) == text ||
                wxString::FromUTF8(bytes.data(), bytes.size()) == text);
}
