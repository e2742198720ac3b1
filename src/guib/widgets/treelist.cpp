// The tree-list data model: node records packed in an arena, an index in display order, the visible-row counts.
//
// A new node's place in a sorted list is the first node it does not go after (nodes that compare equal keep their
// order of insertion). Placing nodes one by one means moving the index and the positions behind each one, so a
// sorted list collects new nodes and merges them in at the next lookup: filling a folder of n entries costs
// n log n, not n squared. Both give the same order, since the comparison is a total order.
#include "guib/widgets/treelist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr size_t kHeaderSize = sizeof(TreeListNode);
constexpr size_t kAlign = alignof(TreeListNode);

size_t TextLength(const WChar* text) {
    size_t length = 0;
    if (text)
        while (text[length]) ++length;
    return length;
}

unsigned FoldByte(unsigned byte, bool caseSensitive) {
    return (!caseSensitive && byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte;
}

// Texts compare as byte sequences, each character as its low byte then its high byte, with ASCII letters folded
// to upper case unless case matters; a text that is a prefix of the other comes first. A missing (or empty) text
// comes after every other.
int CompareText(const WChar* a, const WChar* b, bool caseSensitive) {
    const bool noA = !a || !*a;
    const bool noB = !b || !*b;
    if (noA || noB) return noA == noB ? 0 : (noA ? 1 : -1);
    for (;; ++a, ++b) {
        const unsigned ca = *a;
        const unsigned cb = *b;
        for (int shift = 0; shift <= 8; shift += 8) {
            const unsigned x = FoldByte((ca >> shift) & 0xFF, caseSensitive);
            const unsigned y = FoldByte((cb >> shift) & 0xFF, caseSensitive);
            if (x != y) return x < y ? -1 : 1;
        }
        if (!ca) return 0;  // both ended: a terminator differs from every character
    }
}

// Value B points to the number; a node without one comes after every other. Not-a-number comes first.
template <typename T>
int CompareNumber(uintptr_t a, uintptr_t b) {
    if (!a || !b) return a == b ? 0 : (a ? -1 : 1);
    T x, y;
    memcpy(&x, reinterpret_cast<const void*>(a), sizeof x);
    memcpy(&y, reinterpret_cast<const void*>(b), sizeof y);
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
    }
    return x < y ? -1 : (y < x ? 1 : 0);
}

// The order of two nodes under the sort flags, ties aside.
int Compare(const TreeListNode* a, const TreeListNode* b, uint32_t sortFlags) {
    if ((sortFlags & TL_SORT_KEY_FIRST) && a->sortKey != b->sortKey) return a->sortKey < b->sortKey ? -1 : 1;
    const bool caseSensitive = sortFlags & TL_SORT_CASE;
    switch (sortFlags & TL_SORT_TYPE_MASK) {
        case TL_SORT_TEXT2:
            return CompareText(a->text2, b->text2, caseSensitive);
        case TL_SORT_TEXT1:
            return CompareText(a->text1, b->text1, caseSensitive);
        case TL_SORT_TEXT3:
            return CompareText(a->text3, b->text3, caseSensitive);
        case TL_SORT_FLOAT:
            return CompareNumber<float>(a->valueB, b->valueB);
        case TL_SORT_INT:
            return CompareNumber<int32_t>(a->valueB, b->valueB);
        case TL_SORT_UINT:
            return CompareNumber<uint32_t>(a->valueB, b->valueB);
        default:
            return 0;
    }
}

// Display order as a total order: equal nodes in insertion order, except that without a sort type (0 or 7) a new
// node goes before the nodes it equals.
struct DisplayLess {
    uint32_t sortFlags;
    bool operator()(const TreeListNode* a, const TreeListNode* b) const {
        const int order = Compare(a, b, sortFlags);
        if (order) return order < 0;
        const uint32_t type = sortFlags & TL_SORT_TYPE_MASK;
        return (type == 0 || type == 7) ? a->sequence > b->sequence : a->sequence < b->sequence;
    }
};

bool Sorted(uint32_t sortFlags) {
    return sortFlags & TL_SORT_ON;
}

// Capacity for `needed` units: at least half as much again as before, so that filling a list copies each record
// a bounded number of times, in whole growth steps.
size_t GrownCapacity(size_t capacity, size_t needed, size_t step) {
    size_t grown = std::max(needed, capacity + capacity / 2);
    if (step && grown % step) grown += step - grown % step;
    return grown;
}

TreeListNode* RecordAt(uint8_t* arena, size_t offset) {
    return reinterpret_cast<TreeListNode*>(arena + offset);
}

}  // namespace

void TreeList::Init(TreeListNode* parentNode, uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags) {
    Destroy();
    m_Context = nullptr;
    m_DrawCursor = 0;
    m_ParentNode = parentNode;
    m_ParentList = parentNode ? parentNode->owner : nullptr;
    if (m_ParentList) m_Context = m_ParentList->m_Context;
    m_ArenaGrowth = arenaGrowth;
    m_IndexGrowth = indexGrowth;
    m_SortFlags = sortFlags;
}

void TreeList::Destroy() {
    for (size_t offset = 0; offset < m_ArenaUsed;) {
        TreeListNode* node = RecordAt(m_Arena, offset);
        if (node->children) {
            node->children->~TreeList();
            MemFree(node->children);
            node->children = nullptr;
        }
        offset += node->size;
    }
    MemFree(m_Arena);
    MemFree(m_Index);
    MemFree(m_RowStarts);
    m_Arena = nullptr;
    m_Index = nullptr;
    m_RowStarts = nullptr;
    m_RowStartsCapacity = 0;
    m_RowStartsValid = false;
    m_ArenaCapacity = m_ArenaUsed = 0;
    m_IndexCapacity = 0;
    m_Count = 0;
    m_Visible = 0;
    m_Placed = 0;
    m_PlacedBytes = 0;
    m_Ordered = true;
}

void TreeList::Clear() {
    const uint32_t shown = m_Visible;
    Destroy();
    iTakeVisibleFromAncestors(shown);
}

bool TreeList::AddNode(const WChar* text1, const WChar* text2, uintptr_t valueA, uintptr_t valueB, uint32_t sortKey,
                       uint32_t flags) {
    const size_t length1 = TextLength(text1);
    const size_t length2 = TextLength(text2);
    // Checked in steps so that no sum can wrap, whatever the lengths.
    constexpr size_t kMaxRecord = UINT32_MAX - kAlign;
    if (length1 > kMaxRecord / 4 || length2 > kMaxRecord / 4 || m_Count == UINT32_MAX) return false;
    const size_t bytes1 = length1 ? (length1 + 1) * sizeof(WChar) : 0;
    const size_t bytes2 = length2 ? (length2 + 1) * sizeof(WChar) : 0;
    size_t size = kHeaderSize + bytes1 + bytes2;
    if (size > kMaxRecord) return false;
    size = (size + kAlign - 1) / kAlign * kAlign;
    if (!iReserve(m_ArenaUsed + size, m_Count + 1)) return false;

    TreeListNode* node = RecordAt(m_Arena, m_ArenaUsed);
    node->flags = flags;
    node->sortKey = sortKey;
    node->sequence = m_Count;
    node->position = m_Count;
    node->text3 = nullptr;
    node->valueA = valueA;
    node->valueB = valueB;
    node->children = nullptr;
    node->owner = this;
    node->size = static_cast<uint32_t>(size);
    auto* texts = reinterpret_cast<WChar*>(node + 1);
    node->text1 = length1 ? texts : nullptr;
    if (length1) memcpy(texts, text1, bytes1);
    node->text2 = length2 ? texts + (length1 ? length1 + 1 : 0) : nullptr;
    if (length2) memcpy(const_cast<WChar*>(node->text2), text2, bytes2);
    m_ArenaUsed += size;

    if (!Sorted(m_SortFlags)) {
        m_Index[m_Count] = node;
        ++m_Placed;
        m_PlacedBytes = m_ArenaUsed;
    } else if (!m_Ordered) {
        // The placed nodes are not in this order: binary insertion as the flags say, node by node.
        const uint32_t position = iInsertionPosition(node);
        memmove(m_Index + position + 1, m_Index + position, (m_Count - position) * sizeof *m_Index);
        m_Index[position] = node;
        for (uint32_t i = position; i <= m_Count; ++i) m_Index[i]->position = i;
        ++m_Placed;
        m_PlacedBytes = m_ArenaUsed;
    }
    ++m_Count;
    AddVisible(1);
    return true;
}

// Room for the arena bytes and index entries; the arena moves when it grows, and the records' text pointers, the
// index and the child lists' parent-node pointers follow it. Nothing changes when memory runs out.
bool TreeList::iReserve(size_t arenaBytes, uint32_t indexEntries) {
    TreeListNode** index = nullptr;
    uint32_t indexCapacity = m_IndexCapacity;
    if (indexEntries > m_IndexCapacity) {
        const size_t grown = GrownCapacity(m_IndexCapacity, indexEntries, m_IndexGrowth);
        indexCapacity = static_cast<uint32_t>(std::min<size_t>(grown, UINT32_MAX));
        index = static_cast<TreeListNode**>(MemAllocTagged(indexCapacity * sizeof *index, "Tree index", TAG_GUIB));
        if (!index) return false;
    }
    if (arenaBytes > m_ArenaCapacity) {
        const size_t capacity = GrownCapacity(m_ArenaCapacity, arenaBytes, m_ArenaGrowth);
        auto* arena = static_cast<uint8_t*>(MemAllocTagged(capacity, "Tree arena", TAG_GUIB));
        if (!arena) {
            MemFree(index);
            return false;
        }
        if (m_ArenaUsed) memcpy(arena, m_Arena, m_ArenaUsed);
        MemFree(m_Arena);
        m_ArenaCapacity = capacity;
        iRebase(arena);
    }
    if (index) {
        if (m_Count) memcpy(index, m_Index, m_Count * sizeof *index);
        MemFree(m_Index);
        m_Index = index;
        m_IndexCapacity = indexCapacity;
    }
    return true;
}

void TreeList::iRebase(uint8_t* arena) {
    m_Arena = arena;
    for (size_t offset = 0; offset < m_ArenaUsed;) {
        TreeListNode* node = RecordAt(m_Arena, offset);
        auto* texts = reinterpret_cast<WChar*>(node + 1);
        if (node->text1) {
            node->text1 = texts;
            texts += TextLength(texts) + 1;
        }
        if (node->text2) node->text2 = texts;
        if (offset < m_PlacedBytes) m_Index[node->position] = node;
        if (node->children) node->children->m_ParentNode = node;
        offset += node->size;
    }
}

// Merges the nodes added since the last lookup into the index and numbers the positions.
void TreeList::iPlacePending() {
    if (m_Placed == m_Count) return;
    uint32_t count = m_Placed;
    for (size_t offset = m_PlacedBytes; offset < m_ArenaUsed;) {
        TreeListNode* node = RecordAt(m_Arena, offset);
        m_Index[count++] = node;
        offset += node->size;
    }
    const DisplayLess less{m_SortFlags};
    std::sort(m_Index + m_Placed, m_Index + m_Count, less);
    std::inplace_merge(m_Index, m_Index + m_Placed, m_Index + m_Count, less);
    for (uint32_t i = 0; i < m_Count; ++i) m_Index[i]->position = i;
    m_Placed = m_Count;
    m_PlacedBytes = m_ArenaUsed;
    m_RowStartsValid = false;
}

// The first placed node the new one does not go after, found by halving as the order would allow, also when the
// placed nodes are not in that order.
uint32_t TreeList::iInsertionPosition(const TreeListNode* node) {
    const DisplayLess less{m_SortFlags};
    const auto after = [&](uint32_t i) { return less(m_Index[i], node); };
    if (m_Placed == 0) return 0;
    if (after(m_Placed - 1)) return m_Placed;
    if (!after(0)) return 0;
    uint32_t lo = 0;
    uint32_t hi = m_Placed;
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        (after(mid) ? lo : hi) = mid;
    }
    return hi;
}

bool TreeList::iIsOrdered() {
    const DisplayLess less{m_SortFlags};
    for (uint32_t i = 1; i < m_Placed; ++i)
        if (!less(m_Index[i - 1], m_Index[i])) return false;
    return true;
}

void TreeList::SetGrowth(uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags, uint32_t options) {
    m_ArenaGrowth = arenaGrowth;
    m_IndexGrowth = indexGrowth;
    if (sortFlags != m_SortFlags) {
        iPlacePending();
        m_SortFlags = sortFlags;
        m_Ordered = iIsOrdered();
    }
    if (!(options & TL_GROWTH_CHILDREN)) return;
    for (size_t offset = 0; offset < m_ArenaUsed;) {
        TreeListNode* node = RecordAt(m_Arena, offset);
        if (node->children) node->children->SetGrowth(arenaGrowth, indexGrowth, sortFlags, options);
        offset += node->size;
    }
}

void TreeList::AddVisible(uint32_t n) {
    for (TreeList* list = this;; list = list->m_ParentList) {
        list->m_Visible += n;
        list->m_RowStartsValid = false;
        if (!list->m_ParentList || !(list->m_ParentNode->flags & TL_NODE_EXPANDED)) break;
    }
}

void TreeList::SubVisible(uint32_t n) {
    m_Visible -= std::min(n, m_Visible);
    m_RowStartsValid = false;
    iTakeVisibleFromAncestors(n);
}

void TreeList::iTakeVisibleFromAncestors(uint32_t n) {
    for (TreeList* list = this; list->m_ParentList && (list->m_ParentNode->flags & TL_NODE_EXPANDED);) {
        list = list->m_ParentList;
        list->m_Visible -= std::min(n, list->m_Visible);
        list->m_RowStartsValid = false;
    }
}

bool TreeList::FindFlagged(uint32_t mask, TreeList** list, uint32_t* index) {
    iPlacePending();
    for (uint32_t i = 0; i < m_Count; ++i) {
        TreeListNode* node = m_Index[i];
        if (node->flags & mask) {
            if (list) *list = this;
            if (index) *index = i;
            return true;
        }
        if ((node->flags & TL_NODE_EXPANDED) && node->children && node->children->FindFlagged(mask, list, index))
            return true;
    }
    return false;
}

TreeListNode* TreeList::GetNode(uint32_t index) {
    if (index >= m_Count) return nullptr;
    iPlacePending();
    return m_Index[index];
}

uint32_t TreeList::IndexOf(const TreeListNode* node) {
    if (!node || node->owner != this) return UINT32_MAX;
    iPlacePending();
    return node->position;
}

TreeList* TreeList::GetChildList(uint32_t index) {
    TreeListNode* node = GetNode(index);
    return node ? node->children : nullptr;
}

TreeList* TreeList::MakeChildList(uint32_t index) {
    TreeListNode* node = GetNode(index);
    if (!node) return nullptr;
    if (!node->children) {
        void* memory = MemAllocTagged(sizeof(TreeList), "Tree list", TAG_GUIB);
        if (!memory) return nullptr;
        node->children = new (memory) TreeList;
        node->children->Init(node, m_ArenaGrowth, m_IndexGrowth, m_SortFlags);
    }
    return node->children;
}

bool TreeList::Expand(uint32_t index) {
    TreeListNode* node = GetNode(index);
    if (!node || (node->flags & TL_NODE_EXPANDED)) return false;
    node->flags |= TL_NODE_EXPANDED;
    if (node->children) AddVisible(node->children->m_Visible);
    return true;
}

bool TreeList::Collapse(uint32_t index) {
    TreeListNode* node = GetNode(index);
    if (!node || !(node->flags & TL_NODE_EXPANDED)) return false;
    node->flags &= ~TL_NODE_EXPANDED;
    if (node->children) SubVisible(node->children->m_Visible);
    return true;
}

// The first row of each node counted from the list's first row (entry count: all the rows), made again after the
// list's order or rows changed. Null when memory ran out.
const uint32_t* TreeList::iRowStarts() {
    iPlacePending();
    if (m_RowStartsValid) return m_RowStarts;
    if (m_Count + size_t{1} > m_RowStartsCapacity) {
        const size_t capacity = GrownCapacity(m_RowStartsCapacity, m_Count + size_t{1}, 0);
        auto* starts = static_cast<uint32_t*>(MemAllocTagged(capacity * sizeof(uint32_t), "Tree rows", TAG_GUIB));
        if (!starts) return nullptr;
        MemFree(m_RowStarts);
        m_RowStarts = starts;
        m_RowStartsCapacity = capacity;
    }
    uint32_t row = 0;
    for (uint32_t i = 0; i < m_Count; ++i) {
        m_RowStarts[i] = row;
        const TreeListNode* node = m_Index[i];
        row += 1 + ((node->flags & TL_NODE_EXPANDED) && node->children ? node->children->m_Visible : 0);
    }
    m_RowStarts[m_Count] = row;
    m_RowStartsValid = true;
    return m_RowStarts;
}

bool TreeList::RowToNode(uint32_t row, TreeList** list, uint32_t* index) {
    for (TreeList* at = this;;) {
        const uint32_t* starts = at->iRowStarts();
        if (!starts || row >= starts[at->m_Count]) return false;
        const uint32_t i = static_cast<uint32_t>(std::upper_bound(starts, starts + at->m_Count, row) - starts - 1);
        if (row == starts[i]) {
            if (list) *list = at;
            if (index) *index = i;
            return true;
        }
        row -= starts[i] + 1;  // a row of the node's expanded child list
        at = at->m_Index[i]->children;
    }
}

int64_t TreeList::GetRow(uint32_t index) {
    if (index >= m_Count) return -1;
    int64_t row = 0;
    for (TreeList* list = this;;) {
        const uint32_t* starts = list->iRowStarts();
        if (!starts) return -1;
        row += starts[index];
        if (!list->m_ParentList) return row;
        if (!(list->m_ParentNode->flags & TL_NODE_EXPANDED)) return -1;
        ++row;  // the parent node's own row
        index = list->m_ParentList->IndexOf(list->m_ParentNode);
        list = list->m_ParentList;
    }
}
