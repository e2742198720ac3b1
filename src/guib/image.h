// Image files (BMP, TGA, JPEG) decoded into plain records of red, green, blue (, alpha) bytes. Files are read
// through BigFile, so they may be plain files or archive members alike.
#pragma once

#include <cstdint>

// Bit 0 of GUIB_Image::flags: the fourth byte of each pixel is alpha.
constexpr uint32_t GUIB_IMAGE_ALPHA = 1;

struct GUIB_Image {
    uint32_t width;
    uint32_t height;
    uint32_t flags;
    uint32_t dataSize;       // width x height x bytesPerPixel
    uint32_t bytesPerPixel;  // 3 or 4
    uint8_t* pixels;         // top row first, no row padding; owned by the caller (free with ImageFree)
};

enum : int {
    IMAGE_TYPE_NONE = 0,
    IMAGE_TYPE_BMP = 1,
    IMAGE_TYPE_JPEG = 2,
    IMAGE_TYPE_TGA = 3,
};

// Picks the reader by the file name's extension and loads the image: 1 on success, 0 on failure (the record then
// holds no buffer).
int ImageLoad(const char* fileName, GUIB_Image* image);
// "bmp" 1, "jpg"/"jepg" 2, "tga" 3 (letters compared without case), 0 for anything else.
int ImageTypeFromExt(const char* extension);
// Readers of an open BigFile handle; 1 on success, 0 on failure (no buffer left behind).
int BmpLoad(uint32_t file, GUIB_Image* image);
int TgaLoad(uint32_t file, GUIB_Image* image);
// Opens the file itself through BigFile.
int JpegLoad(const char* fileName, GUIB_Image* image);
// Frees the pixel buffer of a loaded record and clears it.
void ImageFree(GUIB_Image* image);

// Largest pixel buffer a reader allocates; larger pictures are refused as damaged.
constexpr uint64_t GUIB_IMAGE_MAX_BYTES = 64u * 1024 * 1024;
