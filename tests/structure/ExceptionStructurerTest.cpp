// try/catch/finally and synchronized statements rebuilt from javac's exception tables.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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
             // Several catches, each with its variable; the last one holds the method's last return.
             "} catch (NumberFormatException e) {\n      return -1;\n    } catch (IllegalStateException e) "
             "{\n"
             "      return -2;\n    }\n",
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
             // A try block that ends with its loop keeps the loop's jump back.
             "    try {\n      while (true) {\n        String line = reader.readLine();\n",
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

// Compiles the handler fixture with Eclipse's compiler at a compliance level; the class
// directory is returned (empty when ecj failed, with its messages in log).
std::string CompileWithEcj(const std::string& level, const std::string& fixture, std::string& log) {
    std::string dir = testing_support::MakeTempDir();
    std::string source = std::string(VORLEK_SOURCE_DIR) + "/tests/fixtures/" + fixture;
    std::string logPath = dir + "/ecj.log";
    int status = std::system(("ecj -" + level + " -proc:none -nowarn -d '" + dir + "/out' '" + source +
                              "' > '" + logPath + "' 2>&1")
                                 .c_str());
    std::ifstream in(logPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status == 0 ? dir + "/out" : std::string();
}

std::string DecompileEcj(const std::string& level,
                         const std::string& fixture = "fixtures/reconstruct/Exceptions.java",
                         const std::string& entry = "fixtures/reconstruct/Exceptions.class") {
    std::string log;
    std::string dir = CompileWithEcj(level, fixture, log);
    EXPECT_FALSE(dir.empty()) << level << "\n" << log;
    if (dir.empty())
        return std::string();
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, entry);
    std::system(("rm -rf '" + dir.substr(0, dir.size() - 4) + "'").c_str());
    return text;
}

TEST(ExceptionStructurer, EclipseCompiledHandlersDecompileToJavaThatCompiles) {
    for (const char* level : {"1.5", "1.6", "1.7", "1.8"}) {
        std::string text = DecompileEcj(level);
        // Eclipse lets the try block jump to one copy of the finally code after the statement;
        // that copy is not taken apart yet, so those methods fail instead of dropping the try
        // block's code and running the finally code twice.
        bool failsOnlySharedCopies = true;
        for (size_t at = text.find("// ERROR //"); at != std::string::npos;
             at = text.find("// ERROR //", at + 1)) {
            size_t header = text.find('\n', at) + 1; // the marker's line names the pass and reason
            failsOnlySharedCopies =
                failsOnlySharedCopies && (text.compare(header, 27, "  static int tryFinally(int") == 0 ||
                                          text.compare(header, 30, "  static int finallyInLoop(int") == 0);
        }
        EXPECT_TRUE(failsOnlySharedCopies) << level << "\n" << text;
        EXPECT_FALSE(Contains(text, "paramInt--; } paramInt--;")) << level << "\n" << text;
        if (Contains(text, "// ERROR //"))
            continue;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/reconstruct/Exceptions.java", text, log))
            << level << "\n"
            << log << "\n"
            << text;
    }
}

// Old targets call finally blocks as jsr/ret subroutines: each prints once, as the finally
// block, with no call left in the try and catch blocks.
TEST(ExceptionStructurer, FinallySubroutinesPrintAsFinallyBlocks) {
    const char* source = "fixtures/reconstruct/Subroutines.java";
    for (const char* level : {"1.3 -target 1.1", "1.3 -target 1.2", "1.3", "1.4"}) {
        std::string text =
            DecompileEcj(level + std::string(" -g"), source, "fixtures/reconstruct/Subroutines.class");
        EXPECT_FALSE(Contains(text, "// ERROR //")) << level << "\n" << text;
        EXPECT_FALSE(Contains(text, "jsr")) << level << "\n" << text;
        for (const char* part : {
                 "      k++;\n    } finally {\n      k--;\n    }\n    return k;\n",
                 // The exception is dropped by the code, so the catch gets a name of its own.
                 "    } catch (NumberFormatException ex) {\n      r = -1;\n    } finally {\n"
                 "      System.out.println(r);\n    }\n    return r;\n",
                 "      return count;\n    } catch (NumberFormatException ex) {\n      return -1;\n"
                 "    } finally {\n      System.out.println(count);\n    }\n",
                 // The jump to the loop's update is the end of the try block; the finally runs.
                 "        if (i != 3)",
                 "          if (i == 7)\n            break;\n",
                 "      } finally {\n        total++;\n      }\n",
                 "      try {\n        a += 2;\n      } finally {\n        a *= 3;\n      }\n    } finally "
                 "{\n"
                 "      a--;\n    }\n",
                 "    synchronized (o) {\n      return (v + 1);\n    }\n",
                 // The return inside two subroutine-called finally blocks ends only the inner try.
                 "        return (a + 1);\n      } finally {\n        a *= 3;\n      }\n    } finally {\n"
                 "      a--;\n    }\n",
                 "      } catch (RuntimeException ex) {\n        return -1;\n      } finally {\n"
                 "        System.out.println(i);\n      }\n",
                 // The catch's exit jumps to a call of the subroutine after the statement.
                 "      return Integer.parseInt(s);\n    } catch (NumberFormatException ex) {\n"
                 "      System.out.println(s);\n    } finally {\n      System.out.println(\"done\");\n"
                 "    }\n    return 0;\n",
                 "      System.out.println(s);\n    } catch (NumberFormatException ex) {\n      return 2;\n"
                 "    } catch (RuntimeException e) {\n      System.out.println(e);\n    } finally {\n"
                 "      System.out.println(\"done\");\n    }\n    return 0;\n",
                 // The catch's second range covers the inner finally: two statements, not one.
                 "    try {\n      try {\n        return Integer.parseInt(s);\n      } finally {\n"
                 "        System.out.println(s);\n      }\n    } catch (RuntimeException e) {\n"
                 "      System.out.println(e);\n    }\n    return 0;\n",
                 // A catch that continues keeps its jump; the try block's jump goes to the call.
                 "      } catch (ArithmeticException ex) {\n        s--;\n        continue;\n      } finally "
                 "{\n"
                 "        System.out.println(i);\n      }\n      s++;\n",
                 // A loop without a normal exit keeps its jump back and needs no call after it.
                 "    try {\n      while (true) {\n        if (v[n] > 0)\n          return n;\n",
             })
            EXPECT_TRUE(Contains(text, part)) << level << "\n" << part << "\n---\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac(source, text, log)) << level << "\n"
                                                                             << log << "\n"
                                                                             << text;
    }
    // The handler fixture at the same level: its subroutine finally blocks no longer fall back.
    std::string text = DecompileEcj("1.4");
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/reconstruct/Exceptions.java", text, log))
        << log << "\n"
        << text;
}

} // namespace
