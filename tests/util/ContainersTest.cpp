// Lists, arrays, the stack and the hash maps.
#include "util/Array.h"
#include "util/List.h"
#include "util/NumericToValueMap.h"
#include "util/PointerSet.h"
#include "util/Stack.h"
#include "util/StringToValueMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs f and returns the message of the OutOfBoundException it throws ("<none>" otherwise).
template <typename F> std::string OutOfBoundMessage(F f) {
    try {
        f();
    } catch (OutOfBoundException* e) {
        // The exception arrives as a heap pointer. The unique_ptr takes it over, so it is freed
        // after its message has been copied out, even if the copying throws.
        std::unique_ptr<OutOfBoundException> owned(e);
        return std::string(e->GetMessage().utf8_str());
    }
    return "<none>";
}

// Writes its id to the log when it is destroyed, so a test can see which elements a container
// deleted, in what order and how often. The log is held by plain pointer and must outlive every
// instance.
struct Tracked {
    explicit Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    virtual ~Tracked() { log->push_back(id); }
    int id;
    std::vector<int>* log;
};

} // namespace

TEST(List, GrowsByHalfPlusTenFromEmpty) {
    List<int> list;
    EXPECT_EQ(list.GetCapacity(), 0u);
    std::vector<uint32_t> capacities;
    // Each growth gives old + old / 2 + 10 in integer arithmetic: 0 gives 10, 10 gives 25, 25
    // gives 47, 47 gives 80 and 80 gives 130. The 81st element is the first that does not fit into
    // 80, so the loop ends just after the fifth growth.
    for (int i = 0; i < 81; ++i) {
        list.Add(i);
        if (capacities.empty() || capacities.back() != list.GetCapacity())
            capacities.push_back(list.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{10, 25, 47, 80, 130}));
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(list.Get(i), i);
}

TEST(List, IndexErrorsAndRangeMoves) {
    List<int> list;
    for (int i = 0; i < 5; ++i)
        list.Add(i);
    List<int> other;
    // With five elements, index 5 is the first invalid one and uint32_t(-1) wraps to the largest
    // index. An empty range is accepted at 2,2 but not at 5,5, where the start itself is already
    // out of range.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Get(count)", [&] { list.Get(5); }, "Index out of bounds"},
        {"Get(-1)", [&] { list.Get(uint32_t(-1)); }, "Index out of bounds"},
        {"Set(count)", [&] { list.Set(5, 0); }, "Index out of bounds"},
        {"RemoveAt(count)", [&] { list.RemoveAt(5); }, "Index out of bounds"},
        {"MoveRangeTo(2,2)", [&] { list.MoveRangeTo(2, 2, other); }, "<none>"},
        {"MoveRangeTo(3,2)", [&] { list.MoveRangeTo(3, 2, other); }, "'fromIndex' is bigger or equals to 'toIndex'"},
        {"MoveRangeTo(0,6)", [&] { list.MoveRangeTo(0, 6, other); }, "'toIndex' out of bounds"},
        {"MoveRangeTo(5,5)", [&] { list.MoveRangeTo(5, 5, other); }, "'fromIndex' out of bounds"},
    };
    for (auto& c : cases)
        EXPECT_EQ(OutOfBoundMessage(c.call), c.message) << c.what;
    // Neither the rejected calls nor the empty range may have moved anything.
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(other.GetCount(), 0u);
}

TEST(List, InsertRemoveAndMoves) {
    List<int> list;
    for (int i = 0; i < 5; ++i)
        list.Add(i * 10);
    list.Insert(0, -1);
    // The first insertion made the count 6, so index 6 is the end and this insertion appends.
    list.Insert(6, 99);
    // The list is now -1 0 10 20 30 40 99, so index 3 holds 20.
    EXPECT_EQ(list.RemoveAt(3), 20);
    EXPECT_EQ(list.RemoveFirst(), -1);
    // Set returns the value it replaces, here the 0 that became first when -1 was removed.
    EXPECT_EQ(list.Set(0, 7), 0);
    // list: 7 10 30 40 99
    List<int> target;
    // The end index is exclusive: positions 1 and 2 move, which are 10 and 30.
    list.MoveRangeTo(1, 3, target);
    EXPECT_EQ(target.GetCapacity(), 2u); // raised to exactly what the move needs
    // The target is full at this point, two elements in a capacity of two, so this insertion has
    // to grow it and shift both elements.
    target.Insert(0, 1);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{7, 40, 99}));
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), (std::vector<int>{1, 10, 30}));
    target.MoveAllFrom(list);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), (std::vector<int>{1, 10, 30, 7, 40, 99}));
    // Moving a list into itself must neither empty it nor double its elements.
    target.MoveAllFrom(target);
    EXPECT_EQ(target.GetCount(), 6u);
}

// A long run moved into an empty list takes over the source's buffer and copies back what
// stays: both lists must hold the right elements, keep growing, and own each element once.
TEST(PtrList, MovesALongRunIntoAnEmptyListAndKeepsOwnershipApart) {
    struct Case {
        uint32_t from, to;
    };
    // The ranges leave an element at both ends, only at the tail, only at the head, or none at
    // all. The last one moves just two of the ten.
    for (Case c : {Case{1, 9}, Case{0, 9}, Case{2, 10}, Case{0, 10}, Case{4, 6}}) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        // Declared outside the inner scope, so it can be checked after both lists have been
        // destroyed.
        std::vector<int> log;
        {
            PtrList<Tracked> list;
            for (int i = 0; i < 10; ++i)
                list.Add(new Tracked(i, &log));
            PtrList<Tracked> target;
            list.MoveRangeTo(c.from, c.to, target);
            std::vector<int> stays, moved;
            for (Tracked* t : list)
                stays.push_back(t->id);
            for (Tracked* t : target)
                moved.push_back(t->id);
            std::vector<int> wantStays, wantMoved;
            for (int i = 0; i < 10; ++i)
                (uint32_t(i) >= c.from && uint32_t(i) < c.to ? wantMoved : wantStays).push_back(i);
            EXPECT_EQ(stays, wantStays);
            EXPECT_EQ(moved, wantMoved);
            // Both grow past their capacity afterwards without losing an element.
            for (int i = 0; i < 40; ++i) {
                // The ids 100 to 139 and 200 to 239 overlap neither each other nor the first ten,
                // so a repeated id in the log can only mean a double deletion.
                list.Add(new Tracked(100 + i, &log));
                target.Add(new Tracked(200 + i, &log));
            }
            EXPECT_EQ(list.GetCount(), wantStays.size() + 40);
            EXPECT_EQ(target.GetCount(), wantMoved.size() + 40);
            EXPECT_EQ(target[0]->id, wantMoved[0]);
            EXPECT_EQ(target[target.GetCount() - 1]->id, 239);
            // RemoveAt hands the element back to the caller, who has to delete it.
            delete target.RemoveAt(0);
            // This time the receiving list already holds elements, and all that is left in the
            // target changes owner.
            target.MoveRangeTo(0, target.GetCount(), list);
            EXPECT_TRUE(target.IsEmpty());
        }
        // Sorting brings equal ids together, which is what adjacent_find needs to detect a repeat.
        std::sort(log.begin(), log.end());
        EXPECT_EQ(std::adjacent_find(log.begin(), log.end()), log.end()) << "an element was deleted twice";
        // Ten original elements and forty added to each list make 90. A smaller number would mean
        // a leak.
        EXPECT_EQ(log.size(), 90u);
    }
}

TEST(PtrList, DeletesElementsLastFirst) {
    std::vector<int> log;
    {
        PtrList<Tracked> list;
        for (int i = 0; i < 4; ++i)
            list.Add(new Tracked(i, &log));
        // The removed element is logged by this delete. The list then holds 0, 2 and 3 and deletes
        // them from the back, which gives 3, 2, 0.
        delete list.RemoveAt(1);
        EXPECT_EQ(log, (std::vector<int>{1}));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2, 0}));
    log.clear();
    PtrList<Tracked> list;
    list.Add(new Tracked(5, &log));
    list.Add(new Tracked(6, &log));
    list.Clear();
    EXPECT_EQ(log, (std::vector<int>{6, 5}));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(Array, NeverShrinksAndChecksIndices) {
    Array<int> array(3);
    array[2] = 5;
    // A smaller size is ignored: the array keeps its three elements.
    array.SetSize(2);
    EXPECT_EQ(array.GetSize(), 3u);
    array.SetSize(6);
    EXPECT_EQ(array.GetSize(), 6u);
    EXPECT_EQ(array[2], 5);
    // Elements added by growing start at zero, while the existing ones keep their values.
    EXPECT_EQ(array[5], 0);
    EXPECT_EQ(OutOfBoundMessage([&] { array.Get(6); }), "");

    std::vector<int> log;
    {
        // The middle slot is never assigned. Only 2 and 0 are logged, the last slot first.
        PtrArray<Tracked> owned(3);
        owned[0] = new Tracked(0, &log);
        owned[2] = new Tracked(2, &log);
    }
    EXPECT_EQ(log, (std::vector<int>{2, 0}));
}

TEST(Stack, PopAndPeekOnEmptyThrow) {
    Stack<int> stack;
    stack.Push(1);
    stack.Push(2);
    EXPECT_EQ(stack.Peek(), 2);
    // PeekAt counts down from the top, so 1 is the element below the last one pushed.
    EXPECT_EQ(stack.PeekAt(1), 1);
    EXPECT_EQ(stack.Pop(), 2);
    EXPECT_EQ(stack.Pop(), 1);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initializer list.
    for (auto call : {+[](Stack<int>& s) { s.Pop(); }, +[](Stack<int>& s) { s.Peek(); }}) {
        bool thrown = false;
        try {
            call(stack);
        } catch (EmptyStackException* e) {
            thrown = e->GetMessage().empty();
            delete e;
        }
        EXPECT_TRUE(thrown);
    }
}

TEST(StringToValueMap, PutReplacesAndIteratesBucketsThenChainsNewestFirst) {
    StringToValueMap<int> map;
    EXPECT_EQ(map.GetBucketCount(), 128u);
    map.Put(wxS("a"), 1);
    map.Put(wxS("a"), 2);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(map.Get(wxS("a")), 2);
    EXPECT_FALSE(map.Contains(wxS("b")));
    EXPECT_EQ(map.GetEntry(wxS("b")), nullptr);
    // hash("ab") = 97*33+98
    EXPECT_EQ(StringToValueMap<int>::Hash(wxS("ab")), 97u * 33 + 98);

    // A bucket count of zero is raised to one, and setting it drops the entries already stored.
    map.SetBucketCount(0);
    EXPECT_EQ(map.GetBucketCount(), 1u);
    EXPECT_EQ(map.GetCount(), 0u);
    // With a single bucket all three keys share one chain, so the order does not depend on their
    // hashes: z, y, x, the newest first.
    for (const char* key : {"x", "y", "z"})
        map.Put(wxString::FromUTF8(key), key[0]);
    wxArrayString keys;
    map.CopyKeysTo(keys);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], "z");
    EXPECT_EQ(keys[2], "x");
    Array<int> values;
    map.CopyValuesTo(values);
    EXPECT_EQ(values[0], 'z');
}

TEST(StringToPtrMap, OwnsValuesButPutDoesNotDeleteTheReplacedOne) {
    std::vector<int> log;
    Tracked* first = new Tracked(1, &log);
    {
        StringToPtrMap<Tracked> map;
        map.Put(wxS("k"), first);
        map.Put(wxS("k"), new Tracked(2, &log));
        // The second Put replaced the first value without deleting it, so the caller owns that one
        // again and must delete it at the end.
        EXPECT_TRUE(log.empty());
        map.Put(wxS("l"), new Tracked(3, &log));
    }
    // The order in which the map deletes its values depends on their buckets, so the ids are
    // sorted before comparing.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    delete first;
}

TEST(FastStringToPtrMap, FillsFromReservedEntriesAndReusesThemAfterClear) {
    // Declared before the map, which still owns an element when the test ends and logs its id on
    // destruction.
    std::vector<int> log;
    FastStringToPtrMap<Tracked> map;
    EXPECT_EQ(map.GetBucketCount(), 1u);
    map.ReserveEntries(1000);
    map.SetBucketCount(250);
    for (int i = 0; i < 1000; ++i)
        map.Put(wxString::Format("e%d", i), new Tracked(i, &log));
    EXPECT_EQ(map.GetCount(), 1000u);
    EXPECT_EQ(map.Get(wxS("e537"))->id, 537);
    map.Clear();
    EXPECT_EQ(log.size(), 1000u);
    EXPECT_EQ(log.front(), 999); // used entries are released last first
    EXPECT_FALSE(map.Contains(wxS("e1")));
    map.Put(wxS("again"), new Tracked(7, &log));
    EXPECT_EQ(map.Get(wxS("again"))->id, 7);
}

TEST(NumericToValueMap, UnsignedBucketsAndOwningFlavour) {
    NumericToValueMap<int, int> map;
    map.Put(-1, 10);
    map.Put(127, 11);
    // Replacing a value leaves its entry where it is in the chain. Were it moved to the front, the
    // first value copied below would be 12.
    map.Put(-1, 12);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(map.Get(-1), 12);
    Array<int> values;
    map.CopyValuesTo(values);
    // -1 is 0xFFFFFFFF, bucket 127, shared with 127, which was put later and heads the chain
    EXPECT_EQ(values[0], 11);
    EXPECT_EQ(values[1], 12);

    std::vector<int> log;
    {
        NumericToPtrMap<uint32_t, Tracked> owned;
        owned.Put(3u, new Tracked(3, &log));
        EXPECT_EQ(owned.Get(3u)->id, 3);
        EXPECT_EQ(owned.Get(4u), nullptr);
    }
    EXPECT_EQ(log, (std::vector<int>{3}));
}

// Addresses that share their low bits or lie next to one another all land in the set once,
// through several rehashes.
TEST(PointerSet, HoldsEachAddressOnceAcrossRehashes) {
    // The block is 65536 bytes, so steps of 64 give 1024 distinct addresses.
    std::vector<char> block(1 << 16);
    PointerSet set;
    EXPECT_FALSE(set.Contains(block.data()));
    for (size_t i = 0; i < block.size(); i += 64)
        EXPECT_TRUE(set.Add(&block[i]));
    for (size_t i = 0; i < block.size(); i += 64)
        EXPECT_FALSE(set.Add(&block[i]));
    EXPECT_EQ(set.GetCount(), block.size() / 64);
    EXPECT_TRUE(set.Contains(&block[128]));
    // One byte past a stored address is a different key.
    EXPECT_FALSE(set.Contains(&block[129]));
}
