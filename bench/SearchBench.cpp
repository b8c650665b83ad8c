// Searches over a whole archive (guava by default, or the jar in VORLEK_BENCH_JAR): reading
// the class catalogue, a name and a constant search, and a source-text search on every core
// while the calling thread polls for results the way the search dialog's timer does; the
// longest pause between two polls is reported as max_poll_gap_ms.
#include "search/ClassCatalog.h"
#include "search/SearchPattern.h"
#include "search/SourceTextSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Times catalogue building and four kinds of search. The search benchmarks share one catalogue,
// built on first use and fetched before their timed loops, so its cost stays out of their figures.
// Each pass collects into a fresh result list and overwrites the counters, so the reported counts
// are those of the last pass.
wxArrayString BenchLocations() {
    const char* jar = std::getenv("VORLEK_BENCH_JAR");
    wxArrayString locations;
    locations.Add(jar != nullptr ? wxString::FromUTF8(jar) : wxString("/usr/share/java/guava.jar"));
    return locations;
}

// hardware_concurrency may return 0 when the count is unknown; the lower bound keeps at least one
// thread.
uint32_t Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

const ClassCatalog& Catalog() {
    // The static is initialised once, on the first call, and never deleted, so no catalogue
    // destructor runs at exit.
    static ClassCatalog* catalog = [] {
        ClassCatalog* built = new ClassCatalog;
        built->Build(BenchLocations(), Cores());
        return built;
    }();
    return *catalog;
}

void BuildCatalog(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop so that every pass starts from an empty catalogue; destroying
        // it is timed too.
        ClassCatalog catalog;
        catalog.Build(BenchLocations(), Cores());
        state.counters["classes"] = catalog.GetClassCount();
    }
}
BENCHMARK(BuildCatalog)->Unit(benchmark::kMillisecond);

void SearchNames(benchmark::State& state) {
    const ClassCatalog& catalog = Catalog();
    SearchPattern pattern("get", false, false, false);
    for (auto _ : state) {
        PtrList<SearchResult> results;
        catalog.SearchNames(pattern, ClassCatalog::kTypes | ClassCatalog::kMethods | ClassCatalog::kFields,
                            results);
        state.counters["results"] = results.GetCount();
    }
}
BENCHMARK(SearchNames)->Unit(benchmark::kMillisecond);

void SearchConstants(benchmark::State& state) {
    const ClassCatalog& catalog = Catalog();
    SearchPattern pattern("null", false, false, false);
    for (auto _ : state) {
        PtrList<SearchResult> results;
        catalog.SearchConstants(pattern, results);
        state.counters["results"] = results.GetCount();
    }
}
BENCHMARK(SearchConstants)->Unit(benchmark::kMillisecond);

void FindUsages(benchmark::State& state) {
    const ClassCatalog& catalog = Catalog();
    for (auto _ : state) {
        PtrList<SearchResult> results;
        // The descriptor selects the overload that takes one Object and returns Object.
        catalog.FindUsages("com/google/common/base/Preconditions", "checkNotNull",
                           "(Ljava/lang/Object;)Ljava/lang/Object;", results);
        state.counters["results"] = results.GetCount();
    }
}
BENCHMARK(FindUsages)->Unit(benchmark::kMillisecond);

void SearchSourceText(benchmark::State& state) {
    wxArrayString locations, entries;
    Catalog().CollectTopLevelClasses(locations, entries);
    SearchPattern pattern("return null", false, false, false);
    for (auto _ : state) {
        SourceTextSearch search(pattern, locations, entries, nullptr);
        PtrList<SearchResult> results;
        double maxGap = 0;
        // Taken before Start, so the first gap also includes the time spent starting the search.
        auto last = std::chrono::steady_clock::now();
        search.Start(Cores());
        while (!search.IsFinished()) {
            // The sleep counts towards the gap: if TakeResults then needs 35 ms, the gap is at
            // least 55 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            search.TakeResults(results);
            auto now = std::chrono::steady_clock::now();
            maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        search.Join();
        // Collects what arrived after the last poll; this call is not part of the measured gap.
        search.TakeResults(results);
        state.counters["classes"] = search.GetDone();
        state.counters["results"] = results.GetCount();
        state.counters["max_poll_gap_ms"] = maxGap;
    }
}
// The fixed count replaces the library's own choice, which goes by CPU time and would run many
// passes because the calling thread mostly sleeps.
BENCHMARK(SearchSourceText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
