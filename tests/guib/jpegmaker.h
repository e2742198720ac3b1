// Test pictures in JPEG: the left half red, the right half blue (or dark and light grey), optionally noise.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <objbase.h>
#include <wincodec.h>
// clang-format on
#else
extern "C" {
#include <jpeglib.h>
}
#endif

namespace {

// The rows of the test picture: red, green, blue (or grey) bytes, each row the same unless `noise`.
inline std::vector<std::vector<uint8_t>> JpegRows(int width, int height, bool grey, bool noise) {
    // The row is packed without padding: a width of 5 takes 15 bytes in colour and 5 in grey. The
    // stride and the scanline pointers in MakeJpeg rely on this.
    std::vector<uint8_t> row(size_t(width) * (grey ? 1 : 3));
    for (int x = 0; x < width; ++x) {
        if (grey) {
            row[size_t(x)] = x < width / 2 ? 40 : 220;
        } else {
            // Integer division gives the middle column of an odd width to the right half: with
            // width 5, columns 0 and 1 are left, 2 to 4 right.
            const bool left = x < width / 2;
            row[size_t(x) * 3 + 0] = left ? 255 : 0;
            row[size_t(x) * 3 + 1] = 0;
            row[size_t(x) * 3 + 2] = left ? 0 : 255;
        }
    }
    std::vector<std::vector<uint8_t>> rows;
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        // Noise replaces the two halves altogether. The seed runs on from row to row, so the rows
        // differ, yet it starts at 7 in each call, so equal arguments give equal pictures. The top
        // byte is taken because the low bits of such a generator repeat quickly.
        if (noise)
            for (uint8_t& b : row) b = uint8_t((seed = seed * 1103515245 + 12345) >> 24);
        rows.push_back(row);
    }
    return rows;
}

#ifdef _WIN32
// Made with the system's imaging component, which writes baseline pictures only (`progressive` is not honoured).
inline std::string MakeJpeg(int width, int height, bool grey, bool noise = false, bool = false) {
    // The call fails if the thread already runs COM in another mode. The work goes on regardless,
    // and the result is kept so that CoUninitialize balances a successful call only.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string out;
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* options = nullptr;
    // The chain stops at the first failure and leaves the later pointers null, which the releases
    // at the end check for. A failure anywhere gives an empty string.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, &options))) {
        // The quality has to be in the option bag before frame->Initialize takes the bag.
        PROPBAG2 quality{};
        quality.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = 0.95f;
        options->Write(1, &quality, &value);
        WICPixelFormatGUID format = grey ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
        std::vector<uint8_t> pixels;
        for (std::vector<uint8_t>& row : JpegRows(width, height, grey, noise)) {
            if (!grey)
                for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);  // blue first
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
        const UINT stride = UINT(width) * (grey ? 1 : 3);
        // The encoder demands this order: initialise, size, format, pixels, then commit the frame
        // before the encoder.
        if (SUCCEEDED(frame->Initialize(options)) && SUCCEEDED(frame->SetSize(UINT(width), UINT(height))) &&
            SUCCEEDED(frame->SetPixelFormat(&format)) &&
            SUCCEEDED(frame->WritePixels(UINT(height), stride, UINT(pixels.size()), pixels.data())) &&
            SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit())) {
            HGLOBAL memory = nullptr;
            STATSTG stat{};
            // The length comes from the stream, since the memory block behind it may be larger
            // than what was written.
            if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
                const char* bytes = static_cast<const char*>(GlobalLock(memory));
                // The bytes are copied here because releasing the stream frees its memory (the
                // TRUE at its creation).
                if (bytes) out.assign(bytes, size_t(stat.cbSize.QuadPart));
                GlobalUnlock(memory);
            }
        }
    }
    // Released in the reverse order of creation, and before COM is shut down for the thread.
    if (options) options->Release();
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    return out;
}
#else
// A JPEG made with the library's compressor: the left half red, the right half blue.
inline std::string MakeJpeg(int width, int height, bool grey, bool noise = false, bool progressive = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no result is checked
    // below.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A null buffer with size 0 makes the library allocate the output, which the caller then
    // frees.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // change the defaults and so come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (std::vector<uint8_t>& row : JpegRows(width, height, grey, noise)) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last bytes and settles buffer and size. Destroying the compressor
    // leaves the buffer alone, so it can still be copied below.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

#endif

}  // namespace
