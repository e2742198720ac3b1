// Helpers of the toolkit-resource tests: BigFile over a scratch folder, Windows paths of host files, and fonts
// with chosen glyph metrics written as font records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "guib/bitmap.h"
#include "guib/font.h"
#include "guib/recordstore.h"
#include "platform/platform.h"
#include "support/testsupport.h"
#include "system/system.h"

namespace guibtest {

// Starts BigFile with a fresh scratch folder as its primary folder; every "File not found!" box is cancelled.
class BigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SysInitParams params{12, "inst.log", nullptr};
        SysInit(&params);
        plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons) { return plat::Answer::Cancel; });
        hostDir_ = testsupport::MakeTempDir();
        winDir_ = plat::HostToWindowsPath(hostDir_);
        BF_InitParams init{"*.cbf", winDir_.c_str(), nullptr, 0, 0, 0, 0};
        ASSERT_EQ(BF_Init(&init), 1);
    }
    void TearDown() override {
        BF_Exit();
        plat::SetMessageBoxAnswerer(nullptr);
    }
    // Writes a file into the scratch folder; answers the Windows path under which BigFile finds it.
    std::string Put(const std::string& name, const std::string& bytes) {
        testsupport::WriteFile(hostDir_ + "/" + name, bytes);
        return winDir_ + "\\" + name;
    }
    std::string hostDir_;
    std::string winDir_;
};

// Metrics of one glyph of a test font. Its bitmap is cell-sized and filled with `colour` (transparent when 0).
struct GlyphSpec {
    int32_t width;
    int32_t height;
    int32_t overhang;
    uint32_t colour = 0xFF000000u;
};

// Writes a font record (id `id`) whose glyphs have the given metrics into the store.
inline void WriteFont(c_GUIB_Store* store, uint32_t id, const std::map<uint32_t, GlyphSpec>& glyphs, uint32_t flags = 0,
                      int32_t ascent = 0) {
    int32_t line = 0;
    for (const auto& [code, spec] : glyphs) line = std::max(line, spec.height);
    ASSERT_EQ(store->CreateRecord(GUIB_RecordKey{GUIB_RECORD_FONT, id, nullptr}), 0);
    const uint32_t header[5] = {80, 0, flags, uint32_t(line), uint32_t(ascent)};
    ASSERT_EQ(store->WriteChunk(1, header, sizeof header), 0);
    std::vector<uint32_t> codes;
    for (const auto& [code, spec] : glyphs) codes.push_back(code);
    ASSERT_EQ(store->WriteChunk(2, codes.data(), uint32_t(codes.size() * 4)), 0);
    for (const auto& [code, spec] : glyphs) {
        ASSERT_EQ(store->CreateRecord(GUIB_RecordKey{GUIB_RECORD_GLYPH, code, nullptr}), 0);
        const int32_t words[5] = {spec.width, spec.height, spec.overhang, int32_t(0xFF000000u), 0};
        ASSERT_EQ(store->WriteChunk(1, words, sizeof words), 0);
        c_GUIB_Bitmap bitmap(spec.width, spec.height);
        bitmap.SetDrawColor(spec.colour);
        bitmap.FillRect(0, 0, spec.width, spec.height);
        ASSERT_EQ(bitmap.SaveToStore(store, 0), 0);
        ASSERT_EQ(store->CloseRecord(), 0);
    }
    ASSERT_EQ(store->CloseRecord(), 0);
}

// A font of the given glyphs, loaded through a store in memory.
inline c_GUIB_Font* MakeFont(const std::map<uint32_t, GlyphSpec>& glyphs, uint32_t flags = 0) {
    c_GUIB_Store* store = new c_GUIB_Store();
    WriteFont(store, 0, glyphs, flags);
    c_GUIB_Font* font = new c_GUIB_Font();
    EXPECT_EQ(font->LoadFromStore(store, 0), 0);
    store->Release();
    return font;
}

}  // namespace guibtest
