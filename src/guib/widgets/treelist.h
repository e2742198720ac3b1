// The data behind the tree view: an ordered list of nodes, each with one or two wide texts, two caller values,
// flags and a sort key, and each able to own a child list of its own. The node records of one list are packed
// back to back in one growable block (the arena); an index array lists them in display order, which is the order
// of insertion or a sort order chosen per list. Every list also keeps the number of rows it shows (its nodes plus
// the rows of its expanded nodes' child lists), so the view sizes its scrolling without walking the tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/system.h"

class TreeList;

// Node flags. The bits above these belong to the caller.
enum : uint32_t {
    TL_NODE_EXPANDED = 0x1,
    TL_NODE_EXPANDABLE = 0x2,  // has, or may have, children
    TL_NODE_SELECTED = 0x4,
    TL_NODE_NOICON = 0x8,  // drawn without icon and without expander
};

// Sort flags of a list: TL_SORT_ON with one sort type, optionally the sort keys first and case-sensitive texts.
enum : uint32_t {
    TL_SORT_TYPE_MASK = 0x7,
    TL_SORT_TEXT2 = 1,
    TL_SORT_TEXT1 = 2,
    TL_SORT_FLOAT = 3,  // value B points to a float
    TL_SORT_INT = 4,    // value B points to an int32_t
    TL_SORT_UINT = 5,   // value B points to a uint32_t
    TL_SORT_TEXT3 = 6,
    TL_SORT_ON = 0x8,
    TL_SORT_KEY_FIRST = 0x10,  // the smaller sort key first, then the sort type
    TL_SORT_CASE = 0x20,       // texts compared case-sensitively
};

// SetGrowth option: apply the settings to every child list too, at any depth.
constexpr uint32_t TL_GROWTH_CHILDREN = 0x2;

// One node: a record in its list's arena, this header followed by text 1 and text 2 (each with its terminator).
// Empty texts take no room and their field is null. Records move when the arena grows: a node pointer is good
// only until the next AddNode on its list; (list, index) is the lasting name of a node.
struct TreeListNode {
    uint32_t flags;      // TL_NODE_... and the caller's bits
    uint32_t sortKey;    // group number for TL_SORT_KEY_FIRST
    uint32_t sequence;   // the list's node count when the node was added
    uint32_t position;   // index in display order (current once the list has been read through a lookup)
    const WChar* text2;  // second text (the folder browser keeps the name or drive root here)
    const WChar* text1;  // the text the view shows
    const WChar* text3;  // compared by TL_SORT_TEXT3; never filled in by AddNode
    uintptr_t valueA;    // caller's value
    uintptr_t valueB;    // caller's value; for the numeric sort types a pointer to the number
    TreeList* children;  // owned by the node; made by MakeChildList
    TreeList* owner;     // the list holding the node
    uint32_t size;       // bytes from this record to the next: header, texts, padding to the header's alignment
};

class TreeList {
  public:
    // An empty top-level list: no growth steps (the arena and the index grow as needed), no sorting.
    TreeList() = default;
    ~TreeList() { Destroy(); }
    TreeList(const TreeList&) = delete;
    TreeList& operator=(const TreeList&) = delete;

    // Empties the list (as Destroy) and sets it up afresh. With a parent node, the parent list is the node's owner
    // and the context is that list's context. The arena and the index grow in whole growth steps (any size when a
    // step is 0), by at least half their size each time.
    void Init(TreeListNode* parentNode, uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags);
    // Destroys every node's child list, at any depth, and frees the arena and the index. The list stays usable
    // (empty, with its settings); the visible counts of the ancestor lists are left alone (see Clear).
    void Destroy();
    // Destroy, with the rows the list showed taken off its ancestors as far as they showed them.
    void Clear();

    // Adds a node at its place under the list's sort flags (last when sorting is off; after the nodes it compares
    // equal to, or before them when sorting is on without a sort type). The visible count of the list, and of each
    // ancestor as far as the rows show, grows by 1. False when memory ran out or the record would pass 4 GB; nothing
    // changes then.
    bool AddNode(const WChar* text1, const WChar* text2, uintptr_t valueA, uintptr_t valueB, uint32_t sortKey,
                 uint32_t flags);
    // New growth steps and sort flags (with TL_GROWTH_CHILDREN in every child list too). Existing nodes keep their
    // order; the sort flags apply to nodes added afterwards.
    void SetGrowth(uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags, uint32_t options);
    void SetContext(void* context) { m_Context = context; }
    void* GetContext() const { return m_Context; }

    // Add to or take from the visible count of this list and of each ancestor list while the node between them is
    // expanded (an ancestor above a collapsed node does not show these rows). SubVisible stops at 0 for each.
    void AddVisible(uint32_t n);
    void SubVisible(uint32_t n);

    // Depth-first search in display order (a node, then its expanded child list, then the next node): the first
    // node whose flags share a bit with the mask. False when none does.
    bool FindFlagged(uint32_t mask, TreeList** list, uint32_t* index);

    // --- Reading the list

    uint32_t GetCount() const { return m_Count; }
    // Rows this list shows: its nodes plus the visible counts of its expanded nodes' child lists.
    uint32_t GetVisibleCount() const { return m_Visible; }
    // The node at a display index; null past the end.
    TreeListNode* GetNode(uint32_t index);
    // The display index of one of this list's nodes; UINT32_MAX for a node of another list.
    uint32_t IndexOf(const TreeListNode* node);
    TreeList* GetParentList() const { return m_ParentList; }
    TreeListNode* GetParentNode() const { return m_ParentNode; }

    // --- Children, expansion and rows

    // The child list of the node at the index, or null (no such node, or no child list yet).
    TreeList* GetChildList(uint32_t index);
    // The node's child list, made at the first call with this list's growth steps and sort flags (null when the
    // index is out of range or memory ran out).
    TreeList* MakeChildList(uint32_t index);
    // Set or clear the node's expanded flag and move its child list's rows into or out of the counts. False when
    // the index is out of range or the node already is in that state.
    bool Expand(uint32_t index);
    bool Collapse(uint32_t index);
    // The node shown at a row, counting from this list's first row (0) down through expanded child lists. False
    // past the last row.
    bool RowToNode(uint32_t row, TreeList** list, uint32_t* index);
    // The row at which the node at the index is shown, counting from the top-level list's first row; -1 when the
    // index is out of range or a collapsed node above hides it.
    int64_t GetRow(uint32_t index);

    // --- Settings and state

    uint32_t GetSortFlags() const { return m_SortFlags; }
    uint32_t GetArenaGrowth() const { return m_ArenaGrowth; }
    uint32_t GetIndexGrowth() const { return m_IndexGrowth; }
    size_t GetArenaCapacity() const { return m_ArenaCapacity; }
    size_t GetArenaUsed() const { return m_ArenaUsed; }
    uint32_t GetIndexCapacity() const { return m_IndexCapacity; }
    // Scratch value of the view while it draws: the index after the node being drawn.
    uint32_t GetDrawCursor() const { return m_DrawCursor; }
    void SetDrawCursor(uint32_t cursor) { m_DrawCursor = cursor; }

  private:
    bool iReserve(size_t arenaBytes, uint32_t indexEntries);
    void iRebase(uint8_t* arena);
    void iPlacePending();
    uint32_t iInsertionPosition(const TreeListNode* node);
    bool iIsOrdered();
    void iTakeVisibleFromAncestors(uint32_t n);
    const uint32_t* iRowStarts();

    uint32_t m_SortFlags = 0;
    uint8_t* m_Arena = nullptr;        // node records in the order they were added
    TreeListNode** m_Index = nullptr;  // records in display order: entry p is the record whose position is p
    size_t m_ArenaCapacity = 0;
    size_t m_ArenaUsed = 0;
    uint32_t m_ArenaGrowth = 0;
    uint32_t m_Count = 0;
    uint32_t m_IndexCapacity = 0;
    uint32_t m_IndexGrowth = 0;
    uint32_t m_Visible = 0;
    void* m_Context = nullptr;
    TreeList* m_ParentList = nullptr;
    TreeListNode* m_ParentNode = nullptr;
    uint32_t m_DrawCursor = 0;

    // Sorted lists take new nodes in bulk: nodes past m_Placed (their records past m_PlacedBytes) are not in the
    // index yet and are merged in at the next lookup. m_Ordered says the placed nodes are in the order the sort
    // flags give, which the merge relies on; after the flags change on a list that is not, nodes are placed one by
    // one.
    uint32_t m_Placed = 0;
    size_t m_PlacedBytes = 0;
    bool m_Ordered = true;

    // The first row of each node in display order and, last, the list's row count; rebuilt after a change.
    uint32_t* m_RowStarts = nullptr;
    size_t m_RowStartsCapacity = 0;
    bool m_RowStartsValid = false;
};
