// Every method of real-world archives goes through the analysis and the expression writer;
// a method may fail, but only with the program's exceptions.
#include "analysis/InstructionListBuilder.h"
#include "pipeline/ClassPasses.h"
#include "analysis/LocalVariableAnalysis.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "pipeline/Decompiler.h"
#include "loader/JarLoader.h"
#include "printer/JarSourcePrinter.h"
#include "support/TestSupport.h"
#include "util/Exception.h"
#include "writer/ByteCodeSourceWriterVisitor.h"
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
    size_t written = 0;       ///< Flat statement lists printed by the expression writer
};

bool UsesInvokeDynamic(const Method& method) {
    // Rough but enough for the statistics: the opcode byte anywhere in the code.
    if (method.code == nullptr)
        return false;
    for (unsigned char byte : *method.code)
        if (byte == 186)
            return true;
    return false;
}

/// The builder, the local-variable analysis and the expression writer on every method of
/// classFile and its member classes, each method on its own.
void AnalyseEveryMethod(ClassFile& classFile, ReferenceMap& references, Counts& counts) {
    for (ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            AnalyseEveryMethod(*member, references, counts);
    for (Method* method : classFile.methods) {
        if (method == nullptr || (method->accessFlags & 0x1040) != 0)
            continue;
        ++counts.analysed;
        VariableNameGenerator names(classFile);
        List<Instruction*> typed(10);
        try {
            if (method->code != nullptr)
                BuildInstructionList(&classFile, method, &typed);
            AnalyzeLocalVariables(&classFile, method, &names, method->code != nullptr ? &typed : nullptr);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            ++counts.failed;
            if (UsesInvokeDynamic(*method))
                ++counts.invokedynamic;
            continue;
        }
        wxMemoryOutputStream stream;
        JarSourcePrinter printer(stream);
        printer.Start();
        ByteCodeSourceWriterVisitor visitor(&printer, &references, &classFile, &method->localVariables);
        try {
            for (Instruction* statement : method->instructions)
                visitor.Visit(statement);
            ++counts.written;
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
        printer.End();
    }
}

class JarAnalysis : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(JarAnalysis, AnalysesEveryMethodFailingOnlyWithTheProgramsExceptions) {
    wxString jar = wxS("/usr/share/java/") + wxString::FromUTF8(GetParam());
    if (!wxFileName::FileExists(jar))
        GTEST_SKIP() << Utf8(jar) << " is not installed";
    JarLoader loader(jar);
    wxArrayString topLevel;
    loader.CollectClassNames(topLevel);
    Counts counts;
    size_t pipelineFailures = 0;
    for (const wxString& name : topLevel) {
        try {
            ClassFile classFile;
            ReferenceMap references;
            ClassFileUtil::LoadClassFile(loader, name, classFile);
            ClassPasses::PrepareMethodReferences(classFile);
            AnalyseEveryMethod(classFile, references, counts);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            ADD_FAILURE() << Utf8(name) << ": " << Utf8(e->GetMessage());
        } catch (...) {
            FAIL() << Utf8(name) << ": an exception outside the program's family";
        }
        // The whole pipeline as a page runs it: a class may fail, but only with the family.
        try {
            wxMemoryOutputStream stream;
            JarSourcePrinter printer(stream);
            Decompiler::DecompileClass(loader, printer, name);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            ++pipelineFailures;
        } catch (...) {
            FAIL() << Utf8(name) << ": the pipeline raised outside the program's family";
        }
    }
    std::cout << GetParam() << ": " << topLevel.size() << " top-level classes, " << counts.analysed
              << " methods analysed, " << counts.failed << " failed (" << counts.invokedynamic
              << " of them use invokedynamic), " << counts.written << " written by the expression writer; "
              << pipelineFailures << " classes failed in the whole pipeline\n";
    EXPECT_GT(counts.analysed, 1000u);
    // Every method is analysed, those with invokedynamic call sites included.
    EXPECT_EQ(counts.invokedynamic, 0u);
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_EQ(counts.written, counts.analysed - counts.failed);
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
