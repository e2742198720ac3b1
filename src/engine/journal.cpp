// Writing, reading and undoing the installation journal.
#include "engine/journal.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "platform/shelllink.h"

namespace {

constexpr char kMagic[] = "setup journal 1";
constexpr char kComplete = 'C';
constexpr char kHeader = 'H';    // "H <magic>"
constexpr char kMode = 'M';      // "M I" or "M R"
constexpr char kGame = 'G';      // "G <game folder>"
constexpr char kOption = 'O';    // "O <name>=<number or text>"
constexpr char kSettingsEnd = 'E';
// A journal larger than this is not one of ours.
constexpr uint64_t kMaxJournalSize = 64u << 20;

std::string Join(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

// A full folder path the journal may name: a drive letter, a colon, a backslash and a relative path below it.
bool IsFullFolder(const std::string& path) {
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
    const char drive = ChrUpper(path[0]);
    return drive >= 'A' && drive <= 'Z' && JournalIsBelow(path.substr(3));
}

bool ParseNumber(const std::string& text, int32_t* value) {
    if (text.empty() || text.size() > 6) return false;
    int32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

bool SetOption(JournalSettings* settings, const std::string& name, const std::string& value) {
    if (name == "language") {
        if (value.size() != 3) return false;
        settings->language = value;
        return true;
    }
    int32_t* field = name == "desktop"         ? &settings->desktopShortcut
                     : name == "group"         ? &settings->programGroup
                     : name == "disks"         ? &settings->diskCount
                     : name == "keepsaves"     ? &settings->keepSaves
                     : name == "keepconfig"    ? &settings->keepConfiguration
                                               : nullptr;
    return field && ParseNumber(value, field);
}

// The special folder as it is now, without a trailing backslash.
std::string Special(plat::Folder folder) {
    std::string path = plat::SpecialFolder(folder);
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// True when no component from `root` down to `path` (root + "\" + relative) is a symbolic link: what is removed
// is then really below the root.
bool NoLinkOnTheWay(const std::string& root, const std::string& relative) {
    std::string path = root;
    const uint32_t rootAttributes = plat::GetAttributes(root.c_str());
    if (rootAttributes != plat::kInvalidAttributes && (rootAttributes & plat::kAttrReparsePoint)) return false;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos) end = relative.size();
        path = Join(path, relative.substr(start, end - start));
        // The last component may be a link itself: it is removed as a link, never followed.
        if (end == relative.size()) break;
        const uint32_t attributes = plat::GetAttributes(path.c_str());
        if (attributes == plat::kInvalidAttributes) return true;  // nothing below it exists
        if (attributes & plat::kAttrReparsePoint) return false;
        start = end + 1;
    }
    return true;
}

bool RemoveFile(const std::string& path) {
    const uint32_t attributes = plat::GetAttributes(path.c_str());
    if (attributes == plat::kInvalidAttributes) return true;
    // A folder where a file was to be made: the file was never made, and the folder is not the run's to delete.
    if ((attributes & plat::kAttrDirectory) && !(attributes & plat::kAttrReparsePoint)) return true;
    if (attributes & plat::kAttrReadOnly) plat::SetAttributes(path.c_str(), attributes & ~plat::kAttrReadOnly);
    if (attributes & plat::kAttrReparsePoint && attributes & plat::kAttrDirectory)
        return plat::FolderRemove(path.c_str());
    return plat::FileDelete(path.c_str()) != plat::Result::Failed;
}

// An empty folder goes; one that holds anything (the player's own files) stays, which is not a failure.
void RemoveFolderIfEmpty(const std::string& path) {
    const uint32_t attributes = plat::GetAttributes(path.c_str());
    if (attributes == plat::kInvalidAttributes || !(attributes & plat::kAttrDirectory) ||
        (attributes & plat::kAttrReparsePoint))
        return;
    plat::FolderRemove(path.c_str());
}

}  // namespace

bool JournalIsBelow(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

InstallJournal::~InstallJournal() {
    Close();
}

bool InstallJournal::Begin(const char* path, const JournalSettings& settings,
                           const std::vector<JournalEntry>& entries) {
    std::lock_guard lock(mutex_);
    Close();
    entries_ = entries;
    unflushed_ = 0;
    settings_ = settings;
    path_ = path ? path : "";
    if (path_.empty() || settings.gameFolder.find('\n') != std::string::npos ||
        settings.language.find('\n') != std::string::npos)
        return false;
    std::string text;
    text += std::string(1, kHeader) + " " + kMagic + "\n";
    text += std::string(1, kMode) + " " + static_cast<char>(settings.mode) + "\n";
    text += std::string(1, kGame) + " " + settings.gameFolder + "\n";
    text += std::string(1, kOption) + " language=" + settings.language + "\n";
    const std::pair<const char*, int32_t> numbers[] = {
        {"desktop", settings.desktopShortcut}, {"group", settings.programGroup},
        {"disks", settings.diskCount},         {"keepsaves", settings.keepSaves},
        {"keepconfig", settings.keepConfiguration}};
    for (const auto& [name, value] : numbers)
        text += std::string(1, kOption) + " " + name + "=" + std::to_string(value) + "\n";
    text += std::string(1, kSettingsEnd) + "\n";
    for (const JournalEntry& entry : entries)
        if (entry.name.find('\n') == std::string::npos)
            text += std::string(1, static_cast<char>(entry.kind)) + " " + entry.name + "\n";
    // Written beside it and moved over it: a kill at any moment leaves either journal whole.
    const std::string fresh = path_ + ".new";
    file_ = plat::FileOpen(fresh.c_str(), plat::OpenMode::Create);
    if (file_ == plat::kNoHandle) return false;
    const bool written = Append(text, true);
    Close();
    if (!written || !plat::FileMove(fresh.c_str(), path_.c_str())) {
        plat::FileDelete(fresh.c_str());
        return false;
    }
    file_ = plat::FileOpen(path_.c_str(), plat::OpenMode::ReadWrite);
    if (file_ != plat::kNoHandle && plat::FileSeek(file_, 0, 2) < 0) Close();
    return file_ != plat::kNoHandle;
}

bool InstallJournal::Note(JournalKind kind, const std::string& name) {
    if (name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) return false;
    std::lock_guard lock(mutex_);
    entries_.push_back({kind, name});
    if (file_ == plat::kNoHandle) return false;
    // A folder is made at most a few times per installation: its note goes to the disk at once, so that a power
    // loss never leaves a folder the journal does not name. Files, links and keys are flushed in batches.
    const bool folder =
        kind == JournalKind::Folder || kind == JournalKind::Ancestor || kind == JournalKind::ProgramsFolder;
    const bool flush = folder || ++unflushed_ >= kFilesPerFlush;
    return Append(std::string(1, static_cast<char>(kind)) + " " + name + "\n", flush);
}

void InstallJournal::Flush() {
    std::lock_guard lock(mutex_);
    if (file_ != plat::kNoHandle) plat::FileFlush(file_);
    unflushed_ = 0;
}

void InstallJournal::Complete() {
    std::lock_guard lock(mutex_);
    // Not flushed: should the deletion be lost with the power, the next start finds a journal without its mark and
    // offers to finish an installation that is whole, which does no harm.
    if (file_ != plat::kNoHandle) Append(std::string(1, kComplete) + "\n", false);
    Close();
    if (!path_.empty()) plat::FileDelete(path_.c_str());
    entries_.clear();
}

void InstallJournal::Discard() {
    std::lock_guard lock(mutex_);
    Close();
    if (!path_.empty()) plat::FileDelete(path_.c_str());
    entries_.clear();
}

std::vector<JournalEntry> InstallJournal::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool InstallJournal::Append(const std::string& line, bool flush) {
    if (!plat::FileWrite(file_, line.data(), static_cast<uint32_t>(line.size()))) return false;
    if (flush) {
        unflushed_ = 0;
        return plat::FileFlush(file_);
    }
    return true;
}

void InstallJournal::Close() {
    if (file_ != plat::kNoHandle) plat::FileClose(file_);
    file_ = plat::kNoHandle;
}

JournalContents JournalParse(const char* data, size_t size) {
    JournalContents contents;
    bool header = false, game = false, mode = false, settingsDone = false;
    size_t at = 0;
    while (at < size) {
        const char* end = static_cast<const char*>(memchr(data + at, '\n', size - at));
        if (!end) break;  // cut short
        const std::string line(data + at, static_cast<size_t>(end - (data + at)));
        at = static_cast<size_t>(end - data) + 1;
        // Control characters never belong in a line: the rest is garbage.
        if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) break;
        if (line.empty() || (line.size() >= 2 && line[1] != ' ')) break;
        const char kind = line[0];
        const std::string text = line.size() > 2 ? line.substr(2) : std::string();
        if (!header) {
            if (kind != kHeader || text != kMagic) break;
            header = true;
            continue;
        }
        if (!settingsDone) {
            if (kind == kMode && (text == "I" || text == "R")) {
                contents.settings.mode = static_cast<JournalMode>(text[0]);
                mode = true;
            } else if (kind == kGame && IsFullFolder(text)) {
                contents.settings.gameFolder = text;
                game = true;
            } else if (kind == kOption) {
                const size_t equals = text.find('=');
                if (equals == std::string::npos ||
                    !SetOption(&contents.settings, text.substr(0, equals), text.substr(equals + 1)))
                    break;
            } else if (kind == kSettingsEnd && text.empty() && mode && game) {
                settingsDone = true;
                contents.valid = true;
            } else {
                break;
            }
            continue;
        }
        if (kind == kComplete && text.empty()) {
            contents.complete = true;
            break;
        }
        const auto entryKind = static_cast<JournalKind>(kind);
        bool fits = false;
        switch (entryKind) {
            case JournalKind::Folder:
                fits = text.empty() || JournalIsBelow(text);
                break;
            case JournalKind::File:
            case JournalKind::DesktopLink:
            case JournalKind::ProgramsLink:
            case JournalKind::ProgramsFolder:
                fits = JournalIsBelow(text);
                break;
            case JournalKind::Ancestor: {
                const std::string game = StrUpperCopy(contents.settings.gameFolder);
                fits = IsFullFolder(text) && text.size() < game.size() &&
                       game.compare(0, text.size(), StrUpperCopy(text)) == 0 && game[text.size()] == '\\';
                break;
            }
            case JournalKind::Registry:
                fits = !text.empty();
                break;
            default:
                break;
        }
        if (!fits) break;
        contents.entries.push_back({entryKind, text});
    }
    return contents;
}

bool JournalLoad(const char* path, JournalContents* contents) {
    if (!path || !contents) return false;
    const plat::Handle file = plat::FileOpen(path, plat::OpenMode::Read);
    if (file == plat::kNoHandle) return false;
    const int64_t size = plat::FileSize(file);
    std::string data;
    if (size > 0 && static_cast<uint64_t>(size) <= kMaxJournalSize) {
        data.resize(static_cast<size_t>(size));
        int64_t got = 0, total = 0;
        while (total < size &&
               (got = plat::FileRead(file, data.data() + total, static_cast<uint32_t>(size - total))) > 0)
            total += got;
        data.resize(static_cast<size_t>(total));
    }
    plat::FileClose(file);
    *contents = JournalParse(data.data(), data.size());
    return true;
}

bool JournalUndo(const JournalSettings& settings, const std::vector<JournalEntry>& entries,
                 const std::vector<std::string>& allowedKeys) {
    bool ok = true;
    const std::string& game = settings.gameFolder;
    const bool gameUsable = IsFullFolder(game);
    const std::string desktop = Special(plat::Folder::Desktop);
    const std::string programs = Special(plat::Folder::Programs);
    // Files and links first, newest first; the folders they were in come after, deepest (newest) first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        switch (entry->kind) {
            case JournalKind::File:
                if (!gameUsable || !JournalIsBelow(entry->name) || !NoLinkOnTheWay(game, entry->name)) {
                    ok = false;
                    break;
                }
                if (!RemoveFile(Join(game, entry->name))) ok = false;
                break;
            case JournalKind::DesktopLink:
            case JournalKind::ProgramsLink: {
                const std::string& root = entry->kind == JournalKind::DesktopLink ? desktop : programs;
                if (root.empty() || !JournalIsBelow(entry->name) || !NoLinkOnTheWay(root, entry->name)) {
                    ok = false;
                    break;
                }
                const std::string link = Join(root, entry->name);
                // The part file a run killed while it wrote the link leaves beside it.
                if (!RemoveFile(link) || !RemoveFile(link + plat::kShellLinkPartSuffix)) ok = false;
                break;
            }
            case JournalKind::Registry:
                if (std::find(allowedKeys.begin(), allowedKeys.end(), entry->name) == allowedKeys.end()) break;
                RegDeleteTree(entry->name.c_str());
                break;
            default:
                break;
        }
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->kind == JournalKind::Folder && gameUsable &&
            (entry->name.empty() || (JournalIsBelow(entry->name) && NoLinkOnTheWay(game, entry->name))))
            RemoveFolderIfEmpty(Join(game, entry->name));
        else if (entry->kind == JournalKind::ProgramsFolder && !programs.empty() && JournalIsBelow(entry->name) &&
                 NoLinkOnTheWay(programs, entry->name))
            RemoveFolderIfEmpty(Join(programs, entry->name));
        else if (entry->kind == JournalKind::Ancestor && gameUsable)
            RemoveFolderIfEmpty(entry->name);
    }
    return ok;
}
