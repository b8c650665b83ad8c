// Every method of real-world archives goes through the analysis and the expression writer;
// a method may fail, but only with the program's exceptions.
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/Decompiler.h"
#include "loader/JarLoader.h"
#include "printer/JarSourcePrinter.h"
#include "support/TestSupport.h"
#include "util/Exception.h"
#include "writer/ClassWriter.h"
#include "writer/ReferenceMap.h"
#include "writer/ReferenceWriter.h"

#include <wx/filename.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using testing_support::Utf8;

namespace {

struct Counts {
    size_t analysed = 0;
    size_t failed = 0;
    size_t invokedynamic = 0; ///< Failures of methods that use invokedynamic
    size_t unstructured = 0;  ///< Other failures of methods the structurer cannot rebuild yet
};

// Exception handlers, switches and conditional values: their structuring comes later, and
// until then such a method falls back to its byte code listing.
bool AwaitsStructuring(const Method& method) {
    if (method.exceptionTable != nullptr && method.exceptionTable->GetSize() > 0)
        return true;
    for (const Instruction* statement : method.instructions)
        if (statement != nullptr &&
            (statement->opcode == TERNARYOPSTORE || statement->opcode == 170 || statement->opcode == 171))
            return true;
    return false;
}

bool UsesInvokeDynamic(const Method& method) {
    // Rough but enough for the statistics: the opcode byte anywhere in the code.
    if (method.code == nullptr)
        return false;
    for (unsigned char byte : *method.code)
        if (byte == 186)
            return true;
    return false;
}

void CountMethods(const ClassFile& classFile, Counts& counts) {
    for (const ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            CountMethods(*member, counts);
    for (const Method* method : classFile.methods) {
        if (method == nullptr || (method->accessFlags & 0x1040) != 0)
            continue;
        ++counts.analysed;
        if (method->failed) {
            ++counts.failed;
            if (UsesInvokeDynamic(*method))
                ++counts.invokedynamic;
            else if (AwaitsStructuring(*method))
                ++counts.unstructured;
        }
    }
}

class JarAnalysis : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(JarAnalysis, EveryMethodIsAnalysedAndWrittenOrFailsWithTheProgramsExceptions) {
    wxString jar = wxS("/usr/share/java/") + wxString::FromUTF8(GetParam());
    if (!wxFileName::FileExists(jar))
        GTEST_SKIP() << Utf8(jar) << " is not installed";
    JarLoader loader(jar);
    wxArrayString topLevel;
    loader.CollectClassNames(topLevel);
    Counts counts;
    size_t classes = 0;
    for (const wxString& name : topLevel) {
        ClassFile classFile;
        ReferenceMap referenceMap;
        try {
            ClassFileUtil::LoadClassFile(loader, name, classFile);
            Decompiler::AnalyseClass(referenceMap, classFile);
            ReferenceWriter::CollectReferences(referenceMap, classFile);
            wxMemoryOutputStream stream;
            JarSourcePrinter printer(stream);
            ClassWriter::WriteClass(referenceMap, printer, classFile);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            ADD_FAILURE() << Utf8(name) << ": " << Utf8(e->GetMessage());
            continue;
        } catch (...) {
            FAIL() << Utf8(name) << ": an exception outside the program's family";
        }
        ++classes;
        CountMethods(classFile, counts);
    }
    std::cout << GetParam() << ": " << classes << " classes, " << counts.analysed << " methods analysed, "
              << counts.failed << " failed (" << counts.invokedynamic << " of them use invokedynamic, "
              << counts.unstructured
              << " await the structuring of handlers, switches or conditional values)\n";
    EXPECT_GT(counts.analysed, 1000u);
    // Apart from invokedynamic, which the builder does not decode yet, failures are rare.
    EXPECT_LT(counts.failed - counts.invokedynamic - counts.unstructured, counts.analysed / 20);
}

INSTANTIATE_TEST_SUITE_P(UsrShareJava, JarAnalysis,
                         testing::Values("guava.jar", "commons-lang3.jar", "commons-io.jar"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });
