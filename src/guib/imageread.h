// Small helpers shared by the image readers (private to the toolkit).
#pragma once

#include <cstdint>
#include <cstring>

#include "bigfile/bigfile.h"
#include "guib/image.h"
#include "system/system.h"

namespace guib_image {

// Reads exactly `count` bytes unless the file ends first; answers the bytes read.
inline uint32_t ReadUpTo(BF_Handle file, void* buffer, uint32_t count) {
    uint32_t total = 0;
    while (total < count) {
        uint32_t got = BF_Read(file, static_cast<uint8_t*>(buffer) + total, count - total);
        if (got == 0) break;
        total += got;
    }
    return total;
}
inline bool ReadExact(BF_Handle file, void* buffer, uint32_t count) {
    return ReadUpTo(file, buffer, count) == count;
}

inline uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Fills in the record and allocates a zeroed pixel buffer of width x height x bytesPerPixel, refusing sizes past
// the readers' limit. An empty picture gets no buffer and succeeds.
inline bool AllocImage(GUIB_Image* image, uint64_t width, uint64_t height, uint32_t bytesPerPixel) {
    const bool sane = width <= (1u << 30) && height <= (1u << 30) && bytesPerPixel <= 4;
    const uint64_t bytes = sane ? width * height * bytesPerPixel : 0;
    if (!sane || bytes > GUIB_IMAGE_MAX_BYTES) {
        std::memset(image, 0, sizeof *image);
        return false;
    }
    image->width = uint32_t(width);
    image->height = uint32_t(height);
    image->bytesPerPixel = bytesPerPixel;
    image->dataSize = uint32_t(bytes);
    image->pixels = nullptr;
    if (bytes == 0) return true;
    image->pixels = static_cast<uint8_t*>(MemAllocTagged(size_t(bytes), "Image data", TAG_GUIB));
    if (!image->pixels) {
        std::memset(image, 0, sizeof *image);
        return false;
    }
    std::memset(image->pixels, 0, size_t(bytes));
    return true;
}

}  // namespace guib_image
