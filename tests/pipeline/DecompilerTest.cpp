// The pipeline: what it contains and what it lets through.
#include "pipeline/Decompiler.h"
#include "pipeline/ClassPasses.h"

#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace writer_testing;
using classfile_testing::MapLoader;

namespace {

MapLoader FixtureEntries(std::initializer_list<const char*> entries) {
    MapLoader loader;
    for (const char* entry : entries)
        loader.entries[entry] = testing_support::ReadFileBytes(testing_support::FixturePath("g", entry));
    return loader;
}

} // namespace

TEST(Decompiler, LeavesOutAMemberClassTheLoaderCannotSupply) {
    MapLoader loader = FixtureEntries({"fixtures/writer/Deep.class", "fixtures/writer/Deep$Middle.class",
                                       "fixtures/writer/Deep$Middle$Innermost.class"});
    loader.failing["fixtures/writer/Deep$Middle$Innermost.class"] = true;
    std::string text = DecompileEntry(loader, "fixtures/writer/Deep.class");
    EXPECT_NE(std::string::npos, text.find("  class Middle\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("class Innermost")) << text;
}

TEST(Decompiler, RaisesForAClassItCannotLoadOrRead) {
    MapLoader loader = FixtureEntries({"fixtures/writer/Deep.class"});
    // The four magic bytes and the two of the minor version, after which the data ends. The class
    // is therefore found but cannot be read, unlike absent/Nothing, hence the different exception.
    loader.entries["bad/Cut.class"] = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0};
    // Both attempts share this stream, so the single length check at the end covers the two of
    // them.
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    EXPECT_EQ("LoaderException", classfile_testing::Catch([&] {
                                     Decompiler::DecompileClass(loader, printer, wxT("absent/Nothing.class"));
                                 }).exception);
    EXPECT_EQ("IOException", classfile_testing::Catch([&] {
                                 Decompiler::DecompileClass(loader, printer, wxT("bad/Cut.class"));
                             }).exception);
    EXPECT_EQ(0u, stream.GetLength()) << "nothing reaches the printer's output";
}

TEST(Decompiler, SplitsMethodDescriptorsOfThePool) {
    auto classFile = classfile_testing::ReadFixture("g", "fixtures/writer/Listing.class");
    // This pass fills in parameterSignatures and returnSignature, which the checks below read from
    // each method reference.
    ClassPasses::PrepareMethodReferences(*classFile);
    const ConstantPool& pool = classFile->constantPool;
    bool found = false;
    // Index 0 of a constant pool is reserved. An index can also be without a constant, as the one
    // after a long or double is, hence the null check.
    for (uint32_t i = 1; i < pool.GetCount(); ++i) {
        const Constant* constant = pool.GetConstant(i);
        if (constant == nullptr || constant->tag != Constant::kMethodref)
            continue;
        // The tag was checked just before, which is what makes this cast valid.
        const auto* methodref = static_cast<const ConstantMethodref*>(constant);
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(methodref->nameAndTypeIndex);
        if (pool.GetConstantUtf8Text(nameAndType->nameIndex) != wxT("branches"))
            continue;
        found = true;
        ASSERT_EQ(2u, methodref->parameterSignatures.size());
        EXPECT_EQ("Ljava/lang/Object;", Utf8(methodref->parameterSignatures[0]));
        EXPECT_EQ("I", Utf8(methodref->parameterSignatures[1]));
        EXPECT_EQ("I", Utf8(methodref->returnSignature));
    }
    // Without this the test would pass when no reference to "branches" was met, since the checks
    // sit inside the loop.
    EXPECT_TRUE(found);
}

TEST(Decompiler, AStopRequestLeavesTheMethodsNotYetAnalysedAsListings) {
    MapLoader loader = FixtureEntries({"fixtures/writer/Deep.class", "fixtures/writer/Deep$Middle.class",
                                       "fixtures/writer/Deep$Middle$Innermost.class"});
    auto decompile = [&](bool stop) {
        std::atomic<bool> request{stop};
        wxMemoryOutputStream stream;
        JarSourcePrinter printer(stream);
        Decompiler::DecompileClass(loader, printer, wxT("fixtures/writer/Deep.class"), &request);
        return Text(stream);
    };
    // The uninterrupted run proves that the statement looked for does appear normally; otherwise
    // its absence from the stopped run would mean nothing.
    const std::string running = decompile(false);
    EXPECT_EQ(std::string::npos, running.find("// ERROR //")) << running;
    EXPECT_NE(std::string::npos, running.find("return new Deep.Middle.Innermost();")) << running;

    // Stopped before the first method: the member classes' methods are listings too, and
    // every declaration is still written and closed.
    const std::string stopped = decompile(true);
    EXPECT_NE(std::string::npos, stopped.find("// ERROR //")) << stopped;
    EXPECT_EQ(std::string::npos, stopped.find("return new Deep.Middle.Innermost();")) << stopped;
    EXPECT_NE(std::string::npos, stopped.find("Innermost make()")) << stopped;
    EXPECT_NE(std::string::npos, stopped.find("class Innermost")) << stopped;
    // Equal numbers of opening and closing braces show that no declaration was left open by the
    // stop.
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), '{'),
              std::count(stopped.begin(), stopped.end(), '}'))
        << stopped;
}

namespace {

// The platform image as the caller hands it to the decompiler, counting what is read of it.
class CountingLoader : public Loader {
public:
    // Keeps a reference, so the wrapped loader must outlive this one.
    explicit CountingLoader(Loader& image) : image(image) {}
    wxString GetLocation() const override { return image.GetLocation(); }
    wxInputStream* Load(const wxString& entryPath) override {
        // Counted before the call is passed on, so attempts that fail count too. Load and
        // LoadBytes both count, as either can deliver a class; CanLoad and CollectClassNames do
        // not.
        ++reads;
        return image.Load(entryPath);
    }
    bool LoadBytes(const wxString& entryPath, ByteBuffer& bytes) override {
        ++reads;
        return image.LoadBytes(entryPath, bytes);
    }
    bool CanLoad(const wxString& entryPath) override { return image.CanLoad(entryPath); }
    int GetType() const override { return image.GetType(); }
    void CollectClassNames(wxArrayString& names) override { image.CollectClassNames(names); }

    Loader& image;
    uint32_t reads = 0;
};

std::string DecompileSharedSlots(Loader* platform) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/gnone"));
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    Decompiler::DecompileClass(loader, printer, wxT("fixtures/locals/SharedSlots.class"), nullptr, nullptr,
                               platform);
    return Text(stream);
}

} // namespace

// The supertypes of platform classes come from the loader the caller passes, on every run,
// and from nowhere else: without one, a variable two platform classes flow into keeps the
// type the byte code declares.
TEST(Decompiler, ReadsPlatformTypesOnlyFromTheLoaderItIsGiven) {
    std::unique_ptr<JdkImageLoader> image = JdkImageLoader::OpenPlatformImage();
    // The image depends on the machine, so its absence skips the test and does not fail it.
    if (image == nullptr)
        GTEST_SKIP() << "no JDK runtime image on this machine";
    const char* inferred = "AbstractList localAbstractList;";
    // The second run would show no reads if types were remembered from the first. Each run has a
    // new CountingLoader, so its count starts at 0.
    for (int run = 0; run < 2; ++run) {
        CountingLoader platform(*image);
        std::string text = DecompileSharedSlots(&platform);
        EXPECT_NE(std::string::npos, text.find(inferred)) << "run " << run << "\n" << text;
        EXPECT_GT(platform.reads, 0u) << "run " << run;
    }
    std::string without = DecompileSharedSlots(nullptr);
    EXPECT_EQ(std::string::npos, without.find(inferred)) << without;
    EXPECT_EQ(std::string::npos, without.find("// ERROR //")) << without;
}
