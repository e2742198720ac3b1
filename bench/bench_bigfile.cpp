// BigFile speed: LZW member reads beside zlib's inflate of the same content and a plain stored read; mount time
// and listing time against the number of members.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string instead of an error; Corpus relies on this to
// pass over sources the machine lacks.
std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// About 24 MB of mixed content: program files of the machine and text, the kind of payload a setup carries.
const std::string& Corpus() {
    // Built on the first call and then shared, so the archives, the zlib run and the encoder all
    // work on identical bytes.
    static const std::string corpus = [] {
        std::string out;
        const char* sources[] = {"/usr/bin/gdb",
                                 "/usr/bin/cmake",
                                 "/usr/bin/bash",
                                 "/usr/share/common-licenses/GPL-3",
                                 "/usr/share/common-licenses/GFDL-1.3",
                                 "/usr/share/common-licenses/Apache-2.0"};
        // Each pass appends every source whole, so the loop can overshoot 24 MiB (25,165,824
        // bytes); the resize below cuts the result to exactly that size.
        while (out.size() < (24u << 20)) {
            size_t before = out.size();
            for (const char* source : sources) out += ReadHost(source);
            // A pass that added nothing would repeat forever; with 1 MiB of filler per pass the
            // loop ends after 24 passes.
            if (out.size() == before) out += std::string(1 << 20, 'x');  // nothing readable: still measure
        }
        out.resize(24u << 20);
        return out;
    }();
    return corpus;
}

// Each caller pairs this with BF_Exit, so every benchmark starts from a fresh BigFile with only
// its own archives mounted.
void StartBigFile() {
    BF_InitParams params{"*.cbf", nullptr, nullptr, 0, 0, 0, 0};
    if (!BF_Init(&params)) std::abort();
}

std::string WinPath(const std::string& host) {
    return plat::HostToWindowsPath(host);
}

// Members are given as name and pointer to the bytes, so the strings must outlive the call. Any
// failure aborts the process, since no figure taken from an incomplete archive would mean
// anything.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, const std::string*>>& members,
                  bf::PackMethod method) {
    bf::ArchiveWriter writer;
    std::string error;
    if (!writer.Create(path, 0, &error)) std::abort();
    for (const auto& [name, data] : members) {
        auto prepared = bf::PrepareMember(name, reinterpret_cast<const uint8_t*>(data->data()), data->size(), method,
                                          bf::kDefaultChunkSize, 0);
        if (!writer.Add(prepared, &error)) std::abort();
    }
    if (!writer.Finish(&error)) std::abort();
}

// Two archives holding the corpus, LZW-compressed and stored, written once and mounted per benchmark.
void MountCorpus() {
    static const std::string lzw = bench::ScratchFolder() + "/lzw.cbf", stored = bench::ScratchFolder() + "/stored.cbf";
    // The library may call a benchmark function several times while it settles the iteration
    // count; the flag keeps the costly packing to the first call, while mounting is repeated.
    static bool written = false;
    if (!written) {
        WriteArchive(lzw, {{"CORPUS.LZW", &Corpus()}}, bf::PackMethod::Lzw);
        WriteArchive(stored, {{"CORPUS.BIN", &Corpus()}}, bf::PackMethod::Store);
        written = true;
    }
    StartBigFile();
    // The writer took host paths, but BigFile is given Windows paths, hence the conversion here.
    // Any nonzero result counts as failure.
    if (BF_AddArchive(WinPath(lzw).c_str(), 0) || BF_AddArchive(WinPath(stored).c_str(), 0)) std::abort();
}

// Mounting happens before the timed loop; opening, reading to the end and closing the member are
// all timed. With full blocks, 24 MiB takes 384 reads of 64 KiB, and one more that returns 0 ends
// the loop.
void ReadMember(benchmark::State& state, const char* name) {
    MountCorpus();
    std::vector<char> block(64 << 10);  // the copy engine's block size
    for (auto _ : state) {
        BF_Handle h = BF_OpenEx(name, 0, 0);
        uint64_t total = 0;
        while (uint32_t got = BF_Read(h, block.data(), uint32_t(block.size()))) total += got;
        BF_Close(h);
        if (total != Corpus().size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
    BF_MemberInfo info;
    // Packed size over plain size, so lower is better: 0.5 means half. The zlib and encoder
    // benchmarks compute theirs the same way round, which makes the three comparable.
    if (BF_GetMemberInfo(name, &info)) state.counters["ratio"] = double(info.StoredSize) / double(info.Size);
    BF_Exit();
}

void BM_ReadLzwMember(benchmark::State& state) {
    ReadMember(state, "CORPUS.LZW");
}
BENCHMARK(BM_ReadLzwMember)->Unit(benchmark::kMillisecond);

void BM_ReadStoredMember(benchmark::State& state) {
    ReadMember(state, "CORPUS.BIN");
}
BENCHMARK(BM_ReadStoredMember)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const std::string& corpus = Corpus();
    uLongf packedSize = compressBound(uLong(corpus.size()));
    std::vector<Bytef> packed(packedSize);
    // packedSize goes in as the buffer's capacity and comes back as the real compressed length,
    // which the loop and the ratio below use. Packing is outside the timed loop.
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(corpus.data()), uLong(corpus.size()), 6);
    std::vector<Bytef> out(corpus.size());
    for (auto _ : state) {
        // Set again in every iteration because uncompress overwrites it with the length it
        // produced.
        uLongf outSize = uLongf(out.size());
        if (uncompress(out.data(), &outSize, packed.data(), packedSize) != Z_OK) state.SkipWithError("inflate");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.size()));
    state.counters["ratio"] = double(packedSize) / double(corpus.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Archives of many one-byte members, as a large payload's directory looks, written once per size.
std::string ManyMembers(int64_t count) {
    static std::map<int64_t, std::string> made;
    // Indexing creates an empty string for a new count, and empty means not written yet. The
    // reference stays valid, so assigning to it fills the cache.
    auto& path = made[count];
    if (!path.empty()) return path;
    path = bench::ScratchFolder() + "/many" + std::to_string(count) + ".cbf";
    static const std::string one = "x";
    std::vector<std::pair<std::string, const std::string*>> members;
    char name[64];
    for (int64_t i = 0; i < count; ++i) {
        // The member number keeps names unique while folders repeat every 500: i = 501 gives
        // disk01\folder001\file0000501.dat. With 25000 members each folder holds 50 files.
        std::snprintf(name, sizeof(name), "disk01\\folder%03d\\file%07lld.dat", int(i % 500), (long long)i);
        members.emplace_back(name, &one);
    }
    WriteArchive(path, members, bf::PackMethod::Store);
    // The cache keeps the Windows form, since callers pass the path straight to BF_AddArchive.
    path = WinPath(path);
    return path;
}

void BM_MountMembers(benchmark::State& state) {
    const std::string path = ManyMembers(state.range(0));
    for (auto _ : state) {
        // Starting and closing BigFile stay off the clock, so only BF_AddArchive is measured, each
        // time with nothing mounted before it.
        state.PauseTiming();
        StartBigFile();
        state.ResumeTiming();
        if (BF_AddArchive(path.c_str(), 0) != BF_OK) state.SkipWithError("mount");
        state.PauseTiming();
        BF_Exit();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The member count is the N against which the linear fit is made over the three registered
    // sizes.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MountMembers)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Listing every name (duplicate test on), and a folder's names through the archive wildcard rules.
void ListNames(benchmark::State& state, const char* pattern) {
    const std::string path = ManyMembers(state.range(0));
    StartBigFile();
    if (BF_AddArchive(path.c_str(), 0) != BF_OK) state.SkipWithError("mount");
    int64_t names = 0;
    for (auto _ : state) {
        BF_FindList list;
        // Reset per pass, so after the loop it holds the count of one listing, which is then
        // multiplied by the iterations for the item rate.
        names = 0;
        for (const char* n = BF_FindFirst(pattern, 1, &list); n; n = BF_FindNext(&list)) ++names;
    }
    BF_Exit();
    state.counters["names"] = double(names);
    state.SetItemsProcessed(state.iterations() * names);
    // N is the archive's member count, not the number of names matched, because the fit is against
    // directory size.
    state.SetComplexityN(state.range(0));
}
void BM_ListAllMembers(benchmark::State& state) {
    ListNames(state, "*.*");
}
BENCHMARK(BM_ListAllMembers)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
void BM_ListDiskFolder(benchmark::State& state) {
    // The pattern is in upper case while ManyMembers writes lower-case names, so the names counter
    // also shows whether matching ignored case.
    ListNames(state, "DISK01\\*.DAT");
}
BENCHMARK(BM_ListDiskFolder)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The builder's encoder speed and ratio on the same corpus.
void BM_LzwEncode(benchmark::State& state) {
    const std::string& corpus = Corpus();
    size_t packed = 0;
    for (auto _ : state) {
        // A new vector per iteration keeps one encoding from piling onto the last; its growth is
        // therefore part of the timed work.
        std::vector<uint8_t> out;
        bf::LzwEncodeMember(reinterpret_cast<const uint8_t*>(corpus.data()), corpus.size(), bf::kDefaultChunkSize,
                            &out);
        packed = out.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.size()));
    state.counters["ratio"] = double(packed) / double(corpus.size());
}
BENCHMARK(BM_LzwEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInScratch(argc, argv, "bigfile");
}
