// The skin images of the setup: the image ids the widgets look up in the manager's image table and the files they
// are loaded from, in load order.
#pragma once

#include <cstdint>

struct GUIB_SkinImage {
    uint32_t id;
    const char* file;
};

inline constexpr GUIB_SkinImage GUIB_SKIN_IMAGES[] = {
    {9, "Icons\\Icon_combo.tga"},
    {10, "Icons\\Icon_combo_mo.tga"},
    {1, "Icons\\Icon_scroll_up.tga"},
    {2, "Icons\\Icon_scroll_up_mo.tga"},
    {3, "Icons\\Icon_scroll_dn.tga"},
    {4, "Icons\\Icon_scroll_dn_mo.tga"},
    {5, "Icons\\Icon_scroll_lf.tga"},
    {6, "Icons\\Icon_scroll_lf_mo.tga"},
    {7, "Icons\\Icon_scroll_rg.tga"},
    {8, "Icons\\Icon_scroll_rg_mo.tga"},
    {11, "Icons\\Icon_slide.tga"},
    {12, "Icons\\Icon_slide_mo.tga"},
    {20, "Icons\\Icon_scrollbutton.tga"},
    {21, "Icons\\Icon_scrollbutton_down.tga"},
    {22, "Icons\\Icon_scrollbutton_up.tga"},
    {23, "Icons\\Icon_scrollbutton_scroll.tga"},
    {26, "Icons\\ft_file.tga"},
    {24, "Icons\\ft_dir.tga"},
    {25, "Icons\\ft_dir_o.tga"},
};
