// The demo's artwork, drawn into the toolkit's bitmaps: the window background, the page headers, the skin images
// of the scroll bars, combo boxes and folder tree, and the icons of the shortcuts.
#pragma once

#include <string>
#include <vector>

class c_GUIB_Bitmap;
class c_GUIB_Font;

namespace mkmedia {

// The faces the titles are drawn with.
struct TitleFonts {
    c_GUIB_Font* large = nullptr;   // the background's title
    c_GUIB_Font* medium = nullptr;  // the headers' title
    c_GUIB_Font* small = nullptr;   // the publisher's name
};

enum class Header {
    Start,
    Welcome,
    Licence,
    Folder,
    Shortcuts,
    Register,
    Network,
    Ready,
    Copying,
    Done,
    DoneRegister,
    DoneNetwork,
    Stop,
    Removed,
};

// Each answers a new bitmap (one reference for the caller).
c_GUIB_Bitmap* DrawBackground(const TitleFonts& fonts);             // 640 x 284
c_GUIB_Bitmap* DrawHeader(Header header, const TitleFonts& fonts);  // 292 x 86

// The skin image of a file name of the folder Icons ("Icon_scroll_up.tga" ...), 16 x 16 with alpha; null for a
// name it does not know.
c_GUIB_Bitmap* DrawSkinImage(const std::string& fileName);
// The skin image files the setup loads, in its load order.
const std::vector<std::string>& SkinImageFiles();

// 32 x 32 icons with alpha for the shortcuts: a globe (web site) and a group of figures (community).
c_GUIB_Bitmap* DrawWebIcon();
c_GUIB_Bitmap* DrawCommunityIcon();

}  // namespace mkmedia
