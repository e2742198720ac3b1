// PNG encoding with stored deflate blocks: signature, IHDR, one IDAT holding a zlib stream of uncompressed
// blocks (each at most 65535 bytes) with its Adler-32, and IEND; every chunk carries its CRC-32.
#include "png.h"

#include <algorithm>
#include <array>

namespace fnttool {

namespace {

// Turns an array of pixel words into the bytes of a complete PNG file held in a string. EncodePng
// flattens the pixels to rows, wraps those in the zlib stream and hands the finished payloads to
// AddChunk, which frames them with length and checksum. The helpers append to the caller's string,
// so the order of the calls is the order of the bytes in the file.
uint32_t Crc32(const std::string& bytes, size_t from) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) crc = table[(crc ^ uint8_t(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutBig32(std::string* out, uint32_t v) {
    out->push_back(char(v >> 24));
    out->push_back(char(v >> 16));
    out->push_back(char(v >> 8));
    out->push_back(char(v));
}

void AddChunk(std::string* png, const char* type, const std::string& data) {
    PutBig32(png, uint32_t(data.size()));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const size_t start = png->size();
    png->append(type, 4);
    png->append(data);
    PutBig32(png, Crc32(*png, start));
}

}  // namespace

std::string EncodePng(const uint32_t* pixels, int32_t width, int32_t height) {
    std::string raw;  // filter byte 0 and RGB per row
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(char(p >> 16));
            raw.push_back(char(p >> 8));
            raw.push_back(char(p));
        }
    }
    std::string zlib = {char(0x78), char(0x01)};
    size_t at = 0;
    // The body runs at least once, so even empty pixel data yields a final block. With 150000 raw
    // bytes the blocks hold 65535, 65535 and 18930 bytes, and the third alone carries the final
    // bit.
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        zlib.push_back(char(last ? 1 : 0));
        zlib.push_back(char(n & 0xFF));
        zlib.push_back(char(n >> 8));
        // The format wants the length again as its ones' complement, low byte first.
        zlib.push_back(char(~n & 0xFF));
        zlib.push_back(char((~n >> 8) & 0xFF));
        zlib.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        // Reducing at each step keeps both sums below 65521, so b fits the upper 16 bits of the
        // checksum.
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(&zlib, b << 16 | a);

    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBig32(&header, uint32_t(width));
    PutBig32(&header, uint32_t(height));
    header += char(8);               // bits per channel
    header += char(2);               // RGB
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    AddChunk(&png, "IHDR", header);
    AddChunk(&png, "IDAT", zlib);
    AddChunk(&png, "IEND", "");
    return png;
}

}  // namespace fnttool
