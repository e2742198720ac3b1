// The page body: measure every item, place them (pinned ones at the edges, the rest spread with equal spacing),
// then make one child per item. Options and links remember their flag or target in small owned arrays.
#include "wizard/pagebody.h"

#include "engine/state.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/theme.h"
#include "system/system.h"
#include "wizard/bodyparts.h"
#include "wizard/launch.h"

namespace {

// The caption colour of an option at rest; under the pointer the caption takes
// INST_PAGE_TEXT_COLOUR, the colour of the plain texts.
constexpr uint32_t kOptionTextColour = 0xFFF0F0A6;

bool iIsOption(const INST_PageItem& item) {
    return item.kind == INST_ITEM_OPTION;
}

}  // namespace

// Works in two passes: the first sets each item's column and height and leaves y at 0, the second
// sets y, because the spacing depends on the sum of all heights. It creates no objects and only
// fills `places`.
void INST_PlacePageItems(const INST_PageItem* items, uint32_t count, int32_t width, int32_t height,
                         const c_GUIB_Font* font, const c_GUIB_Font* large, int32_t gap, INST_ItemPlace* places) {
    if (!items || !places) return;
    if (count > INST_PAGE_ITEMS_MAX) count = INST_PAGE_ITEMS_MAX;
    const int32_t defaultMargin = width / 10;
    for (uint32_t k = 0; k < count; ++k) {
        const INST_PageItem& item = items[k];
        // A margin of 0 selects the default, so an item cannot ask for no margin at all. In a body
        // 400 wide the default is 40, which leaves a column of 320.
        const int32_t margin = item.margin ? item.margin : defaultMargin;
        const int32_t column = width - 2 * margin;
        int32_t textHeight = -2;  // no child: no height at all
        if (font) {
            switch (item.kind) {
                case INST_ITEM_TEXT:
                case INST_ITEM_LINK:
                    textHeight = font->MeasureWrappedHeight(GUIB_TEXT_8BIT, item.text, column);
                    break;
                case INST_ITEM_LARGE_TEXT:
                    textHeight = (large ? large : font)->MeasureWrappedHeight(GUIB_TEXT_8BIT, item.text, column);
                    break;
                case INST_ITEM_OPTION:
                    // The caption is measured in the narrower space beside the box, but the place
                    // keeps the full column because the box lies inside it.
                    textHeight = font->MeasureWrappedHeight(GUIB_TEXT_8BIT, item.text, column - gap);
                    break;
                default:
                    break;
            }
        }
        // The -2 of an item without a child cancels the 2 added here, giving height 0. Without a
        // font every item ends up that way.
        places[k] = INST_ItemPlace{margin, 0, column, textHeight + 2};
    }
    if (count == 0) return;

    // Pinned items first; the others share what is left between them.
    int64_t top = 0;
    uint32_t first = 0;
    if (items[0].pin) {
        places[0].y = 0;
        top = places[0].height + 1;
        first = 1;
    }
    int64_t bottom = height;
    uint32_t end = count;
    // A single item is handled as the first one only, so with any pin it goes to the top edge,
    // even with INST_PIN_BOTTOM.
    if (count > 1 && items[count - 1].pin) {
        end = count - 1;
        bottom = height - places[end].height + 1;
        places[end].y = static_cast<int32_t>(bottom);
    }
    // An option right after an option joins its block: no spacing between them. The item before the first one of
    // the range counts as a text.
    int64_t sum = 0;
    // Starts at 1 for the space after the last item. Example: height 200, a pinned text 30 high,
    // two options of 20 and an empty item. Then top is 31, sum is 40 and gaps is 3 (before the
    // option block, before the empty item, at the end), so spacing is (200 - 40 - 31) / 3 = 43 and
    // the options land at 74 and 94.
    uint32_t gaps = 1;
    for (uint32_t k = first; k < end; ++k) {
        sum += places[k].height;
        if (!(k > first && iIsOption(items[k]) && iIsOption(items[k - 1]))) ++gaps;
    }
    uint32_t spacing = 0;
    // When the items are taller than the free range the spacing stays 0 and they are stacked
    // without gaps. The test also keeps a negative difference out of the unsigned cast. A
    // remainder of the division stays below the last item.
    if (bottom >= top && sum <= bottom - top) spacing = static_cast<uint32_t>(bottom - sum - top) / gaps;
    int64_t y = top;
    for (uint32_t k = first; k < end; ++k) {
        // Must be the same condition as in the counting loop above, or the spacings handed out no
        // longer add up to the free height.
        if (!(k > first && iIsOption(items[k]) && iIsOption(items[k - 1]))) y += spacing;
        places[k].y = static_cast<int32_t>(y);
        y += places[k].height;
    }
}

// Places are computed for the whole list first, then the two arrays are sized by counting, and
// only then are the children made, in item order.
c_INST_PageBody::c_INST_PageBody(const GUIB_CreateInfo* info, const INST_PageItem* items, uint32_t count)
    : c_GUIB_Object(info) {
    if (!items) count = 0;
    if (count > INST_PAGE_ITEMS_MAX) count = INST_PAGE_ITEMS_MAX;
    const uint32_t boxSide = GUIB_ThemeNumber(m_Manager, GUIB_PROP_BOX_SIZE, 10);
    // The box plus half its side as space before the caption: a side of 10 gives 15.
    const int32_t gap = static_cast<int32_t>(boxSide + boxSide / 2);
    c_GUIB_Font* font = nullptr;
    if (GetFont(GUIB_SLOT_NORMAL, &font) != 0 || !font) {
        MarkDirty();
        return;
    }
    const int32_t width = GetWidth();
    INST_ItemPlace places[INST_PAGE_ITEMS_MAX];
    INST_PlacePageItems(items, count, width, GetHeight(), font, g_Installer.largeFont, gap, places);

    uint32_t options = 0, links = 0;
    for (uint32_t k = 0; k < count; ++k) {
        options += items[k].kind == INST_ITEM_OPTION;
        links += items[k].kind == INST_ITEM_LINK;
    }
    // Without options the array stays null and the count 0, which the loops over it and the
    // destructor accept.
    if (options) m_Options = static_cast<Option*>(MemAllocTagged(options * sizeof(Option), "ComboList", TAG_MAIN));
    if (links) m_Links = static_cast<Link*>(MemAllocTagged(links * sizeof(Link), "LinkList", TAG_MAIN));

    for (uint32_t k = 0; k < count; ++k) {
        const INST_PageItem& item = items[k];
        const INST_ItemPlace& place = places[k];
        // Every child reports to the same static handler and carries this body as its user value,
        // which is how the handler finds the arrays.
        GUIB_CreateInfo child{.x = place.x,
                              .y = place.y,
                              .width = place.width,
                              .height = place.height,
                              .parent = this,
                              .manager = m_Manager,
                              .handler = iChildEvent,
                              .user = GUIB_Param(this)};
        switch (item.kind) {
            case INST_ITEM_TEXT:
            case INST_ITEM_LARGE_TEXT: {
                // The label reaches 2 pixels past the measured column on both sides: x 40 and
                // width 320 become 38 and 324.
                child.x -= 2;
                child.width += 4;
                auto* label = new c_GUIB_Label(&child);
                label->SetFrameStyle(0);
                label->SetColor(GUIB_SLOT_BACKGROUND, 0);
                label->SetTextColor(GUIB_SLOT_NORMAL, INST_PAGE_TEXT_COLOUR);
                label->SetTextAlignment(GUIB_LABEL_WRAP);
                label->SetText(item.text);
                // Without a large font the label keeps its normal one, matching the fallback used
                // when the text was measured.
                if (item.kind == INST_ITEM_LARGE_TEXT && g_Installer.largeFont)
                    label->SetFont(g_Installer.largeFont, GUIB_SLOT_NORMAL);
                break;
            }
            case INST_ITEM_OPTION: {
                auto* box = new c_GUIB_CheckBox(&child);
                box->SetFrameStyle(0);
                box->SetColor(GUIB_SLOT_BACKGROUND, 0);
                box->SetTextColor(GUIB_SLOT_HOVER, INST_PAGE_TEXT_COLOUR);
                box->SetTextColor(GUIB_SLOT_NORMAL, kOptionTextColour);
                box->SetCaption(item.text);
                box->SetCheckState(item.flag ? static_cast<uint32_t>(*item.flag) : 0);
                // Only boxes recorded here are found by the event handler and by RefreshOptions.
                if (m_Options) m_Options[m_OptionCount++] = Option{box, item.flag};
                break;
            }
            case INST_ITEM_LINK: {
                auto* button = new c_GUIB_Button(&child);
                button->SetFrameStyle(0);
                for (uint32_t slot : {GUIB_SLOT_NORMAL, GUIB_SLOT_HOVER, GUIB_SLOT_PRESSED}) button->SetColor(slot, 0);
                // Links take their colours from the body's own text colour slots, so they follow
                // what is set there when the body is built.
                button->SetTextColor(GUIB_SLOT_NORMAL, m_TextColors[GUIB_SLOT_SPARE]);
                button->SetTextColor(GUIB_SLOT_HOVER, m_TextColors[GUIB_SLOT_BACKGROUND]);
                button->SetTextColor(GUIB_SLOT_PRESSED, m_TextColors[GUIB_SLOT_SPARE]);
                button->SetText(item.text);
                if (m_Links) m_Links[m_LinkCount++] = Link{button, item.target};
                break;
            }
            default:
                break;
        }
    }
    // Gives back the reference obtained from GetFont, which was needed only for measuring.
    font->Release();
    MarkDirty();
}

// Frees just the two arrays; the flags and target strings they point to belong to the caller.
c_INST_PageBody::~c_INST_PageBody() {
    MemFree(m_Options);
    MemFree(m_Links);
    m_Options = nullptr;
    m_Links = nullptr;
    m_OptionCount = m_LinkCount = 0;
}

void c_INST_PageBody::Paint() {
    if (!m_Surface) return;
    if (m_FrameStyle & GUIB_FRAME) {
        m_Surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        m_Surface->FrameRectFilled(m_Local, m_FillColors[GUIB_SLOT_BACKGROUND]);
    } else {
        m_Surface->SetDrawColor(m_FillColors[GUIB_SLOT_BACKGROUND]);
        m_Surface->FillRect(m_Local);
    }
    Invalidate(nullptr);
}

// Needed for bodies kept between shows: the uninstall page clears its flag on each show and calls
// this so the box does not keep an old check mark.
void c_INST_PageBody::RefreshOptions() {
    for (uint32_t i = 0; i < m_OptionCount; ++i)
        if (m_Options[i].flag) m_Options[i].box->SetCheckState(static_cast<uint32_t>(*m_Options[i].flag));
}

// Identifies the sender by comparing its pointer with the recorded children. Returns 1 when a link
// or option matched, 0 for other senders and codes.
uint32_t c_INST_PageBody::iChildEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    auto* body = reinterpret_cast<c_INST_PageBody*>(user);
    if (!body) return 0;
    if (code == GUIB_EV_BUTTON_CLICK) {
        for (uint32_t i = 0; i < body->m_LinkCount; ++i) {
            if (body->m_Links[i].button != object) continue;
            INST_OpenAddress(body->m_Links[i].target);
            return 1;
        }
    } else if (code == GUIB_EV_CHECKBOX_TOGGLE) {
        for (uint32_t i = 0; i < body->m_OptionCount; ++i) {
            if (body->m_Options[i].box != object) continue;
            if (body->m_Options[i].flag) *body->m_Options[i].flag = static_cast<int32_t>(a);
            return 1;
        }
    }
    return 0;
}
