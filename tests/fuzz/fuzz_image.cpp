// The BMP and TGA readers on hostile files (the first byte picks the reader): overflowing sizes, colour-map
// indices past the map, run-length packets past the end, short files. They must load or fail cleanly, and a
// loaded picture must convert into a bitmap.
#include <cstdint>
#include <cstdlib>

#include "fuzz_guib_support.h"
#include "guib/bitmap.h"
#include "guib/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzguib::Start("fuzz-image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const bool tga = data[0] & 1;
    // Pictures between a million pixels and the readers' limit only cost time here (allocating and clearing tens of
    // megabytes per run would slow the search to a crawl); sizes past the limit, overflowing ones included, are
    // refused before any allocation and stay in.
    auto le = [&](size_t at, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n && 1 + at + i < size; ++i) v |= uint64_t(data[1 + at + i]) << (8 * i);
        return v;
    };
    const uint64_t w = tga ? le(12, 2) : le(18, 4), h = tga ? le(14, 2) : le(22, 4);
    const uint64_t rows = tga ? h : uint64_t(std::abs(int64_t(int32_t(uint32_t(h)))));
    const uint64_t pixels = w * rows;  // both below 2^32: no wrap-around
    if (pixels > (1u << 20) && pixels <= GUIB_IMAGE_MAX_BYTES / 2) return 0;
    const char* name = tga ? "pic.tga" : "pic.bmp";
    const std::string path = fuzzguib::PutFile(name, data + 1, size - 1);
    GUIB_Image image;
    if (ImageLoad(path.c_str(), &image)) {
        if (image.dataSize != uint64_t(image.width) * image.height * image.bytesPerPixel) abort();
        if (image.dataSize && !image.pixels) abort();
        const bool small = uint64_t(image.width) * image.height <= 65536;
        ImageFree(&image);
        if (small) {
            c_GUIB_Bitmap bitmap(path.c_str());
            bitmap.Stretch(7, 3);
        }
    } else if (image.pixels) {
        abort();
    }
    return 0;
}
