// Truevision TGA reader: colour-mapped, true-colour and greyscale pictures, each plain or run-length encoded,
// stored bottom row first unless the descriptor says top-left origin. Data that ends early leaves the rest of the
// picture black; nothing is read or written past the buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "guib/imageread.h"

using namespace guib_image;

namespace {

struct TgaFormat {
    uint32_t type;
    uint32_t pixelBytes;  // input bytes per pixel
    uint32_t outBytes;    // 3 or 4
    const uint8_t* map;
    uint32_t mapEntries;
    uint32_t mapEntryBytes;
};

// 16-bit pixels (and 16-bit colour-map entries) hold 5 bits per channel: x rrrrr ggggg bbbbb.
void From16(uint32_t v, uint8_t* out) {
    out[0] = uint8_t(((v >> 10) & 31) << 3);
    out[1] = uint8_t(((v >> 5) & 31) << 3);
    out[2] = uint8_t((v & 31) << 3);
}

void ConvertPixel(const TgaFormat& f, const uint8_t* in, uint8_t* out) {
    switch (f.type) {
        case 1:
        case 9: {
            uint32_t index = in[0];
            if (f.pixelBytes >= 2) index |= uint32_t(in[1]) << 8;
            if (index >= f.mapEntries) return;  // an index past the map stays black
            const uint8_t* entry = f.map + size_t(index) * f.mapEntryBytes;
            if (f.mapEntryBytes == 2) {
                From16(Le16(entry), out);
            } else {
                out[0] = entry[2];
                out[1] = entry[1];
                out[2] = entry[0];
            }
            return;
        }
        case 2:
        case 10:
            if (f.pixelBytes == 2) {
                From16(Le16(in), out);
                return;
            }
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (f.outBytes == 4) out[3] = f.pixelBytes >= 4 ? in[3] : 255;
            return;
        default:  // greyscale
            out[0] = out[1] = out[2] = in[0];
            return;
    }
}

}  // namespace

int TgaLoad(uint32_t file, GUIB_Image* image) {
    if (!image) return 0;
    std::memset(image, 0, sizeof *image);
    uint8_t header[18];
    if (!ReadExact(file, header, sizeof header)) return 0;
    const uint32_t idLength = header[0], type = header[2];
    const uint32_t mapLength = Le16(header + 5), mapEntryBits = header[7];
    const uint32_t width = Le16(header + 12), height = Le16(header + 14), depth = header[16];
    const uint32_t alphaBits = header[17] & 15;
    const bool topLeft = (header[17] & 32) != 0;

    TgaFormat f{};
    f.type = type;
    f.pixelBytes = (depth + 7) / 8;
    const bool mapped = type == 1 || type == 9, trueColour = type == 2 || type == 10, grey = type == 3 || type == 11;
    if (!mapped && !trueColour && !grey) return 0;
    if (f.pixelBytes == 0 || f.pixelBytes > 4) return 0;
    if (trueColour && depth < 24 && f.pixelBytes != 2) return 0;
    if (type == 10 && depth < 24) return 0;
    f.outBytes = alphaBits != 0 && trueColour && depth >= 24 ? 4 : 3;

    if (idLength && BF_Seek(file, idLength, 1) == BF_INVALID_SIZE) return 0;
    const uint64_t position = 18 + uint64_t(idLength);

    std::vector<uint8_t> map;
    if (mapLength) {
        // 15-bit entries take two bytes, like 15-bit pixels.
        f.mapEntryBytes = (mapEntryBits + 7) / 8;
        map.resize(size_t(mapLength) * f.mapEntryBytes);
        if (ReadUpTo(file, map.data(), uint32_t(map.size())) != map.size()) return 0;
        f.map = map.data();
        f.mapEntries = (f.mapEntryBytes >= 2 && f.mapEntryBytes <= 4) ? mapLength : 0;
    }
    if (mapped && f.mapEntries == 0) return 0;

    // Plain data is whole bytes per pixel (15-bit pixels take two). Run-length data can be longer than that (a
    // packet header per packet), up to one header per pixel, so its bound is larger. Never more than the file
    // still holds.
    const uint64_t bound = uint64_t(width) * height * (type >= 9 ? f.pixelBytes + 1 : f.pixelBytes);
    const uint64_t fileSize = BF_GetSize(file);
    const uint64_t used = position + map.size();
    const uint64_t remaining = fileSize != BF_INVALID_SIZE && fileSize > used ? fileSize - used : 0;
    const uint64_t dataBytes = std::min(bound, remaining);

    if (!AllocImage(image, width, height, f.outBytes)) return 0;
    if (trueColour && alphaBits != 0) image->flags |= GUIB_IMAGE_ALPHA;
    if (image->dataSize == 0) return 1;

    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    const uint64_t have = dataBytes ? ReadUpTo(file, data.data(), uint32_t(dataBytes)) : 0;
    const uint64_t total = uint64_t(width) * height;
    uint8_t* out = image->pixels;
    const uint8_t* in = data.data();
    const uint32_t pb = f.pixelBytes, ob = f.outBytes;

    if (type < 9) {
        const uint64_t count = std::min(total, have / pb);
        for (uint64_t i = 0; i < count; ++i) ConvertPixel(f, in + i * pb, out + i * ob);
    } else {
        // Run-length packets: a header byte, bit 7 set for a run of one repeated value, clear for raw values;
        // (h & 127) + 1 pixels each; packets run on across row ends.
        uint64_t pixel = 0, at = 0;
        while (pixel < total && at < have) {
            const uint8_t h = in[at++];
            const uint64_t n = std::min<uint64_t>((h & 127) + 1, total - pixel);
            if (h & 128) {
                if (have - at < pb) break;
                uint8_t value[4] = {};
                ConvertPixel(f, in + at, value);
                at += pb;
                for (uint64_t k = 0; k < n; ++k) std::memcpy(out + (pixel + k) * ob, value, ob);
                pixel += n;
            } else {
                for (uint64_t k = 0; k < n && have - at >= pb; ++k) {
                    ConvertPixel(f, in + at, out + pixel * ob);
                    at += pb;
                    ++pixel;
                }
                if (have - at < pb && pixel < total) break;
            }
        }
    }

    if (!topLeft) {
        const size_t rowBytes = size_t(width) * ob;
        std::vector<uint8_t> swap(rowBytes);
        for (uint32_t y = 0; y < height / 2; ++y) {
            uint8_t* a = out + size_t(y) * rowBytes;
            uint8_t* b = out + size_t(height - 1 - y) * rowBytes;
            std::memcpy(swap.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, swap.data(), rowBytes);
        }
    }
    return 1;
}
