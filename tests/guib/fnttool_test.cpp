// The font tool, run as a publisher would: build a font file from a system face, describe it, render a sentence
// to a PNG; and refuse bad command lines with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "guib/font.h"
#include "guib/recordstore.h"
#include "support/testsupport.h"

namespace {

std::string Tool() {
    const char* build = getenv("SETUP_BUILD_DIR");
    return build ? std::string(build) + "/tools/fnttool/fnttool" : std::string();
}

// Runs the tool; answers its exit code and standard output (standard error goes to `errors`).
int RunTool(const std::string& arguments, std::string* out, std::string* errors) {
    const std::string dir = testsupport::MakeTempDir();
    const std::string command = Tool() + " " + arguments + " >" + dir + "/out 2>" + dir + "/err";
    const int status = std::system(command.c_str());
    *out = testsupport::ReadFile(dir + "/out");
    *errors = testsupport::ReadFile(dir + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t Big32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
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
    c_GUIB_Store* store = new c_GUIB_Store(bytes.data(), uint32_t(bytes.size()));
    c_GUIB_Font loaded;
    EXPECT_EQ(loaded.LoadFromStore(store, 0), 0);
    store->Release();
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
    const std::string image = testsupport::ReadFile(png);
    ASSERT_GT(image.size(), 33u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(image.substr(12, 4), "IHDR");
    EXPECT_EQ(Big32(image, 16), 120u + 16);                              // the width plus the margins
    EXPECT_GT(Big32(image, 20), 3u * uint32_t(loaded.GetLineHeight()));  // wrapped onto several lines
    // Stored deflate: the blue ink shows up as raw bytes of the picture.
    EXPECT_NE(image.find(std::string("\x00\x00\xC0", 3)), std::string::npos);
}

TEST_F(FontTool, RefusesBadCommandLinesAndFiles) {
    std::string out, errors;
    EXPECT_EQ(RunTool("", &out, &errors), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos);
    EXPECT_EQ(RunTool("build --family Verdana -o x.fnt", &out, &errors), 2);
    EXPECT_NE(errors.find("--height"), std::string::npos);
    EXPECT_EQ(RunTool("build --family Verdana --height 12abc -o x.fnt", &out, &errors), 2);
    EXPECT_EQ(RunTool("build --family Verdana --height 12 --first 65500 --count 100 -o x.fnt", &out, &errors), 2);
    EXPECT_EQ(RunTool("render", &out, &errors), 2);
    EXPECT_EQ(RunTool("frobnicate", &out, &errors), 2);
    testsupport::WriteFile(dir_ + "/junk.fnt", "not a font at all, just words");
    EXPECT_EQ(RunTool("info " + dir_ + "/junk.fnt", &out, &errors), 1);
    EXPECT_NE(errors.find("not a font file"), std::string::npos) << errors;
    EXPECT_EQ(RunTool("info " + dir_ + "/missing.fnt", &out, &errors), 1);
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
}

}  // namespace
