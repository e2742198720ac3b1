// The font tool, run as a publisher would: build a font file from a system face, describe it, render a sentence
// to a PNG; and refuse bad command lines with a message.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "guib/font.h"
#include "guib/recordstore.h"
#include "support/testsupport.h"

namespace {

// Gives an empty string when SETUP_BUILD_DIR is unset, which SetUp() takes as "not built".
std::string Tool() {
    const char* build = getenv("SETUP_BUILD_DIR");
    return build ? std::string(build) + "/tools/fnttool/fnttool" : std::string();
}

// Runs the tool; answers its exit code and standard output (standard error goes to `errors`).
int RunTool(const std::string& arguments, std::string* out, std::string* errors) {
    // A fresh folder for each run keeps the captured output of one run apart from that of the
    // next.
    const std::string dir = testsupport::MakeTempDir();
    // The shell splits this line, so a caller must quote an argument that holds spaces, as the
    // render call below does with its sentence.
    const std::string command = Tool() + " " + arguments + " >" + dir + "/out 2>" + dir + "/err";
    const int status = std::system(command.c_str());
    *out = testsupport::ReadFile(dir + "/out");
    *errors = testsupport::ReadFile(dir + "/err");
    // std::system answers a wait status, not the exit code. A shell ended by a signal gives -1,
    // which matches none of the codes 0, 1 and 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FontTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Tool().empty() || !std::filesystem::exists(Tool())) GTEST_SKIP() << "fnttool is not built";
        dir_ = testsupport::MakeTempDir();
    }
    std::string dir_;
};

TEST_F(FontTool, BuildsDescribesAndRendersAFont) {
    std::string out, errors;
    const std::string font = dir_ + "/verdana11.fnt";
    ASSERT_EQ(RunTool("build --family Verdana --height -11 -o " + font, &out, &errors), 0) << errors;
    EXPECT_NE(out.find("glyphs"), std::string::npos);

    const std::string bytes = testsupport::ReadFile(font);
    // The store lives on the heap because Release() ends it. The font is still used afterwards, so
    // loading must leave it independent of the store.
    c_GUIB_Store* store = new c_GUIB_Store(bytes.data(), uint32_t(bytes.size()));
    c_GUIB_Font loaded;
    EXPECT_EQ(loaded.LoadFromStore(store, 0), 0);
    store->Release();
    // Codes 32 to 255 make 224 candidates. The looser bound allows for codes the face has no glyph
    // for.
    EXPECT_GT(loaded.GetGlyphCount(), 180);
    EXPECT_NE(loaded.GetGlyph(255), nullptr);
    EXPECT_EQ(loaded.GetGlyph(31), nullptr);

    ASSERT_EQ(RunTool("info " + font, &out, &errors), 0) << errors;
    EXPECT_NE(out.find("format       80"), std::string::npos) << out;
    EXPECT_NE(out.find("flags        0x1"), std::string::npos) << out;
    EXPECT_NE(out.find("characters   32..255"), std::string::npos) << out;
    EXPECT_NE(out.find("glyphs       " + std::to_string(loaded.GetGlyphCount())), std::string::npos) << out;

    const std::string png = dir_ + "/sample.png";
    ASSERT_EQ(RunTool("render " + font + " 'The quick brown fox jumps over the lazy dog' -o " + png +
                          " --width 120 --color 0xFF0000C0",
                      &out, &errors),
              0)
        << errors;
    // The picture reads back with libpng: the width plus the margins, wrapped onto several lines, the paper and
    // the blue ink; and it is compressed, far smaller than its pixels.
    png_image image{};
    // libpng's simplified reader needs a zeroed record with its version set first. The format must
    // then be chosen before PNG_IMAGE_SIZE, which depends on it.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(image.width, 120u + 16);
    EXPECT_GT(image.height, 3u * uint32_t(loaded.GetLineHeight()));
    std::set<uint32_t> colours;
    // Packs each pixel as 0xRRGGBB, so the text colour 0xFF0000C0 must turn up as 0x0000C0 once
    // its alpha is dropped.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
    EXPECT_EQ(uint32_t(pixels[0]) << 16 | uint32_t(pixels[1]) << 8 | pixels[2], 0xF4F2ECu);
    EXPECT_TRUE(colours.count(0x0000C0u));
    EXPECT_LT(testsupport::ReadFile(png).size() * 4, pixels.size());
}

TEST_F(FontTool, RefusesBadCommandLinesAndFiles) {
    std::string out, errors;
    // Exit code 2 stands for a bad command line, 1 for a file that cannot be used.
    EXPECT_EQ(RunTool("", &out, &errors), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos);
    EXPECT_EQ(RunTool("build --family Verdana -o x.fnt", &out, &errors), 2);
    EXPECT_NE(errors.find("--height"), std::string::npos);
    EXPECT_EQ(RunTool("build --family Verdana --height 12abc -o x.fnt", &out, &errors), 2);
    // 65500 + 100 - 1 = 65599 lies past 65535, the largest 16-bit character code.
    EXPECT_EQ(RunTool("build --family Verdana --height 12 --first 65500 --count 100 -o x.fnt", &out, &errors), 2);
    EXPECT_EQ(RunTool("render", &out, &errors), 2);
    EXPECT_EQ(RunTool("frobnicate", &out, &errors), 2);
    // The file exists and can be read, so the message must differ from the one for a missing file.
    testsupport::WriteFile(dir_ + "/junk.fnt", "not a font at all, just words");
    EXPECT_EQ(RunTool("info " + dir_ + "/junk.fnt", &out, &errors), 1);
    EXPECT_NE(errors.find("not a font file"), std::string::npos) << errors;
    EXPECT_EQ(RunTool("info " + dir_ + "/missing.fnt", &out, &errors), 1);
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
}

}  // namespace
