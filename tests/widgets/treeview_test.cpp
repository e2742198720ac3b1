// Tree views driven through the desktop's dispatch: expansion by the icon and by a double click with lazy filling,
// a node that has nothing to show, the selection events and their order, a collapse that takes the selection up,
// the connector lines and indentation at chosen pixels, the vertical bar with the wheel stopping at the end, the
// horizontal bar for wide rows, handlers that change the tree under the view, and the keyboard's moves of the
// selection.
#include "guib/widgets/treeview.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guib/widgets/scrollbar.h"
#include "widgettest.h"

using widgettest::GestureTest;

namespace {

constexpr uint32_t kClosedColour = 0xFFFF0000u;
constexpr uint32_t kOpenColour = 0xFF00FF00u;
constexpr uint32_t kFileColour = 0xFF0000FFu;
constexpr uint32_t kLineColour = 0xFF000000u;  // text colour slot 0 of the theme
constexpr uint32_t kBackground = 0xD8A3BA69u;  // fill colour slot 0 of the theme

std::vector<WChar> W(const std::string& text) {
    std::vector<WChar> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text & 0xFF);
    return narrow;
}

std::string NameOf(const GUIB_TreeEvent* record) {
    const TreeListNode* node = record->list->GetNode(record->index);
    return node ? Narrow(node->text1) : "?";
}

// The view at (100, 20) of the desktop, 200 x 100 with the theme's frame, so its client area starts at local
// (1, 1). The icons are 10 x 10 and the font's lines 10 high: rows are 13 high, one level is 18 wide and a row's
// icon is centred 9 left of its text. Row k's top lies at client y 4 + 13k and its centre at 10 + 13k; the text of
// a row at depth d starts at client x 22 + 18d and its icon covers client x 8 + 18d to 18 + 18d.
class TreeViewTest : public GestureTest {
  protected:
    static constexpr int32_t kX = 100, kY = 20;

    void SetUp() override {
        GestureTest::SetUp();
        const std::pair<uint32_t, uint32_t> icons[] = {{GUIB_IMAGE_TREE_FOLDER, kClosedColour},
                                                       {GUIB_IMAGE_TREE_FOLDER_OPEN, kOpenColour},
                                                       {GUIB_IMAGE_TREE_FILE, kFileColour}};
        for (const auto& [id, colour] : icons) {
            c_GUIB_Bitmap icon(10, 10);
            icon.SetDrawColor(colour);
            icon.FillRect(0, 0, 10, 10);
            ASSERT_EQ(manager->SetImage(id, &icon), 0);
        }
        log.clear();
        fills.clear();
    }

    c_GUIB_TreeView* MakeView(int32_t width = 200, int32_t height = 100) {
        GUIB_CreateInfo info = Info(desktop, kX, kY, width, height);
        view = new c_GUIB_TreeView(&info);
        view->AddHandler(Handler, GUIB_Param(this));
        EXPECT_TRUE(view->NewRoot(0, 0, 0, nullptr));
        return view;
    }
    // Adds a node; `children` names what the expanding handler adds at its first expansion ("-" alone: nothing
    // to show).
    void Add(TreeList* list, const std::string& name, uint32_t flags = TL_NODE_EXPANDABLE,
             std::vector<std::string> children = {}) {
        const auto wide = W(name);
        ASSERT_TRUE(view->AddItem(list, wide.data(), wide.data(), 0, 0, 0, flags));
        if (!children.empty()) content[name] = std::move(children);
    }
    // The standard tree: two folders whose children come at their first expansion, and a file.
    void MakeTree() {
        MakeView();
        Add(nullptr, "Alpha", TL_NODE_EXPANDABLE, {"one", "two"});
        Add(nullptr, "Beta", TL_NODE_EXPANDABLE, {"-"});
        Add(nullptr, "Gamma", 0);
        Settle();
    }

    static uint32_t Handler(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
        auto* self = reinterpret_cast<TreeViewTest*>(user);
        if (code < GUIB_EV_TREE_COLLAPSED || code > GUIB_EV_TREE_SELECTED) return 0;
        auto* record = reinterpret_cast<GUIB_TreeEvent*>(a);
        const std::string name = NameOf(record);
        self->log.push_back(std::to_string(code) + " " + name);
        if (self->onEvent) {
            self->onEvent(code, record);
            if (!self->view->GetRoot()) return 0;  // the handler took the tree away
        }
        if (code != GUIB_EV_TREE_EXPANDING) return 0;
        const auto found = self->content.find(name);
        if (found == self->content.end()) return 0;
        if (found->second == std::vector<std::string>{"-"}) {
            record->result = 1;
            return 1;
        }
        TreeList* children = record->list->GetNode(record->index)->children;
        if (children->GetCount() == 0) {
            ++self->fills[name];
            for (const std::string& child : found->second) self->Add(children, child, TL_NODE_EXPANDABLE);
        }
        record->result = 0;
        return 1;
    }

    // Desktop points of a row's text and icon, and of a client point.
    static int32_t DeskX(int64_t clientX) { return int32_t(kX + 1 + clientX); }
    static int32_t DeskY(int64_t clientY) { return int32_t(kY + 1 + clientY); }
    static int32_t RowCentre(int32_t row) { return 10 + 13 * row; }
    void ClickText(int32_t row, int32_t depth = 0) { Click(DeskX(22 + 18 * depth + 3), DeskY(RowCentre(row))); }
    void ClickIcon(int32_t row, int32_t depth = 0) { Click(DeskX(13 + 18 * depth), DeskY(RowCentre(row))); }
    void DoubleClickText(int32_t row, int32_t depth = 0) {
        const int32_t x = DeskX(22 + 18 * depth + 3), y = DeskY(RowCentre(row));
        Press(x, y, 1);
        ReleaseAt(x, y);
        Press(x, y, 2);
        ReleaseAt(x, y);
    }
    // A pixel of the view's surface at a client point.
    uint32_t At(int32_t x, int32_t y) { return Pixel(view, 1 + x, 1 + y); }

    // The names of the rows shown, indented by two spaces a level.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (uint32_t row = 0; row < view->GetRowCount(); ++row) {
            TreeList* list = nullptr;
            uint32_t index = 0;
            EXPECT_TRUE(view->GetRoot()->RowToNode(row, &list, &index));
            std::string indent;
            for (TreeList* at = list; at->GetParentList(); at = at->GetParentList()) indent += "  ";
            rows.push_back(indent + Narrow(list->GetNode(index)->text1));
        }
        return rows;
    }
    std::string Selected() {
        TreeList* list = nullptr;
        uint32_t index = 0;
        if (!view->GetSelection(&list, &index)) return "";
        return Narrow(list->GetNode(index)->text1);
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    static ScrollParams Params(const c_GUIB_ScrollBar* bar) {
        ScrollParams params{};
        bar->GetParams(&params);
        return params;
    }

    c_GUIB_TreeView* view = nullptr;
    std::vector<std::string> log;
    std::map<std::string, std::vector<std::string>> content;
    std::map<std::string, int> fills;
    std::function<void(uint32_t, GUIB_TreeEvent*)> onEvent;
};

TEST_F(TreeViewTest, TheIconExpandsAndCollapsesAndTheChildrenAreAddedOnce) {
    MakeTree();
    EXPECT_EQ(view->GetRowCount(), 3u);
    ClickIcon(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "  one", "  two", "Beta", "Gamma"}));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2817 Alpha"});
    EXPECT_EQ(Selected(), "");  // the icon does not select

    ClickIcon(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2816 Alpha"});
    ClickIcon(0);
    EXPECT_EQ(view->GetRowCount(), 5u);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2817 Alpha"});
    EXPECT_EQ(fills, (std::map<std::string, int>{{"Alpha", 1}}));

    // A file has no expander: its icon place does nothing.
    ClickIcon(4);
    EXPECT_TRUE(TakeLog().empty());
    // Nor does the place of the icon of a row, a pixel left of the icon.
    Click(DeskX(7), DeskY(RowCentre(3)));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(view->GetRowCount(), 5u);
}

TEST_F(TreeViewTest, ADoubleClickOnTheTextTogglesTheNode) {
    MakeTree();
    DoubleClickText(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "  one", "  two", "Beta", "Gamma"}));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2819 Alpha", "2817 Alpha"}));
    DoubleClickText(0);
    EXPECT_EQ(view->GetRowCount(), 3u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2819 Alpha", "2816 Alpha"}));

    // A double click whose first press landed on the icon toggles once, by the icon.
    const int32_t x = DeskX(13), y = DeskY(RowCentre(0));
    Press(x, y, 1);
    ReleaseAt(x, y);
    Press(x, y, 2);
    ReleaseAt(x, y);
    EXPECT_EQ(view->GetRowCount(), 5u);
    EXPECT_EQ(fills["Alpha"], 1);
}

TEST_F(TreeViewTest, ANodeWithNothingToShowFoldsUpWithoutIcon) {
    MakeTree();
    ClickIcon(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2817 Beta", "2816 Beta"}));
    EXPECT_EQ(view->GetRowCount(), 3u);
    const TreeListNode* beta = view->GetRoot()->GetNode(1);
    EXPECT_EQ(beta->flags & (TL_NODE_EXPANDED | TL_NODE_NOICON), uint32_t{TL_NODE_NOICON});
    Settle();
    EXPECT_EQ(At(13, RowCentre(1)), kBackground);  // no icon
    EXPECT_EQ(At(13, RowCentre(0)), kClosedColour);

    ClickIcon(1);  // where the icon was
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TreeViewTest, SelectionEventsTellTheOldNodeBeforeTheNew) {
    MakeTree();
    ClickText(0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2819 Alpha"});
    ClickText(2);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2818 Alpha", "2819 Gamma"}));
    EXPECT_EQ(view->GetRoot()->GetNode(0)->flags & TL_NODE_SELECTED, 0u);
    EXPECT_NE(view->GetRoot()->GetNode(2)->flags & TL_NODE_SELECTED, 0u);
    ClickText(2);  // again: told again, nothing lost
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2819 Gamma"});

    // Right of a text, below the last row, and on the text's last pixel column.
    Click(DeskX(22 + 6 * 5 + 1), DeskY(RowCentre(0)));
    Click(DeskX(30), DeskY(RowCentre(5)));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Selected(), "Gamma");
    Click(DeskX(22 + 6 * 5), DeskY(RowCentre(0)));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2818 Gamma", "2819 Alpha"}));

    // The selected row's text takes text colour slot 4, the others slot 0.
    view->SetTextColor(4, 0xFF123456u);
    Settle();
    EXPECT_EQ(At(22, RowCentre(0) - 5), 0xFF123456u);
    EXPECT_EQ(At(22, RowCentre(2) - 5), kLineColour);
    EXPECT_EQ(At(21, RowCentre(0) - 5), kBackground);
}

TEST_F(TreeViewTest, ACollapseTakesTheSelectionUpToTheNode) {
    MakeTree();
    ClickIcon(0);
    ClickText(2, 1);  // "two"
    EXPECT_EQ(Selected(), "two");
    TakeLog();
    ClickIcon(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2818 two", "2819 Alpha", "2816 Alpha"}));
    EXPECT_EQ(Selected(), "Alpha");

    // A selection outside the subtree stays where it is.
    ClickText(2);  // Gamma
    ClickIcon(0);
    TakeLog();
    ClickIcon(0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2816 Alpha"});
    EXPECT_EQ(Selected(), "Gamma");
}

TEST_F(TreeViewTest, ConnectorLinesAndIndentation) {
    MakeView();
    Add(nullptr, "Alpha", TL_NODE_EXPANDABLE, {"one", "two"});
    Add(nullptr, "Beta", TL_NODE_EXPANDABLE, {"solo"});
    content["one"] = {"deep"};
    Settle();
    ClickIcon(0);     // Alpha
    ClickIcon(1, 1);  // one
    ClickIcon(4);     // Beta
    Settle();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Alpha", "  one", "    deep", "  two", "Beta", "  solo"}));

    struct Probe {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"top-level rows have no lines left of their icons", 3, RowCentre(0), kBackground},
        {"top-level rows have no lines left of their icons", 3, RowCentre(4), kBackground},
        {"Alpha's open icon", 13, 14, kOpenColour},
        {"one: up to just below Alpha's icon", 13, 15, kLineColour},
        {"one: across from Alpha's icon column", 20, RowCentre(1), kLineColour},
        {"one: across up to two pixels before the text", 38, RowCentre(1), kLineColour},
        {"one: the gap before the text", 39, RowCentre(1), kBackground},
        {"one's icon, centred 9 left of its text", 31, RowCentre(1), kOpenColour},
        {"deep: its text two levels in", 58, RowCentre(2) - 5, kLineColour},
        {"deep: nothing just before it", 57, RowCentre(2) - 5, kBackground},
        {"deep: across from one's icon column", 34, RowCentre(2), kLineColour},
        {"deep: Alpha's list goes on below one", 13, RowCentre(2) - 6, kLineColour},
        {"two: up to deep's row", 13, RowCentre(3) - 6, kLineColour},
        {"no line below the last child two", 13, RowCentre(3) + 4, kBackground},
        {"solo, Beta's only child", 13, RowCentre(5) - 4, kLineColour},
        {"deep's icon: a closed folder", 49, RowCentre(2), kClosedColour},
        {"deep: up towards one's icon", 31, RowCentre(2) - 8, kLineColour},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(At(probe.x, probe.y), probe.colour) << probe.what << " at " << probe.x << "," << probe.y;
}

TEST_F(TreeViewTest, TheWheelScrollsRowsUnderThePointerAndStopsAtTheEnd) {
    MakeView();
    for (int i = 0; i < 20; ++i) Add(nullptr, "row " + std::to_string(i), 0);
    Settle();
    // 4 + 20 x 13 = 264 pixels of content in a client 98 high.
    c_GUIB_ScrollBar* bar = view->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->GetHorizontalBar(), nullptr);
    EXPECT_EQ(bar->GetX(), 200 - 16);
    EXPECT_EQ(bar->GetHeight(), 100);
    EXPECT_EQ(Params(bar).max, 268.0f);
    EXPECT_EQ(Params(bar).page, 98.0f);
    EXPECT_EQ(Params(bar).step, 13.0f);

    Wheel(-2, DeskX(50), DeskY(50));
    EXPECT_EQ(view->GetVerticalOffset(), -26);
    EXPECT_EQ(Params(bar).value, 26.0f);
    ClickText(0);  // the row at the top is now row 2
    EXPECT_EQ(Selected(), "row 2");

    Wheel(-100, DeskX(50), DeskY(50));
    EXPECT_EQ(Params(bar).value, 170.0f);
    EXPECT_EQ(view->GetVerticalOffset(), -170);
    Settle();
    const uint64_t paints = c_GUIB_Object::PaintCount();
    Wheel(-1, DeskX(50), DeskY(50));  // at the end already
    EXPECT_EQ(view->GetVerticalOffset(), -170);
    Settle();
    EXPECT_EQ(c_GUIB_Object::PaintCount(), paints);
    // The last row is whole, above the bottom margin.
    ClickText(6);  // 4 - 170 + 19 x 13 = 81: row 19 is the seventh row shown from client y 3
    EXPECT_EQ(Selected(), "row 19");
    EXPECT_EQ(At(30, 81 + 6 - 5 + 1), kLineColour);

    // The bar's own arrows move the rows too.
    Click(kX + 200 - 8, kY + 4);
    EXPECT_EQ(Params(bar).value, 157.0f);
    EXPECT_EQ(view->GetVerticalOffset(), -157);
    Wheel(100, DeskX(50), DeskY(50));
    EXPECT_EQ(view->GetVerticalOffset(), 0);
}

TEST_F(TreeViewTest, ScrollBarsComeAndGoWithTheRows) {
    MakeView();
    Add(nullptr, "Big", TL_NODE_EXPANDABLE, {});
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("child " + std::to_string(i));
    content["Big"] = many;
    Settle();
    EXPECT_EQ(view->GetVerticalBar(), nullptr);
    ClickIcon(0);
    Settle();
    ASSERT_NE(view->GetVerticalBar(), nullptr);
    Wheel(-100, DeskX(50), DeskY(50));
    EXPECT_LT(view->GetVerticalOffset(), -200);

    // Scrolled to the end, the folder closes: the bar goes and the rows are back at the top.
    view->Toggle(view->GetRoot(), 0);
    Settle();
    EXPECT_EQ(view->GetVerticalBar(), nullptr);
    EXPECT_EQ(view->GetVerticalOffset(), 0);
    EXPECT_EQ(At(13, RowCentre(0)), kClosedColour);
    ClickText(0);
    EXPECT_EQ(Selected(), "Big");
}

TEST_F(TreeViewTest, WideRowsGetAHorizontalBarThatShiftsRowsButNotTheFrame) {
    MakeView();
    Add(nullptr, "short", 0);
    Add(nullptr, std::string(50, 'w'), 0);
    Settle();
    // 22 + 300 + the margin of 4 = 326 wide in a client 198 wide.
    c_GUIB_ScrollBar* bar = view->GetHorizontalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->GetVerticalBar(), nullptr);
    EXPECT_EQ(bar->GetY(), 100 - 16);
    EXPECT_EQ(bar->GetWidth(), 200);
    EXPECT_EQ(Params(bar).max, 327.0f);
    EXPECT_EQ(Params(bar).page, 198.0f);
    EXPECT_EQ(Params(bar).step, 10.0f);
    EXPECT_EQ(At(9, RowCentre(0)), kFileColour);

    uint32_t frame = 0;
    view->GetColor(3, &frame);
    Click(kX + 200 - 8, kY + 100 - 8);  // the right arrow: one step
    Settle();
    EXPECT_EQ(view->GetHorizontalOffset(), -10);
    EXPECT_EQ(At(9, RowCentre(0)), kBackground);
    EXPECT_EQ(At(3, RowCentre(0)), kFileColour);
    EXPECT_EQ(Pixel(view, 0, 30), frame);
    EXPECT_EQ(Pixel(view, 199, 30), frame);
    // Clicks follow the shifted rows.
    Click(DeskX(12 + 3), DeskY(RowCentre(0)));
    EXPECT_EQ(Selected(), "short");

    // With many rows both bars show, each stopping short of the other, and the corner takes the background.
    for (int i = 0; i < 10; ++i) Add(nullptr, "more " + std::to_string(i), 0);
    Settle();
    ASSERT_NE(view->GetVerticalBar(), nullptr);
    ASSERT_EQ(view->GetHorizontalBar(), bar);
    EXPECT_EQ(bar->GetWidth(), 200 - 16);
    EXPECT_EQ(view->GetVerticalBar()->GetHeight(), 100 - 16);
    EXPECT_EQ(Params(bar).page, 182.0f);
    EXPECT_EQ(view->GetHorizontalOffset(), -10);  // kept
    EXPECT_EQ(Pixel(view, 195, 95), kBackground);
}

TEST_F(TreeViewTest, HandlersMayChangeTheTreeUnderTheView) {
    MakeTree();
    // Nodes added before the selected one: the selection follows its node.
    view->GetRoot()->SetGrowth(0, 0, TL_SORT_ON | TL_SORT_TEXT1, 0);
    ClickText(2);
    Add(nullptr, "Aardvark", 0);
    EXPECT_EQ(Selected(), "Gamma");
    ClickText(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2819 Gamma", "2818 Gamma", "2819 Aardvark"}));

    // A handler that clears the whole tree while it hears of a selection or an expansion.
    onEvent = [this](uint32_t code, GUIB_TreeEvent*) {
        if (code == GUIB_EV_TREE_SELECTED || code == GUIB_EV_TREE_EXPANDING) view->Clear();
    };
    ClickText(1);
    EXPECT_EQ(view->GetRoot(), nullptr);
    Settle();
    ASSERT_TRUE(view->NewRoot(0, 0, 0, nullptr));
    Add(nullptr, "Alpha", TL_NODE_EXPANDABLE, {"one"});
    Settle();
    ClickIcon(0);
    EXPECT_EQ(view->GetRoot(), nullptr);
    Settle();
    EXPECT_EQ(view->GetRowCount(), 0u);
    EXPECT_EQ(At(50, 50), kBackground);
}

// The keyboard's moves, one after another on the standard tree: each says whether anything changed, what is
// selected after it and what the handlers heard, as the same step by the pointer would tell them.
TEST_F(TreeViewTest, MovesOfTheSelectionActAsClicksOnTheRowsTheyReach) {
    MakeTree();
    struct Step {
        uint32_t move;
        bool changed;
        std::string selected;
        std::vector<std::string> heard;
    };
    const Step steps[] = {
        {GUIB_TREE_UP, true, "Alpha", {"2819 Alpha"}},  // without a selection every move takes the first row
        {GUIB_TREE_UP, false, "Alpha", {}},
        {GUIB_TREE_RIGHT, true, "Alpha", {"2817 Alpha"}},
        {GUIB_TREE_RIGHT, true, "one", {"2818 Alpha", "2819 one"}},
        {GUIB_TREE_DOWN, true, "two", {"2818 one", "2819 two"}},
        {GUIB_TREE_LEFT, true, "Alpha", {"2818 two", "2819 Alpha"}},
        {GUIB_TREE_LEFT, true, "Alpha", {"2816 Alpha"}},
        {GUIB_TREE_LEFT, false, "Alpha", {}},  // a top-level node has no parent
        {GUIB_TREE_DOWN, true, "Beta", {"2818 Alpha", "2819 Beta"}},
        {GUIB_TREE_RIGHT, true, "Beta", {"2817 Beta", "2816 Beta"}},  // nothing to show: it folds up
        {GUIB_TREE_RIGHT, false, "Beta", {}},                         // and has no expander any more
        {GUIB_TREE_LAST, true, "Gamma", {"2818 Beta", "2819 Gamma"}},
        {GUIB_TREE_DOWN, false, "Gamma", {}},
        {GUIB_TREE_RIGHT, false, "Gamma", {}},  // a file
        {GUIB_TREE_FIRST, true, "Alpha", {"2818 Gamma", "2819 Alpha"}},
        {0, false, "Alpha", {}},
    };
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step& step = steps[k];
        EXPECT_EQ(view->MoveSelection(step.move), step.changed) << "step " << k;
        EXPECT_EQ(Selected(), step.selected) << "step " << k;
        EXPECT_EQ(TakeLog(), step.heard) << "step " << k;
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    // The row reached is drawn selected.
    view->SetTextColor(4, 0xFF123456u);
    Settle();
    EXPECT_EQ(At(22, RowCentre(0) - 5), 0xFF123456u);
}

// A row reached by a move is scrolled into view by the least that shows it whole; clicks then find the rows where
// they are drawn.
TEST_F(TreeViewTest, MovesScrollTheRowTheyReachIntoView) {
    MakeView();
    for (int i = 0; i < 20; ++i) Add(nullptr, "row " + std::to_string(i), 0);
    Settle();
    c_GUIB_ScrollBar* bar = view->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    // Rows span 4 + 13k to 17 + 13k in a client 98 high.
    struct Step {
        uint32_t move;
        int repeat;
        std::string selected;
        int32_t value;
    };
    const Step steps[] = {
        {GUIB_TREE_DOWN, 7, "row 6", 0},     // row 6 ends at 95: still in view
        {GUIB_TREE_DOWN, 1, "row 7", 10},    // row 7 ends at 108
        {GUIB_TREE_LAST, 1, "row 19", 166},  // 264 - 98
        {GUIB_TREE_UP, 6, "row 13", 166},    // row 13 starts at 173
        {GUIB_TREE_UP, 1, "row 12", 160},    // row 12 at 160
        {GUIB_TREE_FIRST, 1, "row 0", 0},    // the top margin shows with the first row
    };
    for (const Step& step : steps) {
        for (int k = 0; k < step.repeat; ++k) view->MoveSelection(step.move);
        EXPECT_EQ(Selected(), step.selected);
        EXPECT_EQ(Params(bar).value, float(step.value)) << step.selected;
        EXPECT_EQ(view->GetVerticalOffset(), -step.value) << step.selected;
    }
    view->MoveSelection(GUIB_TREE_LAST);
    ClickText(6);  // 4 - 166 + 19 x 13 = 85: row 19 is the seventh row shown
    EXPECT_EQ(Selected(), "row 19");
}

}  // namespace
