// The journal of the running installation or removal, undoing an installation that did not complete, and dealing
// at start-up with a journal an interrupted run left behind: finishing the installation or removing it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "engine/journal.h"
#include "engine/manifest.h"
#include "platform/process.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

constexpr const char* kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kJournalExtension = ".setup-journal";

// Texts for media whose strings lack them.
constexpr const char* kInstallQuestion =
    "The installation of this game was interrupted and is incomplete.\n\n"
    "Yes: finish the installation.\nNo: remove what it installed.\nCancel: quit.";
constexpr const char* kRemovalQuestion =
    "The removal of this game was interrupted and is incomplete.\n\nOK: finish the removal.\nCancel: quit.";
constexpr const char* kRecoveryFailed =
    "The interrupted installation could not be dealt with completely. Start the setup from the game's first disk "
    "and try again.";

std::unique_ptr<InstallJournal>& Active() {
    static std::unique_ptr<InstallJournal> journal;
    return journal;
}

const char* Text(int32_t id, const char* english) {
    return ML_HasText(id) && *ML_GetString(id) ? ML_GetString(id) : english;
}

std::string Join(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// The registry keys an installation writes: the only ones an undo deletes.
std::vector<std::string> InstallationKeys() {
    std::vector<std::string> keys{std::string(kUninstallKeyPrefix) + ML_GetString(STR_UNINSTALL_NAME)};
    if (g_Installer.productKey[0]) keys.emplace_back(g_Installer.productKey);
    return keys;
}

JournalSettings SettingsOfTheWizard(JournalMode mode) {
    JournalSettings settings;
    settings.mode = mode;
    settings.gameFolder = WithoutTrailingBackslash(plat::FullPath(g_Wizard.destinationFolder));
    settings.language = g_Installer.language.code;
    settings.desktopShortcut = g_Wizard.desktopShortcut;
    settings.programGroup = g_Wizard.programGroup;
    settings.diskCount = g_Wizard.diskCount;
    return settings;
}

void AddSetupFile(KeyedList* list, const char* source, const char* destination) {
    if (!source || !*source) return;
    const uint64_t size = BF_GetFileSize(source);
    if (size != BF_INVALID_SIZE) AddFileItem(list, source, destination, uint32_t(size));
}

// Copies one disk's files that the interrupted run did not finish, on this thread, each checked against the
// manifest when the media have one; true when all arrived.
bool FinishDisk(int32_t disk, const JournalContents& old, InstallJournal* journal, Manifest* manifest) {
    char archive[INST_PATH_SIZE];
    INST_DiskArchivePath(uint32_t(disk), archive);
    if (BF_AddArchive(archive, 0) != BF_OK) return false;
    char folder[INST_PATH_SIZE];
    INST_DiskFolder(uint32_t(disk), folder);
    KeyedList* all = nullptr;
    if (!BuildFileList(folder, &all, nullptr) || !all) return false;
    if (disk == 1) {
        AddSetupFile(all, g_App.programPath, ML_GetString(STR_UNINSTALLER_FILE));
        AddSetupFile(all, g_Installer.tempSetupArchive, INST_SETUP_ARCHIVE);
        if (manifest) AddSetupFile(all, INST_MANIFEST_NAME, INST_MANIFEST_NAME);
    }
    // A file the run wrote is kept when it has its full size, unless it was among the last ones noted: those may
    // have been cut short or lost their contents with the power.
    std::vector<std::string> written, suspect;
    size_t files = 0;
    for (const JournalEntry& entry : old.entries)
        if (entry.kind == JournalKind::File) ++files;
    size_t index = 0;
    for (const JournalEntry& entry : old.entries) {
        if (entry.kind != JournalKind::File) continue;
        (++index + InstallJournal::kFilesPerFlush > files ? suspect : written).push_back(entry.name);
    }
    KeyedList* missing = FileListCreate();
    int32_t count = 0;
    KL_GetCount(all, &count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(all, i, &id, &data) != SYS_OK) continue;
        const auto* item = static_cast<const FileItem*>(data);
        bool keep = false;
        for (const std::string& name : written) {
            if (StrCompareCode(name.c_str(), item->destination) != 0) continue;
            const std::string path = Join(old.settings.gameFolder, item->destination);
            const plat::Handle file = plat::FileOpen(path.c_str(), plat::OpenMode::Read);
            if (file != plat::kNoHandle) {
                keep = plat::FileSize(file) == int64_t(item->size);
                plat::FileClose(file);
            }
            break;
        }
        if (!keep) AddFileItem(missing, item->source, item->destination, item->size);
        KL_Release(all, id);
    }
    KL_Destroy(all, 1, 0);
    KL_GetCount(missing, &count);
    for (int32_t i = 0; manifest && i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(missing, i, &id, &data) != SYS_OK) continue;
        auto* item = static_cast<FileItem*>(data);
        if (const ManifestEntry* entry = manifest->Find(item->destination)) item->digest = entry->digest;
        KL_Release(missing, id);
    }

    const SysHandle event = EventCreate(0);
    const SysHandle mutex = MutexCreate(0);
    uint32_t status = COPY_STATUS_COPYING;
    char name[INST_PATH_SIZE] = {};
    uint32_t size = 0, done = 0, total = 0, totalDone = 0;
    const std::string destination = old.settings.gameFolder;
    CopyParams params{event, mutex, destination.c_str(), missing, name, &status, &size, &done, &total, &totalDone, nullptr,
                      journal};
    g_CopyAbort.store(0);
    CopyThread(&params);  // destroys the list
    MutexClose(mutex);
    EventClose(event);
    return status == COPY_STATUS_FINISHED;
}

bool FinishInstallation(const JournalContents& old) {
    // The new journal names everything the old one did, so that a second interruption still leads to a removal.
    InstallJournal* journal = INST_BeginInstallJournal(old.entries);
    Manifest manifest;
    bool checked = false;
    std::string error;
    if (!manifest.Load(&checked, &error)) return false;
    for (int32_t disk = 1; disk <= old.settings.diskCount; ++disk)
        if (!FinishDisk(disk, old, journal, checked ? &manifest : nullptr)) return false;
    const std::string game = Join(old.settings.gameFolder, "");
    plat::MarkExecutable(Join(game, ML_GetString(STR_UNINSTALLER_FILE)).c_str());
    plat::MarkExecutable(g_Installer.gameProgramPath);
    if (!INST_WriteRecords()) return false;
    INST_CompleteInstallation();
    return true;
}

}  // namespace

std::string INST_JournalPath() {
    // The uninstall name names the game; characters a file name cannot hold are replaced.
    std::string name = ML_GetString(STR_UNINSTALL_NAME);
    for (char& c : name)
        if (strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (name.empty() || name == "." || name == "..") name = "setup";
    const std::string windows = plat::SpecialFolder(plat::Folder::Windows);
    if (windows.empty()) return std::string();
    return Join(windows, (name + kJournalExtension).c_str());
}

InstallJournal* INST_ActiveJournal() {
    return Active().get();
}

InstallJournal* INST_BeginInstallJournal(const std::vector<JournalEntry>& entries) {
    Active() = std::make_unique<InstallJournal>();
    // A journal that cannot be written still keeps its notes in memory, for a cancel. SETUP_BENCH_NO_JOURNAL keeps
    // it in memory only, for the benchmark that measures what the file costs.
    const std::string path = std::getenv("SETUP_BENCH_NO_JOURNAL") ? std::string() : INST_JournalPath();
    Active()->Begin(path.c_str(), SettingsOfTheWizard(JournalMode::Install), entries);
    return Active().get();
}

InstallJournal* INST_BeginInstallJournal() {
    return INST_BeginInstallJournal(std::vector<JournalEntry>());
}

int INST_UndoInstallation() {
    InstallJournal* journal = Active().get();
    if (!journal) return 1;
    const bool ok = JournalUndo(journal->Settings(), journal->Entries(), InstallationKeys());
    // What could not go stays named by the journal, for the next start.
    if (ok) journal->Discard();
    Active().reset();
    return ok ? 1 : 0;
}

void INST_CompleteInstallation() {
    if (Active()) Active()->Complete();
    Active().reset();
}

void INST_RemoveJournaled(int keepSaves, int keepConfiguration) {
    InstallJournal journal;
    JournalSettings settings;
    settings.mode = JournalMode::Removal;
    // The folder removal deletes: the one the installation recorded.
    settings.gameFolder = WithoutTrailingBackslash(g_Installer.installFolder);
    settings.language = g_Installer.language.code;
    settings.keepSaves = keepSaves;
    settings.keepConfiguration = keepConfiguration;
    journal.Begin(INST_JournalPath().c_str(), settings);
    INST_Remove(keepSaves, keepConfiguration);
    journal.Complete();
}

int INST_RecoverInterrupted(void (*useLanguage)(const char* code)) {
    const std::string path = INST_JournalPath();
    // A replacement journal that a kill kept from being moved into place; the journal itself is still whole.
    if (!path.empty()) plat::FileDelete((path + ".new").c_str());
    JournalContents old;
    if (path.empty() || !JournalLoad(path.c_str(), &old)) return 1;
    if (old.complete) {
        plat::FileDelete(path.c_str());
        return 1;
    }
    if (old.valid && useLanguage && !old.settings.language.empty()) useLanguage(old.settings.language.c_str());
    const char* caption = ML_GetString(STR_WINDOW_TITLE);
    const bool removal = old.valid && old.settings.mode == JournalMode::Removal;
    bool ok = true;
    if (removal) {
        if (plat::MessageBox(Text(STR_RECOVERY_REMOVAL, kRemovalQuestion), caption, plat::Buttons::OkCancel) !=
            plat::Answer::Ok)
            return 0;
        const std::string game = Join(old.settings.gameFolder, ML_GetString(STR_GAME_PROGRAM));
        StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s", game.c_str());
        StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s", Join(old.settings.gameFolder, "").c_str());
        INST_RemoveJournaled(old.settings.keepSaves, old.settings.keepConfiguration);
    } else {
        const plat::Answer answer =
            plat::MessageBox(Text(STR_RECOVERY_INSTALL, kInstallQuestion), caption, plat::Buttons::YesNoCancel);
        if (answer == plat::Answer::Cancel) return 0;
        if (answer == plat::Answer::Yes && old.valid && old.settings.gameFolder.size() + 1 < INST_PATH_SIZE) {
            StrFormatN(g_Wizard.destinationFolder, INST_PATH_SIZE, "%s", old.settings.gameFolder.c_str());
            const std::string game = Join(old.settings.gameFolder, ML_GetString(STR_GAME_PROGRAM));
            StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s", game.c_str());
            StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s", Join(old.settings.gameFolder, "").c_str());
            g_Wizard.desktopShortcut = old.settings.desktopShortcut;
            g_Wizard.programGroup = old.settings.programGroup;
            g_Wizard.diskCount = old.settings.diskCount;
            // A finish that fails leaves its journal (the old notes with its own) for the next start.
            if (!FinishInstallation(old)) {
                Active().reset();
                plat::MessageBox(Text(STR_RECOVERY_FAILED, kRecoveryFailed), caption, plat::Buttons::Ok);
            }
            return 1;
        }
        ok = JournalUndo(old.settings, old.entries, InstallationKeys());
        if (ok) plat::FileDelete(path.c_str());
    }
    if (!ok) plat::MessageBox(Text(STR_RECOVERY_FAILED, kRecoveryFailed), caption, plat::Buttons::Ok);
    return 1;
}
