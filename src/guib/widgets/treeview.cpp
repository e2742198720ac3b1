// Tree views: the row walk shared by painting, hit-testing and measuring, expansion with lazy filling by the
// handlers, the single selection and its events, the scroll bars that come and go with the content, and the wheel.
//
// A paint or a click starts the walk at the first row it needs (found through the lists' row counts) and stops
// past the client area, so a frame costs what the visible rows cost, whatever the tree holds. Only measuring the
// content width walks every row; its result is kept until the rows change.
#include "guib/widgets/treeview.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/scrollbar.h"

namespace {

// Content sizes are kept well inside what the scroll bar's floats and the 32-bit coordinates can carry.
constexpr int64_t kMaxContent = int64_t{1} << 30;

uint32_t Property(const c_GUIB_Manager* manager, uint32_t id, uint32_t fallback) {
    uint32_t value = fallback;
    if (manager) manager->GetProperty(id, &value);
    return value;
}

int32_t Clamp32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t FloorHalf(int64_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

int32_t TextWidth(const c_GUIB_Font* font, const WChar* text) {
    GUIB_Rect box{0, 0, 0, 0};
    font->MeasureText(GUIB_TEXT_WIDE, text, &box, 0);
    return box.right - box.left;
}

}  // namespace

// Row metrics, taken before every walk: the font's line height and the icons decide the row height and the step
// per tree level; the icon of a row is centred half a step left of its text.
struct c_GUIB_TreeView::Metrics {
    c_GUIB_Font* font = nullptr;
    int32_t lineHeight = 0;
    int32_t rowHeight = 1;
    int32_t indent = 12;
    int32_t iconColumn = 6;
    GUIB_Rect client{0, 0, 0, 0};
    int64_t firstTextX = 0;  // text x of a top-level row, before scrolling
    int64_t firstRowY = 0;   // top of the first row, after scrolling
};

// One walk over the rows. Coordinates are those of the row image, whose origin is the client area's top-left.
struct c_GUIB_TreeView::Walk {
    enum Mode { kPaint, kHit, kMeasure } mode = kPaint;
    const Metrics* metrics = nullptr;
    int64_t y = 0;      // top of the next row
    int64_t limit = 0;  // painting and hit-testing stop at the first row whose top reaches this
    int64_t shift = 0;  // the horizontal scroll offset: a row's text starts at x + shift
    // Painting.
    c_GUIB_Bitmap* image = nullptr;
    int64_t textRight = 0;  // right edge of the box the texts are drawn into
    // Hit-testing: the point, and the node found with what to do with it.
    GUIB_Point click{0, 0};
    TreeList* list = nullptr;
    uint32_t index = 0;
    bool toggle = false;
    // Measuring.
    int64_t widest = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Construction

c_GUIB_TreeView::c_GUIB_TreeView(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    static const uint32_t kImages[3] = {GUIB_IMAGE_TREE_FILE, GUIB_IMAGE_TREE_FOLDER, GUIB_IMAGE_TREE_FOLDER_OPEN};
    const int32_t side = int32_t(std::min<uint32_t>(Property(m_Manager, GUIB_PROP_BOX_SIZE, 10), 256));
    for (int i = 0; i < 3; ++i) {
        if (m_Manager && m_Manager->GetImage(kImages[i], &m_Icons[i]) == 0 && m_Icons[i]) continue;
        m_Icons[i] = new c_GUIB_Bitmap(side, side);
        m_Icons[i]->SetDrawColor(0);
        m_Icons[i]->FillRect(0, 0, side, side);
    }
    MarkDirty();
}

c_GUIB_TreeView::~c_GUIB_TreeView() {
    Clear();
    for (c_GUIB_Bitmap*& icon : m_Icons) {
        if (icon) icon->Release();
        icon = nullptr;
    }
    if (m_RowImage) m_RowImage->Release();
    m_RowImage = nullptr;
    // Our own references; the children's first ones go with the base class's teardown.
    for (c_GUIB_ScrollBar*& bar : m_Bars) {
        if (bar) bar->Release();
        bar = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Content

bool c_GUIB_TreeView::NewRoot(uint32_t arenaGrowth, uint32_t indexGrowth, uint32_t sortFlags, void* context) {
    Clear();
    void* memory = MemAllocTagged(sizeof(TreeList), "Tree root", TAG_GUIB);
    if (!memory) return false;
    m_Root = new (memory) TreeList;
    m_Root->Init(nullptr, arenaGrowth, indexGrowth, sortFlags);
    m_Root->SetContext(context);
    return true;
}

void c_GUIB_TreeView::Clear() {
    if (m_Root) {
        m_Root->~TreeList();
        MemFree(m_Root);
        m_Root = nullptr;
    }
    m_SelectedList = nullptr;
    m_SelectedIndex = 0;
    m_Hit = false;
    ++m_Generation;
    m_LayoutPending = true;
    MarkDirty();
}

bool c_GUIB_TreeView::AddItem(TreeList* list, const WChar* text1, const WChar* text2, uintptr_t valueA,
                              uintptr_t valueB, uint32_t sortKey, uint32_t flags) {
    if (!list) list = m_Root;
    if (!list) return false;
    const bool added = list->AddNode(text1, text2, valueA, valueB, sortKey, flags);
    ++m_Changes;
    m_LayoutPending = true;
    MarkDirty();
    return added;
}

uint32_t c_GUIB_TreeView::GetRowCount() const {
    return m_Root ? m_Root->GetVisibleCount() : 0;
}

int c_GUIB_TreeView::SetFont(c_GUIB_Font* font, uint32_t slot) {
    const int result = c_GUIB_Object::SetFont(font, slot);
    if (result == 0 && slot == 0) {
        m_LayoutPending = true;
        MarkDirty();
    }
    return result;
}

void c_GUIB_TreeView::SetSize(int32_t width, int32_t height) {
    c_GUIB_Object::SetSize(width, height);
    m_LayoutPending = true;
    MarkDirty();
}

// ---------------------------------------------------------------------------------------------------------------
// Selection, expansion and events

bool c_GUIB_TreeView::iSend(uint32_t code, TreeList* list, uint32_t index, uint32_t* answer, int32_t* result) {
    const uint32_t generation = m_Generation;
    GUIB_TreeEvent record{list, index, -1};
    const uint32_t answered = RunHandlers(code, GUIB_Param(&record), 0);
    if (answer) *answer = answered;
    if (result) *result = record.result;
    return generation == m_Generation;
}

bool c_GUIB_TreeView::iRefind(TreeList* list, uint32_t* index, const TreeList* children) {
    const TreeListNode* node = list->GetNode(*index);
    if (node && node->children == children) return true;
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        if (list->GetNode(i)->children == children) {
            *index = i;
            return true;
        }
    }
    return false;
}

// The selection is named by list and index; a node added before it to the same list moves it on, so it is looked
// up again by its flag when the index no longer holds it.
void c_GUIB_TreeView::iResolveSelection() {
    if (!m_SelectedList) return;
    const TreeListNode* node = m_SelectedList->GetNode(m_SelectedIndex);
    if (node && (node->flags & TL_NODE_SELECTED)) return;
    for (uint32_t i = 0; i < m_SelectedList->GetCount(); ++i) {
        if (m_SelectedList->GetNode(i)->flags & TL_NODE_SELECTED) {
            m_SelectedIndex = i;
            return;
        }
    }
    m_SelectedList = nullptr;
}

bool c_GUIB_TreeView::GetSelection(TreeList** list, uint32_t* index) {
    iResolveSelection();
    if (!m_SelectedList) return false;
    if (list) *list = m_SelectedList;
    if (index) *index = m_SelectedIndex;
    return true;
}

bool c_GUIB_TreeView::iSelect(TreeList* list, uint32_t index) {
    TreeList* const oldList = m_SelectedList;
    const uint32_t oldIndex = m_SelectedIndex;
    m_SelectedList = list;
    m_SelectedIndex = index;
    MarkDirty();
    if (oldList && (oldList != list || oldIndex != index)) {
        TreeListNode* old = oldList->GetNode(oldIndex);
        if (old && (old->flags & TL_NODE_SELECTED)) {
            old->flags &= ~TL_NODE_SELECTED;
            if (!iSend(GUIB_EV_TREE_DESELECTED, oldList, oldIndex)) return false;
        }
    }
    TreeListNode* node = m_SelectedList ? m_SelectedList->GetNode(m_SelectedIndex) : nullptr;
    if (!node) return true;
    node->flags |= TL_NODE_SELECTED;
    return iSend(GUIB_EV_TREE_SELECTED, m_SelectedList, m_SelectedIndex);
}

bool c_GUIB_TreeView::MoveSelection(uint32_t move) {
    const uint32_t rows = GetRowCount();
    if (rows == 0) return false;
    GUIB_KeepAlive hold(this);
    iResolveSelection();
    TreeList* list = m_SelectedList;
    uint32_t index = m_SelectedIndex;
    const int64_t row = list ? list->GetRow(index) : -1;
    // The moves up and down name a row; the moves into and out of a subtree name the node.
    int64_t target = 0;
    bool byRow = true;
    if (row >= 0) {
        const TreeListNode* node = list->GetNode(index);
        const bool expander = (node->flags & TL_NODE_EXPANDABLE) && !(node->flags & TL_NODE_NOICON);
        const bool open = (node->flags & TL_NODE_EXPANDED) && node->children;
        switch (move) {
            case GUIB_TREE_UP:
                target = row - 1;
                break;
            case GUIB_TREE_DOWN:
                target = row + 1;
                break;
            case GUIB_TREE_FIRST:
                target = 0;
                break;
            case GUIB_TREE_LAST:
                target = int64_t(rows) - 1;
                break;
            case GUIB_TREE_RIGHT:
                if (expander && !open) {
                    Toggle(list, index);
                    return true;
                }
                if (!open || node->children->GetCount() == 0) return false;
                list = node->children;
                index = 0;
                byRow = false;
                break;
            case GUIB_TREE_LEFT:
                if (expander && open) {
                    Toggle(list, index);
                    return true;
                }
                if (!list->GetParentList()) return false;
                index = list->GetParentList()->IndexOf(list->GetParentNode());
                list = list->GetParentList();
                byRow = false;
                break;
            default:
                return false;
        }
    }
    if (byRow &&
        (target < 0 || target >= int64_t(rows) || target == row || !m_Root->RowToNode(uint32_t(target), &list, &index)))
        return false;
    if (!iSelect(list, index)) return true;
    iResolveSelection();
    if (m_SelectedList) iScrollToRow(m_SelectedList->GetRow(m_SelectedIndex));
    return true;
}

void c_GUIB_TreeView::iScrollToRow(int64_t row) {
    iLayout();
    c_GUIB_ScrollBar* bar = m_Bars[kVertical];
    Metrics metrics;
    if (row < 0 || !bar || !iMetrics(&metrics)) return;
    ScrollParams params{};
    bar->GetParams(&params);
    // In content pixels: the first row starts below the top margin, which shows too when it is the row wanted.
    const double top = double(m_TopMargin) + double(row) * metrics.rowHeight;
    const double bottom = top + metrics.rowHeight;
    const double height = metrics.client.bottom - metrics.client.top;
    double value = params.value;
    if (top < value)
        value = row == 0 ? 0.0 : top;
    else if (bottom > value + height)
        value = bottom - height;
    if (value == double(params.value)) return;
    params.value = float(value);
    bar->SetParams(&params);
    bar->GetParams(&params);
    const float kept = std::trunc(params.value);
    m_Offset[kVertical] = kept > 0.0f ? -Clamp32(int64_t(kept)) : 0;
    MarkDirty();
}

void c_GUIB_TreeView::Toggle(TreeList* list, uint32_t index) {
    if (!list) return;
    const TreeListNode* node = list->GetNode(index);
    if (!node || !(node->flags & TL_NODE_EXPANDABLE)) return;
    GUIB_KeepAlive hold(this);
    if (!(node->flags & TL_NODE_EXPANDED) || !node->children)
        iExpand(list, index);
    else
        iCollapse(list, index);
}

bool c_GUIB_TreeView::iExpand(TreeList* list, uint32_t index) {
    TreeList* children = list->MakeChildList(index);
    if (!children) return true;
    list->Expand(index);
    const bool pending = m_LayoutPending;
    const uint32_t changes = m_Changes;
    m_LayoutPending = true;
    MarkDirty();
    uint32_t answer = 0;
    int32_t result = -1;
    if (!iSend(GUIB_EV_TREE_EXPANDING, list, index, &answer, &result)) return false;
    if (!answer || result != 1) return true;
    // Nothing to show: the node folds up again for good, without icon or expander.
    if (!iRefind(list, &index, children)) return true;
    if (!iCollapse(list, index)) return false;
    if (!iRefind(list, &index, children)) return true;
    list->GetNode(index)->flags |= TL_NODE_NOICON;
    // The rows are as they were, unless a handler added some elsewhere meanwhile.
    if (m_Changes == changes) m_LayoutPending = pending;
    return true;
}

bool c_GUIB_TreeView::iCollapse(TreeList* list, uint32_t index) {
    TreeList* children = list->GetNode(index)->children;
    iResolveSelection();
    TreeList* selectedList = nullptr;
    uint32_t selectedIndex = 0;
    if (m_SelectedList && children && children->FindFlagged(TL_NODE_SELECTED, &selectedList, &selectedIndex)) {
        // The selection is folded away with the subtree: it moves onto the node.
        selectedList->GetNode(selectedIndex)->flags &= ~TL_NODE_SELECTED;
        if (!iSend(GUIB_EV_TREE_DESELECTED, selectedList, selectedIndex)) return false;
        if (!iRefind(list, &index, children)) return true;
        m_SelectedList = list;
        m_SelectedIndex = index;
        list->GetNode(index)->flags |= TL_NODE_SELECTED;
        if (!iSend(GUIB_EV_TREE_SELECTED, list, index)) return false;
        if (!iRefind(list, &index, children)) return true;
    }
    list->Collapse(index);
    m_LayoutPending = true;
    MarkDirty();
    return iSend(GUIB_EV_TREE_COLLAPSED, list, index);
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void c_GUIB_TreeView::OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect*) {
    GUIB_KeepAlive hold(this);
    switch (kind) {
        case GUIM_LBUTTONDOWN: {
            if (!point) return;
            iResolveSelection();
            m_Click = *point;
            m_Hit = false;
            MarkDirty();
            Metrics metrics;
            if (!m_Root || !iMetrics(&metrics)) return;
            // The rows whose span (both edges included) holds the point: one, or two on a shared edge.
            Walk walk;
            walk.mode = Walk::kHit;
            walk.metrics = &metrics;
            walk.shift = m_Offset[kHorizontal];
            walk.click = GUIB_Point{point->x - metrics.client.left, point->y - metrics.client.top};
            walk.limit = std::min<int64_t>(walk.click.y + 1, metrics.client.bottom - metrics.client.top);
            const int64_t into = walk.click.y - metrics.firstRowY;
            if (into >= 0) {
                int64_t row = into / metrics.rowHeight;
                if (row > 0 && into % metrics.rowHeight == 0) --row;
                walk.y = metrics.firstRowY + row * metrics.rowHeight;
                iWalkFromRow(walk, uint64_t(row));
            }
            if (walk.list && walk.toggle) {
                Toggle(walk.list, walk.index);
            } else if (walk.list) {
                m_Hit = true;
                iSelect(walk.list, walk.index);
            }
            return;
        }
        case GUIM_LBUTTONDBLCLK:
            iResolveSelection();
            if (m_SelectedList && m_Hit) Toggle(m_SelectedList, m_SelectedIndex);
            MarkDirty();
            return;
        case GUIM_MOUSEWHEEL: {
            c_GUIB_ScrollBar* bar = m_Bars[kVertical];
            if (!bar) return;
            ScrollParams params{};
            bar->GetParams(&params);
            float value = params.value - float(UnpackWheel(state)) * params.step;
            if (value > params.max - params.page) value = params.max - params.page;
            if (value < params.min) value = params.min;
            if (value == params.value) return;
            const float old = params.value;
            params.value = value;
            bar->SetParams(&params);
            m_Offset[kVertical] = Clamp32(m_Offset[kVertical] - std::lrint(double(value) - double(old)));
            MarkDirty();
            return;
        }
        default:
            return;
    }
}

uint32_t c_GUIB_TreeView::iBarEvent(c_GUIB_Object* bar, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code != GUIB_EV_SCROLL_CHANGED && code != GUIB_EV_SCROLL_TRACK) return 0;
    auto* view = reinterpret_cast<c_GUIB_TreeView*>(user);
    const int32_t value = int32_t(uint32_t(a));
    for (int which : {kVertical, kHorizontal})
        if (bar == view->m_Bars[which]) view->m_Offset[which] = value > 0 ? -value : 0;
    view->MarkDirty();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The row walk

bool c_GUIB_TreeView::iMetrics(Metrics* metrics) const {
    metrics->client = iClientRect(m_Bars[kVertical] != nullptr, m_Bars[kHorizontal] != nullptr);
    metrics->font = m_Fonts[GUIB_SLOT_NORMAL];
    if (!metrics->font) return false;
    int32_t iconWidth = 0, iconHeight = 0;
    for (const c_GUIB_Bitmap* icon : m_Icons) {
        iconWidth = std::max(iconWidth, icon->GetWidth());
        iconHeight = std::max(iconHeight, icon->GetHeight());
    }
    metrics->lineHeight = std::clamp(metrics->font->GetLineHeight(), 0, 0x10000);
    metrics->rowHeight = std::max(metrics->lineHeight, iconHeight) + 3;
    metrics->indent = (iconWidth ? iconWidth : 4) + 8;
    metrics->iconColumn = metrics->indent / 2;
    metrics->firstTextX = m_LeftMargin + metrics->indent;
    metrics->firstRowY = m_TopMargin + int64_t(m_Offset[kVertical]);
    return true;
}

GUIB_Rect c_GUIB_TreeView::iClientRect(bool vertical, bool horizontal) const {
    const int32_t bar = int32_t(std::min<uint32_t>(Property(m_Manager, GUIB_PROP_BAR_SIZE, 16), 0x7FFF));
    GUIB_Rect client = m_Local;
    if (vertical) client.right -= bar;
    if (horizontal) client.bottom -= bar;
    if (m_FrameStyle & GUIB_FRAME)
        client = GUIB_Rect{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

c_GUIB_Bitmap* c_GUIB_TreeView::iIconOf(const TreeListNode* node) const {
    if (node->flags & TL_NODE_EXPANDED) return m_Icons[kIconFolderOpen];
    return m_Icons[(node->flags & TL_NODE_EXPANDABLE) ? kIconFolder : kIconFile];
}

// Walks from a row of the whole tree: the path of indices down to its node says where each level starts. The
// lists above the row get their draw cursors on the way, so the connector lines of the first rows are right.
void c_GUIB_TreeView::iWalkFromRow(Walk& walk, uint64_t row) {
    TreeList* list = nullptr;
    uint32_t index = 0;
    if (row > UINT32_MAX || !m_Root->RowToNode(uint32_t(row), &list, &index)) return;
    std::vector<uint32_t> path{index};
    for (TreeList* at = list; at->GetParentList(); at = at->GetParentList())
        path.push_back(at->GetParentList()->IndexOf(at->GetParentNode()));
    std::reverse(path.begin(), path.end());
    iWalkList(walk, m_Root, walk.metrics->firstTextX, 0, path.data(), path.size());
}

// Walks a list at text x and depth; with a path, from the path's first index, whose node is the first row when
// the path ends there and an ancestor of it (not walked itself) otherwise. True when the walk is over.
bool c_GUIB_TreeView::iWalkList(Walk& walk, TreeList* list, int64_t x, uint32_t depth, const uint32_t* path,
                                size_t pathLength) {
    const Metrics& m = *walk.metrics;
    const uint32_t start = pathLength ? path[0] : 0;
    for (uint32_t i = start; i < list->GetCount(); ++i) {
        const TreeListNode* node = list->GetNode(i);
        const bool above = i == start && pathLength > 1;
        list->SetDrawCursor(i + 1);
        if (!above) {
            if (walk.mode != Walk::kMeasure && walk.y >= walk.limit) return true;
            switch (walk.mode) {
                case Walk::kPaint:
                    iPaintRow(walk, list, node, x, depth, i == 0);
                    break;
                case Walk::kHit:
                    if (iHitRow(walk, list, i, node, x)) return true;
                    break;
                case Walk::kMeasure:
                    walk.widest = std::max<int64_t>(walk.widest, x + TextWidth(m.font, node->text1));
                    break;
            }
            walk.y += m.rowHeight;
        }
        if ((node->flags & TL_NODE_EXPANDED) && node->children &&
            iWalkList(walk, node->children, x + m.indent, depth + 1, above ? path + 1 : nullptr,
                      above ? pathLength - 1 : 0))
            return true;
    }
    return false;
}

void c_GUIB_TreeView::iPaintRow(Walk& walk, TreeList* list, const TreeListNode* node, int64_t x, uint32_t depth,
                                bool first) {
    const Metrics& m = *walk.metrics;
    c_GUIB_Bitmap* image = walk.image;
    const int64_t top = walk.y, bottom = top + m.rowHeight, cy = FloorHalf(top + bottom);
    const int32_t textTop = Clamp32(cy - m.lineHeight / 2);
    const int32_t textX = Clamp32(x + walk.shift);
    const bool selected = (node->flags & TL_NODE_SELECTED) != 0;
    if (selected) {
        GUIB_Rect box{textX, textTop, textX, textTop};
        m.font->MeasureText(GUIB_TEXT_WIDE, node->text1, &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        image->SetDrawColor(m_FillColors[GUIB_SLOT_HOVER]);
        image->FillRect(box);
    }
    m.font->iOutTextRect(image, m_TextColors[selected ? GUIB_SLOT_HOVER : GUIB_SLOT_NORMAL], GUIB_TEXT_WIDE,
                         node->text1,
                         GUIB_Rect{textX, textTop, Clamp32(walk.textRight), Clamp32(int64_t(textTop) + m.lineHeight)});

    const int64_t iconX = x - m.iconColumn;
    const int32_t y = Clamp32(cy);
    if (depth > 0) {
        // From the parent's icon column across to the text, and up towards the previous sibling (the first child
        // reaches up to just below its parent's icon). Levels further left continue where an ancestor still has
        // nodes below the one being drawn. Positions are tested before scrolling, drawn after.
        image->SetDrawColor(m_TextColors[GUIB_SLOT_NORMAL]);
        const int64_t parentX = iconX - m.indent;
        const int32_t px = Clamp32(parentX + walk.shift);
        image->DrawLine(px, y, Clamp32(x - 2 + walk.shift), y);
        const int64_t reach = first ? cy - m.rowHeight + m_Icons[kIconFolderOpen]->GetWidth() / 2 : cy - m.rowHeight;
        image->DrawLine(px, y, px, Clamp32(reach));
        const TreeList* ancestor = list->GetParentList();
        for (int64_t lx = parentX - m.indent; lx > 0 && ancestor; lx -= m.indent) {
            if (ancestor->GetDrawCursor() < ancestor->GetCount())
                image->DrawLine(Clamp32(lx + walk.shift), y, Clamp32(lx + walk.shift), Clamp32(cy - m.rowHeight));
            ancestor = ancestor->GetParentList();
        }
    }
    if (!(node->flags & TL_NODE_NOICON)) {
        const c_GUIB_Bitmap* icon = iIconOf(node);
        const int32_t w = icon->GetWidth(), h = icon->GetHeight();
        icon->BlendRect(image, Clamp32(iconX + walk.shift - w / 2), Clamp32(cy - h / 2), 0, 0, w, h);
    }
}

// The icon of an expandable node toggles it; the text selects it. True when the row took the point.
bool c_GUIB_TreeView::iHitRow(Walk& walk, TreeList* list, uint32_t index, const TreeListNode* node, int64_t x) {
    const Metrics& m = *walk.metrics;
    const int64_t top = walk.y, bottom = top + m.rowHeight;
    const int64_t px = walk.click.x, py = walk.click.y;
    if (py < top || py > bottom) return false;
    const int64_t cy = FloorHalf(top + bottom);
    const int64_t textX = x + walk.shift;
    if ((node->flags & TL_NODE_EXPANDABLE) && !(node->flags & TL_NODE_NOICON)) {
        const c_GUIB_Bitmap* icon = m_Icons[(node->flags & TL_NODE_EXPANDED) ? kIconFolderOpen : kIconFolder];
        const int64_t left = textX - m.iconColumn - icon->GetWidth() / 2, iconTop = cy - icon->GetHeight() / 2;
        if (left <= px && px <= left + icon->GetWidth() && iconTop <= py && py <= iconTop + icon->GetHeight()) {
            walk.list = list;
            walk.index = index;
            walk.toggle = true;
            return true;
        }
    }
    if (textX <= px && px <= textX + TextWidth(m.font, node->text1)) {
        walk.list = list;
        walk.index = index;
        return true;
    }
    return false;
}

int64_t c_GUIB_TreeView::iMeasureContent(const Metrics& metrics) {
    Walk walk;
    walk.mode = Walk::kMeasure;
    walk.metrics = &metrics;
    walk.widest = 0;
    iWalkList(walk, m_Root, metrics.firstTextX, 0, nullptr, 0);
    return std::min(walk.widest + m_LeftMargin, kMaxContent);
}

// ---------------------------------------------------------------------------------------------------------------
// Layout and paint

// Which bars the content needs, decided once from the content size: a bar narrows the room for the other, so a
// horizontal bar may bring the vertical one, never the other way round after it was decided.
void c_GUIB_TreeView::iLayout() {
    Metrics metrics;
    const bool font = iMetrics(&metrics);
    const int64_t rows = m_Root ? m_Root->GetVisibleCount() : 0;
    const int64_t height = font ? std::min(m_TopMargin + rows * metrics.rowHeight, kMaxContent) : 0;
    if (!m_LayoutPending && height == m_LastContentHeight && metrics.font == m_MeasuredFont) return;
    m_ContentWidth = (font && m_Root && m_Root->GetCount()) ? iMeasureContent(metrics) : 0;
    m_MeasuredFont = metrics.font;
    m_LastContentHeight = height;
    m_LayoutPending = false;

    const auto clientHeight = [&](bool horizontal) {
        const GUIB_Rect r = iClientRect(false, horizontal);
        return int64_t(r.bottom - r.top);
    };
    const auto clientWidth = [&](bool vertical) {
        const GUIB_Rect r = iClientRect(vertical, false);
        return int64_t(r.right - r.left);
    };
    bool vertical = font && height > clientHeight(false);
    const bool horizontal = font && m_ContentWidth > clientWidth(vertical);
    if (horizontal && !vertical) vertical = height > clientHeight(true);

    const GUIB_Rect client = iClientRect(vertical, horizontal);
    const int64_t clientW = client.right - client.left, clientH = client.bottom - client.top;
    const int64_t width = std::max(m_ContentWidth, clientW);
    iPlaceBar(kVertical, vertical, float(height + m_TopMargin), float(clientH), float(metrics.rowHeight), horizontal);
    iPlaceBar(kHorizontal, horizontal, float(width + 1), float(clientW), float(metrics.lineHeight), vertical);
}

void c_GUIB_TreeView::iPlaceBar(int which, bool show, float max, float page, float step, bool otherShown) {
    c_GUIB_ScrollBar*& bar = m_Bars[which];
    if (!show) {
        m_Offset[which] = 0;
        if (!bar) return;
        c_GUIB_ScrollBar* gone = bar;
        bar = nullptr;
        gone->Release();  // ours
        gone->Release();  // the one a parent holds for its child
        return;
    }
    const int32_t size = int32_t(std::min<uint32_t>(Property(m_Manager, GUIB_PROP_BAR_SIZE, 16), 0x7FFF));
    const int32_t w = m_Local.right, h = m_Local.bottom;
    const GUIB_Rect place = which == kVertical ? GUIB_Rect{w - size, 0, w, h - (otherShown ? size : 0)}
                                               : GUIB_Rect{0, h - size, w - (otherShown ? size : 0), h};
    const int32_t pw = std::max(place.right - place.left, 0), ph = std::max(place.bottom - place.top, 0);
    ScrollParams params{0.0f, max, 0.0f, page, step, which == kVertical ? GUIB_SB_VERTICAL : GUIB_SB_HORIZONTAL};
    if (!bar) {
        GUIB_CreateInfo info{.x = place.left,
                             .y = place.top,
                             .width = pw,
                             .height = ph,
                             .parent = this,
                             .manager = m_Manager,
                             .handler = iBarEvent,
                             .user = GUIB_Param(this)};
        bar = new c_GUIB_ScrollBar(&info);
        bar->AddRef();
        bar->SetFrameStyle(bar->GetFrameStyle() | GUIB_FRAME);
    } else {
        ScrollParams old{};
        bar->GetParams(&old);
        params.value = old.value;
        if (bar->GetWidth() != pw || bar->GetHeight() != ph) bar->SetSize(pw, ph);
        bar->SetPosition(place.left, place.top);
    }
    bar->SetParams(&params);
    // A shorter range may have pulled the value back: the rows follow the bar.
    bar->GetParams(&params);
    const float value = std::trunc(params.value);
    m_Offset[which] = value > 0.0f ? -Clamp32(int64_t(value)) : 0;
}

void c_GUIB_TreeView::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    iLayout();
    const int32_t w = m_Local.right, h = m_Local.bottom;

    // The strips under the bars stay clear, the corner between two bars takes the background.
    surface->SetDrawColor(0);
    for (const c_GUIB_ScrollBar* bar : m_Bars)
        if (bar)
            surface->FillRect(bar->GetX(), bar->GetY(), bar->GetX() + bar->GetWidth(), bar->GetY() + bar->GetHeight());
    if (m_Bars[kVertical] && m_Bars[kHorizontal]) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_NORMAL]);
        surface->FillRect(m_Bars[kVertical]->GetX(), m_Bars[kHorizontal]->GetY(), w, h);
    }
    const bool rows = m_Root && m_Root->GetCount();
    if (!rows) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_NORMAL]);
        surface->FillRect(0, 0, w, h);
    }
    if (m_FrameStyle & GUIB_FRAME) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->DrawLine(0, 0, w - 1, 0);
        surface->DrawLine(w - 1, 1, w - 1, h - 2);
        surface->DrawLine(w - 1, h - 1, 0, h - 1);
        surface->DrawLine(0, h - 2, 0, 1);
    }

    Metrics metrics;
    const bool font = iMetrics(&metrics);
    const GUIB_Rect& client = metrics.client;
    const int32_t cw = client.right - client.left, ch = client.bottom - client.top;
    if (rows && cw > 0 && ch > 0) {
        // The rows are drawn into an image of the client's size, scrolled by the offsets, then copied in whole.
        if (!m_RowImage) m_RowImage = new c_GUIB_Bitmap(0, 0);
        if ((m_RowImage->GetWidth() != cw || m_RowImage->GetHeight() != ch) && !m_RowImage->Resize(cw, ch)) return;
        m_RowImage->SetDrawColor(m_FillColors[GUIB_SLOT_NORMAL]);
        m_RowImage->FillRect(0, 0, cw, ch);
        if (font) {
            Walk walk;
            walk.mode = Walk::kPaint;
            walk.metrics = &metrics;
            walk.image = m_RowImage;
            walk.shift = m_Offset[kHorizontal];
            walk.textRight = std::max<int64_t>(m_ContentWidth, cw) + 1 + walk.shift;
            // One row past the bottom: its lines reach up into the last row shown.
            walk.limit = int64_t(ch) + metrics.rowHeight;
            const int64_t row = metrics.firstRowY < 0 ? -metrics.firstRowY / metrics.rowHeight : 0;
            walk.y = metrics.firstRowY + row * metrics.rowHeight;
            iWalkFromRow(walk, uint64_t(row));
        }
        m_RowImage->CopyRect(surface, client.left, client.top, 0, 0, cw, ch);
    }
    Invalidate(nullptr);
}
