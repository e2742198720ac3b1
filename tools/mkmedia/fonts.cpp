// Fonts from the system's faces (see fonts.h).
#include "fonts.h"

#include <cstring>

#include "guib/font.h"
#include "guib/recordstore.h"

namespace mkmedia {

// The caller owns the returned font and must release it.
c_GUIB_Font* MakeFont(const FontFace& face, std::string* error) {
    GUIB_LogFont description{};
    description.height = face.height;
    description.weight = face.weight;
    description.outPrecision = 3;
    description.clipPrecision = 2;
    description.quality = 1;
    description.pitchAndFamily = 0x22;
    // Copies at most one byte less than the field holds; the zeroed description supplies the
    // terminator.
    std::strncpy(description.faceName, face.family, sizeof description.faceName - 1);
    c_GUIB_Font* font = new c_GUIB_Font();
    // Starts at character 32 and takes 224 of them, so the last is 32 + 224 - 1 = 255. A build
    // that reports success but yields no glyphs is treated as a failure too.
    const int result = font->BuildFromSystemFont(&description, 32, 224);
    if (result != 0 || font->GetGlyphCount() == 0) {
        font->Release();
        *error = std::string("no system face can be found for \"") + face.family +
                 "\" (scripts/deps.sh installs the DejaVu and Liberation fonts)";
        return nullptr;
    }
    return font;
}

bool MakeFontFile(const FontFace& face, std::string* bytes, std::string* error) {
    c_GUIB_Font* font = MakeFont(face, error);
    if (!font) return false;
    c_GUIB_Store* store = new c_GUIB_Store();
    const int result = font->SaveToStore(store, 0);
    // The bytes are copied out here because the image belongs to the store, which is released
    // next.
    if (result == 0) bytes->assign(reinterpret_cast<const char*>(store->GetImage()), store->GetUsed());
    store->Release();
    font->Release();
    if (result != 0)
        *error =
            std::string("the font of \"") + face.family + "\" cannot be stored (error " + std::to_string(result) + ")";
    return result == 0;
}

}  // namespace mkmedia
