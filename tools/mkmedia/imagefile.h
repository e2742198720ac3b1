// Image files written from the toolkit's bitmaps (pixels 0xAARRGGBB, top row first): the three formats the setup
// reads (BMP, TGA, JPEG) and the icon files its shortcuts point at.
#pragma once

#include <string>

class c_GUIB_Bitmap;

namespace mkmedia {

// 24-bit BMP, rows bottom-up.
std::string EncodeBmp(const c_GUIB_Bitmap& image);
// TGA: 32 bits with alpha, uncompressed, top row first (skin images); or 24 bits run-length coded, bottom row
// first (pictures).
std::string EncodeTga32(const c_GUIB_Bitmap& image);
std::string EncodeTgaRle24(const c_GUIB_Bitmap& image);
// Baseline JPEG of the given quality (1..100).
std::string EncodeJpeg(const c_GUIB_Bitmap& image, int quality);
// A Windows icon holding the image (at most 256 x 256) as a 32-bit bitmap with its mask.
std::string EncodeIco(const c_GUIB_Bitmap& image);

// By the file name's extension: bmp, tga (24-bit RLE), jpg. Empty for another extension.
std::string EncodePicture(const c_GUIB_Bitmap& image, const std::string& fileName);

}  // namespace mkmedia
