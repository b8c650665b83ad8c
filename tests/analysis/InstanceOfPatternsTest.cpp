// Type tests whose pattern variable the rest of a condition reads, compiled by javac 17: the
// store javac puts between the parts of the condition becomes the pattern again.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

TEST(InstanceOfPatterns, StoresInsideConditionsPrintAsPatternsAndRecompile) {
    // Without tables the names differ; the shapes are compared with the names of the table.
    const char* const kShapes[] = {
        "return(oinstanceofTypePatternsp&&p.v==this.v);",
        "if(this.finstanceofStrings&&s.length()>2)returns.length();return-1;",
        "if(!(oinstanceofStrings)||s.isEmpty())return\"none\";returns;",
        "return((oinstanceofIntegeri)?i.intValue()+1:0);",
        "return(n>0&&describe()instanceofStrings&&s.length()==n);",
        "while(oinstanceofObject[]a&&a.length>0)o=a[0];",
        // A variable the else branch assigns too is no pattern's.
        "Stringt;if(oinstanceofString)t=(String)o;elset=\"-\";returnt;",
    };
    std::string text = writer_testing::DecompileFixture("g", "fixtures/java17/TypePatterns.class");
    std::string squeezed = Squeezed(text);
    for (const char* shape : kShapes)
        EXPECT_NE(std::string::npos, squeezed.find(shape)) << shape << "\n" << text;
    for (const char* variant : {"g", "gnone"}) {
        SCOPED_TRACE(variant);
        std::string output = writer_testing::DecompileFixture(variant, "fixtures/java17/TypePatterns.class");
        EXPECT_EQ(std::string::npos, output.find("// Byte code:")) << output;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/java17/TypePatterns.java",
                                                               output, log))
            << log << "\n"
            << output;
    }
}

} // namespace
