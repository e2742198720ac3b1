// JPEG reader on the JPEG library, with a data source that reads the file through BigFile (so pictures may be
// archive members). Fatal library errors jump back here and fail the load; nothing is left allocated.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "guib/imageread.h"

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

using namespace guib_image;

namespace {

constexpr size_t kInputBufferSize = 32768;
// Real progressive pictures have a few dozen scans at most. Each scan is decoded over the whole picture, so a small
// file that repeats scans thousands of times would keep the decoder busy for minutes; such files are refused.
constexpr int kMaxScans = 100;

struct BigFileSource {
    jpeg_source_mgr pub;
    BF_Handle file;
    JOCTET* buffer;
    boolean startOfFile;
};

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
// Warnings (such as a file that ends early) are not printed.
void OutputMessage(j_common_ptr) {}

void CountScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<BigFileSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    BigFileSource* src = reinterpret_cast<BigFileSource*>(cinfo->src);
    uint32_t got = BF_Read(src->file, src->buffer, uint32_t(kInputBufferSize));
    if (got == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end-of-image marker lets the library finish what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    BigFileSource* src = reinterpret_cast<BigFileSource*>(cinfo->src);
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void AttachBigFileSource(j_decompress_ptr cinfo, BF_Handle file) {
    BigFileSource* src = static_cast<BigFileSource*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(BigFileSource)));
    src->buffer = static_cast<JOCTET*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferSize));
    src->file = file;
    src->startOfFile = TRUE;
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

}  // namespace

int JpegLoad(const char* fileName, GUIB_Image* image) {
    if (!image) return 0;
    std::memset(image, 0, sizeof *image);
    if (!fileName) return 0;

    jpeg_decompress_struct cinfo;
    ErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    // Everything the jump may skip over lives in these plain variables.
    volatile BF_Handle file = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (file) BF_Close(file);
        ImageFree(image);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = CountScans;
    cinfo.progress = &progress;
    // Pictures whose decoding would need more working memory than this are refused instead of swapped out.
    cinfo.mem->max_memory_to_use = 128L * 1024 * 1024;

    file = BF_Open(fileName, BF_GENERIC_READ);
    if (!file) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    AttachBigFileSource(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Greyscale and other colour spaces come out as red, green, blue too (or fail in the library).
    cinfo.out_color_space = JCS_RGB;
    if (!AllocImage(image, cinfo.image_width, cinfo.image_height, 3)) {
        jpeg_destroy_decompress(&cinfo);
        BF_Close(file);
        return 0;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width != image->width || cinfo.output_height != image->height) {
        jpeg_destroy_decompress(&cinfo);
        BF_Close(file);
        ImageFree(image);
        return 0;
    }
    const size_t rowBytes = size_t(image->width) * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image->pixels + size_t(cinfo.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    BF_Close(file);
    return 1;
}
