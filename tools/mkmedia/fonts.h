// Fonts made with the toolkit's own font code from the system's faces: the setup's font files, and the large
// faces the pictures' titles are drawn with.
#pragma once

#include <cstdint>
#include <string>

class c_GUIB_Font;

namespace mkmedia {

struct FontFace {
    const char* family;
    int32_t height;  // < 0 character height, > 0 cell height, in pixels
    int32_t weight;  // 400 regular, 700 bold
};

// The face of "tahoma08.fnt" and of the language fonts, and the one of "tahoma15.fnt" (headings, menu).
constexpr FontFace kTextFace{"DejaVu Sans", -11, 400};
constexpr FontFace kHeadingFace{"Liberation Serif", -21, 700};

// The font of characters 32..255 (the Western code page) built from the face; null with *error set.
c_GUIB_Font* MakeFont(const FontFace& face, std::string* error);
// The same as the bytes of a font file.
bool MakeFontFile(const FontFace& face, std::string* bytes, std::string* error);

}  // namespace mkmedia
