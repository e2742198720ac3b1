// Pieces the licence, destination and copying bodies share: the record of a body that paints nothing itself, the
// theme's line height that lays them out, and the light text colour of the page area with the centred heading
// line that tops a page.
#pragma once

#include <cstdint>

#include "guib/font.h"
#include "guib/object.h"
#include "guib/widgets/label.h"
#include "guib/widgets/theme.h"
#include "strings/strings.h"

// Text on the page area.
constexpr uint32_t INST_PAGE_TEXT_COLOUR = 0xFFE7E3CEu;

// The theme's line height; 16 without a manager.
inline int32_t INST_LineHeight(const c_GUIB_Manager* manager) {
    return int32_t(GUIB_ThemeNumber(manager, GUIB_PROP_BAR_SIZE, 16));
}

// The creation record of a child of `parent`, in the parent's manager, reporting to `handler` with `user`.
inline GUIB_CreateInfo INST_ChildRecord(c_GUIB_Object* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                        GUIB_Handler handler = nullptr, GUIB_Param user = 0) {
    return {.x = x,
            .y = y,
            .width = width,
            .height = height,
            .parent = parent,
            .manager = parent ? parent->GetManager() : nullptr,
            .handler = handler,
            .user = user};
}

// The creation record of a body without a surface of its own: only its children paint.
inline GUIB_CreateInfo INST_WithoutSurface(const GUIB_CreateInfo* info) {
    GUIB_CreateInfo copy = info ? *info : GUIB_CreateInfo{};
    copy.flags |= GUIB_OF_NOSURFACE;
    return copy;
}

// The heading across the top of a body, one line high: the text of the string, centred, in the page colour. It
// reports to the body's own handler with the body as user value.
inline c_GUIB_Label* INST_AddHeading(c_GUIB_Object* body, int32_t stringId, GUIB_Handler handler) {
    GUIB_CreateInfo info =
        INST_ChildRecord(body, 0, 0, body->GetWidth(), INST_LineHeight(body->GetManager()), handler, GUIB_Param(body));
    auto* heading = new c_GUIB_Label(&info);
    heading->SetTextAlignment(GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE);
    heading->SetTextColor(GUIB_SLOT_NORMAL, INST_PAGE_TEXT_COLOUR);
    heading->SetText(ML_GetString(stringId));
    return heading;
}
