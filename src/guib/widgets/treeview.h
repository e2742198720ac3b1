// Tree view: a TreeList shown as an indented tree, one row per visible node, with an icon per row that is also
// its expander, connector lines from each child up to its parent, one selected row, and a vertical and a
// horizontal scroll bar that appear when the rows do not fit. Expanding a node asks the handlers for its children
// (event 2817), so that content can be read lazily; the folder browser lists a folder when it is first opened.
//
// The view answers the pointer and the wheel; its owner moves the selection for the keyboard (MoveSelection), since
// the view takes no keyboard focus of its own.
#pragma once

#include <cstdint>

#include "guib/object.h"
#include "guib/widgets/treelist.h"

class c_GUIB_Font;
class c_GUIB_ScrollBar;

// Events sent to the handlers: a = a GUIB_TreeEvent naming the node, b = 0.
enum : uint32_t {
    GUIB_EV_TREE_COLLAPSED = 2816,
    // The node is being expanded: its child list exists (empty at the first expansion) and a handler may fill it
    // now. A handler that answers nonzero with result 1 says there is nothing to show: the node folds up again
    // and loses its icon and expander. Result 0 says it has children.
    GUIB_EV_TREE_EXPANDING = 2817,
    GUIB_EV_TREE_DESELECTED = 2818,
    GUIB_EV_TREE_SELECTED = 2819,
};

// The record behind argument a of the tree events (and of the folder browser's, which pass it on).
struct GUIB_TreeEvent {
    TreeList* list;  // the list holding the node
    uint32_t index;  // the node's display index in that list
    int32_t result;  // -1 when sent; see GUIB_EV_TREE_EXPANDING
};

// Ids of the row icons in the manager's image table.
enum : uint32_t {
    GUIB_IMAGE_TREE_FOLDER = 24,       // "Icons\ft_dir.tga": an expandable node
    GUIB_IMAGE_TREE_FOLDER_OPEN = 25,  // "Icons\ft_dir_o.tga": an expanded node
    GUIB_IMAGE_TREE_FILE = 26,         // "Icons\ft_file.tga": a node without children
};

// Moves of the selection by MoveSelection, as the arrow keys and Home and End move it.
enum : uint32_t {
    GUIB_TREE_UP = 1,     // the row above
    GUIB_TREE_DOWN = 2,   // the row below
    GUIB_TREE_LEFT = 3,   // collapses an expanded node, or goes to the parent
    GUIB_TREE_RIGHT = 4,  // expands a collapsed node, or goes to the first child of an expanded one
    GUIB_TREE_FIRST = 5,  // the first row
    GUIB_TREE_LAST = 6,   // the last row
};

class c_GUIB_TreeView : public c_GUIB_Object {
  public:
    // Takes the row icons from the manager's image table (a missing one becomes a clear square of the theme's
    // property 21). The view has no rows until NewRoot.
    explicit c_GUIB_TreeView(const GUIB_CreateInfo* info);
    ~c_GUIB_TreeView() override;

    void SetSize(int32_t width, int32_t height) override;
    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    void Paint() override;

    // A new, empty top-level list with these growth steps and sort flags (TreeList::Init) and the context value;
    // a root there already is cleared first. False when memory runs out.
    bool NewRoot(uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags, void* context);
    // Destroys the root with every child list; the view shows nothing and has no selection. Sends no event.
    void Clear();
    TreeList* GetRoot() const { return m_Root; }
    // Adds a node (TreeList::AddNode) to the list, or to the root when the list is null. False without a root or
    // when memory runs out.
    bool AddItem(TreeList* list, const WChar* text1, const WChar* text2, uintptr_t valueA, uintptr_t valueB,
                 uint32_t sortKey, uint32_t flags);
    // Rows the view shows: the root's visible count (0 without a root).
    uint32_t GetRowCount() const;
    // Expands a collapsed node (asking the handlers for its children) or collapses an expanded one; a node that
    // is not expandable, or an index past the end, is left alone. A collapse moves a selection inside the node's
    // subtree onto the node.
    void Toggle(TreeList* list, uint32_t index);
    // The selected node; false when there is none.
    bool GetSelection(TreeList** list, uint32_t* index);
    // Moves the selection (GUIB_TREE_...) as a click on the row it reaches would, and scrolls that row into view;
    // the left and right moves open and close as a click on the expander does. Without a selection every move
    // selects the first row. False when nothing changed (the first or last row, a node without an expander).
    bool MoveSelection(uint32_t move);

    // The view draws its rows with font slot 0.
    int SetFont(c_GUIB_Font* font, uint32_t slot);

    // The scroll bars (children, without a new reference), null while not shown, and the scroll position in
    // pixels (zero or negative: the rows are drawn that far up or left).
    c_GUIB_ScrollBar* GetVerticalBar() const { return m_Bars[kVertical]; }
    c_GUIB_ScrollBar* GetHorizontalBar() const { return m_Bars[kHorizontal]; }
    int32_t GetVerticalOffset() const { return m_Offset[kVertical]; }
    int32_t GetHorizontalOffset() const { return m_Offset[kHorizontal]; }

  private:
    enum { kVertical = 0, kHorizontal = 1 };
    enum { kIconFile = 0, kIconFolder = 1, kIconFolderOpen = 2 };
    struct Metrics;
    struct Walk;

    static uint32_t iBarEvent(c_GUIB_Object* bar, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    bool iMetrics(Metrics* metrics) const;
    GUIB_Rect iClientRect(bool vertical, bool horizontal) const;
    void iLayout();
    int64_t iMeasureContent(const Metrics& metrics);
    // Shows the bar with these parameters (keeping the value of a bar already shown) at its place, or removes it.
    void iPlaceBar(int which, bool show, float max, float page, float step, bool otherShown);
    bool iWalkList(Walk& walk, TreeList* list, int64_t x, uint32_t depth, const uint32_t* path, size_t pathLength);
    void iWalkFromRow(Walk& walk, uint64_t row);
    void iPaintRow(Walk& walk, TreeList* list, const TreeListNode* node, int64_t x, uint32_t depth, bool first);
    bool iHitRow(Walk& walk, TreeList* list, uint32_t index, const TreeListNode* node, int64_t x);
    c_GUIB_Bitmap* iIconOf(const TreeListNode* node) const;

    // Expansion and collapse of a node known to exist; false when the handlers took the tree away meanwhile.
    bool iExpand(TreeList* list, uint32_t index);
    bool iCollapse(TreeList* list, uint32_t index);
    // Sends an event for the node; false when a handler took the tree away.
    bool iSend(uint32_t code, TreeList* list, uint32_t index, uint32_t* answer = nullptr, int32_t* result = nullptr);
    // The index of the node owning the child list: the given one unless a handler added a node before it.
    static bool iRefind(TreeList* list, uint32_t* index, const TreeList* children);
    void iResolveSelection();
    // Selects the node as a click on its text does: the old node hears that it lost the selection, the new one
    // that it has it. False when a handler took the tree away.
    bool iSelect(TreeList* list, uint32_t index);
    // Scrolls the least that shows the whole row (counted from the top).
    void iScrollToRow(int64_t row);

    TreeList* m_Root = nullptr;
    c_GUIB_ScrollBar* m_Bars[2] = {};  // children; the view holds a reference of its own on each
    int32_t m_Offset[2] = {};          // vertical and horizontal scroll position
    int32_t m_LeftMargin = 4;
    int32_t m_TopMargin = 4;
    c_GUIB_Bitmap* m_Icons[3] = {};  // file, closed folder, open folder
    TreeList* m_SelectedList = nullptr;
    uint32_t m_SelectedIndex = 0;
    bool m_Hit = false;  // the last press landed on a row's text
    GUIB_Point m_Click{0, 0};
    c_GUIB_Bitmap* m_RowImage = nullptr;  // the rows are drawn here, then copied into the client area

    // Layout state. The content width is measured over every row, so it is kept until the rows change.
    bool m_LayoutPending = true;
    int64_t m_LastContentHeight = -1;
    int64_t m_ContentWidth = 0;  // widest text end plus the left margin, over all rows
    const c_GUIB_Font* m_MeasuredFont = nullptr;
    uint32_t m_Generation = 0;  // grows when the root goes: handlers may clear the tree under a walk
    uint32_t m_Changes = 0;     // grows with every node added
};
