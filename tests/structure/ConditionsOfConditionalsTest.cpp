// Conditionals whose values are conditions: javac jumps from each value straight to where the
// whole condition holds or fails, with a goto after the first value. They print as
// conditionals inside the condition, evaluated in the order of the byte code.
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ConditionsOfConditionals, PrintAsConditionalsInsideTheConditionAndRecompile) {
    writer_testing::ExpectShapesAndRecompiles(
        "fixtures/structure/ConditionsOfConditionals.class",
        "fixtures/structure/ConditionsOfConditionals.java",
        {
            "return((this.k==null?e.k==null:this.k.equals(e.k))&&(this.v==null?e.v==null:this.v.equals(e.v)))"
            ";",
            "if((a?b:c)&&a!=c)return1;",
            // The negation goes into the values: !(a ? c : b) is a ? !c : !b.
            "if((a?!(c):!(b))||b==c)return2;",
            "return(x>2||(a&&b?x<0:(!(a)||x==1)));",
        },
        {"g", "gnone", "r8"});
}

} // namespace
