// Recording an installation once its files are in place: the uninstall entry of the system's software panel, the
// desktop link and the program group with its links, the product key holding the installation folder, and the
// version information. Everything is configured by strings of the string database; no failure stops the steps
// that follow it, and the first one is reported.
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/journal.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

constexpr const char* kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The link file name of a string: its text, a full stop and "lnk".
std::string LinkName(int32_t id) {
    return std::string(ML_GetString(id)) + ".lnk";
}

// Folder, one backslash, name.
std::string Join(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

const char* FileNamePart(const char* name) {
    const char* part = name;
    for (const char* c = name; *c; ++c)
        if (*c == '\\' || *c == '/') part = c + 1;
    return part;
}

// Notes in the active installation journal what is about to be written.
void Journal(JournalKind kind, const std::string& name) {
    if (InstallJournal* journal = INST_ActiveJournal()) journal->Note(kind, name);
}

// Notes a link of the program group: the group's folder when it is to be made, then the link.
void JournalProgramsLink(const char* group, const std::string& linkName) {
    if (!INST_ActiveJournal()) return;
    char path[INST_PATH_SIZE];
    if (ProgramsLinkPath(group, path) && !plat::IsFolder(path)) Journal(JournalKind::ProgramsFolder, group);
    Journal(JournalKind::ProgramsLink, Join(group, linkName.c_str()));
}

constexpr const char* kMachineHive = "HKEY_LOCAL_MACHINE\\";

// The steps' results: all must work; the first that does not is kept with the system's message.
class Steps {
  public:
    explicit Steps(CopyFailure* failure) : failure_(failure) {}
    // `what` names what the step wrote (a path, a key); asked only when the step failed.
    template <typename Name>
    void Check(bool worked, Name what) {
        if (worked) return;
        const std::string message = plat::LastErrorText();
        if (ok_) SetCopyFailure(failure_, CopyItemResult::TargetFailed, std::string(what()).c_str(), message.c_str());
        ok_ = false;
    }
    bool Ok() const { return ok_; }

  private:
    CopyFailure* failure_;
    bool ok_ = true;
};

std::string DesktopLink(const std::string& name) {
    char path[INST_PATH_SIZE] = "";
    DesktopLinkPath(name.c_str(), path);
    return path;
}

std::string ProgramsLink(const char* group, const std::string& name) {
    char path[INST_PATH_SIZE] = "";
    ProgramsLinkPath(group, path);
    return Join(path, name.c_str());
}

// Places a BigFile file in the installation folder under a file name; the path it got (even when the copy
// failed, so that a link still names it).
std::string PlaceFile(Steps& steps, const std::string& folder, const char* fileName, const char* source) {
    const std::string path = Join(folder, fileName);
    Journal(JournalKind::File, fileName);
    steps.Check(path.size() < static_cast<size_t>(INST_PATH_SIZE) && CopyOut(path.c_str(), source),
                [&] { return path; });
    return path;
}

uint32_t Number(int32_t id) {
    int32_t value = 0;
    return ML_GetNumber(id, &value) ? static_cast<uint32_t>(value) : 0;
}

// The three dot-separated numbers of a date text; a missing or malformed part counts as 0.
void SplitDate(const char* text, uint32_t parts[3]) {
    parts[0] = parts[1] = parts[2] = 0;
    const char* start = text;
    for (int i = 0; i < 3 && start; ++i) {
        const char* dot = strchr(start, '.');
        const std::string part = dot ? std::string(start, dot) : std::string(start);
        int32_t value = 0;
        if (StrToInt(&value, part.c_str()) == SYS_OK) parts[i] = static_cast<uint32_t>(value);
        start = dot ? dot + 1 : nullptr;
    }
}

}  // namespace

int INST_WriteRecords(CopyFailure* failure) {
    Steps steps(failure);
    const std::string D = g_Wizard.destinationFolder;
    const char* G = g_Installer.gameProgramPath;
    const char* K = g_Installer.productKey;
    const std::string mainLink = LinkName(STR_UNINSTALL_NAME);
    const std::string uninstallLink = LinkName(STR_UNINSTALL_LINK);
    const std::string U = Join(D, ML_GetString(STR_UNINSTALLER_FILE));
    const std::string uninstallKey = std::string(kUninstallKeyPrefix) + ML_GetString(STR_UNINSTALL_NAME);
    const char* description = ML_GetString(STR_DISPLAY_NAME);
    const auto keyName = [](const std::string& key) { return [key] { return kMachineHive + key; }; };

    Journal(JournalKind::Registry, uninstallKey);
    const SysHandle entry = RegCreate(uninstallKey.c_str());
    steps.Check(entry != 0, keyName(uninstallKey));
    if (entry) {
        steps.Check(RegSetString(entry, "DisplayName", description) == SYS_OK, keyName(uninstallKey));
        steps.Check(RegSetString(entry, "UninstallString", U.c_str()) == SYS_OK, keyName(uninstallKey));
        // The folder a later removal deletes.
        steps.Check(RegSetString(entry, "InstallLocation", D.c_str()) == SYS_OK, keyName(uninstallKey));
        RegClose(entry);
    }

    if (g_Wizard.desktopShortcut == 1) {
        Journal(JournalKind::DesktopLink, mainLink);
        steps.Check(CreateDesktopLink(mainLink.c_str(), G, description, D.c_str(), G, 0, nullptr),
                    [&] { return DesktopLink(mainLink); });
    }

    if (g_Wizard.programGroup == 1) {
        const char* group = ML_GetString(STR_PROGRAM_GROUP);
        const auto linkIn = [group](const std::string& name) { return [group, name] { return ProgramsLink(group, name); }; };
        JournalProgramsLink(group, mainLink);
        steps.Check(CreateProgramsLink(mainLink.c_str(), group, G, description, D.c_str(), G, 0, nullptr),
                    linkIn(mainLink));
        JournalProgramsLink(group, uninstallLink);
        steps.Check(
            CreateProgramsLink(uninstallLink.c_str(), group, U.c_str(), nullptr, D.c_str(), U.c_str(), 0, nullptr),
            linkIn(uninstallLink));

        const char* icon1 = ML_GetString(STR_LINK1_ICON_FILE);
        std::string upper = icon1;
        StrUpper(upper.data());
        if (!upper.empty() && upper != "NONE") {
            const std::string icon = PlaceFile(steps, D, FileNamePart(icon1), icon1);
            const std::string name = LinkName(STR_LINK1_NAME);
            JournalProgramsLink(group, name);
            steps.Check(CreateProgramsLink(name.c_str(), group, ML_GetString(STR_LINK1_TARGET), nullptr, D.c_str(),
                                           icon.c_str(), 0, nullptr),
                        linkIn(name));
        }

        if (*ML_GetString(STR_LINK2_NAME)) {
            const char* iconFile = ML_GetString(STR_LINK2_ICON_FILE);
            const std::string icon =
                *iconFile ? PlaceFile(steps, D, FileNamePart(iconFile), iconFile) : ML_GetString(STR_LINK2_TARGET);
            const std::string target = Join(D, ML_GetString(STR_LINK2_TARGET));
            const std::string name = LinkName(STR_LINK2_NAME);
            JournalProgramsLink(group, name);
            steps.Check(CreateProgramsLink(name.c_str(), group, target.c_str(), nullptr, D.c_str(), icon.c_str(), 0,
                                           ML_GetString(STR_LINK2_ARGUMENTS)),
                        linkIn(name));
        }

        if (g_Installer.language.id == INST_LANGUAGE_US_TEEN) {
            const char* iconName = ML_GetString(STR_LINK3_ICON_NAME);
            const std::string icon = *iconName ? PlaceFile(steps, D, FileNamePart(iconName),
                                                           ML_GetString(STR_LINK3_ICON_FILE))
                                               : std::string();
            const std::string name = LinkName(STR_LINK3_NAME);
            JournalProgramsLink(group, name);
            steps.Check(CreateProgramsLink(name.c_str(), group, ML_GetString(STR_LINK3_TARGET), nullptr, nullptr,
                                           icon.empty() ? nullptr : icon.c_str(), 0, nullptr),
                        linkIn(name));
        }
    }

    if (*K) {
        Journal(JournalKind::Registry, K);
        RegDeleteTree(K);
        const SysHandle key = RegCreate(K);
        steps.Check(key != 0, keyName(K));
        if (key) {
            steps.Check(RegSetString(key, ML_GetString(STR_INSTALL_PATH_VALUE), D.c_str()) == SYS_OK, keyName(K));
            RegClose(key);
        }
    }

    uint32_t date[3];
    SplitDate(ML_GetString(STR_VERSION_DATE), date);
    VI_Open(K);
    VersionInfo record = {};
    record.mainVersionName = const_cast<char*>(ML_GetString(STR_VERSION_NAME));
    record.language = static_cast<uint32_t>(g_Installer.language.id);
    record.mainVersionTime = PackVersionDate(date[0], date[1], date[2]);
    record.mainVersion = Number(STR_VERSION_LINE);
    record.marketingLine = Number(STR_MARKETING_LINE);
    record.distribution = g_Installer.language.distribution != 0
                              ? static_cast<uint32_t>(g_Installer.language.distribution)
                              : Number(STR_DISTRIBUTION);
    record.patchVersion = Number(STR_PATCH_VERSION);
    record.patchVersionTime = record.patchVersion != 0 ? record.mainVersionTime : 0;
    record.patchVersionName = const_cast<char*>(ML_GetString(STR_PATCH_NAME));
    VI_Set(&record);
    steps.Check(VI_Close() != 0, keyName(std::string(K) + "\\Version Info"));
    return steps.Ok() ? 1 : 0;
}
