// Building, analysing and writing one method of up to 60,000 instructions, and one
// expression up to 100,000 operators deep. The time per instruction must stay flat.
#include "analysis/InstructionListBuilder.h"
#include "analysis/LocalVariableAnalysis.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "printer/JarSourcePrinter.h"
#include "util/Exception.h"
#include "writer/ByteCodeSourceWriterVisitor.h"
#include "writer/ReferenceMap.h"

#include <wx/mstream.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

/// A class with one static method (II)I whose code is given.
std::unique_ptr<ClassFile> MakeClass(const std::vector<uint8_t>& code) {
    auto classFile = std::make_unique<ClassFile>();
    ConstantPool& pool = classFile->constantPool;
    pool.AddConstant(nullptr);
    classFile->thisClassName = wxS("bench/Sample");
    classFile->thisClassSignature = wxS("Lbench/Sample;");
    classFile->thisClass = pool.FindOrAddClass(pool.FindOrAddUtf8(wxS("bench/Sample")));
    auto* method = new Method(0x0008, pool.FindOrAddUtf8(wxS("m")), pool.FindOrAddUtf8(wxS("(II)I")));
    auto* attribute = new AttributeCode(pool.FindOrAddUtf8(wxS("Code")));
    attribute->code.SetSize(uint32_t(code.size()));
    std::copy(code.begin(), code.end(), attribute->code.begin());
    method->attributes.SetSize(1);
    method->attributes[0] = attribute;
    method->SetAttributePointers();
    classFile->methods.SetSize(1);
    classFile->methods[0] = method;
    return classFile;
}

/// Builds, analyses and writes the class's method; returns the number of instructions.
void Analyse(ClassFile& classFile, benchmark::State& state) {
    Method* method = classFile.methods[0];
    VariableNameGenerator names(classFile);
    List<Instruction*> typed(10);
    try {
        BuildInstructionList(&classFile, method, &typed);
        AnalyzeLocalVariables(&classFile, method, &names, &typed);
        wxMemoryOutputStream stream;
        JarSourcePrinter printer(stream);
        ReferenceMap references;
        printer.Start();
        ByteCodeSourceWriterVisitor visitor(&printer, &references, &classFile, &method->localVariables);
        for (Instruction* statement : method->instructions)
            visitor.Visit(statement);
        printer.End();
    } catch (Exception* e) {
        // A tree past the nesting bound fails to print; the failure is part of the cost.
        std::unique_ptr<Exception> owned(e);
        state.counters["failed"] = 1;
    }
}

// Straight-line code over 200 int slots: iload a; iload b; iadd; istore c, with some
// increments; about 4 instructions per statement.
void BM_StraightLineMethod(benchmark::State& state) {
    std::vector<uint8_t> code;
    uint32_t instructions = 0;
    for (uint32_t k = 0; instructions + 5 < uint32_t(state.range(0)); ++k) {
        uint8_t a = uint8_t(k % 200 + 2), b = uint8_t((k * 7) % 200 + 2), c = uint8_t((k * 13) % 200 + 2);
        code.insert(code.end(), {0x15, a, 0x15, b, 0x60, 0x36, c}); // iload a; iload b; iadd; istore c
        instructions += 4;
        if (k % 5 == 0) {
            code.insert(code.end(), {0x84, c, 0x01}); // iinc c 1
            ++instructions;
        }
    }
    // The first use of each slot is a load: the parameters and a store of 0 first.
    std::vector<uint8_t> prologue;
    for (uint8_t slot = 2; slot < 202; ++slot)
        prologue.insert(prologue.end(), {0x03, 0x36, slot}); // iconst_0; istore slot
    code.insert(code.begin(), prologue.begin(), prologue.end());
    code.insert(code.end(), {0x1a, 0xac}); // iload_0; ireturn
    instructions += 400 + 2;
    for (auto _ : state) {
        std::unique_ptr<ClassFile> classFile = MakeClass(code);
        Analyse(*classFile, state);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * instructions);
}
BENCHMARK(BM_StraightLineMethod)->Arg(6000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

// iload_0, then n times (iconst_1; iadd), then ireturn: one expression n operators deep.
void BM_DeepExpression(benchmark::State& state) {
    std::vector<uint8_t> code = {0x1a};
    for (int64_t i = 0; i < state.range(0); ++i)
        code.insert(code.end(), {0x04, 0x60});
    code.push_back(0xac);
    for (auto _ : state) {
        std::unique_ptr<ClassFile> classFile = MakeClass(code);
        Analyse(*classFile, state);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DeepExpression)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A method whose LocalVariableTable and LocalVariableTypeTable both hold n rows, one per
// slot: the time per row must stay flat.
void BM_VariableTypeTables(benchmark::State& state) {
    uint32_t rows = uint32_t(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<ClassFile> classFile = MakeClass({0x1a, 0xac}); // iload_0; ireturn
        ConstantPool& pool = classFile->constantPool;
        auto* table = new AttributeLocalVariableTable(pool.FindOrAddUtf8(wxS("LocalVariableTable")));
        auto* types = new AttributeLocalVariableTable(Attribute::kLocalVariableTypeTable,
                                                      pool.FindOrAddUtf8(wxS("LocalVariableTypeTable")));
        table->localVariableTable.SetSize(rows);
        types->localVariableTable.SetSize(rows);
        int32_t name = int32_t(pool.FindOrAddUtf8(wxS("v")));
        int32_t descriptor = int32_t(pool.FindOrAddUtf8(wxS("Ljava/util/List;")));
        int32_t generic = int32_t(pool.FindOrAddUtf8(wxS("Ljava/util/List<Ljava/lang/String;>;")));
        for (uint32_t i = 0; i < rows; ++i) {
            for (auto [attribute, type] :
                 {std::make_pair(table, descriptor), std::make_pair(types, generic)}) {
                auto* row = new LocalVariable();
                row->length = 2;
                row->nameIndex = name;
                row->signatureIndex = type;
                row->index = int32_t(i);
                attribute->localVariableTable[i] = row;
            }
        }
        AttributeCode* code = classFile->methods[0]->GetCodeAttribute();
        code->attributes.SetSize(2);
        code->attributes[0] = table;
        code->attributes[1] = types;
        Analyse(*classFile, state);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_VariableTypeTables)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
