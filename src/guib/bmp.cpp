// Windows bitmap reader: uncompressed 24-bit and 8-bit (palette) pictures, stored bottom row first (or top row
// first when the height is negative), rows padded to 4 bytes.
#include <cstring>
#include <vector>

#include "guib/imageread.h"

using namespace guib_image;

// The three headers are read in file order, and the seeks skip forward by distances worked out
// from `position`, the count of bytes consumed so far. A read that comes up short fails the whole
// load, and once the buffer exists each failure path frees it before answering 0.
int BmpLoad(uint32_t file, GUIB_Image* image) {
    if (!image) return 0;
    std::memset(image, 0, sizeof *image);
    uint8_t fileHeader[14];
    if (!ReadExact(file, fileHeader, sizeof fileHeader) || Le16(fileHeader) != 0x4D42) return 0;
    const uint32_t dataOffset = Le32(fileHeader + 10);
    uint8_t info[40];
    if (!ReadExact(file, info, sizeof info)) return 0;
    const uint32_t infoSize = Le32(info);
    const int32_t width = int32_t(Le32(info + 4)), height = int32_t(Le32(info + 8));
    const uint16_t bitCount = Le16(info + 14);
    const uint32_t compression = Le32(info + 16), coloursUsed = Le32(info + 32);
    if (compression != 0 || infoSize < 40 || width < 0 || (bitCount != 24 && bitCount != 8)) return 0;
    // Later header versions are longer; their extra fields are not needed.
    uint64_t position = 14 + uint64_t(infoSize);
    if (infoSize > 40 && BF_Seek(file, infoSize - 40, 1) == BF_INVALID_SIZE) return 0;

    const bool topDown = height < 0;
    // Widened before negation, since the lowest 32-bit height has no positive 32-bit counterpart.
    const uint64_t rows = topDown ? uint64_t(-int64_t(height)) : uint64_t(height);
    if (!AllocImage(image, uint64_t(width), rows, 3)) return 0;

    // Zeroed so that a pixel index past a short palette gives black.
    uint8_t palette[256][4] = {};
    if (bitCount == 8) {
        const uint32_t entries = coloursUsed >= 1 && coloursUsed <= 256 ? coloursUsed : 256;
        if (!ReadExact(file, palette, entries * 4)) {
            ImageFree(image);
            return 0;
        }
        position += entries * 4;
    }
    // Pixel data normally follows at once; honour an offset that points further on.
    if (dataOffset > position && BF_Seek(file, dataOffset - position, 1) == BF_INVALID_SIZE) {
        ImageFree(image);
        return 0;
    }
    // An empty picture succeeds without a buffer. Leaving here also keeps a huge width with zero
    // rows, which AllocImage accepts, from sizing the row buffer.
    if (rows == 0 || width == 0) return 1;

    // Rounds up to a multiple of 4: 5 pixels of 24 bits are 15 bytes, stored as 16. The narrowing
    // in the read below loses nothing, because AllocImage has already capped the pixel bytes.
    const uint64_t rowBytes = (uint64_t(width) * (bitCount / 8) + 3) & ~uint64_t(3);
    std::vector<uint8_t> row(rowBytes);
    for (uint64_t fileRow = 0; fileRow < rows; ++fileRow) {
        if (!ReadExact(file, row.data(), uint32_t(rowBytes))) {
            ImageFree(image);
            return 0;
        }
        // With 3 rows stored bottom first, file row 0 lands in y = 2.
        const uint64_t y = topDown ? fileRow : rows - 1 - fileRow;
        uint8_t* out = image->pixels + y * uint64_t(width) * 3;
        if (bitCount == 24) {
            for (int32_t x = 0; x < width; ++x) {
                // The file holds blue, green, red; the record wants red first.
                out[x * 3 + 0] = row[size_t(x) * 3 + 2];
                out[x * 3 + 1] = row[size_t(x) * 3 + 1];
                out[x * 3 + 2] = row[size_t(x) * 3 + 0];
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* entry = palette[row[size_t(x)]];
                out[x * 3 + 0] = entry[2];
                out[x * 3 + 1] = entry[1];
                out[x * 3 + 2] = entry[0];
            }
        }
    }
    return 1;
}
