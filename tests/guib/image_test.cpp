// Image readers: BMP (24 and 8 bits, padding, both row orders), every TGA image type, JPEG through an archive
// member, the extension rules, and damaged files that must fail cleanly.
#include "guib/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"
#include "guib/bitmap.h"
#include "guibtest.h"
#include "jpegmaker.h"

namespace {

using Bytes = std::string;

// Writes the low byte first, as BMP and TGA store their numbers: 0x1234 becomes 34 12. Bits above
// the lowest 16 are dropped.
void Put16(Bytes* out, uint32_t v) {
    out->push_back(char(v & 255));
    out->push_back(char((v >> 8) & 255));
}
// The low half goes first. A negative number cast to uint32_t keeps its two's complement form, so
// a height of -2 is written as FE FF FF FF.
void Put32(Bytes* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Red comes first here and in the decoded pixels, whereas both file formats store blue first.
struct Rgb {
    uint8_t r, g, b;
};

// A BMP of 24 bits (pixels given) or 8 bits (indices into `palette`), top row first in `rows`.
Bytes MakeBmp(int32_t width, int32_t height, int bits, const std::vector<std::vector<Rgb>>& rows,
              const std::vector<std::vector<uint8_t>>& indices = {}, const std::vector<Rgb>& palette = {},
              uint32_t compression = 0) {
    // BMP rows are padded to a multiple of 4 bytes: three pixels of 24 bits take 9 bytes and are
    // stored in 12, five of 8 bits are stored in 8.
    const uint32_t rowBytes = (uint32_t(width) * uint32_t(bits / 8) + 3) & ~3u;
    // 256 entries of 4 bytes each.
    const uint32_t paletteBytes = bits == 8 ? 1024 : 0;
    Bytes out = "BM";
    // The pixels start after a 14-byte file header and a 40-byte info header, 54 in all, plus the
    // palette. The height may be negative, so its absolute value gives the number of rows.
    Put32(&out, 54 + paletteBytes + rowBytes * uint32_t(std::abs(height)));
    Put32(&out, 0);
    Put32(&out, 54 + paletteBytes);
    Put32(&out, 40);
    Put32(&out, uint32_t(width));
    Put32(&out, uint32_t(height));
    Put16(&out, 1);
    Put16(&out, uint32_t(bits));
    Put32(&out, compression);
    // The remaining header fields are left at 0, which for the count of colours used means the
    // full palette of 256.
    for (int i = 0; i < 5; ++i) Put32(&out, 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) {
            // Entries past the end of the given palette are black.
            Rgb c = i < int(palette.size()) ? palette[size_t(i)] : Rgb{0, 0, 0};
            out += char(c.b);
            out += char(c.g);
            out += char(c.r);
            out += char(0x55);  // reserved byte: ignored
        }
    for (int32_t fileRow = 0; fileRow < std::abs(height); ++fileRow) {
        // A positive height means the bottom row comes first in the file: with height 2, file row
        // 0 is rows[1]. With a negative height the rows go out in the order given.
        const size_t y = size_t(height > 0 ? height - 1 - fileRow : fileRow);
        Bytes row;
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                row += char(rows[y][size_t(x)].b);
                row += char(rows[y][size_t(x)].g);
                row += char(rows[y][size_t(x)].r);
            } else {
                row += char(indices[y][size_t(x)]);
            }
        }
        // The filler is not zero, so that padding mistaken for a pixel shows up in the comparison.
        row.resize(rowBytes, char(0xEE));  // padding bytes: dropped
        out += row;
    }
    return out;
}

// A TGA file: header fields, optional image id, colour map and data.
Bytes MakeTga(int type, int depth, int width, int height, int descriptor, const Bytes& data, const Bytes& map = {},
              int mapEntryBits = 0, const Bytes& id = {}) {
    // Builds the 18-byte header first. The id's length has a single byte, so an id can have at
    // most 255 characters.
    Bytes out;
    out += char(id.size());
    out += char(map.empty() ? 0 : 1);
    out += char(type);
    Put16(&out, 0);
    // The map's length is counted in entries, not bytes: nine bytes of 24-bit entries give 9 * 8 /
    // 24 = 3. Entries of 15 bits occupy two bytes, and 4 * 8 / 15 still rounds down to the right
    // 2.
    Put16(&out, mapEntryBits ? uint32_t(map.size() * 8 / size_t(mapEntryBits)) : 0);
    out += char(mapEntryBits);
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, uint32_t(width));
    Put16(&out, uint32_t(height));
    out += char(depth);
    // Bit 0x20 of the descriptor says the top row comes first, and the low four bits give the
    // number of alpha bits, so 0x28 means top-left with 8 bits of alpha.
    out += char(descriptor);
    return out + id + map + data;
}

// Takes ints so that values such as 0xFF can be listed without a cast at each byte.
Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out += char(b);
    return out;
}

// Load() is the common path of these tests: it writes the file, loads it by bare name through
// BigFile, copies the pixels out and frees the image. The record it hands back therefore has its
// fields but a null `pixels`, and a test needs no ImageFree() of its own.
class ImageTest : public guibtest::BigFileTest {
  protected:
    // Loads a file written under `name`; answers the record (pixels copied out) and the loader's answer.
    int Load(const std::string& name, const Bytes& bytes, GUIB_Image* image, std::vector<uint8_t>* pixels) {
        Put(name, bytes);
        int ok = ImageLoad(name.c_str(), image);
        // A null pointer gives an empty range, so this line also serves failed loads. The copy
        // must come before ImageFree().
        if (pixels) pixels->assign(image->pixels, image->pixels + (image->pixels ? image->dataSize : 0));
        if (!ok) {
            EXPECT_EQ(image->pixels, nullptr);
        }
        // The fields are saved ahead of ImageFree() so that width, height and flags can still be
        // checked whatever freeing does to the record.
        const GUIB_Image fields = *image;
        ImageFree(image);
        *image = fields;
        image->pixels = nullptr;
        return ok;
    }
};

// Each file row holds 9 bytes of colour and 3 of padding. The decoded size of 18 = 3 * 2 * 3 shows
// that the padding is gone.
TEST_F(ImageTest, Bmp24ThreePixelsWideDropsPaddingAndComesOutUpright) {
    std::vector<std::vector<Rgb>> rows = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                                          {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
    GUIB_Image image;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Load("pic.bmp", MakeBmp(3, 2, 24, rows), &image, &pixels), 1);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.bytesPerPixel, 3u);
    EXPECT_EQ(image.dataSize, 18u);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
}

// Rows of five indices are padded to 8 bytes in the file. In the output the second row starts at
// byte 5 * 3 = 15, where indices 255, 255 and 1 give the nine bytes compared last.
TEST_F(ImageTest, Bmp8TakesColoursFromThePalette) {
    std::vector<Rgb> palette(256, Rgb{0, 0, 0});
    palette[1] = {200, 100, 50};
    palette[255] = {1, 2, 3};
    std::vector<std::vector<uint8_t>> indices = {{1, 255, 0, 1, 1}, {255, 255, 1, 0, 0}};
    GUIB_Image image;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Load("pal.BMP", MakeBmp(5, 2, 8, {}, indices, palette), &image, &pixels), 1);
    ASSERT_EQ(pixels.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 6), (std::vector<uint8_t>{200, 100, 50, 1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 15, pixels.begin() + 24),
              (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 200, 100, 50}));
}

TEST_F(ImageTest, BmpWithNegativeHeightIsStoredTopRowFirst) {
    std::vector<std::vector<Rgb>> rows = {{{1, 1, 1}}, {{2, 2, 2}}};
    GUIB_Image image;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Load("down.bmp", MakeBmp(1, -2, 24, rows), &image, &pixels), 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));
}

// The file ends with its headers. No rows to read counts as success, not as a damaged file.
TEST_F(ImageTest, BmpOfHeightZeroIsAnEmptyImage) {
    GUIB_Image image;
    ASSERT_EQ(Load("empty.bmp", MakeBmp(4, 0, 24, {}), &image, nullptr), 1);
}

TEST_F(ImageTest, DamagedBmpFilesAreRefused) {
    std::vector<std::vector<Rgb>> rows = {{{1, 2, 3}, {4, 5, 6}}};
    Bytes good = MakeBmp(2, 1, 24, rows);
    Bytes badMagic = good;
    badMagic[0] = 'X';
    // The good row has 6 colour bytes and 2 of padding. Cutting 3 therefore removes one real
    // colour byte; a cut of 2 would lose padding alone.
    Bytes truncated = good.substr(0, good.size() - 3);
    Bytes huge = good;
    // Width and height are neighbours at offsets 18 and 22. Both become 0x7FFFFFFF, whose product
    // does not fit in 32 bits.
    huge.replace(18, 8, B({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}));
    Bytes bits32 = good;
    // Offset 28 holds the low byte of the bits per pixel.
    bits32[28] = 32;
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"wrong magic", badMagic},     {"compressed", MakeBmp(2, 1, 24, rows, {}, {}, 1)},
        {"rows cut short", truncated}, {"width x height overflows", huge},
        {"32 bits per pixel", bits32}, {"header only", good.substr(0, 20)},
    };
    for (const Case& c : cases) {
        GUIB_Image image;
        EXPECT_EQ(Load("bad.bmp", c.bytes, &image, nullptr), 0) << c.what;
    }
}

// In the expected record `flags` is 1 when the picture carries alpha and `bytesPerPixel` is then
// 4; the other pictures come out with flags 0 and 3 bytes, whatever their depth in the file.
struct TgaCase {
    const char* what;
    Bytes file;
    uint32_t width, height, bytesPerPixel, flags;
    std::vector<uint8_t> pixels;
};

TEST_F(ImageTest, TgaDecodesEveryImageType) {
    const Bytes map24 = B({0, 0, 255, 0, 255, 0, 255, 0, 0});  // entries red, green, blue (stored b, g, r)
    // In run-length data a packet byte with its top bit set repeats one pixel, otherwise raw
    // pixels follow; the low seven bits plus one give the count. So 0x83 repeats a pixel 4 times
    // and 0x02 announces 3 raw ones. A 16-bit pixel has five bits for each colour, and 31 becomes
    // 31 * 8 = 248. In the bottom-left alpha case the run 0x82 fills the lower row and the first
    // pixel of the upper one, which is output first.
    const TgaCase cases[] = {
        {"true-colour 24, top-left",
         MakeTga(2, 24, 2, 2, 0x20, B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
         2,
         2,
         3,
         0,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"true-colour 24, bottom-left",
         MakeTga(2, 24, 2, 2, 0x00, B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
         2,
         2,
         3,
         0,
         {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"true-colour 32 with 8 alpha bits",
         MakeTga(2, 32, 2, 1, 0x28, B({1, 2, 3, 4, 5, 6, 7, 8})),
         2,
         1,
         4,
         1,
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"true-colour 32 without alpha bits",
         MakeTga(2, 32, 2, 1, 0x20, B({1, 2, 3, 4, 5, 6, 7, 8})),
         2,
         1,
         3,
         0,
         {3, 2, 1, 7, 6, 5}},
        {"true-colour 16",
         MakeTga(2, 16, 3, 1, 0x20, B({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00})),
         3,
         1,
         3,
         0,
         {248, 0, 0, 0, 248, 0, 0, 0, 248}},
        {"true-colour 15 takes two bytes a pixel to the last one",
         MakeTga(2, 15, 8, 1, 0x20, B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00})),
         8,
         1,
         3,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 248}},
        {"colour-mapped, 15-bit entries of two bytes",
         MakeTga(1, 8, 2, 1, 0x20, B({1, 0}), B({0x00, 0x7C, 0xE0, 0x03}), 15),
         2,
         1,
         3,
         0,
         {0, 248, 0, 248, 0, 0}},
        {"colour-mapped",
         MakeTga(1, 8, 3, 1, 0x20, B({2, 0, 1}), map24, 24),
         3,
         1,
         3,
         0,
         {0, 0, 255, 255, 0, 0, 0, 255, 0}},
        {"colour-mapped, 32-bit entries, index past the map",
         MakeTga(1, 8, 2, 1, 0x20, B({1, 9}), B({0, 0, 0, 0, 10, 20, 30, 40}), 32),
         2,
         1,
         3,
         0,
         {30, 20, 10, 0, 0, 0}},
        {"greyscale",
         MakeTga(3, 8, 2, 2, 0x00, B({10, 20, 30, 40})),
         2,
         2,
         3,
         0,
         {30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20}},
        {"colour-mapped run-length",
         MakeTga(9, 8, 4, 1, 0x20, B({0x81, 1, 0x01, 0, 2}), map24, 24),
         4,
         1,
         3,
         0,
         {0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255}},
        {"true-colour run-length: a run of four, then three raw",
         MakeTga(10, 24, 7, 1, 0x20, B({0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
         7,
         1,
         3,
         0,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"true-colour run-length with alpha, packets across rows, bottom-left",
         MakeTga(10, 32, 2, 2, 0x08, B({0x82, 1, 2, 3, 200, 0x00, 4, 5, 6, 100})),
         2,
         2,
         4,
         1,
         {3, 2, 1, 200, 6, 5, 4, 100, 3, 2, 1, 200, 3, 2, 1, 200}},
        {"greyscale run-length",
         MakeTga(11, 8, 3, 1, 0x20, B({0x02, 7, 8, 9})),
         3,
         1,
         3,
         0,
         {7, 7, 7, 8, 8, 8, 9, 9, 9}},
        {"image id skipped", MakeTga(3, 8, 1, 1, 0x20, B({77}), {}, 0, "hello"), 1, 1, 3, 0, {77, 77, 77}},
        {"data cut short stays black", MakeTga(2, 24, 2, 1, 0x20, B({1, 2, 3, 4})), 2, 1, 3, 0, {3, 2, 1, 0, 0, 0}},
        {"run past the end of the picture",
         MakeTga(11, 8, 2, 1, 0x20, B({0xFF, 5, 0x7F, 1})),
         2,
         1,
         3,
         0,
         {5, 5, 5, 5, 5, 5}},
        {"raw packet past the end of the data",
         MakeTga(11, 8, 4, 1, 0x20, B({0x05, 1, 2})),
         4,
         1,
         3,
         0,
         {1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0}},
    };
    // Cut or overlong data still answers 1: pixels the data does not reach stay 0, and a packet
    // longer than the picture stops at its last pixel.
    for (const TgaCase& c : cases) {
        GUIB_Image image;
        std::vector<uint8_t> pixels;
        // Each case overwrites the same file, and the upper-case name has to reach the TGA reader
        // too.
        ASSERT_EQ(Load("PIC.TGA", c.file, &image, &pixels), 1) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.height) << c.what;
        EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel) << c.what;
        EXPECT_EQ(image.flags, c.flags) << c.what;
        EXPECT_EQ(pixels, c.pixels) << c.what;
    }
}

// The limits are narrower for packed data: 16-bit true-colour is decoded when stored raw, as the
// test above shows, but refused as run-length. Types 1 and 9 cannot do without a map, as their
// pixels are indices into it. Ten bytes are fewer than the 18 of the header.
TEST_F(ImageTest, TgaTypesAndDepthsItCannotDecodeAreRefused) {
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"colour-mapped without a map", MakeTga(1, 8, 1, 1, 0x20, B({0}))},
        {"colour-mapped run-length without a map", MakeTga(9, 8, 1, 1, 0x20, B({0, 0}))},
        {"run-length true-colour of 16 bits", MakeTga(10, 16, 1, 1, 0x20, B({0, 0, 0}))},
        {"unknown type", MakeTga(5, 8, 1, 1, 0x20, B({0}))},
        {"depth 0", MakeTga(3, 0, 1, 1, 0x20, B({0}))},
        {"header cut short", MakeTga(2, 24, 1, 1, 0x20, B({1, 2, 3})).substr(0, 10)},
    };
    for (const Case& c : cases) {
        GUIB_Image image;
        EXPECT_EQ(Load("bad.tga", c.file, &image, nullptr), 0) << c.what;
    }
}

TEST_F(ImageTest, TgaOfHugeDimensionsButLittleDataAllocatesNoMoreThanItNeeds) {
    // 65535 x 65535 x 4 bytes is past the readers' limit: refused without trying to allocate it.
    GUIB_Image image;
    // The picture would need about 17 GB, a size that does not fit in 32 bits.
    EXPECT_EQ(Load("huge.tga", MakeTga(2, 32, 65535, 65535, 0x28, B({1, 2, 3, 4})), &image, nullptr), 0);
    // 4000 x 4000 x 3 is fine and the missing data stays black.
    std::vector<uint8_t> pixels;
    // 48,000,000 bytes are allocated for two bytes of data. The packet 0x80 is a run of one pixel,
    // so pixel 0 is 9 and byte 3, the start of the next pixel, is 0.
    ASSERT_EQ(Load("big.tga", MakeTga(11, 8, 4000, 4000, 0x20, B({0x80, 9})), &image, &pixels), 1);
    EXPECT_EQ(pixels[0], 9);
    EXPECT_EQ(pixels[3], 0);
}

// ImageTypeFromExt() takes the extension without its dot and compares the whole of it, so "tgax"
// is not taken for "tga".
TEST_F(ImageTest, ExtensionPicksTheReaderWhateverTheCase) {
    EXPECT_EQ(ImageTypeFromExt("bmp"), IMAGE_TYPE_BMP);
    EXPECT_EQ(ImageTypeFromExt("BmP"), IMAGE_TYPE_BMP);
    EXPECT_EQ(ImageTypeFromExt("JPG"), IMAGE_TYPE_JPEG);
    EXPECT_EQ(ImageTypeFromExt("jepg"), IMAGE_TYPE_JPEG);
    EXPECT_EQ(ImageTypeFromExt("jpeg"), IMAGE_TYPE_NONE);  // only "jpg" and "jepg" name JPEG files
    EXPECT_EQ(ImageTypeFromExt("tga"), IMAGE_TYPE_TGA);
    EXPECT_EQ(ImageTypeFromExt("tgax"), IMAGE_TYPE_NONE);
    EXPECT_EQ(ImageTypeFromExt("gif"), IMAGE_TYPE_NONE);
    EXPECT_EQ(ImageTypeFromExt(""), IMAGE_TYPE_NONE);

    const Bytes tga = MakeTga(3, 8, 1, 1, 0x20, B({5}));
    Put("pic.Tga", tga);
    Put("pic.", tga);
    GUIB_Image image;
    EXPECT_EQ(ImageLoad("pic.Tga", &image), 1);
    ImageFree(&image);
    EXPECT_EQ(ImageLoad("PIC.TGA", &image), 1);  // the file is found whatever the case of its name
    ImageFree(&image);
    // The dot in the folder name must not pass for the start of a usable extension.
    EXPECT_EQ(ImageLoad("old.dir\\pic", &image), 0);
    // This file exists and holds a valid TGA, so the refusal comes from the empty extension and
    // not from a missing file.
    EXPECT_EQ(ImageLoad("pic.", &image), 0);
    EXPECT_EQ(ImageLoad("missing.tga", &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
}

// JPEG is lossy, so colours are compared with a tolerance of 12 levels: 243 to 255 pass for 255.
bool Near(uint8_t value, int expected) {
    return std::abs(int(value) - expected) <= 12;
}

// Packs a JPEG into an archive, adds the archive to BigFile and loads the member by path. The path
// asked for differs from the stored one in case, both in its folder and in its extension.
TEST_F(ImageTest, JpegLoadsFromAnArchiveMember) {
    const Bytes jpeg = MakeJpeg(32, 16, false);
    bf::ArchiveWriter writer;
    std::string error;
    const std::string archive = hostDir_ + "/pics.cbf";
    ASSERT_TRUE(writer.Create(archive, 0, &error)) << error;
    // The list has one method; another can be added to it, though the member name would then have
    // to differ for each.
    for (bf::PackMethod method : {bf::PackMethod::Lzw}) {
        bf::PreparedMember member = bf::PrepareMember(
            "Pictures\\Back.jpg", reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), method, 4096, 0);
        ASSERT_TRUE(writer.Add(member, &error)) << error;
    }
    // The archive must be finished before BF_AddArchive() opens it.
    ASSERT_TRUE(writer.Finish(&error)) << error;
    ASSERT_EQ(BF_AddArchive(plat::HostToWindowsPath(archive).c_str(), 0), BF_OK);

    GUIB_Image image;
    ASSERT_EQ(ImageLoad("pictures\\back.JPG", &image), 1);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 16u);
    EXPECT_EQ(image.bytesPerPixel, 3u);
    EXPECT_EQ(image.flags, 0u);
    ASSERT_EQ(image.dataSize, 32u * 16 * 3);
    // Samples row 8 at columns 4 and 28, the middles of the red and blue halves, because
    // compression blurs the colours near the border between them. Rows follow each other without
    // padding, so the offset is (8 * 32 + 4) * 3 = 780.
    const uint8_t* left = image.pixels + (8 * 32 + 4) * 3;
    const uint8_t* right = image.pixels + (8 * 32 + 28) * 3;
    EXPECT_TRUE(Near(left[0], 255) && Near(left[1], 0) && Near(left[2], 0));
    EXPECT_TRUE(Near(right[0], 0) && Near(right[1], 0) && Near(right[2], 255));
    ImageFree(&image);

    c_GUIB_Bitmap bitmap("pictures\\back.jpg");
    EXPECT_EQ(bitmap.GetWidth(), 32);
    EXPECT_EQ(bitmap.GetPixel(4, 8) >> 24, 0xFFu);

    // The same picture under the extension "jpeg" is refused.
    Put("back.jpeg", jpeg);
    // The same bytes go under both names, so the extension alone decides the different answers.
    Put("back.jepg", jpeg);
    EXPECT_EQ(ImageLoad("back.jpeg", &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_EQ(ImageLoad("back.jepg", &image), 1);
    ImageFree(&image);
}

// A grey picture has one value for each pixel, and the reader must spread it over three bytes. The
// first and last pixels of row 0 sit at the dark and the light end, at bytes 0 and 15 * 3 = 45.
TEST_F(ImageTest, GreyJpegComesOutAsRedGreenBlue) {
    GUIB_Image image;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Load("grey.jpg", MakeJpeg(16, 8, true), &image, &pixels), 1);
    ASSERT_EQ(pixels.size(), 16u * 8 * 3);
    EXPECT_TRUE(Near(pixels[0], 40) && Near(pixels[1], 40) && Near(pixels[2], 40));
    EXPECT_TRUE(Near(pixels[15 * 3], 220) && Near(pixels[15 * 3 + 2], 220));
}

TEST_F(ImageTest, EmptyOrDamagedJpegFailsAndAnEarlyEndStillDecodes) {
    GUIB_Image image;
    EXPECT_EQ(Load("empty.jpg", "", &image, nullptr), 0);
    const Bytes jpeg = MakeJpeg(64, 64, false, true);
    // Forty bytes end within the headers, before any picture data.
    EXPECT_EQ(Load("header.jpg", jpeg.substr(0, 40), &image, nullptr), 0);
    EXPECT_EQ(Load("noise.jpg", Bytes(500, char(0x5A)), &image, nullptr), 0);
    // Cut in the middle of the scan: the library ends it with a warning and the picture still loads.
    const size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, Bytes::npos);
    EXPECT_EQ(Load("cut.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 2), &image, nullptr), 1);
    EXPECT_EQ(image.width, 64u);
}

TEST_F(ImageTest, ProgressiveJpegLoadsButOneThatRepeatsScansWithoutEndIsRefused) {
#ifdef _WIN32
    SCOPED_TRACE("Windows: the system's encoder writes baseline pictures, whose one scan is repeated here");
#endif
    GUIB_Image image;
    const Bytes jpeg = MakeJpeg(64, 32, false, false, true);
    EXPECT_EQ(Load("progressive.jpg", jpeg, &image, nullptr), 1);
    EXPECT_EQ(image.width, 64u);
    // The last scan (with the tables before it) repeated: each repeat costs a pass over the whole picture.
    const size_t lastScan = jpeg.rfind("\xFF\xDA");
    ASSERT_NE(lastScan, Bytes::npos);
    // FF C4 marks a Huffman table. Starting the copy at the nearest one before the scan takes
    // along the table that the scan is decoded with; if there is none, the scan is copied alone.
    const size_t tables = jpeg.rfind("\xFF\xC4", lastScan);
    const size_t from = tables != Bytes::npos ? tables : lastScan;
    // The last two bytes are the end marker FF D9. It is left out of the copied piece and of the
    // start of the new file, then added once after the 200 repeats; an end marker in between would
    // stop the reader early.
    const Bytes scan = jpeg.substr(from, jpeg.size() - 2 - from);
    Bytes repeated = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < 200; ++i) repeated += scan;
    repeated += "\xFF\xD9";
    EXPECT_EQ(Load("repeated.jpg", repeated, &image, nullptr), 0);
}

// TGA stores blue, green, red, alpha, so the bytes 10, 20, 30, 40 become alpha 0x28, red 0x1E,
// green 0x14 and blue 0x0A. With no alpha bits in the descriptor the fourth byte is ignored and
// the pixel is opaque, just like the BMP one.
TEST_F(ImageTest, BitmapTakesAlphaOnlyFromImagesThatCarryIt) {
    Put("alpha.tga", MakeTga(2, 32, 1, 1, 0x28, B({10, 20, 30, 40})));
    Put("plain.tga", MakeTga(2, 32, 1, 1, 0x20, B({10, 20, 30, 40})));
    Put("plain.bmp", MakeBmp(1, 1, 24, {{{30, 20, 10}}}));
    EXPECT_EQ(c_GUIB_Bitmap("alpha.tga").GetPixel(0, 0), 0x281E140Au);
    EXPECT_EQ(c_GUIB_Bitmap("plain.tga").GetPixel(0, 0), 0xFF1E140Au);
    EXPECT_EQ(c_GUIB_Bitmap("plain.bmp").GetPixel(0, 0), 0xFF1E140Au);

    // A failed load keeps the old picture of an existing bitmap, while a bitmap constructed from a
    // missing file ends up empty, with width 0.
    c_GUIB_Bitmap bitmap(5, 5);
    EXPECT_EQ(bitmap.LoadFromFile("missing.bmp"), 0);
    EXPECT_EQ(bitmap.GetWidth(), 5);  // unchanged
    c_GUIB_Bitmap fromMissing("missing.tga");
    EXPECT_EQ(fromMissing.GetWidth(), 0);
}

}  // namespace
