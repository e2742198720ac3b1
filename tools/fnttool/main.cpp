// fnttool: makes the setup's font files from system fonts, describes them, and renders sample text with them.
//   fnttool build --family NAME --height PX [--weight W] [--first N --count N] -o OUT.fnt
//   fnttool info FONT
//   fnttool render FONT TEXT -o OUT.png [--width PX] [--color 0xAARRGGBB]
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guib/bitmap.h"
#include "guib/font.h"
#include "guib/recordstore.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  fnttool build --family NAME --height PX [--weight W] [--first N --count N] -o OUT.fnt\n"
    "      builds a font from a system face; a negative height is the character height, a positive one the\n"
    "      cell height, in pixels; weight 400 regular, 700 bold; characters 32 to 255 by default\n"
    "  fnttool info FONT\n"
    "      format, flags, line height, ascent, number of glyphs and range of character codes\n"
    "  fnttool render FONT TEXT -o OUT.png [--width PX] [--color 0xAARRGGBB]\n"
    "      draws the text (\\n starts a line; wrapped to the width when given) on a light background\n";

// Wrong command lines end here with exit status 2, while failures during the work go through Fail
// and give 1, so a script can tell the two apart. Both return their status so that a caller can
// report and leave in one statement. A null problem prints the usage alone.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "fnttool: %s\n\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "fnttool: %s\n", message.c_str());
    return 1;
}

// Whole-argument integer parse within [low, high].
bool ParseInt(const char* text, long low, long high, long* value) {
    // Options::Get returns null for an option that was not given, so a missing value is refused
    // here just like an empty one.
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a failed parse.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "65" and "0x41" both give 65, while "010" is octal
    // and gives 8.
    long v = std::strtol(text, &end, 0);
    // A character left at end means trailing text, as in "12px", which stops at the p. The result
    // is not touched on failure, so a caller's default stays intact.
    if (errno || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

// Reads hexadecimal with or without the 0x prefix, so FF000000 and 0xFF000000 are the same colour.
// The 64-bit parse lets a ninth digit be seen and refused instead of being cut off by the cast.
bool ParseColour(const char* text, uint32_t* colour) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 16);
    if (errno || *end || v > 0xFFFFFFFFull) return false;
    *colour = uint32_t(v);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    // For an empty file this sets the fail bit of buffer, not of in, so the result is an empty
    // string and success.
    buffer << in.rdbuf();
    *bytes = buffer.str();
    return !in.bad();
}

// The bytes go to a neighbouring .tmp file that is renamed over the target only once it is
// complete, so a failed write leaves an earlier output file as it was.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size) {
    const std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes, 1, size, out) == size;
    // fclose stands first in the expression so that it runs even after a short fwrite. Its result
    // counts because buffered bytes may reach the disk only now, and a full disk can show up here
    // first.
    ok = std::fclose(out) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// The picture as a compressed 8-bit RGB PNG (alpha dropped), made by libpng; empty with the library's message
// in `error` when it cannot be made.
std::string EncodePng(const c_GUIB_Bitmap& bitmap, std::string* error) {
    const uint32_t* source = bitmap.GetPixels();
    const size_t count = size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight());
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // Pixels are 0xAARRGGBB and each cast keeps the low eight bits: 0xFFF4F2EC becomes F4, F2,
        // EC. The order must match PNG_FORMAT_RGB below.
        rgb[3 * i] = uint8_t(source[i] >> 16);
        rgb[3 * i + 1] = uint8_t(source[i] >> 8);
        rgb[3 * i + 2] = uint8_t(source[i]);
    }
    // libpng's simplified interface requires the structure to be zeroed and its version set before
    // the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.GetWidth());
    image.height = png_uint_32(bitmap.GetHeight());
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::string png;
    // The first call measures, the second writes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        png.resize(size);
        if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) png.clear();
        // Trims the buffer to the size reported by the second call. After a failure the string
        // stays empty, which is how the caller recognises it.
        png.resize(png.empty() ? 0 : size);
    }
    if (png.empty()) *error = image.message;
    png_image_free(&image);
    return png;
}

// Command-line text is UTF-8; the fonts hold the Windows Western code page. Unknown characters become '?',
// bytes that are not UTF-8 are taken as they are. "\n" written out starts a new line.
std::string ToWestern(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Looks for a backslash and an n as two typed characters. A backslash at the very end is
        // kept as it is. There is no escape for the backslash itself: two backslashes and an n
        // give one backslash and a line break.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            i += 2;
            continue;
        }
        uint32_t code = 0;
        const size_t length = plat::DecodeUtf8(text, i, &code);
        if (length == 0) {
            // Passes on a single byte and tries again at the next, so one bad byte does not spoil
            // the valid text after it.
            out += text[i++];
            continue;
        }
        i += length;
        uint8_t byte = '?';
        // Both a character without a Western byte and one that maps to an unassigned byte end up
        // as '?'. The value in byte counts only when the conversion succeeded.
        out += char(plat::UnicodeToWestern(code, &byte) && !plat::IsUnassignedWestern(byte) ? byte : '?');
    }
    return out;
}

// Options of the form --name VALUE (or -o VALUE) after the command and its positional arguments.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
    std::string error;
    // Null means the option was not given. When an option is repeated, the first value wins. The
    // pointer refers to a string inside named, so it must not outlive this object.
    const char* Get(const char* name) const {
        for (const auto& [key, value] : named)
            if (key == name) return value.c_str();
        return nullptr;
    }
};

// Problems are reported through the error field, so callers must check it before they use the
// rest. Options and positional arguments may be mixed in any order.
Options ParseOptions(int argc, char** argv, int first, const std::vector<std::string>& known) {
    Options options;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // A dash followed by a digit counts as a positional argument, so "-5" can be the text to
        // render; a lone "-" does too.
        if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            if (std::find(known.begin(), known.end(), arg) == known.end()) {
                options.error = "unknown option " + arg;
                return options;
            }
            if (i + 1 >= argc) {
                options.error = "option " + arg + " needs a value";
                return options;
            }
            // The next argument is taken as the value whatever it looks like, which lets "--height
            // -12" work. The increment keeps the loop from seeing the value again.
            options.named.push_back({arg, argv[++i]});
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

int Build(int argc, char** argv) {
    Options options = ParseOptions(argc, argv, 2, {"--family", "--height", "--weight", "--first", "--count", "-o"});
    if (!options.error.empty()) return Usage(options.error.c_str());
    if (!options.positional.empty()) return Usage(("unexpected argument " + options.positional[0]).c_str());
    const char* family = options.Get("--family");
    const char* output = options.Get("-o");
    // The defaults cover 32 + 224 = 256, that is characters 32 to 255.
    long height = 0, weight = 400, first = 32, count = 224;
    if (!family || !*family) return Usage("build needs --family NAME");
    if (std::strlen(family) > 31) return Usage("the family name is longer than 31 characters");
    if (!output) return Usage("build needs -o OUT.fnt");
    if (!ParseInt(options.Get("--height"), -1000, 1000, &height) || height == 0)
        return Usage("build needs --height PX, a nonzero number of pixels between -1000 and 1000");
    // Get is asked first because ParseInt refuses null; an absent option must keep its default
    // instead of being an error.
    if (options.Get("--weight") && !ParseInt(options.Get("--weight"), 0, 1000, &weight))
        return Usage("--weight takes a number from 0 to 1000");
    if (options.Get("--first") && !ParseInt(options.Get("--first"), 0, 65535, &first))
        return Usage("--first takes a character code from 0 to 65535");
    if (options.Get("--count") && !ParseInt(options.Get("--count"), 1, 65536, &count))
        return Usage("--count takes a number from 1 to 65536");
    // The last character is first + count - 1. The default count takes part as well: "--first
    // 65400" alone gives 65400 + 224 = 65624 and is refused.
    if (first + count > 65536) return Usage("--first plus --count go past character 65535");

    // This face serves only to check that the family resolves and to report which font file is
    // used. The build below starts from the description and does not receive it.
    plat::SystemFont* face = plat::FontCreate(family, int32_t(height), int32_t(weight), false);
    if (!face) return Fail(std::string("no system face can be found for \"") + family + "\"");
    std::fprintf(stderr, "fnttool: \"%s\" uses %s (%s)\n", family, plat::FontFamilyName(face),
                 plat::FontFilePath(face));
    plat::FontDestroy(face);

    GUIB_LogFont description{};
    description.height = int32_t(height);
    description.weight = int32_t(weight);
    description.outPrecision = 3;
    description.clipPrecision = 2;
    description.quality = 1;
    description.pitchAndFamily = 0x22;
    // The structure was zeroed above and the last byte is left out of the copy, so the name is
    // always terminated.
    std::strncpy(description.faceName, family, sizeof description.faceName - 1);
    c_GUIB_Font* font = new c_GUIB_Font();
    int error = font->BuildFromSystemFont(&description, uint32_t(first), uint32_t(count));
    if (error) {
        font->Release();
        return Fail("the font cannot be built (error " + std::to_string(error) + ")");
    }
    c_GUIB_Store* store = new c_GUIB_Store();
    error = font->SaveToStore(store, 0);
    // The store's image must be written before the store is released. When saving to the store
    // failed, nothing is written and an existing output file survives.
    const bool written = !error && WriteWholeFile(output, store->GetImage(), store->GetUsed());
    // Metrics and glyph count are fetched now because the summary is printed after the font has
    // been released.
    int32_t line = 0, ascent = 0;
    font->GetMetrics(&line, &ascent);
    const int32_t glyphs = font->GetGlyphCount();
    store->Release();
    font->Release();
    // Must be tested before written, which is false in this case too and would blame the output
    // file.
    if (error) return Fail("the font cannot be stored (error " + std::to_string(error) + ")");
    if (!written) return Fail(std::string("cannot write ") + output + ": " + std::strerror(errno));
    std::printf("%s: %d glyphs, line height %d, ascent %d\n", output, glyphs, line, ascent);
    return 0;
}

// Loads a font file given by its host path. 0 on success, else a message has been printed.
int LoadFont(const std::string& path, c_GUIB_Font* font, uint32_t* format) {
    // The font stays the caller's to release, on failure as well. The header is inspected here
    // first so that a wrong file gets a more telling message than a load error number.
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return Fail("cannot read " + path + ": " + std::strerror(errno));
    // The limit also keeps the size within the 32 bits passed to the store.
    if (bytes.size() > 64u * 1024 * 1024) return Fail(path + " is too large for a font file");
    c_GUIB_Store* store = new c_GUIB_Store(bytes.data(), uint32_t(bytes.size()));
    int result = 0;
    const void* header = nullptr;
    uint32_t size = 0;
    int error = store->OpenRecord(GUIB_RecordKey{GUIB_RECORD_FONT, 0, nullptr});
    if (!error) error = store->ReadChunk(1, &header, &size);
    // The size is checked before any header byte is used. With error at 0, only the size can have
    // brought control into this branch, hence the last of the three messages.
    if (error || size != 20) {
        result = Fail(path + " is not a font file (" +
                      (error == STORE_ERR_CORRUPT ? std::string("damaged record store")
                       : error                    ? std::string("no font record")
                                                  : std::string("font header of the wrong size")) +
                      ")");
    } else {
        // The format number is the first four bytes of the header; memcpy reads them without
        // assuming alignment.
        std::memcpy(format, header, 4);
        store->CloseRecord();
        // Only older formats are turned away here; for a newer one the decision is left to
        // LoadFromStore.
        if (*format < GUIB_FONT_FORMAT) {
            result = Fail(path + " has font format " + std::to_string(*format) + ", older than " +
                          std::to_string(GUIB_FONT_FORMAT));
        } else if ((error = font->LoadFromStore(store, 0)) != 0) {
            result = Fail(path + " cannot be loaded (error " + std::to_string(error) + ")");
        }
    }
    store->Release();
    return result;
}

int Info(int argc, char** argv) {
    if (argc != 3) return Usage("info takes one font file");
    c_GUIB_Font* font = new c_GUIB_Font();
    uint32_t format = 0;
    if (int failed = LoadFont(argv[2], font, &format)) {
        font->Release();
        return failed;
    }
    int32_t line = 0, ascent = 0;
    font->GetMetrics(&line, &ascent);
    uint32_t* codes = nullptr;
    int32_t count = 0;
    font->GetGlyphCodes(&codes, &count);
    std::printf("format       %u\n", format);
    std::printf("flags        0x%X%s\n", font->GetFlags(),
                (font->GetFlags() & GUIB_FONT_RECOLOUR) ? " (glyphs take the text colour)" : "");
    std::printf("line height  %d\n", line);
    std::printf("ascent       %d\n", ascent);
    std::printf("glyphs       %d\n", count);
    // min_element and max_element return the end pointer for an empty range, which must not be
    // dereferenced.
    if (count > 0) {
        // The codes are not assumed to be sorted. The range says nothing about gaps: codes 32, 65
        // and 255 print as 32..255.
        const uint32_t low = *std::min_element(codes, codes + count), high = *std::max_element(codes, codes + count);
        std::printf("characters   %u..%u\n", low, high);
    }
    if (codes) KL_FreeIds(codes);
    font->Release();
    return 0;
}

int Render(int argc, char** argv) {
    Options options = ParseOptions(argc, argv, 2, {"-o", "--width", "--color"});
    if (!options.error.empty()) return Usage(options.error.c_str());
    if (options.positional.size() != 2) return Usage("render takes a font file and a text");
    const char* output = options.Get("-o");
    if (!output) return Usage("render needs -o OUT.png");
    // Zero stands for "do not wrap"; it cannot clash with a given width, since the option starts
    // at 1.
    long width = 0;
    uint32_t colour = 0xFF000000u;
    if (options.Get("--width") && !ParseInt(options.Get("--width"), 1, 16384, &width))
        return Usage("--width takes a number of pixels from 1 to 16384");
    if (options.Get("--color") && !ParseColour(options.Get("--color"), &colour))
        return Usage("--color takes a colour 0xAARRGGBB");

    c_GUIB_Font* font = new c_GUIB_Font();
    uint32_t format = 0;
    if (int failed = LoadFont(options.positional[0], font, &format)) {
        font->Release();
        return failed;
    }
    const std::string text = ToWestern(options.positional[1]);
    // Added on each of the four sides, so "--width 200" gives a picture 216 pixels wide.
    constexpr int32_t kMargin = 8;
    int32_t textWidth = 0, textHeight = 0;
    if (width) {
        textWidth = int32_t(width);
        textHeight = font->MeasureWrappedHeight(GUIB_TEXT_8BIT, text.c_str(), textWidth);
    } else {
        GUIB_Rect box{0, 0, 0, 0};
        font->MeasureText(GUIB_TEXT_8BIT, text.c_str(), &box, 0);
        // The difference is taken because the measured box need not start at zero.
        textWidth = box.right - box.left;
        textHeight = box.bottom - box.top;
    }
    // Computed in 64 bits and checked before the bitmap is made. At the largest width, 16384 + 16
    // = 16400 columns, up to 4092 rows pass, margins included.
    const int64_t pixels = int64_t(textWidth + 2 * kMargin) * (textHeight + 2 * kMargin);
    if (pixels > 64ll * 1024 * 1024) {
        font->Release();
        return Fail("the rendering would be larger than 64 megapixels");
    }
    // A text that measures no height still gets one row between the margins, 17 in all.
    c_GUIB_Bitmap image(textWidth + 2 * kMargin, std::max(textHeight, 1) + 2 * kMargin);
    image.SetDrawColor(0xFFF4F2EC);
    // The background has to be painted before the text, which is drawn on top of it.
    image.FillRect(0, 0, image.GetWidth(), image.GetHeight());
    // Must follow the same choice as the measuring above, otherwise the text would not fit the
    // picture made for it.
    if (width) {
        font->iOutTextRect(&image, colour, text.c_str(),
                           GUIB_Rect{kMargin, kMargin, kMargin + textWidth, kMargin + textHeight});
    } else {
        font->DrawText(&image, colour, GUIB_TEXT_8BIT, kMargin, kMargin, text.c_str());
    }
    font->Release();
    std::string error;
    const std::string png = EncodePng(image, &error);
    if (png.empty()) return Fail("cannot make the picture: " + error);
    if (!WriteWholeFile(output, png.data(), png.size()))
        return Fail(std::string("cannot write ") + output + ": " + std::strerror(errno));
    std::printf("%s: %d x %d pixels\n", output, image.GetWidth(), image.GetHeight());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(nullptr);
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "info") return Info(argc, argv);
    if (command == "render") return Render(argc, argv);
    // Help that was asked for goes to standard output with status 0, unlike the usage text after a
    // mistake, which goes to standard error with status 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage(("unknown command " + command).c_str());
}
