// Type tests whose pattern variable the rest of a condition reads, compiled by javac 17: the
// store javac puts between the parts of the condition becomes the pattern again.
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceOfPatterns, StoresInsideConditionsPrintAsPatternsAndRecompile) {
    writer_testing::ExpectShapesAndRecompiles(
        "fixtures/java17/TypePatterns.class", "fixtures/java17/TypePatterns.java",
        {
            "return(oinstanceofTypePatternsp&&p.v==this.v);",
            "if(this.finstanceofStrings&&s.length()>2)returns.length();return-1;",
            "if(!(oinstanceofStrings)||s.isEmpty())return\"none\";returns;",
            "return((oinstanceofIntegeri)?i.intValue()+1:0);",
            "return(n>0&&describe()instanceofStrings&&s.length()==n);",
            "while(oinstanceofObject[]a&&a.length>0)o=a[0];",
            // A variable the else branch assigns too is no pattern's.
            "Stringt;if(oinstanceofString)t=(String)o;elset=\"-\";returnt;",
        },
        {"g", "gnone"});
}

} // namespace
