// Image file writers (see imagefile.h).
#include "imagefile.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "guib/bitmap.h"

namespace mkmedia {

namespace {

// Low byte first, whatever the host's byte order: 0x1234 is written as 34 12. Put32 builds on
// this, so it is little-endian too.
void Put16(std::string* out, uint32_t value) {
    out->push_back(char(value & 0xFF));
    out->push_back(char(value >> 8 & 0xFF));
}
void Put32(std::string* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
// Drops the top byte, the alpha: 0xFF102030 is written as 30 20 10.
void PutBgr(std::string* out, uint32_t pixel) {
    out->push_back(char(pixel & 0xFF));
    out->push_back(char(pixel >> 8 & 0xFF));
    out->push_back(char(pixel >> 16 & 0xFF));
}

// Rows lie one after another without padding, top row first. Coordinates are not checked, so
// callers must stay within the width and height.
uint32_t Pixel(const c_GUIB_Bitmap& image, int32_t x, int32_t y) {
    return image.GetPixels()[size_t(y) * size_t(image.GetWidth()) + size_t(x)];
}

std::string Lower(std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return text;
}

}  // namespace

std::string EncodeBmp(const c_GUIB_Bitmap& image) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16, so one zero byte follows each row.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::string out;
    out += "BM";
    // The pixels start at 54, behind the 14-byte file header and the 40-byte info header.
    Put32(&out, 54 + stride * uint32_t(height));
    Put32(&out, 0);
    Put32(&out, 54);
    Put32(&out, 40);  // BITMAPINFOHEADER
    Put32(&out, uint32_t(width));
    Put32(&out, uint32_t(height));  // positive: bottom row first
    Put16(&out, 1);
    Put16(&out, 24);
    Put32(&out, 0);  // no compression
    Put32(&out, stride * uint32_t(height));
    Put32(&out, 3780);  // 96 dpi
    Put32(&out, 3780);
    Put32(&out, 0);
    Put32(&out, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) PutBgr(&out, Pixel(image, x, y));
        out.append(stride - uint32_t(width) * 3, '\0');
    }
    return out;
}

std::string EncodeTga32(const c_GUIB_Bitmap& image) {
    std::string out;
    out += char(0);  // no image id
    out += char(0);  // no colour map
    out += char(2);  // true colour, uncompressed
    out.append(5, '\0');
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, uint32_t(image.GetWidth()));
    Put16(&out, uint32_t(image.GetHeight()));
    out += char(32);
    out += char(0x28);  // 8 alpha bits, top row first
    // Low byte first, a pixel comes out as blue, green, red, alpha, the order TGA stores.
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) Put32(&out, Pixel(image, x, y));
    return out;
}

std::string EncodeTgaRle24(const c_GUIB_Bitmap& image) {
    std::string out;
    out += char(0);
    out += char(0);
    out += char(10);  // true colour, run-length coded
    out.append(5, '\0');
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, uint32_t(image.GetWidth()));
    Put16(&out, uint32_t(image.GetHeight()));
    out += char(24);
    out += char(0);  // bottom row first
    const int32_t width = image.GetWidth();
    for (int32_t y = image.GetHeight() - 1; y >= 0; --y) {
        // Packets stay within a row: a run of up to 128 equal pixels, or up to 128 pixels as they are.
        int32_t x = 0;
        while (x < width) {
            // Alpha is masked off before comparing, since it is not written: pixels that differ
            // only in alpha still form one run.
            const uint32_t rgb = Pixel(image, x, y) & 0xFFFFFF;
            int32_t run = 1;
            while (x + run < width && run < 128 && (Pixel(image, x + run, y) & 0xFFFFFF) == rgb) ++run;
            if (run > 1) {
                // The high bit marks a run and the low seven bits hold its length less one: 2
                // pixels give 0x81, 128 give 0xFF.
                out += char(0x80 | (run - 1));
                PutBgr(&out, rgb);
                x += run;
                continue;
            }
            // Collects unequal pixels and stops before one that equals its successor, leaving that
            // pair to the next run. For A B C C C this writes 1, A, B and then 0x82, C. The last
            // pixel of a row has no successor and is taken without comparing.
            int32_t raw = 1;
            while (x + raw < width && raw < 128 &&
                   (x + raw + 1 >= width ||
                    (Pixel(image, x + raw, y) & 0xFFFFFF) != (Pixel(image, x + raw + 1, y) & 0xFFFFFF)))
                ++raw;
            out += char(raw - 1);
            for (int32_t i = 0; i < raw; ++i) PutBgr(&out, Pixel(image, x + i, y));
            x += raw;
        }
    }
    return out;
}

std::string EncodeJpeg(const c_GUIB_Bitmap& image, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, as creation can already
    // report an error. The standard handler ends the process on a fatal error, so this function
    // has no failure result.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer itself and enlarges it as needed; buffer and size are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.GetWidth());
    info.image_height = JDIMENSION(image.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes after
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(image.GetWidth()) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const int32_t y = int32_t(info.next_scanline);
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const uint32_t p = Pixel(image, x, y);
            row[size_t(x) * 3] = uint8_t(p >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    // The buffer came from malloc inside the library and is not freed by jpeg_destroy_compress.
    std::free(buffer);
    return out;
}

std::string EncodeIco(const c_GUIB_Bitmap& image) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    // The mask has one bit per pixel in rows of whole 4-byte units: a width of 48 gives (48 + 31)
    // / 32 = 2 units, 8 bytes, of which 6 are used.
    const uint32_t maskStride = ((uint32_t(width) + 31) / 32) * 4;
    const uint32_t bytes = 40 + uint32_t(width * height) * 4 + maskStride * uint32_t(height);
    std::string out;
    Put16(&out, 0);
    Put16(&out, 1);  // icon
    Put16(&out, 1);  // one image
    // The directory has one byte for each dimension, and 0 stands for 256.
    out += char(width >= 256 ? 0 : width);
    out += char(height >= 256 ? 0 : height);
    out += char(0);
    out += char(0);
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, bytes);
    // The image follows the 6-byte header and its single 16-byte directory entry.
    Put32(&out, 6 + 16);
    Put32(&out, 40);
    Put32(&out, uint32_t(width));
    Put32(&out, uint32_t(height) * 2);  // colour and mask
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 0);
    Put32(&out, bytes - 40);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x) Put32(&out, Pixel(image, x, y));
    for (int32_t y = height - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        // A set bit means transparent, and only pixels with alpha 0 get one. The leftmost pixel is
        // the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        for (int32_t x = 0; x < width; ++x)
            if ((Pixel(image, x, y) >> 24) == 0) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

// The extension is compared without regard to case. A name without a dot or with an unknown
// extension gives an empty string, and alpha is lost in all three formats.
std::string EncodePicture(const c_GUIB_Bitmap& image, const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : Lower(fileName.substr(dot + 1));
    if (extension == "bmp") return EncodeBmp(image);
    if (extension == "tga") return EncodeTgaRle24(image);
    if (extension == "jpg") return EncodeJpeg(image, 90);
    return "";
}

}  // namespace mkmedia
