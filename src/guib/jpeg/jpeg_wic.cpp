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
    // Greyscale and other colour spaces come out as red, green, blue too; the component delivers blue first.
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return 0;
    if (!AllocImage(image, width, height, 3)) return 0;
    if (image->dataSize == 0) return 1;
    const UINT rowBytes = width * 3;
    if (FAILED(converter->CopyPixels(nullptr, rowBytes, image->dataSize, image->pixels))) {
        ImageFree(image);
        return 0;
    }
    for (uint8_t* p = image->pixels; p < image->pixels + image->dataSize; p += 3) std::swap(p[0], p[2]);
    return 1;
}
