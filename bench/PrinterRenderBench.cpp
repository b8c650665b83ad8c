// Recording, aligning and rendering a document of 1,000 to 100,000 lines through the
// source printer and the export printer. The time per 1,000 lines must stay flat.
#include "printer/BufferPrinter.h"
#include "printer/JarSourcePrinter.h"
#include "printer/JavaSourcePrinter.h"
#include "printer/RenderTarget.h"

#include <wx/mstream.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Keeps what an editor would have to keep, at the cost of a few counters.
class CountingTarget : public RenderTarget {
public:
    uint32_t GetLength() override { return length; }
    void AppendText(const char* utf8, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i)
            lines += utf8[i] == '\n';
        length += count;
    }
    void SetStyle(uint32_t start, uint32_t count, int style) override {
        // Only count changes the sum; the zero products merely use the other two parameters.
        // BM_SourcePrinter hands the sum to DoNotOptimize.
        styled += count + start * 0 + style * 0;
    }
    void LabelLine(uint16_t, uint32_t) override { ++labels; }
    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

    uint32_t length = 0;
    // Starts at 1 because AppendText counts newlines: "a\nb" holds one newline but two lines.
    uint64_t lines = 1;
    uint64_t styled = 0;
    uint64_t labels = 0;
};

// Keeps a line number within 1 to 60000: 59999 gives 60000, and 60000 gives 1. The result fits in
// uint16_t and is never 0, the value passed for text without a line. Towards a target of 100,000
// the numbers therefore fall back to 1 partway through.
uint16_t LineOf(uint32_t n) {
    return uint16_t(n % 60000 + 1);
}

// Methods of about twelve lines each: statements, an if with a block, an if with a single
// statement, a loop and a comment, line numbers rising as javac records them.
void WriteDocument(Printer& printer, uint32_t targetLines) {
    printer.Start();
    printer.StartOfPackage();
    printer.PrintKeyword(0, wxS("package"));
    printer.Print(0, wxS(" bench;"));
    printer.EndOfStatement();
    printer.EndOfPackage();
    printer.StartOfClass(wxS("bench/Big.class"), 52, 0);
    printer.PrintKeyword(0, wxS("public"));
    printer.Print(0, wxS(" "));
    printer.PrintKeyword(0, wxS("class"));
    printer.Print(0, wxS(" Big"));
    printer.StartOfBlock();
    uint32_t line = 3;
    // Each method moves line by 15: 12 in its body and 3 after it. From 3, a target of 1,000 takes
    // 67 methods and stops at 1,008. The target bounds source line numbers, not rendered lines, so
    // the benchmarks count lines in the output.
    for (uint32_t method = 0; line < targetLines; ++method) {
        printer.StartOfMethod();
        printer.PrintKeyword(0, wxS("void"));
        printer.Print(0, wxString::Format(wxS(" m%u()"), method));
        printer.StartOfBlock();
        // The caller owns this buffer. It must be appended before the method's block is closed,
        // and the reset then frees it, so one body is alive at a time.
        std::unique_ptr<BufferPrinter> body(printer.CreateBuffer());
        for (int i = 0; i < 3; ++i) {
            body->PrintTypeReference(LineOf(++line), wxS("String"), wxS("java/lang/String.class"));
            body->Print(LineOf(line), wxS(" s = "));
            body->PrintStringLiteral(LineOf(line), wxS("\"a\tb\""));
            body->Print(LineOf(line), wxS(";"));
            body->EndOfStatement();
        }
        body->PrintKeyword(LineOf(++line), wxS("if"));
        body->Print(LineOf(line), wxS(" (s != null)"));
        body->StartOfBlock();
        body->Print(LineOf(++line), wxS("use(s);"));
        body->EndOfStatement();
        body->EndOfBlock();
        // The else carries no number; the step of 2 below skips one, as source with "} else {" on
        // its own line would.
        body->PrintKeyword(0, wxS("else"));
        body->StartOfBlock();
        body->Print(LineOf(line += 2), wxS("skip();"));
        body->EndOfStatement();
        body->EndOfBlock();
        body->PrintKeyword(LineOf(line += 2), wxS("if"));
        body->Print(LineOf(line), wxS(" (done)"));
        body->StartOfSingleStatementBlock();
        body->PrintKeyword(LineOf(++line), wxS("return"));
        body->Print(LineOf(line), wxS(";"));
        body->EndOfStatement();
        body->EndOfSingleStatementBlock();
        body->StartOfComment();
        body->Print(0, wxS("// loop"));
        body->EndOfComment();
        body->PrintKeyword(LineOf(++line), wxS("while"));
        body->Print(LineOf(line), wxS(" (more())"));
        body->StartOfBlock();
        body->PrintStaticMethodName(LineOf(++line), wxS("step"));
        body->Print(LineOf(line), wxS("();"));
        body->EndOfStatement();
        body->EndOfBlock();
        printer.AppendBuffer(body.get());
        body.reset();
        printer.EndOfBlock();
        printer.EndOfMethod();
        line += 3;
    }
    printer.EndOfBlock();
    printer.EndOfClass();
    printer.End();
}

// `lines` must be the count of one iteration, because the rate multiplies by the iterations
// itself. For 10,000 lines the value is 10; 50 iterations in 1 s make 500 per second, which the
// inversion turns into 0.002 s.
void SetCounters(benchmark::State& state, uint64_t lines) {
    state.counters["lines"] = double(lines);
    // Seconds per 1,000 rendered lines: flat when rendering is linear.
    state.counters["per1000"] = benchmark::Counter(
        double(lines) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SourcePrinter(benchmark::State& state) {
    uint64_t lines = 0;
    for (auto _ : state) {
        // The printer is given pointers to both objects, so they are declared before it and
        // destroyed after it.
        CountingTarget target;
        PtrList<VkLinkInfo> links;
        JavaSourcePrinter printer(&target, &links);
        WriteDocument(printer, uint32_t(state.range(0)));
        lines = target.lines;
        benchmark::DoNotOptimize(target.styled);
    }
    SetCounters(state, lines);
}

void BM_ExportPrinter(benchmark::State& state) {
    uint64_t bytes = 0;
    uint64_t lines = 0;
    for (auto _ : state) {
        wxMemoryOutputStream memory;
        JarSourcePrinter printer(memory);
        WriteDocument(printer, uint32_t(state.range(0)));
        bytes = memory.GetLength();
        // Reset in each iteration, or the count would grow with the iterations and per1000 would
        // come out too small. The scan below is timed along with the printing.
        lines = 1;
        const char* data = static_cast<const char*>(memory.GetOutputStreamBuffer()->GetBufferStart());
        for (uint64_t i = 0; i < bytes; ++i)
            lines += data[i] == '\n';
    }
    SetCounters(state, lines);
}

// Blocks that all end without a line ("if (...)" with an unnumbered ")"), the case in which
// every alignment step reaches back to the same start.
void BM_BlocksEndingWithoutLines(benchmark::State& state) {
    uint64_t lines = 0;
    for (auto _ : state) {
        CountingTarget target;
        PtrList<VkLinkInfo> links;
        JavaSourcePrinter printer(&target, &links);
        printer.Print(1, wxS("a();"));
        printer.StartOfBlock();
        printer.EndOfBlock();
        // Reckons three lines per block: 1,000 gives 334 blocks, numbered 2 to 335. Even 100,000
        // ends at 33,335, below the wrap in LineOf, so the numbers only rise.
        for (int64_t i = 0; i * 3 < state.range(0); ++i) {
            printer.PrintKeyword(LineOf(uint32_t(i + 2)), wxS("if"));
            printer.Print(LineOf(uint32_t(i + 2)), wxS(" (x"));
            // Printed apart with 0, so that the last text before the block has no line number.
            printer.Print(0, wxS(")"));
            printer.StartOfBlock();
            printer.EndOfBlock();
        }
        printer.End();
        lines = target.lines;
    }
    SetCounters(state, lines);
}

} // namespace

BENCHMARK(BM_BlocksEndingWithoutLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourcePrinter)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPrinter)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
