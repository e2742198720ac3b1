// The page body: most wizard pages are a column of texts, options and link buttons built from a short list of
// items. The body spreads the items over its height, binds each option's check box to an integer flag of the
// caller (a click writes the flag at once) and opens a link's target with the desktop's opener.
#pragma once

#include <cstdint>

#include "guib/object.h"

class c_GUIB_Button;
class c_GUIB_CheckBox;
class c_GUIB_Font;

// Item kinds; any other value is an empty item (no child, no height, but one share of the free height).
enum : uint32_t {
    INST_ITEM_TEXT = 1,
    INST_ITEM_LARGE_TEXT = 2,  // in the large font
    INST_ITEM_OPTION = 3,      // a check box bound to a flag
    INST_ITEM_LINK = 4,        // a button that opens its target
};

// Pins the wizard writes: on the first item the top edge, on the last item the bottom edge. Any non-zero value
// pins; pins on the other items are ignored.
enum : uint32_t {
    INST_PIN_TOP = 4,
    INST_PIN_BOTTOM = 8,
};

// The body accepts this many items and ignores the rest.
constexpr uint32_t INST_PAGE_ITEMS_MAX = 20;

// One item of a page. The flag and the target belong to the caller and must outlive the body; the list itself may
// go once the body is built.
struct INST_PageItem {
    uint32_t kind;
    const char* text;
    uint32_t pin;
    int32_t* flag;       // option: the flag the check box shows and sets (0 clear, 1 set)
    const char* target;  // link: what the link opens
    int32_t margin;      // left and right margin in pixels; 0: a tenth of the body's width
};

// Where an item goes in the body: its text column (x, width) and its band (y, height).
struct INST_ItemPlace {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Lays the items out in a body of width x height: each item is as tall as its text wrapped to its column (plus 2),
// options leave room for their box (`gap`), consecutive options form one block, pinned items sit at the edges and
// the free height is shared equally before each item or block and after the last. `large` measures large texts
// (null: `font`). Fills one place per item (count at most INST_PAGE_ITEMS_MAX).
void INST_PlacePageItems(const INST_PageItem* items, uint32_t count, int32_t width, int32_t height,
                         const c_GUIB_Font* font, const c_GUIB_Font* large, int32_t gap, INST_ItemPlace* places);

class c_INST_PageBody : public c_GUIB_Object {
  public:
    // Builds the children from the items (at most INST_PAGE_ITEMS_MAX are taken). Without a default font the body
    // stays empty.
    c_INST_PageBody(const GUIB_CreateInfo* info, const INST_PageItem* items, uint32_t count);
    ~c_INST_PageBody() override;

    // Fills the body in fill colour slot 1, with a one-pixel frame in slot 3 when frame style bit 31 is set.
    void Paint() override;

    // Shows each bound flag's current value again in its check box (for a flag changed by someone else).
    void RefreshOptions();

    // Parts, for the wizard and for tests.
    uint32_t GetOptionCount() const { return m_OptionCount; }
    c_GUIB_CheckBox* GetOption(uint32_t index) const { return index < m_OptionCount ? m_Options[index].box : nullptr; }
    uint32_t GetLinkCount() const { return m_LinkCount; }
    c_GUIB_Button* GetLink(uint32_t index) const { return index < m_LinkCount ? m_Links[index].button : nullptr; }

  private:
    struct Option {
        c_GUIB_CheckBox* box;
        int32_t* flag;
    };
    struct Link {
        c_GUIB_Button* button;
        const char* target;
    };
    static uint32_t iChildEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);

    Option* m_Options = nullptr;  // one per option item, in item order
    uint32_t m_OptionCount = 0;
    Link* m_Links = nullptr;  // one per link item, in item order
    uint32_t m_LinkCount = 0;
};
