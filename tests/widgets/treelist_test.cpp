// Tree-list model: display order under every sort setting, the records in the arena as it grows, and the shown-row
// counts and row lookups through expansion, collapse and clearing at any depth.
#include "guib/widgets/treelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using WText = std::vector<WChar>;

// 8-bit text widened byte by byte, as the toolkit widens names.
WText W(const std::string& text) {
    // The loop variable is an unsigned char so that a byte above 127 widens to 0x00XX; a signed
    // char would sign-extend, turning 0xE9 into 0xFFE9. The closing zero is pushed even for "", so
    // data() points at a valid empty text rather than at nothing.
    WText wide;
    for (unsigned char c : text) wide.push_back(c);
    wide.push_back(0);
    return wide;
}

// Null and empty texts both come back as "", so a test that must tell them apart has to look at
// the pointer itself.
std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += static_cast<char>(*text & 0xFF);
    return narrow;
}

// A node whose two texts are the name, as the folder browser adds them.
void Add(TreeList& list, const std::string& name, uint32_t key = 0, uintptr_t value = 0) {
    const WText wide = W(name);
    // A failed ASSERT returns from this helper only, not from the test that called it. The widened
    // buffer dies on return as well, so later reads of the text depend on the record holding its
    // own characters.
    ASSERT_TRUE(list.AddNode(wide.data(), wide.data(), value, 0, key, TL_NODE_EXPANDABLE));
}

std::vector<std::string> Shown(TreeList& list) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const TreeListNode* node = list.GetNode(i);
        // Every read of the order also checks that the stored positions match it. EXPECT is used
        // because ASSERT macros need a function returning void.
        EXPECT_EQ(node->position, i);
        names.push_back(Narrow(node->text1));
    }
    return names;
}

// Identifies nodes by value A, for lists whose texts are equal or missing and so cannot show which
// node went where.
std::vector<uintptr_t> ValuesA(TreeList& list) {
    std::vector<uintptr_t> values;
    for (uint32_t i = 0; i < list.GetCount(); ++i) values.push_back(list.GetNode(i)->valueA);
    return values;
}

// Checks positions, owners, parent links and the visible count of the list and everything below it; answers
// the visible count as counted.
uint32_t Recount(TreeList* list) {
    // Starts from the list's own nodes and adds a child list's total only where the node is
    // expanded. With A1 expanded under a collapsed A, A's list counts 2 + 3 = 5 while the root
    // stays at 3.
    uint32_t visible = list->GetCount();
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        TreeListNode* node = list->GetNode(i);
        EXPECT_EQ(node->position, i);
        EXPECT_EQ(node->owner, list);
        if (TreeList* child = node->children) {
            EXPECT_EQ(child->GetParentNode(), node);
            EXPECT_EQ(child->GetParentList(), list);
            // Collapsed children are descended into as well: a hidden list must keep its own count
            // right, because that count is what its parent adds on the next expansion.
            const uint32_t below = Recount(child);
            if (node->flags & TL_NODE_EXPANDED) visible += below;
        }
    }
    EXPECT_EQ(list->GetVisibleCount(), visible);
    return visible;
}

using Row = std::pair<TreeList*, uint32_t>;

// The rows as the view walks them: a node, then the rows of its child list when it is expanded.
void Walk(TreeList* list, std::vector<Row>* rows) {
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        rows->emplace_back(list, i);
        const TreeListNode* node = list->GetNode(i);
        // Both conditions are needed, since a node can be expanded without having a child list.
        if ((node->flags & TL_NODE_EXPANDED) && node->children) Walk(node->children, rows);
    }
}

void ExpectRowsMatchTheWalk(TreeList& root) {
    std::vector<Row> rows;
    Walk(&root, &rows);
    // The sizes must agree before the loop, which asks the list for exactly as many rows as the
    // walk found.
    ASSERT_EQ(rows.size(), root.GetVisibleCount());
    for (uint32_t row = 0; row < rows.size(); ++row) {
        Row found{nullptr, 0};
        ASSERT_TRUE(root.RowToNode(row, &found.first, &found.second)) << row;
        EXPECT_EQ(found, rows[row]) << row;
        // GetRow is the inverse of RowToNode on the root: asked of a nested list, it still answers
        // the row counted from the root.
        EXPECT_EQ(rows[row].first->GetRow(rows[row].second), row);
    }
    // The first row past the end must be refused, and the null outputs are acceptable for such a
    // row.
    EXPECT_FALSE(root.RowToNode(static_cast<uint32_t>(rows.size()), nullptr, nullptr));
}

TEST(TreeList, UnsortedListKeepsInsertionOrder) {
    for (uint32_t flags : {0u, TL_SORT_KEY_FIRST | TL_SORT_TEXT2}) {  // sorting off whatever the other bits say
        TreeList list;
        list.Init(nullptr, 1024, 8, flags);
        // The keys 2, 0, 1 would give A, B, C if they were honoured, so the unchanged order shows
        // that they are ignored.
        Add(list, "C", 2);
        Add(list, "A", 0);
        Add(list, "B", 1);
        EXPECT_EQ(Shown(list), (std::vector<std::string>{"C", "A", "B"}));
    }
}

TEST(TreeList, FoldersComeBeforeFilesEachInNameOrder) {
    TreeList list;
    list.Init(nullptr, 2048, 64, TL_SORT_ON | TL_SORT_TEXT2 | TL_SORT_KEY_FIRST);  // 25
    // The smaller key comes first whatever the text: "A" and "c" with key 0 precede "a" and "b"
    // with key 1. Names are compared only within one key.
    Add(list, "b", 1);
    Add(list, "A", 0);
    Add(list, "c", 0);
    Add(list, "a", 1);
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"A", "c", "a", "b"}));

    TreeList folder;
    folder.Init(nullptr, 2048, 64, 25);
    for (const char* file : {"readme.txt", "Setup.exe", "autorun.inf"}) Add(folder, file, 1);
    for (const char* sub : {"gamma", "Beta", "alpha"}) Add(folder, sub, 0);
    EXPECT_EQ(Shown(folder),
              (std::vector<std::string>{"alpha", "Beta", "gamma", "autorun.inf", "readme.txt", "Setup.exe"}));
}

TEST(TreeList, EqualTextsKeepTheOrderTheyCameIn) {
    TreeList list;
    list.Init(nullptr, 0, 0, 25);
    Add(list, "abc", 0, 1);
    Add(list, "ABC", 0, 2);
    Add(list, "Abc", 0, 3);
    // Added last but placed first, because "abb" sorts below "abc" in any case. The other three
    // are equal once folded and stay in arrival order, giving 4, 1, 2, 3.
    Add(list, "abb", 0, 4);
    EXPECT_EQ(ValuesA(list), (std::vector<uintptr_t>{4, 1, 2, 3}));

    TreeList exact;
    exact.Init(nullptr, 0, 0, 25 | TL_SORT_CASE);
    // With case kept, capitals sort below small letters: 'A' is 65 and 'a' is 97, which puts both
    // capitalised names first, and 'B' before 'b' settles those two.
    for (const char* name : {"abc", "ABC", "Abc", "abb"}) Add(exact, name);
    EXPECT_EQ(Shown(exact), (std::vector<std::string>{"ABC", "Abc", "abb", "abc"}));
}

struct OrderCase {
    const char* what;
    uint32_t flags;
    std::vector<std::pair<std::string, std::string>> texts;  // text 1, text 2 in the order added
    std::vector<uint32_t> keys;                              // sort keys, or none for all 0
    std::vector<std::string> shown;                          // text 1 in display order
};

TEST(TreeList, OrdersNodesAsTheSortFlagsSay) {
    // In the keys-only case equal keys put the newcomer in front of its group: x; y x; y z x; w y
    // z x. The accented names are split into two literals because a hex escape takes in every hex
    // digit that follows, so the 'c' of "clair" would otherwise become part of the escape.
    const std::vector<OrderCase> cases = {
        {"by text 1", TL_SORT_ON | TL_SORT_TEXT1, {{"b", "1"}, {"a", "2"}, {"c", "0"}}, {}, {"a", "b", "c"}},
        {"by text 2", TL_SORT_ON | TL_SORT_TEXT2, {{"b", "1"}, {"a", "2"}, {"c", "0"}}, {}, {"c", "b", "a"}},
        {"shorter text first",
         TL_SORT_ON | TL_SORT_TEXT1,
         {{"abc", ""}, {"ab", ""}, {"abcd", ""}, {"a", ""}},
         {},
         {"a", "ab", "abc", "abcd"}},
        {"missing texts last",
         TL_SORT_ON | TL_SORT_TEXT1,
         {{"", "x"}, {"m", ""}, {"", ""}, {"a", ""}},
         {},
         {"a", "m", "", ""}},
        {"bytes above 127 after the letters, unfolded",
         25,
         {{"zeta", "zeta"},
          {"\xE9"
           "clair",
           "\xE9"
           "clair"},
          {"\xC9"
           "mile",
           "\xC9"
           "mile"},
          {"apple", "apple"},
          {"Zulu", "Zulu"},
          {"\x7F", "\x7F"}},
         {},
         {"apple", "zeta", "Zulu", "\x7F",
          "\xC9"
          "mile",
          "\xE9"
          "clair"}},
        {"case-sensitive",
         TL_SORT_ON | TL_SORT_TEXT2 | TL_SORT_CASE,
         {{"b", "b"}, {"B", "B"}, {"a", "a"}, {"A", "A"}},
         {},
         {"A", "B", "a", "b"}},
        {"sorting on without a type puts each new node first",
         TL_SORT_ON,
         {{"C", ""}, {"A", ""}, {"B", ""}},
         {},
         {"B", "A", "C"}},
        {"keys only: newest first within a key",
         TL_SORT_ON | TL_SORT_KEY_FIRST,
         {{"x", ""}, {"y", ""}, {"z", ""}, {"w", ""}},
         {1, 0, 1, 0},
         {"w", "y", "z", "x"}},
        {"by text 3, which nodes never have",
         TL_SORT_ON | TL_SORT_TEXT3,
         {{"C", ""}, {"A", ""}, {"B", ""}},
         {},
         {"C", "A", "B"}},
        {"names at and past 260 characters",
         25,
         {{std::string(300, 'a') + "c", std::string(300, 'a') + "c"},
          {std::string(260, 'A'), std::string(260, 'A')},
          {std::string(300, 'A') + "B", std::string(300, 'A') + "B"},
          {std::string(259, 'a'), std::string(259, 'a')}},
         {},
         {std::string(259, 'a'), std::string(260, 'A'), std::string(300, 'A') + "B", std::string(300, 'a') + "c"}},
    };
    for (const OrderCase& c : cases) {
        TreeList list;
        list.Init(nullptr, 0, 0, c.flags);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const WText text1 = W(c.texts[i].first);
            const WText text2 = W(c.texts[i].second);
            // Value A is the index in the order added. Empty texts are passed as real pointers to
            // a lone terminator, not as null.
            ASSERT_TRUE(list.AddNode(text1.data(), text2.data(), i, 0, c.keys.empty() ? 0 : c.keys[i], 0));
        }
        EXPECT_EQ(Shown(list), c.shown) << c.what;
    }
}

TEST(TreeList, SortsTheNumbersValueBPointsTo) {
    // The two zeros compare equal, so -0.0 (index 3) stays ahead of 0.0 (index 4) by arrival
    // alone.
    const float floats[] = {2.5f, -1.0f, 0.5f, -0.0f, 0.0f};
    const int32_t ints[] = {5, -7, 0, INT32_MIN, INT32_MAX};
    // 0x80000000 and 0xFFFFFFFF would be negative if read as signed and would come first; as
    // unsigned numbers they must come last.
    const uint32_t uints[] = {5, 0xFFFFFFFFu, 0, 0x80000000u, 7};
    struct Case {
        uint32_t type;
        const void* numbers;
        size_t size;
        std::vector<uintptr_t> order;  // value A (index into the numbers, 9 for the node without one)
    };
    const Case cases[] = {
        {TL_SORT_FLOAT, floats, sizeof *floats, {1, 3, 4, 2, 0, 9}},
        {TL_SORT_INT, ints, sizeof *ints, {3, 1, 2, 0, 4, 9}},
        {TL_SORT_UINT, uints, sizeof *uints, {2, 0, 4, 3, 1, 9}},
    };
    for (const Case& c : cases) {
        TreeList list;
        list.Init(nullptr, 0, 0, TL_SORT_ON | c.type);
        // The node without a number goes in first, so each numbered node that follows has to be
        // placed in front of it for it to end up last.
        ASSERT_TRUE(list.AddNode(nullptr, nullptr, 9, 0, 0, 0));
        for (uintptr_t i = 0; i < 5; ++i) {
            // Value B carries the address of a number, not the number itself, so the arrays must
            // stay alive while the list is still comparing.
            const uintptr_t number = reinterpret_cast<uintptr_t>(static_cast<const char*>(c.numbers) + i * c.size);
            ASSERT_TRUE(list.AddNode(nullptr, nullptr, i, number, 0, 0));
        }
        EXPECT_EQ(ValuesA(list), c.order) << c.type;
    }
}

// --- The order of node-by-node binary insertion, written out plainly, against which the list is checked.

struct Plain {
    std::string text1, text2;
    // The sequence number is the order of arrival. It is also given to the real list as value A,
    // which lets the two orders be compared node by node.
    uint32_t key, sequence;
    const uint32_t* number;
};

// Tells whether new text a belongs after text b already in the list. Equal texts answer true,
// which keeps arrival order, and an empty a goes after everything, another empty text included.
bool TextAfter(const std::string& a, const std::string& b, bool caseSensitive) {
    if (a.empty()) return true;
    if (b.empty()) return false;
    // Each character as its low byte, then its high byte (0 for these widened texts).
    std::vector<unsigned> x, y;
    for (unsigned char c : a) x.insert(x.end(), {c, 0u});
    for (unsigned char c : b) y.insert(y.end(), {c, 0u});
    // Folding goes up to capitals, and that decides where the characters between 'Z' and 'a' fall:
    // '_' (95) sorts after "z", which folds to 90, yet before an unfolded 'z' (122).
    const auto fold = [&](unsigned byte) { return !caseSensitive && byte >= 'a' && byte <= 'z' ? byte - 32 : byte; };
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (fold(x[i]) != fold(y[i])) return fold(x[i]) > fold(y[i]);
    // Reached when one text is a prefix of the other or both are equal. The longer one goes after,
    // so "abc" follows "ab", and a tie keeps the newcomer behind.
    return x.size() >= y.size();
}

template <typename T>
bool NumberAfter(const uint32_t* a, const uint32_t* b) {
    if (!a) return true;
    if (!b) return false;
    T x, y;
    // Copying the bytes reads the same 32 bits as T without breaking the aliasing rules. T must
    // therefore be exactly four bytes wide.
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    // Equal numbers place the newcomer behind. A NaN would compare false both ways and leave the
    // order to the path of the search, so the inputs must be proper numbers.
    return x >= y;
}

bool After(const Plain& a, const Plain& b, uint32_t flags) {
    // With sorting off the newcomer always has the highest sequence, so it is appended.
    if (!(flags & TL_SORT_ON)) return a.sequence >= b.sequence;
    // Differing keys settle the matter at once; equal keys fall through to the comparison by type.
    if ((flags & TL_SORT_KEY_FIRST) && a.key != b.key) return a.key > b.key;
    const bool caseSensitive = flags & TL_SORT_CASE;
    switch (flags & TL_SORT_TYPE_MASK) {
        // The type numbers do not follow the text numbers: 1 compares text 2, and 2 compares text
        // 1.
        case 1:
            return TextAfter(a.text2, b.text2, caseSensitive);
        case 2:
            return TextAfter(a.text1, b.text1, caseSensitive);
        case 6:
            // No node has a text 3, so the newcomer counts as coming after every other node and is
            // appended.
            return true;
        case 3:
            return NumberAfter<float>(a.number, b.number);
        case 4:
            return NumberAfter<int32_t>(a.number, b.number);
        case 5:
            return NumberAfter<uint32_t>(a.number, b.number);
        default:
            // Without a known type the newcomer is never after anything, so it goes to the front,
            // or to the front of its key group when keys are compared.
            return false;
    }
}

// The sequence of probes is part of the expected result, not just a way to save time. Once the
// flags change, the list need not be sorted by the current rule, and a different search could
// settle on another position.
void PlainInsert(std::vector<Plain>* list, const Plain& node, uint32_t flags) {
    const size_t count = list->size();
    size_t position = 0;
    if (count == 1) {
        position = After(node, (*list)[0], flags) ? 1 : 0;
    } else if (count > 1) {
        // The last node is tried before the first. When the newcomer goes after neither, it lands
        // at 0 even if nodes further in would sort below it.
        if (After(node, list->back(), flags)) {
            position = count;
        } else if (!After(node, list->front(), flags)) {
            position = 0;
        } else {
            // The newcomer goes after the node at lo and not after the one at hi, where hi = count
            // stands for the end. Placing 25 in 10, 20, 30, 40: mid 2 (30) lowers hi to 2, mid 1
            // (20) raises lo to 1, and the node goes in at 2.
            size_t lo = 0, hi = count;
            while (hi - lo > 1) {
                const size_t mid = (lo + hi) / 2;
                (After(node, (*list)[mid], flags) ? lo : hi) = mid;
            }
            position = hi;
        }
    }
    list->insert(list->begin() + static_cast<ptrdiff_t>(position), node);
}

TEST(TreeList, PlacesNodesAsNodeByNodeBinaryInsertionWould) {
    // Bit patterns that read as finite floats, signed and unsigned numbers alike.
    static const uint32_t kNumbers[] = {0, 1, 7, 1000, 0x80000005u, 0x3F800000u, 0xBF800000u, 0xC2C80000u, 0x42C80000u};
    // The pieces are picked to collide: "a" + "b" equals "ab", and "A" and "a" are equal when
    // folded. That exercises ties, and the empty piece adds to the missing texts.
    const char* const kPieces[] = {"a", "A", "b", "B", "ab", "\xE9", "\xC9", "z", "Z", "_", "~", ""};
    const uint32_t kFlags[] = {0, 8, 9, 10, 25, 25 | TL_SORT_CASE, 24, 11, 12, 13, 14, 15, 26};
    // A fixed seed repeats the same nodes on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    const auto name = [&] {
        std::string text;
        for (int n = static_cast<int>(random() % 4); n > 0; --n) text += kPieces[random() % std::size(kPieces)];
        return text;
    };
    for (uint32_t first : kFlags) {
        // Using first again as the second setting covers a run whose sort rule never changes.
        for (uint32_t second : {first, 25u, 12u, 0u}) {
            TreeList list;
            list.Init(nullptr, 256, 4, first);
            std::vector<Plain> plain;
            uint32_t flags = first;
            for (uint32_t sequence = 0; sequence < 400; ++sequence) {
                if (sequence == 200) {
                    // The 200 nodes already placed stay where they are, so the later ones are
                    // searched into a list that may be unsorted under the new flags.
                    list.SetGrowth(256, 4, second, 0);
                    flags = second;
                }
                // Braced initialisers are evaluated left to right, which keeps the random draws in
                // a fixed order. Only three different keys occur, so ties between keys are common.
                Plain node{name(), name(), static_cast<uint32_t>(random() % 3), sequence, nullptr};
                // About one node in eight gets no number, to cover the rule that such nodes go
                // last.
                if (random() % 8) node.number = &kNumbers[random() % std::size(kNumbers)];
                const WText text1 = W(node.text1);
                const WText text2 = W(node.text2);
                ASSERT_TRUE(list.AddNode(text1.data(), text2.data(), sequence, reinterpret_cast<uintptr_t>(node.number),
                                         node.key, 0));
                PlainInsert(&plain, node, flags);
                if (random() % 16 == 0) list.GetNode(0);  // lookups between additions
            }
            std::vector<uintptr_t> expected;
            for (const Plain& node : plain) expected.push_back(node.sequence);
            EXPECT_EQ(ValuesA(list), expected) << "flags " << first << " then " << second;
        }
    }
}

TEST(TreeList, LaterSortFlagsApplyToLaterNodesOnly) {
    TreeList list;
    list.Init(nullptr, 0, 0, 0);
    for (const char* name : {"C", "A", "B"}) Add(list, name);
    // Changing the flags moves nothing. "AA" is then tried against "B" and "C", goes after
    // neither, and lands at the front although "A" stands further in.
    list.SetGrowth(0, 0, TL_SORT_ON | TL_SORT_TEXT1, 0);
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"C", "A", "B"}));
    Add(list, "AA");  // before "C", the first node it does not go after
    Add(list, "D");   // after "B", the last node
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"AA", "C", "A", "B", "D"}));
}

// --- Records and growth

TEST(TreeList, RecordsHoldTheirTextsRightAfterTheHeader) {
    // Init is not called: a list as constructed must accept nodes and append them, and the lookups
    // by index below rely on that.
    TreeList list;
    const WText ab = W("ab");
    const WText c = W("c");
    const WText empty = W("");
    // One text is null and the other empty, yet both must end up as null pointers in a record that
    // is the header alone.
    ASSERT_TRUE(list.AddNode(nullptr, empty.data(), 1, 2, 3, 4));
    ASSERT_TRUE(list.AddNode(ab.data(), c.data(), 0, 0, 0, 0));
    ASSERT_TRUE(list.AddNode(nullptr, ab.data(), 0, 0, 0, 0));
    const std::string huge(100000, 'x');
    // The temporary from W lives until the end of the full expression, so its buffer outlasts the
    // call.
    ASSERT_TRUE(list.AddNode(W(huge).data(), nullptr, 0, 0, 0, 0));

    const size_t header = sizeof(TreeListNode);
    // Rounds up to the record alignment: with an alignment of 8, a size of 10 becomes (10 + 7) / 8
    // * 8 = 16.
    const auto aligned = [](size_t size) {
        return (size + alignof(TreeListNode) - 1) / alignof(TreeListNode) * alignof(TreeListNode);
    };
    // Node pointers are fetched only after the last addition, since an addition may move the arena
    // and leave earlier ones dangling.
    const TreeListNode* none = list.GetNode(0);
    EXPECT_EQ(none->size, header);
    EXPECT_EQ(none->text1, nullptr);
    EXPECT_EQ(none->text2, nullptr);
    EXPECT_EQ(none->text3, nullptr);
    EXPECT_EQ(none->valueA, 1u);
    EXPECT_EQ(none->valueB, 2u);
    EXPECT_EQ(none->sortKey, 3u);
    EXPECT_EQ(none->flags, 4u);
    EXPECT_EQ(none->children, nullptr);

    const TreeListNode* both = list.GetNode(1);
    // "ab" takes three 2-byte characters with its terminator, 6 bytes, and "c" takes two, 4 bytes.
    EXPECT_EQ(both->size, aligned(header + 6 + 4));
    EXPECT_EQ(both->text1, reinterpret_cast<const WChar*>(both + 1));
    EXPECT_EQ(both->text2, both->text1 + 3);
    EXPECT_EQ(Narrow(both->text1), "ab");
    EXPECT_EQ(Narrow(both->text2), "c");
    const TreeListNode* second = list.GetNode(2);
    EXPECT_EQ(second->text1, nullptr);
    // Without a text 1, text 2 starts right after the header; no room is kept for the absent one.
    EXPECT_EQ(second->text2, reinterpret_cast<const WChar*>(second + 1));
    EXPECT_EQ(list.GetNode(3)->size, aligned(header + (huge.size() + 1) * 2));
    EXPECT_EQ(Narrow(list.GetNode(3)->text1), huge);
    // Records lie back to back.
    EXPECT_EQ(reinterpret_cast<const char*>(both), reinterpret_cast<const char*>(none) + none->size);
    EXPECT_EQ(list.GetArenaUsed(), none->size + both->size + second->size + list.GetNode(3)->size);
}

TEST(TreeList, GrowsInStepsAndKeepsEveryNodeIntactAsTheArenaMoves) {
    for (uint32_t flags : {0u, 25u}) {
        TreeList list;
        list.Init(nullptr, 2048, 64, flags);
        std::vector<uint32_t> order(20000);
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        // Adding 100000 gives every number six digits, so text order equals number order and no
        // two names match. The tail of 0 to 36 letters only varies the record sizes.
        const auto nameOf = [](uint32_t n) {
            std::string name = "node" + std::to_string(100000 + n) + std::string(n % 37, n % 2 ? 'x' : 'X');
            return name;
        };
        // A child list made early: its parent node moves with the arena many times over.
        Add(list, nameOf(order[0]), 0, order[0]);
        TreeList* child = list.MakeChildList(0);
        ASSERT_NE(child, nullptr);
        Add(*child, "inside");
        ASSERT_TRUE(list.Expand(0));
        size_t capacity = list.GetArenaCapacity();
        int moves = 0;
        for (size_t i = 1; i < order.size(); ++i) {
            Add(list, nameOf(order[i]), order[i] % 2, order[i]);
            // A change of capacity is taken as the sign that the arena moved.
            if (list.GetArenaCapacity() != capacity) ++moves;
            capacity = list.GetArenaCapacity();
            EXPECT_EQ(capacity % 2048, 0u);
            EXPECT_EQ(list.GetIndexCapacity() % 64, 0u);
        }
        EXPECT_GT(moves, 5);
        EXPECT_GE(list.GetIndexCapacity(), list.GetCount());
        EXPECT_GE(list.GetArenaCapacity(), list.GetArenaUsed());
        EXPECT_EQ(list.GetCount(), order.size());
        // The extra row is "inside", shown because its parent was expanded at the start.
        EXPECT_EQ(list.GetVisibleCount(), order.size() + 1);

        size_t used = 0;
        std::string previous;
        uint32_t previousKey = 0;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            const TreeListNode* node = list.GetNode(i);
            used += node->size;
            const std::string name = Narrow(node->text1);
            ASSERT_EQ(name, nameOf(static_cast<uint32_t>(node->valueA)));
            ASSERT_EQ(Narrow(node->text2), name);
            // The text pointer must point into the record at its present address, which fails if
            // it was not adjusted when the arena moved.
            ASSERT_EQ(node->text1, reinterpret_cast<const WChar*>(node + 1));
            if (flags && i > 0) {
                EXPECT_GE(node->sortKey, previousKey);
                if (node->sortKey == previousKey) {
                    // Strictly less, because the names are unique. The plain byte comparison
                    // agrees with the folded one here, as the digits always decide.
                    EXPECT_LT(previous, name);
                }
            }
            previous = name;
            previousKey = node->sortKey;
        }
        EXPECT_EQ(used, list.GetArenaUsed());
        // The child's link must follow its parent record through the moves as well as through the
        // insertions that shift its position. The bound check comes first so that a failed lookup
        // is not dereferenced.
        const uint32_t at = list.IndexOf(child->GetParentNode());
        ASSERT_LT(at, list.GetCount());
        EXPECT_EQ(list.GetNode(at)->children, child);
        EXPECT_EQ(list.GetNode(at)->valueA, order[0]);
        Recount(&list);
    }
}

// --- Shown rows

// Root: A, B, C; A holds A1, A2; A1 holds x, y, z. Nothing expanded.
class TreeListRows : public ::testing::Test {
  protected:
    void SetUp() override {
        root.Init(nullptr, 1024, 8, 0);
        for (const char* name : {"A", "B", "C"}) Add(root, name);
        a = root.MakeChildList(0);
        ASSERT_NE(a, nullptr);
        for (const char* name : {"A1", "A2"}) Add(*a, name);
        a1 = a->MakeChildList(0);
        ASSERT_NE(a1, nullptr);
        for (const char* name : {"x", "y", "z"}) Add(*a1, name);
    }
    TreeList root;
    TreeList* a = nullptr;
    // Both pointers refer to lists that belong to the tree under root, so they are good only until
    // a list above them is cleared.
    TreeList* a1 = nullptr;
};

TEST_F(TreeListRows, CountsFollowExpansionAndCollapseAtAnyDepth) {
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t root, a, a1;
    };
    // Each step works on the state the previous one left. Expanding A1 under a collapsed A gives
    // A's list 2 + 3 = 5 rows and the root none; expanding A then brings in all five, 3 + 5 = 8. A
    // repeated expand or collapse must answer false and leave the counts alone.
    const std::vector<Step> steps = {
        {"start", [] {}, 3, 2, 3},
        {"expand A1 under collapsed A", [&] { ASSERT_TRUE(a->Expand(0)); }, 3, 5, 3},
        {"expand A", [&] { ASSERT_TRUE(root.Expand(0)); }, 8, 5, 3},
        {"expand A again", [&] { ASSERT_FALSE(root.Expand(0)); }, 8, 5, 3},
        {"collapse A1", [&] { ASSERT_TRUE(a->Collapse(0)); }, 5, 2, 3},
        {"add under collapsed A1", [&] { Add(*a1, "w"); }, 5, 2, 4},
        {"expand A1", [&] { ASSERT_TRUE(a->Expand(0)); }, 9, 6, 4},
        {"add under expanded A1", [&] { Add(*a1, "v"); }, 10, 7, 5},
        {"add to A", [&] { Add(*a, "A0"); }, 11, 8, 5},
        {"collapse A", [&] { ASSERT_TRUE(root.Collapse(0)); }, 3, 8, 5},
        {"add under A1 inside collapsed A", [&] { Add(*a1, "u"); }, 3, 9, 6},
        {"collapse A again", [&] { ASSERT_FALSE(root.Collapse(0)); }, 3, 9, 6},
        {"expand B, which has no children", [&] { ASSERT_TRUE(root.Expand(1)); }, 3, 9, 6},
        {"expand A", [&] { ASSERT_TRUE(root.Expand(0)); }, 12, 9, 6},
    };
    for (const Step& step : steps) {
        // A failed ASSERT inside the lambda ends only the lambda, so the count checks below still
        // run for that step.
        step.act();
        EXPECT_EQ(root.GetVisibleCount(), step.root) << step.what;
        EXPECT_EQ(a->GetVisibleCount(), step.a) << step.what;
        EXPECT_EQ(a1->GetVisibleCount(), step.a1) << step.what;
        Recount(&root);
        ExpectRowsMatchTheWalk(root);
    }
}

TEST_F(TreeListRows, TakingMoreRowsThanAListShowsStopsAtZero) {
    ASSERT_TRUE(a->Expand(0));
    ASSERT_TRUE(root.Expand(0));
    ASSERT_EQ(root.GetVisibleCount(), 8u);
    // The full 7 is passed up, and each list stops at zero for itself: 3 becomes 0, 5 becomes 0,
    // and 8 becomes 1. Passing up only the 3 rows really removed would leave A's list at 2.
    a1->SubVisible(7);
    EXPECT_EQ(a1->GetVisibleCount(), 0u);
    EXPECT_EQ(a->GetVisibleCount(), 0u);
    EXPECT_EQ(root.GetVisibleCount(), 1u);
    a1->AddVisible(2);
    EXPECT_EQ(a1->GetVisibleCount(), 2u);
    EXPECT_EQ(root.GetVisibleCount(), 3u);
}

TEST_F(TreeListRows, MapsRowsToNodesAndBack) {
    ASSERT_TRUE(a->Expand(0));
    ASSERT_TRUE(root.Expand(0));
    TreeList* c = root.MakeChildList(2);
    Add(*c, "C1");
    // C stays collapsed: its child is hidden.
    struct Case {
        uint32_t row;
        TreeList* list;
        uint32_t index;
        const char* name;
    };
    const Case cases[] = {
        {0, &root, 0, "A"}, {1, a, 0, "A1"}, {2, a1, 0, "x"},    {3, a1, 1, "y"},
        {4, a1, 2, "z"},    {5, a, 1, "A2"}, {6, &root, 1, "B"}, {7, &root, 2, "C"},
    };
    for (const Case& k : cases) {
        TreeList* list = nullptr;
        // 99 is no valid index here, so a call that left the output unwritten would be noticed.
        uint32_t index = 99;
        ASSERT_TRUE(root.RowToNode(k.row, &list, &index)) << k.row;
        EXPECT_EQ(list, k.list) << k.row;
        EXPECT_EQ(index, k.index) << k.row;
        EXPECT_EQ(Narrow(list->GetNode(index)->text1), k.name);
        EXPECT_EQ(k.list->GetRow(k.index), k.row) << k.name;
    }
    EXPECT_FALSE(root.RowToNode(8, nullptr, nullptr));
    EXPECT_EQ(c->GetRow(0), -1);  // under collapsed C
    // The root has three nodes, so index 3 is past the end and has no row.
    EXPECT_EQ(root.GetRow(3), -1);
    // Rows of a child list count from its own first row.
    TreeList* list = nullptr;
    uint32_t index = 0;
    // Row 0 of A's list is A1 itself, so row 1 is x, the first node under it.
    ASSERT_TRUE(a->RowToNode(1, &list, &index));
    EXPECT_EQ(list, a1);
    EXPECT_EQ(index, 0u);
}

TEST_F(TreeListRows, FindsTheFirstFlaggedNodeInDisplayOrder) {
    TreeList* list = nullptr;
    uint32_t index = 0;
    EXPECT_FALSE(root.FindFlagged(TL_NODE_SELECTED, &list, &index));
    a1->GetNode(1)->flags |= TL_NODE_SELECTED;
    root.GetNode(2)->flags |= TL_NODE_SELECTED;
    // y lies under collapsed nodes: the search does not go there.
    ASSERT_TRUE(root.FindFlagged(TL_NODE_SELECTED, &list, &index));
    EXPECT_EQ(list, &root);
    EXPECT_EQ(index, 2u);
    ASSERT_TRUE(a->Expand(0));
    ASSERT_TRUE(root.Expand(0));
    // Bit 0x100 is set on neither flagged node, so a match on any one bit of the mask must be
    // enough.
    ASSERT_TRUE(root.FindFlagged(TL_NODE_SELECTED | 0x100, &list, &index));
    EXPECT_EQ(list, a1);
    EXPECT_EQ(index, 1u);
    ASSERT_TRUE(a->FindFlagged(TL_NODE_SELECTED, &list, &index));
    EXPECT_EQ(list, a1);
}

TEST_F(TreeListRows, ClearingAListTakesItsRowsOffTheListsShowingThem) {
    ASSERT_TRUE(a->Expand(0));
    ASSERT_TRUE(root.Expand(0));
    ASSERT_EQ(root.GetVisibleCount(), 8u);
    a1->Clear();
    EXPECT_EQ(a1->GetCount(), 0u);
    EXPECT_EQ(root.GetVisibleCount(), 5u);
    Recount(&root);
    // A1 stays expanded while its list is emptied, so a node added afterwards shows at once and
    // the root goes from 5 to 6.
    Add(*a1, "again");
    EXPECT_EQ(root.GetVisibleCount(), 6u);

    // Clearing A destroys A1's list with it; A keeps its settings.
    a->Clear();
    EXPECT_EQ(a->GetCount(), 0u);
    EXPECT_EQ(root.GetVisibleCount(), 3u);
    EXPECT_EQ(a->GetParentNode(), root.GetNode(0));
    Add(*a, "fresh");
    // The new node takes index 0, where A1 stood, and must not inherit A1's child list.
    EXPECT_EQ(a->GetChildList(0), nullptr);
    EXPECT_EQ(root.GetVisibleCount(), 4u);
    Recount(&root);
    ExpectRowsMatchTheWalk(root);

    root.Clear();
    EXPECT_EQ(root.GetCount(), 0u);
    EXPECT_EQ(root.GetVisibleCount(), 0u);
    EXPECT_EQ(root.GetArenaUsed(), 0u);
    EXPECT_EQ(root.GetNode(0), nullptr);
}

TEST(TreeList, ChildListsTakeTheirListsSettingsAndContext) {
    int owner = 0;
    TreeList root;
    root.Init(nullptr, 1024, 8, 0);
    root.SetContext(&owner);
    Add(root, "C:\\");
    TreeList* child = root.MakeChildList(0);
    ASSERT_NE(child, nullptr);
    // Asking again returns the existing list, so a repeated call cannot drop the nodes already
    // under it.
    EXPECT_EQ(root.MakeChildList(0), child);
    EXPECT_EQ(root.GetChildList(0), child);
    EXPECT_EQ(root.MakeChildList(1), nullptr);
    EXPECT_EQ(child->GetContext(), &owner);
    EXPECT_EQ(child->GetParentList(), &root);
    EXPECT_EQ(child->GetParentNode(), root.GetNode(0));
    EXPECT_EQ(child->GetArenaGrowth(), 1024u);
    EXPECT_EQ(child->GetIndexGrowth(), 8u);
    EXPECT_EQ(child->GetSortFlags(), 0u);

    // The child now differs from the root, so the grandchild's 25 can only have come from its
    // direct parent.
    child->SetGrowth(2048, 64, 25, 0);
    Add(*child, "Games");
    TreeList* grandchild = child->MakeChildList(0);
    EXPECT_EQ(grandchild->GetSortFlags(), 25u);
    EXPECT_EQ(grandchild->GetContext(), &owner);
    // Without TL_GROWTH_CHILDREN the change stops at this list; with it, the settings reach the
    // grandchild two levels down.
    root.SetGrowth(100, 10, 10, 0);
    EXPECT_EQ(child->GetSortFlags(), 25u);
    root.SetGrowth(100, 10, 10, TL_GROWTH_CHILDREN);
    EXPECT_EQ(grandchild->GetSortFlags(), 10u);
    EXPECT_EQ(grandchild->GetArenaGrowth(), 100u);
    EXPECT_EQ(grandchild->GetIndexGrowth(), 10u);
}

TEST(TreeList, RandomEditsKeepEveryCountAndRowConsistent) {
    std::mt19937 random(99);
    TreeList root;
    // The tiny growth steps make both the arena and the index grow often, so records move while
    // child lists hang from them.
    root.Init(nullptr, 64, 2, 25);
    // Collects the tree level by level. The vector grows while it is being scanned, so it is
    // walked by index; iterators would be invalidated by the push.
    const auto lists = [&] {
        std::vector<TreeList*> all{&root};
        for (size_t i = 0; i < all.size(); ++i)
            for (uint32_t n = 0; n < all[i]->GetCount(); ++n)
                if (TreeList* child = all[i]->GetChildList(n)) all.push_back(child);
        return all;
    };
    for (int step = 0; step < 3000; ++step) {
        // Gathered afresh at each step, because clearing a list destroys those below it and would
        // leave old pointers dangling.
        const std::vector<TreeList*> all = lists();
        TreeList* list = all[random() % all.size()];
        // An empty list yields index 0, which is then out of range, so the edits are also tried on
        // a node that does not exist.
        const uint32_t index = list->GetCount() ? static_cast<uint32_t>(random() % list->GetCount()) : 0;
        switch (random() % 20) {
            case 0:
                // The root is spared, since clearing it would throw away the whole tree.
                if (list != &root) list->Clear();
                break;
            case 1:
                list->SetGrowth(64, 2, random() % 2 ? 25 : 0, random() % 2 ? TL_GROWTH_CHILDREN : 0);
                break;
            case 2:
            case 3:
            case 4:
                list->MakeChildList(index);
                break;
            case 5:
            case 6:
            case 7:
                list->Expand(index);
                break;
            case 8:
            case 9:
                list->Collapse(index);
                break;
            default:
                // Half of the draws land here, which keeps the tree growing. A name is one letter
                // repeated one to three times, so equal names turn up often.
                Add(*list, std::string(1 + random() % 3, static_cast<char>('a' + random() % 26)), random() % 2);
                break;
        }
        if (step % 100 == 0) {
            Recount(&root);
            ExpectRowsMatchTheWalk(root);
        }
    }
    // Makes sure the run really built a tree of some size; with only a few lists the checks would
    // prove little.
    EXPECT_GT(lists().size(), 20u);
    Recount(&root);
    ExpectRowsMatchTheWalk(root);
}

}  // namespace
