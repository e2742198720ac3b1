// The installation journal's reader over hostile bytes: whatever it gives back must have passed its checks (names
// that stay below their folders, a game folder that is a full path, ancestors above the game folder), and reading
// what it gave back, written out again, must give the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/journal.h"

namespace {

bool Upper(char a, char b) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return up(a) == up(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const JournalContents contents = JournalParse(reinterpret_cast<const char*>(data), size);
    if (!contents.valid && !contents.entries.empty()) abort();
    const std::string& game = contents.settings.gameFolder;
    if (contents.valid && (game.size() < 4 || game[1] != ':' || game[2] != '\\' || !JournalIsBelow(game.substr(3))))
        abort();
    std::string text = "H setup journal 1\nM " + std::string(1, static_cast<char>(contents.settings.mode)) + "\nG " +
                       game + "\nE\n";
    for (const JournalEntry& entry : contents.entries) {
        switch (entry.kind) {
            case JournalKind::Folder:
                if (!entry.name.empty() && !JournalIsBelow(entry.name)) abort();
                break;
            case JournalKind::Ancestor: {
                if (entry.name.size() >= game.size() || game[entry.name.size()] != '\\') abort();
                for (size_t i = 0; i < entry.name.size(); ++i)
                    if (!Upper(entry.name[i], game[i])) abort();
                break;
            }
            case JournalKind::Registry:
                if (entry.name.empty()) abort();
                break;
            default:
                if (!JournalIsBelow(entry.name)) abort();
        }
        if (entry.name.find('\n') != std::string::npos) abort();
        text += std::string(1, static_cast<char>(entry.kind)) + " " + entry.name + "\n";
    }
    if (contents.valid) {
        const JournalContents again = JournalParse(text.data(), text.size());
        if (!again.valid || again.entries.size() != contents.entries.size()) abort();
    }
    return 0;
}
