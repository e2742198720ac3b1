// Recording an installation once its files are in place: the uninstall entry of the system's software panel, the
// desktop link and the program group with its links, the product key holding the installation folder, and the
// version information. Everything is configured by strings of the string database; no failure stops the steps
// that follow it.
#include <cstring>
#include <string>

#include "engine/engine.h"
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

// Places a BigFile file in the installation folder under a file name; the path it got (even when the copy
// failed, so that a link still names it).
std::string PlaceFile(const std::string& folder, const char* fileName, const char* source) {
    const std::string path = Join(folder, fileName);
    if (path.size() < static_cast<size_t>(INST_PATH_SIZE)) CopyOut(path.c_str(), source);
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

int INST_WriteRecords() {
    const std::string D = g_Wizard.destinationFolder;
    const char* G = g_Installer.gameProgramPath;
    const char* K = g_Installer.productKey;
    const std::string mainLink = LinkName(STR_UNINSTALL_NAME);
    const std::string uninstallLink = LinkName(STR_UNINSTALL_LINK);
    const std::string U = Join(D, ML_GetString(STR_UNINSTALLER_FILE));
    const std::string uninstallKey = std::string(kUninstallKeyPrefix) + ML_GetString(STR_UNINSTALL_NAME);
    const char* description = ML_GetString(STR_DISPLAY_NAME);

    if (const SysHandle key = RegCreate(uninstallKey.c_str())) {
        RegSetString(key, "DisplayName", description);
        RegSetString(key, "UninstallString", U.c_str());
        RegSetString(key, "InstallLocation", D.c_str());  // the folder a later removal deletes
        RegClose(key);
    }

    if (g_Wizard.desktopShortcut == 1)
        CreateDesktopLink(mainLink.c_str(), G, description, D.c_str(), G, 0, nullptr);

    if (g_Wizard.programGroup == 1) {
        const char* group = ML_GetString(STR_PROGRAM_GROUP);
        CreateProgramsLink(mainLink.c_str(), group, G, description, D.c_str(), G, 0, nullptr);
        CreateProgramsLink(uninstallLink.c_str(), group, U.c_str(), nullptr, D.c_str(), U.c_str(), 0, nullptr);

        const char* icon1 = ML_GetString(STR_LINK1_ICON_FILE);
        std::string upper = icon1;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper.empty() && upper != "NONE") {
            const std::string icon = PlaceFile(D, FileNamePart(icon1), icon1);
            CreateProgramsLink(LinkName(STR_LINK1_NAME).c_str(), group, ML_GetString(STR_LINK1_TARGET), nullptr,
                               D.c_str(), icon.c_str(), 0, nullptr);
        }

        if (*ML_GetString(STR_LINK2_NAME)) {
            const char* iconFile = ML_GetString(STR_LINK2_ICON_FILE);
            const std::string icon =
                *iconFile ? PlaceFile(D, FileNamePart(iconFile), iconFile) : ML_GetString(STR_LINK2_TARGET);
            const std::string target = Join(D, ML_GetString(STR_LINK2_TARGET));
            CreateProgramsLink(LinkName(STR_LINK2_NAME).c_str(), group, target.c_str(), nullptr, D.c_str(),
                               icon.c_str(), 0, ML_GetString(STR_LINK2_ARGUMENTS));
        }

        if (g_Installer.language.id == 5) {
            const char* iconName = ML_GetString(STR_LINK3_ICON_NAME);
            const std::string icon =
                *iconName ? PlaceFile(D, FileNamePart(iconName), ML_GetString(STR_LINK3_ICON_FILE)) : std::string();
            CreateProgramsLink(LinkName(STR_LINK3_NAME).c_str(), group, ML_GetString(STR_LINK3_TARGET), nullptr,
                               nullptr, icon.empty() ? nullptr : icon.c_str(), 0, nullptr);
        }
    }

    if (*K) {
        RegDeleteTree(K);
        if (const SysHandle key = RegCreate(K)) {
            RegSetString(key, ML_GetString(STR_INSTALL_PATH_VALUE), D.c_str());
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
    VI_Close();
    return 1;
}
