// One handler for several caught types: catch (A | B e).
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(MultiCatch, EveryCaughtTypeIsPrinted) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = writer_testing::DecompileFixture(variant, "fixtures/reconstruct/MultiCatch.class");
        // Each catch text stops before the variable, so the check holds whatever name the variant
        // gives it.
        for (const char* part :
             {"import java.lang.reflect.InvocationTargetException;",
              "catch (IllegalAccessError | ClassNotFoundException ",
              "catch (IllegalAccessException | InvocationTargetException ",
              "catch (NumberFormatException | NullPointerException ", "catch (RuntimeException "})
            EXPECT_TRUE(Contains(text, part)) << variant << " " << part << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/reconstruct/MultiCatch.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
