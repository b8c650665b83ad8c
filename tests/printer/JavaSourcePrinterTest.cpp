// The source printer driven the way the class writer drives it, rendered into a recorder.
#include "printer/JavaSourcePrinter.h"
#include "printer/BufferPrinter.h"

#include "tests/printer/RecordingTarget.h"

#include <gtest/gtest.h>

#include <memory>

TEST(JavaSourcePrinter, Smoke) {
    RecordingTarget target;
    PtrList<VkLinkInfo> links(10);
    JavaSourcePrinter printer(&target, &links);
    printer.Start();
    printer.PrintKeyword(0, wxS("class"));
    printer.End();
    EXPECT_EQ("class", target.text);
}
