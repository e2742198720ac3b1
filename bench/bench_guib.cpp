// Speed of the toolkit's pixel kernels and text layout: opaque copy and alpha blend of a whole 640 x 284 frame
// beside memcpy of the same bytes, and wrapped output of a licence-sized text into the licence page's column.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "guib/bitmap.h"
#include "guib/font.h"

namespace {

// Runs each kernel over one fixed 640 x 284 frame, 181,760 pixels or 727,040 bytes, so that the
// rates from SetRate compare directly with the memcpy baseline. The text benchmarks share a font
// and a text instead and count bytes of text. All inputs are built before the timed loops, which
// hold only the work measured.
constexpr int32_t kWidth = 640, kHeight = 284;
constexpr double kFramePixels = double(kWidth) * kHeight;

// Steps a linear congruential generator once per pixel, relying on unsigned wrap-around, so a
// given seed repeats the same picture in every run. Seed 1 first becomes 0x41C67EA6: with
// mixedAlpha that is the pixel itself, without it the pixel is 0xFFC67EA6.
void Fill(c_GUIB_Bitmap* bitmap, uint32_t seed, bool mixedAlpha) {
    uint32_t* p = bitmap->GetPixels();
    for (int32_t i = 0; i < bitmap->GetWidth() * bitmap->GetHeight(); ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t alpha = mixedAlpha ? (seed >> 24) : 0xFF;
        p[i] = (seed & 0x00FFFFFFu) | alpha << 24;
    }
}

// Call it after the timed loop, when the iteration count is final; it assumes that each iteration
// handled exactly one whole frame of 4-byte pixels.
void SetRate(benchmark::State& state) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(kFramePixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> source(size_t(kWidth) * kHeight, 0x80402010u), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        // Makes the compiler treat the written pixels as observed, so it cannot drop the copy as
        // dead work.
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_MemcpyFrame);

void BM_CopyRectFrame(benchmark::State& state) {
    c_GUIB_Bitmap source(kWidth, kHeight), target(kWidth, kHeight);
    Fill(&source, 1, true);
    for (auto _ : state) {
        source.CopyRect(&target, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_CopyRectFrame);

// Every source pixel half transparent: every pixel takes the mixing path.
void BM_BlendRectFrameTranslucent(benchmark::State& state) {
    c_GUIB_Bitmap source(kWidth, kHeight), target(kWidth, kHeight);
    Fill(&source, 1, false);
    uint32_t* p = source.GetPixels();
    // Fill left alpha at 0xFF; this keeps the random colours and sets alpha to 0x80, so 0xFFC67EA6
    // becomes 0x80C67EA6.
    for (int32_t i = 0; i < kWidth * kHeight; ++i) p[i] = (p[i] & 0x00FFFFFFu) | 0x80000000u;
    Fill(&target, 2, false);
    // The target is not refilled between passes, which keeps Fill out of the timing; later passes
    // blend over earlier results.
    for (auto _ : state) {
        source.BlendRect(&target, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_BlendRectFrameTranslucent);

// Random alpha in source and destination: all three cases of the blend mixed.
void BM_BlendRectFrameMixed(benchmark::State& state) {
    c_GUIB_Bitmap source(kWidth, kHeight), target(kWidth, kHeight);
    Fill(&source, 1, true);
    Fill(&target, 2, true);
    for (auto _ : state) {
        source.BlendRect(&target, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_BlendRectFrameMixed);

// About 20 KB of licence-like text in paragraphs.
std::string LicenceText() {
    const std::string paragraph =
        "IMPORTANT - READ CAREFULLY: This End-User Licence Agreement is a legal agreement between you and the "
        "publisher for the software product identified above, which includes computer software and may include "
        "associated media, printed materials and online or electronic documentation. By installing, copying or "
        "otherwise using the software product, you agree to be bound by the terms of this agreement.\n\n";
    std::string text;
    while (text.size() < 20000) text += paragraph;
    // The loop stops at or past 20,000 bytes, so the cut gives exactly that size, possibly in
    // mid-sentence.
    text.resize(20000);
    return text;
}

// The caller owns the returned font and must Release it.
c_GUIB_Font* LicenceFont() {
    GUIB_LogFont description{};
    description.height = -11;
    description.weight = 400;
    std::strcpy(description.faceName, "Verdana");
    c_GUIB_Font* font = new c_GUIB_Font();
    font->BuildFromSystemFont(&description, 32, 224);
    return font;
}

void BM_OutTextRectLicence(benchmark::State& state) {
    c_GUIB_Font* font = LicenceFont();
    const std::string text = LicenceText();
    // Measured at the same width of 292 as the output below, so the bitmap is as tall as the
    // wrapped text.
    const int32_t height = font->MeasureWrappedHeight(GUIB_TEXT_8BIT, text.c_str(), 292);
    c_GUIB_Bitmap target(292, height);
    for (auto _ : state) {
        // Clearing erases the previous pass's text; its cost is part of the measured time.
        target.SetDrawColor(0);
        target.FillRect(0, 0, 292, height);
        font->iOutTextRect(&target, 0xFF000000u, text.c_str(), GUIB_Rect{0, 0, 292, height});
        benchmark::ClobberMemory();
    }
    // The lower bound of 1 avoids a division by zero if the font reports no line height.
    state.counters["lines"] = double(height / std::max(font->GetLineHeight(), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    font->Release();
}
BENCHMARK(BM_OutTextRectLicence)->Unit(benchmark::kMillisecond);

void BM_MeasureWrappedHeightLicence(benchmark::State& state) {
    c_GUIB_Font* font = LicenceFont();
    const std::string text = LicenceText();
    for (auto _ : state) benchmark::DoNotOptimize(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, text.c_str(), 292));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    font->Release();
}
BENCHMARK(BM_MeasureWrappedHeightLicence)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
