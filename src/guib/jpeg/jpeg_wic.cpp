// JPEG reader on the Windows Imaging Component. The file is read through BigFile (so pictures may be archive
// members) into memory and handed to the component as a stream; the picture comes back as red, green, blue rows
// in the same record the other readers fill, under the same limits.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <objbase.h>
#include <wincodec.h>
// clang-format on

#include <cstring>
#include <vector>

#include "guib/imageread.h"

using namespace guib_image;

namespace {

// Compressed pictures larger than this are refused before they are read into memory.
constexpr int64_t kMaxFileBytes = 64LL * 1024 * 1024;
// Real progressive pictures have a few dozen scans at most. Each scan is decoded over the whole picture, so a small
// file that repeats scans thousands of times would keep the decoder busy for minutes; such files are refused.
constexpr int kMaxScans = 100;

// Counts the scans by walking the markers: segments carry their length, and the coded data after a scan's header
// runs to the next marker (0xFF followed by anything but a stuffed zero or a restart marker).
int CountScans(const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    int scans = 0;
    size_t at = 2;  // after the start-of-image marker
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) return scans;  // damaged: the decoder will say so
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 3 >= size) break;
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 2 + length;
        if (marker != 0xDA) continue;
        if (++scans > kMaxScans) return scans;
        while (at + 1 < size &&
               !(bytes[at] == 0xFF && bytes[at + 1] != 0 && !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7)))
            ++at;
    }
    return scans;
}

template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

// COM for the calling thread while a picture is decoded.
class ComScope {
  public:
    ComScope() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        started_ = result == S_OK || result == S_FALSE;
    }
    ~ComScope() {
        if (started_) CoUninitialize();
    }

  private:
    bool started_ = false;
};

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* bytes) {
    const BF_Handle file = BF_Open(fileName, BF_GENERIC_READ);
    if (!file) return false;
    const uint64_t size = BF_GetSize(file);
    bool ok = size != BF_INVALID_SIZE && size > 0 && size <= uint64_t(kMaxFileBytes);
    if (ok) {
        bytes->resize(size_t(size));
        ok = ReadExact(file, bytes->data(), uint32_t(size));
    }
    BF_Close(file);
    return ok;
}

}  // namespace

int JpegLoad(const char* fileName, GUIB_Image* image) {
    if (!image) return 0;
    std::memset(image, 0, sizeof *image);
    if (!fileName) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, &bytes)) return 0;
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || CountScans(bytes) > kMaxScans) return 0;
    // A file that ends early gets the end-of-image marker it lacks, so the picture decodes as far as it goes.
    if (bytes[bytes.size() - 2] != 0xFF || bytes[bytes.size() - 1] != 0xD9) {
        bytes.push_back(0xFF);
        bytes.push_back(0xD9);
    }

    const ComScope com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    GUID container{};
    UINT width = 0, height = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetContainerFormat(&container)) || container != GUID_ContainerFormatJpeg ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)))
        return 0;
    // Greyscale and other colour spaces come out as red, green, blue too. Every source converts to 32-bit blue,
    // green, red, unused (not every system converts greyscale to 24 bits); the rows are taken one at a time.
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return 0;
    if (!AllocImage(image, width, height, 3)) return 0;
    if (image->dataSize == 0) return 1;
    std::vector<uint8_t> row(size_t(width) * 4);
    for (UINT y = 0; y < height; ++y) {
        const WICRect rect{0, INT(y), INT(width), 1};
        if (FAILED(converter->CopyPixels(&rect, UINT(row.size()), UINT(row.size()), row.data()))) {
            ImageFree(image);
            return 0;
        }
        uint8_t* out = image->pixels + size_t(y) * width * 3;
        for (UINT x = 0; x < width; ++x, out += 3) {
            out[0] = row[size_t(x) * 4 + 2];
            out[1] = row[size_t(x) * 4 + 1];
            out[2] = row[size_t(x) * 4 + 0];
        }
    }
    return 1;
}
