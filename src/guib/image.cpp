// Picks the image reader by the file name's extension.
#include "guib/image.h"

#include <cstring>

#include "bigfile/bigfile.h"
#include "system/system.h"

namespace {

// Folds only A to Z, independent of the locale. Both strings must end together, so "jpg" does not
// match "jpgx".
bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

}  // namespace

int ImageTypeFromExt(const char* extension) {
    if (!extension) return IMAGE_TYPE_NONE;
    if (SameLetters(extension, "bmp")) return IMAGE_TYPE_BMP;
    // "jepg" is the spelling the toolkit always accepted; "jpeg" is not one of its extensions.
    if (SameLetters(extension, "jpg") || SameLetters(extension, "jepg")) return IMAGE_TYPE_JPEG;
    if (SameLetters(extension, "tga")) return IMAGE_TYPE_TGA;
    return IMAGE_TYPE_NONE;
}

void ImageFree(GUIB_Image* image) {
    if (!image) return;
    if (image->pixels) MemFree(image->pixels);
    // Clearing the pointer makes a second call on the same record harmless.
    std::memset(image, 0, sizeof *image);
}

int ImageLoad(const char* fileName, GUIB_Image* image) {
    if (!image) return 0;
    // Done before any other check, so every failure leaves a record without a buffer.
    std::memset(image, 0, sizeof *image);
    if (!fileName) return 0;
    // The extension follows the last '.', unless a '\' comes after it.
    const char* extension = nullptr;
    // Walks back from the end: "dir\a.b.bmp" gives "bmp", while "dir.x\file" stops at the
    // backslash and has no extension.
    for (const char* p = fileName + std::strlen(fileName); p > fileName;) {
        --p;
        if (*p == '\\') break;
        if (*p == '.') {
            extension = p + 1;
            break;
        }
    }
    if (!extension || !*extension) return 0;
    const int type = ImageTypeFromExt(extension);
    if (type == IMAGE_TYPE_NONE) return 0;
    BF_Handle file = BF_Open(fileName, BF_GENERIC_READ);
    if (!file) return 0;
    int result = 0;
    if (type == IMAGE_TYPE_JPEG) {
        // JpegLoad opens the file by name itself, so this handle served only to show that the file
        // can be opened.
        BF_Close(file);
        result = JpegLoad(fileName, image);
    } else {
        result = type == IMAGE_TYPE_BMP ? BmpLoad(file, image) : TgaLoad(file, image);
        BF_Close(file);
    }
    // Works after a reader's own clean-up too, because ImageFree skips a null buffer.
    if (!result) ImageFree(image);
    return result;
}
