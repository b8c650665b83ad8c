// try/catch/finally and synchronized statements rebuilt from javac's exception tables.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void ExpectCompiles(const char* entry, const char* source) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = writer_testing::DecompileFixture(variant, entry);
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "tmp")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac(source, text, log)) << variant << "\n"
                                                                             << log << "\n"
                                                                             << text;
    }
}

TEST(ExceptionStructurer, HandlersDecompileToJavaThatCompiles) {
    ExpectCompiles("fixtures/reconstruct/Exceptions.class", "fixtures/reconstruct/Exceptions.java");
}

TEST(ExceptionStructurer, HandlersPrintAsTryAndSynchronizedStatements) {
    std::string text = writer_testing::DecompileFixture("g", "fixtures/reconstruct/Exceptions.class");
    for (const char* part : {
             // Several catches, each with its variable.
             "} catch (NumberFormatException e) {\n      return -1; } catch (IllegalStateException e) {",
             // The handler shared by the return inside the if and the code after it is one catch.
             "      r = a[0];\n    } catch (ArrayIndexOutOfBoundsException e) {\n      r = -1;\n    }\n",
             // A try inside a try.
             "    try {\n      try {\n        r = Integer.parseInt(s);\n      } catch (NumberFormatException "
             "e) {\n"
             "        r = Integer.parseInt(t);\n      }\n    } catch (RuntimeException e) {\n",
             // The finally code is printed once, not before every return.
             "    int count = 0;\n    try {\n      count = Integer.parseInt(s);\n      return count;\n"
             "    } catch (NumberFormatException e) {\n      return -1;\n    } finally {\n"
             "      System.out.println(count);\n    }\n",
             "    try {\n      k++;\n    } finally {\n      k--;\n    }\n    return k;\n",
             "throw new IOException(e);",
             "    synchronized (o) {\n      return (v + 1);\n    }\n",
             "    synchronized (o) {\n      if (fail)\n        throw new IllegalStateException(\"fail\");\n",
             // The loop's break inside a try with finally, without the finally's inlined copy.
             "          if (i == 7)\n            break;\n",
             "      try {\n        Integer.parseInt(values[i]);\n      } catch (NumberFormatException e) {\n"
             "        bad++;\n      }\n      i++;\n",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
    // The empty block's braces go where the line layout puts them.
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\n')
            compact += c;
    EXPECT_TRUE(Contains(compact, "staticvoidlockedEmpty(Objecto){synchronized(o){}}")) << text;
}

} // namespace
