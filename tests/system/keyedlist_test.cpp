// Keyed list: positions, references, names, closing and removal with waiting across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "system/system.h"

namespace {

// Release calls in order, as (id, data) pairs.
std::vector<std::pair<uint32_t, void*>> g_released;
// Release function handed to KL_Create. It logs each call in g_released, so a test can tell when
// an item went, in which order, and which of two items with one id it was.
int Record(uint32_t id, void* data) {
    g_released.emplace_back(id, data);
    return 0;
}

// Returns the list's ids from head to tail. The array made by KL_GetIds belongs to the caller, so
// it is copied into the vector before KL_FreeIds gives it back.
std::vector<uint32_t> Ids(KeyedList* list) {
    uint32_t* ids = nullptr;
    int32_t count = -1;
    EXPECT_EQ(KL_GetIds(list, &ids, &count), 0);
    std::vector<uint32_t> result(ids, ids + count);
    KL_FreeIds(ids);
    return result;
}

// Turns a small number into a distinct pointer value. The tests only compare these pointers and
// must not dereference them.
void* Data(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// Gives each test a fresh list. The parameter goes to KL_Create as its locking argument, so every
// TEST_P body runs once with 0 and once with 1 and must see the same results.
class KeyedListTest : public ::testing::TestWithParam<int> {
  protected:
    // g_released is shared by all tests in the program, so it is emptied before the new list can
    // add to it.
    void SetUp() override {
        g_released.clear();
        list = KL_Create(Record, GetParam());
        ASSERT_NE(list, nullptr);
    }
    // Runs even when SetUp failed to make a list, hence the null check. A test that destroys the
    // list itself must set the pointer to null, or it would be destroyed twice.
    void TearDown() override {
        if (list) {
            EXPECT_EQ(KL_Destroy(list, 1, 0), 0);
        }
    }
    KeyedList* list = nullptr;
};

TEST_P(KeyedListTest, LinksAtEveryPositionCode) {
    // The three additions give 2, then 2 4, then 1 2 4; the insert after id 2 below makes it 1 2 3
    // 4.
    ASSERT_EQ(KL_Add(list, 2, Data(2), KL_HEAD), 0);
    ASSERT_EQ(KL_Add(list, 4, Data(4), KL_TAIL), 0);
    ASSERT_EQ(KL_Add(list, 1, Data(1), KL_HEAD), 0);
    EXPECT_EQ(KL_Insert(list, 3, Data(3), KL_AFTER_ID, 2), 0);
    EXPECT_EQ(KL_Insert(list, 5, Data(5), KL_AFTER_ID, 4), 0);      // after the tail: new tail
    EXPECT_EQ(KL_Insert(list, 0, Data(0), KL_BEFORE_ID, 1), 0);     // before the head: new head
    EXPECT_EQ(KL_Insert(list, 9, Data(9), KL_BEFORE_INDEX, 6), 0);  // index == count: at the tail
    // The list is now 0 1 2 3 4 5 9, so index 6 names the item 9 and 8 is linked in front of it.
    EXPECT_EQ(KL_Insert(list, 8, Data(8), KL_BEFORE_INDEX, 6), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 8, 9}));

    // With eight items, 0 to 8 are valid insert indexes; 9 and -1 fall just outside that range.
    EXPECT_EQ(KL_Insert(list, 7, Data(7), KL_BEFORE_INDEX, 9), SYS_ERR_INDEX);  // count + 1
    EXPECT_EQ(KL_Insert(list, 7, Data(7), KL_BEFORE_INDEX, -1), SYS_ERR_INDEX);
    // A known position code whose reference id is absent answers SYS_ERR_FAILED, while the unknown
    // code -6 answers SYS_ERR_POSITION.
    EXPECT_EQ(KL_Insert(list, 7, Data(7), KL_AFTER_ID, 77), SYS_ERR_FAILED);
    EXPECT_EQ(KL_Insert(list, 7, Data(7), -6, 0), SYS_ERR_POSITION);
    // KL_Add has no argument for a reference, so a code that needs one is refused as a bad
    // position.
    EXPECT_EQ(KL_Add(list, 7, Data(7), KL_AFTER_ID), SYS_ERR_POSITION);
    int32_t count = 0;
    EXPECT_EQ(KL_GetCount(list, &count), 0);
    // None of the refused inserts above may have linked an item.
    EXPECT_EQ(count, 8);

    // The head and tail pointers and the backward links stay consistent.
    EXPECT_EQ(list->head->id, 0u);
    EXPECT_EQ(list->tail->id, 9u);
    uint32_t walked = 0;
    // Ids only shows the list from the head; walking back from the tail checks the previous links,
    // which every insert has to mend as well.
    for (KeyedListItem* item = list->tail; item; item = item->previous) ++walked;
    EXPECT_EQ(walked, 8u);
}

TEST_P(KeyedListTest, ReferenceInsertsIntoEmptyListFail) {
    EXPECT_EQ(KL_Insert(list, 1, nullptr, KL_AFTER_ID, 1), SYS_ERR_FAILED);
    EXPECT_EQ(KL_Insert(list, 1, nullptr, KL_BEFORE_ID, 1), SYS_ERR_FAILED);
    // Inserting before an index needs no existing item: in an empty list index 0 equals the count,
    // which means the tail.
    EXPECT_EQ(KL_Insert(list, 1, nullptr, KL_BEFORE_INDEX, 0), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1}));
}

TEST_P(KeyedListTest, GetAtAnswersHeadTailAndRangeErrors) {
    uint32_t id = 0;
    void* data = nullptr;
    // An empty list answers its own code for head and tail, not the index error.
    EXPECT_EQ(KL_GetAt(list, KL_HEAD, &id, nullptr), SYS_ERR_EMPTY);
    EXPECT_EQ(KL_GetAt(list, KL_TAIL, &id, nullptr), SYS_ERR_EMPTY);
    for (uint32_t i = 1; i <= 3; ++i) KL_Add(list, i * 10, Data(i), KL_TAIL);
    // Passing a data pointer takes a reference on the item, which the caller must give back with
    // KL_Release. A null data pointer, as in the fetch of index 1 below, asks for the id only.
    EXPECT_EQ(KL_GetAt(list, KL_TAIL, &id, &data), 0);
    EXPECT_EQ(id, 30u);
    EXPECT_EQ(data, Data(3));
    EXPECT_EQ(KL_GetAt(list, 1, &id, nullptr), 0);
    EXPECT_EQ(id, 20u);
    // Valid fetch indexes end at count - 1, here 2, whereas an insert also accepts the count
    // itself.
    EXPECT_EQ(KL_GetAt(list, 3, &id, nullptr), SYS_ERR_INDEX);
    EXPECT_EQ(KL_Release(list, 30), 0);  // the reference taken above
    EXPECT_TRUE(g_released.empty());
}

// Ids need not be unique. Every call that takes an id acts on the first match from the head, and
// the second item only becomes reachable by id once the first is gone.
TEST_P(KeyedListTest, DuplicateIdsActOnTheOneNearerTheHead) {
    KL_Add(list, 5, Data(1), KL_TAIL);
    KL_Add(list, 5, Data(2), KL_TAIL);
    void* data = nullptr;
    EXPECT_EQ(KL_Get(list, 5, &data), 0);
    EXPECT_EQ(data, Data(1));
    EXPECT_EQ(KL_Release(list, 5), 0);  // the reference just taken
    EXPECT_EQ(KL_Release(list, 5), 0);  // the list's own: the first item goes
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0].second, Data(1));
    EXPECT_EQ(KL_Get(list, 5, &data), 0);
    EXPECT_EQ(data, Data(2));
    // Gives back the reference from the last KL_Get; the list's own keeps the second item linked
    // until TearDown.
    KL_Release(list, 5);
}

// KL_Release knows only the id, not which item was fetched. The fetch raises the third item to two
// references, but the first release finds the first item, drops its single one and so frees it.
// The second release then lowers the third item from two to one, and it stays in the list.
TEST_P(KeyedListTest, ReleaseAfterFetchingALaterDuplicateByIndexActsOnTheOneNearerTheHead) {
    KL_Add(list, 1, Data(1), KL_TAIL);
    KL_Add(list, 2, Data(2), KL_TAIL);
    KL_Add(list, 1, Data(3), KL_TAIL);  // the ids no longer rise
    uint32_t id = 0;
    void* data = nullptr;
    ASSERT_EQ(KL_GetAt(list, 2, &id, &data), 0);
    EXPECT_EQ(data, Data(3));
    EXPECT_EQ(KL_Release(list, 1), 0);  // takes the first item's only reference
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0].second, Data(1));
    EXPECT_EQ(KL_Release(list, 1), 0);  // the reference taken by index: the third item is the one with id 1 now
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{2, 1}));
}

// Fetching by index is answered from the item fetched before when it can be; whatever changes the list between two
// fetches, each index still names the item at that place.
TEST_P(KeyedListTest, EveryIndexNamesItsItemWhileTheListChangesBetweenFetches) {
    // Ids start out equal to their positions, so at first index n must answer id n.
    for (uint32_t id = 0; id < 8; ++id) KL_Add(list, id, Data(id), KL_TAIL);
    // Fetches by index, checks that id and data belong together, and releases the reference at
    // once, so a fetch leaves the counts as they were. Releasing by id hits the right item only
    // because the ids in this test are unique.
    const auto At = [&](int32_t index) {
        uint32_t id = 0;
        void* data = nullptr;
        EXPECT_EQ(KL_GetAt(list, index, &id, &data), 0) << index;
        EXPECT_EQ(data, Data(id)) << index;
        EXPECT_EQ(KL_Release(list, id), 0);
        return id;
    };
    // The order of fetches matters: the next neighbour, the same index again, a far jump, another
    // neighbour, then a jump back.
    EXPECT_EQ(At(0), 0u);
    EXPECT_EQ(At(1), 1u);
    EXPECT_EQ(At(1), 1u);
    EXPECT_EQ(At(6), 6u);  // from the tail
    EXPECT_EQ(At(7), 7u);
    EXPECT_EQ(At(2), 2u);
    // The last fetch was item 2 at index 2. Removing an item in front of it shifts it to index 1,
    // so a remembered index would be one too high: index 2 must now answer 3.
    KL_Remove(list, 1, 0);  // 0 2 3 4 5 6 7
    EXPECT_EQ(At(2), 3u);
    EXPECT_EQ(At(3), 4u);
    // The new item goes directly behind the last one fetched, item 4 at index 3, so the step from
    // 3 to 4 must meet 9 and not 5.
    KL_Insert(list, 9, Data(9), KL_BEFORE_INDEX, 4);  // 0 2 3 4 9 5 6 7
    EXPECT_EQ(At(4), 9u);
    EXPECT_EQ(At(5), 5u);
    // Moves the very item fetched last. It was at index 5 and is now the head, so both its old and
    // its new place are asked for.
    KL_Move(list, 5, KL_HEAD, 0);  // 5 0 2 3 4 9 6 7
    EXPECT_EQ(At(5), 9u);
    EXPECT_EQ(At(0), 5u);
    // The item fetched last was the head; a new head pushes it to index 1.
    KL_Add(list, 10, Data(10), KL_HEAD);  // 10 5 0 2 3 4 9 6 7
    EXPECT_EQ(At(1), 5u);
    EXPECT_EQ(At(8), 7u);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{10, 5, 0, 2, 3, 4, 9, 6, 7}));
    // Only the removed item was released: the move kept its item, and each fetch gave back what it
    // took.
    EXPECT_TRUE(g_released.size() == 1u && g_released[0].first == 1u);
}

// The count goes from 1 on adding to 2 on KL_Get, back to 1 on KL_Remove and to 0 on KL_Release.
// Only the last step calls the release function and makes the id unknown.
TEST_P(KeyedListTest, RemovedItemStaysFindableWhileReferenced) {
    KL_Add(list, 1, Data(11), KL_TAIL);
    void* data = nullptr;
    ASSERT_EQ(KL_Get(list, 1, &data), 0);
    EXPECT_EQ(KL_Remove(list, 1, 0), 0);
    // With a null data pointer this only asks whether the item is there. It takes no reference,
    // which is why the single release below is enough to free the item.
    EXPECT_EQ(KL_Get(list, 1, nullptr), 0);
    EXPECT_TRUE(g_released.empty());
    EXPECT_EQ(KL_Release(list, 1), 0);
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0], std::make_pair(1u, Data(11)));
    EXPECT_EQ(KL_Get(list, 1, nullptr), SYS_ERR_FAILED);
    EXPECT_EQ(KL_Release(list, 1), SYS_ERR_FAILED);
    EXPECT_EQ(KL_Remove(list, 1, 0), SYS_ERR_FAILED);
}

TEST_P(KeyedListTest, FindsByNameCaseSensitivelyAndForgetsClearedNames) {
    KL_Add(list, 1, Data(1), KL_TAIL);
    KL_Add(list, 2, Data(2), KL_TAIL);
    KL_Add(list, 3, Data(3), KL_TAIL);
    // Two items may share a name; as with ids, the one nearer the head answers.
    EXPECT_EQ(KL_SetName(list, 2, "Alpha"), 0);
    EXPECT_EQ(KL_SetName(list, 3, "Alpha"), 0);
    EXPECT_EQ(KL_SetName(list, 9, "Beta"), SYS_ERR_FAILED);
    uint32_t id = 0;
    void* data = nullptr;
    EXPECT_EQ(KL_FindName(list, "Alpha", &id, &data), 0);
    EXPECT_EQ(id, 2u);
    // The lookup with a data pointer took a reference on item 2, so it is given back here.
    KL_Release(list, 2);
    EXPECT_EQ(KL_FindName(list, "ALPHA", &id, nullptr), SYS_ERR_FAILED);
    // A null name clears it, and the lookup then passes on to item 3.
    EXPECT_EQ(KL_SetName(list, 2, nullptr), 0);
    EXPECT_EQ(KL_FindName(list, "Alpha", &id, nullptr), 0);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(KL_SetName(list, 3, nullptr), 0);
    EXPECT_EQ(KL_FindName(list, "Alpha", &id, nullptr), SYS_ERR_FAILED);
}

TEST_P(KeyedListTest, MoveRelinksAndKeepsItemWhenReferenceIsMissing) {
    for (uint32_t i = 1; i <= 4; ++i) KL_Add(list, i, Data(i), KL_TAIL);
    EXPECT_EQ(KL_Move(list, 3, KL_HEAD, 0), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{3, 1, 2, 4}));
    // From 3 1 2 4, item 3 is taken out and linked behind 4, which gives 1 2 4 3.
    EXPECT_EQ(KL_Move(list, 3, KL_AFTER_ID, 4), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 4, 3}));
    // An item can't be its own reference, so this fails like a missing id. The failed moves must
    // leave the item at its old place, as the unchanged order below shows.
    EXPECT_EQ(KL_Move(list, 2, KL_AFTER_ID, 2), SYS_ERR_FAILED);
    EXPECT_EQ(KL_Move(list, 2, KL_BEFORE_INDEX, 9), SYS_ERR_INDEX);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 4, 3}));
    // Moving an id the list doesn't hold answers 0 and changes nothing, unlike KL_Remove, which
    // fails for an unknown id.
    EXPECT_EQ(KL_Move(list, 99, KL_HEAD, 0), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 4, 3}));
}

// Item 6 is added last but at the head, so the expected order 6 7 8 follows the links and not the
// order of adding.
TEST_P(KeyedListTest, DestroyReleasesEveryItemHeadToTail) {
    KL_Add(list, 7, Data(1), KL_TAIL);
    KL_Add(list, 8, Data(2), KL_TAIL);
    KL_Add(list, 6, Data(3), KL_HEAD);
    EXPECT_EQ(KL_Destroy(list, 1, 0), 0);
    // Keeps TearDown from destroying the list a second time.
    list = nullptr;
    ASSERT_EQ(g_released.size(), 3u);
    EXPECT_EQ(g_released[0].first, 6u);
    EXPECT_EQ(g_released[1].first, 7u);
    EXPECT_EQ(g_released[2].first, 8u);
}

TEST_P(KeyedListTest, GetIdsOfEmptyListMakesNoArray) {
    // Starts as a non-null value, so the null expected below must have been written by the call.
    uint32_t* ids = reinterpret_cast<uint32_t*>(1);
    int32_t count = -1;
    EXPECT_EQ(KL_GetIds(list, &ids, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ids, nullptr);
}

INSTANTIATE_TEST_SUITE_P(UnlockedAndLocked, KeyedListTest, ::testing::Values(0, 1));

// A list whose release function adds to the list while it is being closed: the additions are refused.
KeyedList* g_closingList = nullptr;
// Answers of the KL_Add calls made by AddWhileClosing, one per released item.
std::vector<int> g_addAnswers;
// Runs inside KL_Destroy and calls back into the same list, which it finds through g_closingList.
// In the locked run this also needs KL_Add to return while the list is closing, or the test would
// hang.
int AddWhileClosing(uint32_t id, void*) {
    g_addAnswers.push_back(KL_Add(g_closingList, id + 100, nullptr, KL_TAIL));
    return 0;
}

TEST(KeyedList, ClosingListRefusesAdditionsButStillReleases) {
    for (int locked = 0; locked <= 1; ++locked) {
        g_addAnswers.clear();
        g_closingList = KL_Create(AddWhileClosing, locked);
        ASSERT_NE(g_closingList, nullptr);
        KL_Add(g_closingList, 1, nullptr, KL_TAIL);
        KL_Add(g_closingList, 2, nullptr, KL_TAIL);
        EXPECT_EQ(KL_Destroy(g_closingList, 1, 0), 0);
        // Two items were released, so there are exactly two refusals. Had an addition succeeded,
        // it would show as a 0 here.
        EXPECT_EQ(g_addAnswers, (std::vector<int>{SYS_ERR_CLOSING, SYS_ERR_CLOSING})) << "locked " << locked;
    }
}

// The reader holds a second reference on item 42. KL_Remove with its last argument set to 1 must
// block until that reference is given back, and the release function must have run by the time it
// returns.
TEST(KeyedList, RemoveWithWaitReturnsWhenTheLastReaderReleases) {
    g_released.clear();
    KeyedList* list = KL_Create(Record, 1);
    ASSERT_NE(list, nullptr);
    KL_Add(list, 42, Data(42), KL_TAIL);
    std::atomic<bool> holding{false};
    std::atomic<bool> releasedByReader{false};
    std::thread reader([&] {
        void* data = nullptr;
        ASSERT_EQ(KL_Get(list, 42, &data), 0);
        // Set only after KL_Get succeeded. The main thread spins on it, so the removal can't begin
        // before the reader has its reference.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Must be set before KL_Release: the release may let the main thread go on at once, and it
        // checks this flag straight after KL_Remove.
        releasedByReader = true;
        EXPECT_EQ(KL_Release(list, 42), 0);
    });
    while (!holding) std::this_thread::yield();
    EXPECT_EQ(KL_Remove(list, 42, 1), 0);
    EXPECT_TRUE(releasedByReader);
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0].first, 42u);
    // The reader uses the list and this function's locals, so it is joined before the list is
    // destroyed.
    reader.join();
    EXPECT_EQ(KL_Destroy(list, 1, 0), 0);
}

TEST(KeyedList, LockedListSurvivesConcurrentAddsAndReleases) {
    // A list can be made without a release function; its items then go without a call.
    KeyedList* list = KL_Create(nullptr, 1);
    ASSERT_NE(list, nullptr);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([list, t] {
            for (uint32_t i = 0; i < 500; ++i) {
                // Each thread has its own range, 0 to 499, 1000 to 1499 and so on. No id is used
                // twice, so a removal finds the item its own thread has just added.
                const uint32_t id = t * 1000 + i;
                // Odd numbers go to the tail and even ones to the head, so the threads compete for
                // both ends.
                ASSERT_EQ(KL_Add(list, id, nullptr, (i & 1) ? KL_TAIL : KL_HEAD), 0);
                if (i % 3 == 0) {
                    ASSERT_EQ(KL_Remove(list, id, 0), 0);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    int32_t count = 0;
    KL_GetCount(list, &count);
    // Each thread removes i = 0, 3, ..., 498, which is 167 of its 500 items; 333 stay, 1332 over
    // the four threads.
    EXPECT_EQ(count, 4 * (500 - 167));
    EXPECT_EQ(KL_Destroy(list, 1, 0), 0);
}

}  // namespace
