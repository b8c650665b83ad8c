// Switch statements rebuilt from javac's tableswitch and lookupswitch code.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SwitchStructurer, SwitchesDecompileToJavaThatCompiles) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = writer_testing::DecompileFixture(variant, "fixtures/reconstruct/Switches.class");
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "goto")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/reconstruct/Switches.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(SwitchStructurer, CasesKeepTheirLabelsBreaksAndFallThrough) {
    std::string text = writer_testing::DecompileFixture("g", "fixtures/reconstruct/Switches.class");
    for (const char* part : {
             // Fall-through from case 1, two labels sharing code, default at the end.
             "    case 1:\n      x = 10;\n    case 2:\n      x++;\n      break;\n    case 3:\n    case 4:\n"
             "      x = 7;\n      break;\n    default:\n      x = -1;\n    }\n",
             // A default between two cases stays there.
             "    case 100:\n      x = 1;\n      break;\n    default:\n      x = 2;\n      break;\n"
             "    case 5000:\n      x = 3;\n",
             // Cases that return get no break.
             "    case 0:\n      return 5;\n    case 1:\n      return 6;\n",
             // A char selector prints its keys as characters.
             "    case 'a':\n      kind = 1;\n      break;\n    case 'z':\n",
             // The inner switch's breaks and the outer case's own break.
             "        x = 11;\n        break;\n      case 2:\n        x = 12;\n      }\n",
             // In a loop: continue, a break of the switch, a labelled break of the loop, and the
             // statement after the switch stays out of the default.
             "      case 0:\n        continue;\n      case 1:\n        total += 2;\n        break;\n"
             "      case 2:\n        break label",
             "      default:\n        total++;\n      }\n      total += 100;\n",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
}

} // namespace
