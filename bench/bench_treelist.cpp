// Speed of the tree-list model at folder sizes from 1,000 to 100,000 entries: filling a sorted list (folders
// before files, names case-insensitively) and reading it in display order, next to filling an unsorted one, and
// the row lookups of the view over a large expanded folder. Filling must grow no faster than n log n. Other
// programs share the machine: read the CPU column.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "guib/widgets/treelist.h"

namespace {

using WText = std::vector<WChar>;

// Names as a folder listing gives them: mixed case, digits, a few characters above 127, about a tenth folders.
struct Entries {
    std::vector<WText> names;
    std::vector<uint32_t> keys;
};

const Entries& MakeEntries(size_t count) {
    static std::vector<std::pair<size_t, Entries>> made;
    for (const auto& [size, entries] : made)
        if (size == count) return entries;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ .\xE9\xC4";
    std::mt19937 random(static_cast<uint32_t>(count));
    Entries entries;
    for (size_t i = 0; i < count; ++i) {
        WText name;
        for (int n = 6 + static_cast<int>(random() % 20); n > 0; --n)
            name.push_back(static_cast<unsigned char>(kLetters[random() % (sizeof kLetters - 1)]));
        name.push_back(0);
        entries.names.push_back(std::move(name));
        entries.keys.push_back(random() % 10 ? 1 : 0);
    }
    made.emplace_back(count, std::move(entries));
    return made.back().second;
}

void Fill(TreeList& list, const Entries& entries) {
    for (size_t i = 0; i < entries.names.size(); ++i) {
        const WChar* name = entries.names[i].data();
        list.AddNode(name, name, 0, 0, entries.keys[i], entries.keys[i] ? 0u : uint32_t{TL_NODE_EXPANDABLE});
    }
}

// A folder's list as the browser fills it, then read in display order as the view paints it.
void BM_FillSortedFolder(benchmark::State& state) {
    const Entries& entries = MakeEntries(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        TreeList list;
        list.Init(nullptr, 2048, 64, TL_SORT_ON | TL_SORT_TEXT2 | TL_SORT_KEY_FIRST);
        Fill(list, entries);
        uint32_t keys = 0;
        for (uint32_t i = 0; i < list.GetCount(); ++i) keys += list.GetNode(i)->sortKey;
        benchmark::DoNotOptimize(keys);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillSortedFolder)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The drive list's way: insertion order.
void BM_FillUnsorted(benchmark::State& state) {
    const Entries& entries = MakeEntries(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        TreeList list;
        list.Init(nullptr, 1024, 8, 0);
        Fill(list, entries);
        benchmark::DoNotOptimize(list.GetNode(list.GetCount() - 1));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillUnsorted)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// An expanded folder of n entries under a drive, as the view meets it: the row of the last entry and the node
// under that row (the selection's row, the first row to paint), and the same after a subfolder of the big folder
// was opened or closed, which has the rows of the lists above it counted again.
TreeList* BigFolder(TreeList& root, size_t count) {
    root.Init(nullptr, 1024, 8, 0);
    const WText drive = {'C', ':', '\\', 0};
    root.AddNode(drive.data(), drive.data(), 0, 0, 0, TL_NODE_EXPANDABLE);
    TreeList* folder = root.MakeChildList(0);
    folder->SetGrowth(2048, 64, 25, 0);
    Fill(*folder, MakeEntries(count));
    root.Expand(0);
    TreeList* sub = folder->MakeChildList(0);
    Fill(*sub, MakeEntries(1000));
    return folder;
}

void LookUpLastRow(TreeList& root, TreeList* folder) {
    const int64_t row = folder->GetRow(folder->GetCount() - 1);
    TreeList* list = nullptr;
    uint32_t index = 0;
    root.RowToNode(static_cast<uint32_t>(row), &list, &index);
    benchmark::DoNotOptimize(index);
}

void BM_RowLookups(benchmark::State& state) {
    TreeList root;
    TreeList* folder = BigFolder(root, static_cast<size_t>(state.range(0)));
    for (auto _ : state) LookUpLastRow(root, folder);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RowLookups)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oLogN);

void BM_RowLookupsAfterOpeningASubfolder(benchmark::State& state) {
    TreeList root;
    TreeList* folder = BigFolder(root, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        if (!folder->Expand(0)) folder->Collapse(0);
        LookUpLastRow(root, folder);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RowLookupsAfterOpeningASubfolder)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInScratch(argc, argv, "treelist");
}
