// The JPEG reader on hostile files: the library's fatal errors must end the load cleanly, with nothing left
// allocated, and a loaded picture must hold exactly width x height x 3 bytes.
#include <cstdint>
#include <cstdlib>

#include "fuzz_guib_support.h"
#include "guib/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzguib::Start("fuzz-jpeg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = fuzzguib::PutFile("pic.jpg", data, size);
    GUIB_Image image;
    if (ImageLoad(path.c_str(), &image)) {
        if (image.bytesPerPixel != 3 || image.dataSize != uint64_t(image.width) * image.height * 3) abort();
        ImageFree(&image);
    } else if (image.pixels) {
        abort();
    }
    return 0;
}
