// Removal of an installation and the two recursive deleters it uses: folder trees and registry trees. Nothing is
// shown; what cannot be deleted stays, and the installation folder's remains are scheduled for deletion at the
// next restart on the NT family.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

constexpr const char* kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool IsKept(const std::string& name, const char* const* keep, int keepCount) {
    if (!keep) return false;
    const std::string upper = StrUpperCopy(name);
    for (int i = 0; i < keepCount; ++i)
        if (keep[i] && upper == keep[i]) return true;
    return false;
}

// Removes a symbolic link the way the system removes one, a folder link as a folder and any other as a file: the
// link goes, what it leads to stays. A link already gone counts as removed.
bool RemoveLink(const std::string& path, uint32_t attributes) {
    if (attributes & plat::kAttrDirectory) return plat::FolderRemove(path.c_str()) || !plat::Exists(path.c_str());
    return plat::FileDelete(path.c_str()) != plat::Result::Failed;
}

bool DeleteTree(const std::string& path, bool clearReadOnly, const char* const* keep, int keepCount);

// Deletes everything below the folder `path` (no trailing backslash), except the direct subfolders named in the
// keep list. Symbolic links are removed themselves and never entered.
bool DeleteContents(const std::string& path, const char* const* keep, int keepCount, bool clearReadOnly) {
    bool ok = true;
    // The entries are gathered before anything is deleted, so the search never runs over a changing folder.
    std::vector<plat::FindData> entries;
    const std::string pattern = path + "\\*.*";
    plat::FindData data;
    const plat::Handle search = plat::FindFirst(pattern.c_str(), &data);
    if (search != plat::kNoHandle) {
        do {
            entries.push_back(data);
        } while (plat::FindNext(search, &data));
        plat::FindClose(search);
    }
    for (const plat::FindData& entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        // A host name with a backslash would read as several components (even "..") in a Windows path: it cannot
        // be named from here, so it stays.
        if (entry.name.find('\\') != std::string::npos) {
            ok = false;
            continue;
        }
        const std::string full = path + "\\" + entry.name;
        const bool isLink = (entry.attributes & plat::kAttrReparsePoint) != 0;
        if (clearReadOnly && !isLink && (entry.attributes & plat::kAttrReadOnly) &&
            !plat::SetAttributes(full.c_str(), entry.attributes & ~plat::kAttrReadOnly))
            ok = false;
        if (isLink) {
            if (!RemoveLink(full, entry.attributes)) ok = false;
        } else if (entry.attributes & plat::kAttrDirectory) {
            if (IsKept(entry.name, keep, keepCount)) continue;
            if (!DeleteTree(full, true, nullptr, 0)) ok = false;
        } else if (plat::FileDelete(full.c_str()) == plat::Result::Failed) {
            ok = false;
        }
    }
    return ok;
}

// Deletes the folder `path` (no trailing backslash) with everything below it, except the direct subfolders named
// in the keep list. Symbolic links are removed themselves and never entered.
bool DeleteTree(const std::string& path, bool clearReadOnly, const char* const* keep, int keepCount) {
    bool ok = true;
    if (clearReadOnly) {
        const uint32_t attributes = plat::GetAttributes(path.c_str());
        if (attributes != plat::kInvalidAttributes && (attributes & plat::kAttrReadOnly) &&
            !plat::SetAttributes(path.c_str(), attributes & ~plat::kAttrReadOnly))
            ok = false;
    }
    if (!DeleteContents(path, keep, keepCount, clearReadOnly)) ok = false;
    return plat::FolderRemove(path.c_str()) && ok;
}

// A program group name must stay inside the programs folder: not empty, no ".." or "." component, not absolute.
bool IsPlainRelativeName(const char* name) {
    if (!name || !*name || name[0] == '\\' || name[0] == '/' || strchr(name, ':')) return false;
    std::string component;
    for (const char* c = name;; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            if (component == ".." || component == "." || component.empty()) return false;
            component.clear();
            if (*c == '\0') return true;
        } else {
            component += *c;
        }
    }
}

std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// True when the folder is one of the system's own folders or holds one (a user's profile holds the desktop), which
// a removal must never take with it; compared in full form, whatever the spelling of the path.
bool IsOrHoldsSpecialFolder(const std::string& folder) {
    const std::string wanted = StrUpperCopy(WithoutTrailingBackslash(plat::FullPath(folder.c_str())));
    for (plat::Folder special : {plat::Folder::Temp, plat::Folder::System, plat::Folder::Windows,
                                 plat::Folder::ProgramFiles, plat::Folder::Desktop, plat::Folder::Programs}) {
        const std::string path =
            StrUpperCopy(WithoutTrailingBackslash(plat::FullPath(plat::SpecialFolder(special).c_str())));
        if (path == wanted || path.rfind(wanted + "\\", 0) == 0) return true;
    }
    return false;
}

bool IsEmptyFolder(const std::string& path) {
    plat::FindData data;
    const plat::Handle search = plat::FindFirst((path + "\\*.*").c_str(), &data);
    if (search == plat::kNoHandle) return true;
    bool empty = true;
    do {
        if (data.name != "." && data.name != "..") empty = false;
    } while (empty && plat::FindNext(search, &data));
    plat::FindClose(search);
    return empty;
}

// The installation folder when it is a link to a folder (the player placed the game elsewhere): the installation
// wrote its files through the link, so they go, then the link once nothing that was kept is left behind it.
bool DeleteLinkedInstallation(const std::string& folder, const char* const* keep, int keepCount) {
    const bool ok = DeleteContents(folder, keep, keepCount, true);
    if (!IsEmptyFolder(folder)) return false;
    return RemoveLink(folder, plat::kAttrDirectory | plat::kAttrReparsePoint) && ok;
}

}  // namespace

int DeleteFolder(const char* path, int clearReadOnly, const char* const* keep, int keepCount) {
    if (!path || !*path) return 0;
    // Judged by the full form, so that doubled separators, "." and ".." cannot bring a drive root back in.
    const std::string folder = WithoutTrailingBackslash(plat::FullPath(path));
    if (folder.size() <= 2) return 0;  // no drive, or a drive root
    const uint32_t attributes = plat::GetAttributes(folder.c_str());
    if (attributes == plat::kInvalidAttributes) return 0;
    // A folder that is really a symbolic link goes as a link; what it points at is not touched.
    if (attributes & plat::kAttrReparsePoint) return RemoveLink(folder, attributes) ? 1 : 0;
    if (!(attributes & plat::kAttrDirectory)) return 0;
    return DeleteTree(folder, clearReadOnly != 0, keep, keepCount) ? 1 : 0;
}

int RegDeleteTree(const char* path) {
    if (!path || !*path) return SYS_ERR_SYSTEM;
    const plat::Handle key = plat::RegOpenKey(path, false);
    if (key == plat::kNoHandle) return SYS_ERR_SYSTEM;
    int result = SYS_OK;
    std::string previous;
    std::string name;
    while (plat::RegEnumKey(key, 0, &name)) {
        // A subkey that is still first after its tree was deleted would make this loop forever.
        if (name == previous || RegDeleteTree((std::string(path) + "\\" + name).c_str()) != SYS_OK) {
            result = SYS_ERR_SYSTEM;
            break;
        }
        previous = name;
    }
    if (result == SYS_OK) {
        while (plat::RegEnumValue(key, 0, &name)) {
            if (!plat::RegDeleteValue(key, name.c_str())) {
                result = SYS_ERR_SYSTEM;
                break;
            }
        }
    }
    plat::RegCloseKey(key);
    if (RegDeleteKey(path) != SYS_OK) return SYS_ERR_SYSTEM;
    return result;
}

void INST_Remove(int keepSaves, int keepConfiguration) {
    const char* keep[2];
    int keepCount = 0;
    if (keepConfiguration) keep[keepCount++] = "CFG";
    if (keepSaves) keep[keepCount++] = "SAVES";

    char path[INST_PATH_SIZE];
    const char* group = ML_GetString(STR_PROGRAM_GROUP);
    if (IsPlainRelativeName(group) && ProgramsLinkPath(group, path)) DeleteFolder(path, 1, nullptr, 0);

    // The desktop link and the uninstall entry are named by the data file: a name that is empty or climbs out of
    // the desktop folder or the uninstall key would delete somebody else's link or the uninstall key itself.
    const char* name = ML_GetString(STR_UNINSTALL_NAME);
    if (IsPlainRelativeName(name) && !strpbrk(name, "\\/")) {
        char linkName[INST_PATH_SIZE];
        if (strlen(name) + 4 < sizeof linkName) {
            StrFormat(linkName, "%s.%s", name, "lnk");
            if (DesktopLinkPath(linkName, path)) FileDelete(path);
        }
        const std::string uninstallKey = std::string(kUninstallKeyPrefix) + name;
        const SysHandle key = RegOpen(uninstallKey.c_str());
        if (key) {
            RegClose(key);
            RegDeleteKey(uninstallKey.c_str());
        }
    }

    if (!keepConfiguration && g_Installer.productKey[0]) RegDeleteTree(g_Installer.productKey);

    // The folder the installation made and recorded; never one composed from the media's settings, which could
    // lead anywhere.
    const std::string folder = g_Installer.installFolder;
    if (folder.empty() || IsOrHoldsSpecialFolder(folder)) return;
    const std::string linkPath = WithoutTrailingBackslash(plat::FullPath(folder.c_str()));
    const uint32_t attributes = plat::GetAttributes(linkPath.c_str());
    // A folder already gone (a removal cut short right after it went) leaves nothing for the next restart.
    if (attributes == plat::kInvalidAttributes) return;
    const bool linked = linkPath.size() > 3 &&
                        (attributes & plat::kAttrReparsePoint) && (attributes & plat::kAttrDirectory);
    if (linked ? DeleteLinkedInstallation(linkPath, keep, keepCount)
               : DeleteFolder(folder.c_str(), 1, keep, keepCount) != 0)
        return;
    if (!plat::IsNtFamily()) return;
    plat::DeleteAtRestart((folder + ML_GetString(STR_UNINSTALLER_FILE)).c_str());
    plat::DeleteAtRestart((folder + INST_SETUP_ARCHIVE).c_str());
    plat::DeleteAtRestart(WithoutTrailingBackslash(folder).c_str());
}
