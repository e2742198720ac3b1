// Font loading from hostile record stores, then every text operation with what was loaded: glyph metrics and
// bitmaps that disagree, code lists that repeat or point nowhere must never lead to a read or write outside a
// buffer. A loaded font saved again must load back with the same glyphs.
#include <cstdint>
#include <cstdlib>

#include "guib/bitmap.h"
#include "guib/font.h"
#include "guib/recordstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    c_GUIB_Store* store = new c_GUIB_Store(data, uint32_t(size));
    c_GUIB_Font* font = new c_GUIB_Font();
    font->LoadFromStore(store, 0);
    store->Release();

    c_GUIB_Bitmap target(64, 32);
    target.SetDrawColor(0);
    target.FillRect(0, 0, 64, 32);
    const char text[] = "Ab c\n\xE9t\xE9 wrapped  words...";
    const WChar wide[] = {'A', 0x20AC, ' ', 'b', '\n', 'c', 0};
    font->DrawText(&target, 0xFF102030, GUIB_TEXT_8BIT, -3, 2, text);
    font->DrawText(&target, 0xFF405060, GUIB_TEXT_WIDE, 5, -4, wide);
    GUIB_Rect box{0, 0, 64, 32};
    font->MeasureText(GUIB_TEXT_8BIT, text, &box, GUIB_ALIGN_HCENTRE | GUIB_ALIGN_BOTTOM);
    font->iOutTextRect(&target, 0xFFFFFFFF, text, GUIB_Rect{2, 2, 40, 30});
    font->iOutTextRect(&target, 0xFF000000, wide, GUIB_Rect{-5, -5, 20, 12});
    font->MeasureWrappedHeight(GUIB_TEXT_8BIT, text, 17);

    // A font without glyphs is stored without a code list, which reads back as "not found".
    c_GUIB_Font* copy = new c_GUIB_Font();
    const int copied = copy->CopyFrom(font);
    if (copied != 0 && !(copied == 14 && font->GetGlyphCount() == 0)) abort();
    if (copy->GetGlyphCount() != font->GetGlyphCount()) abort();
    copy->Release();
    font->Release();
    return 0;
}
