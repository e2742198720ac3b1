// Shortcuts on the desktop and in a program group of the Start menu, and the paths of the special folders they
// live in. Every failure answers 0; callers ignore the answers, so a link that cannot be made is simply missing.
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/shelllink.h"

namespace {

// The special folder, a backslash and the name, into a path buffer. 0 when the shell gives no folder or the
// result does not fit.
int SpecialFolderPath(plat::Folder folder, const char* name, char* pathOut) {
    if (!pathOut) return 0;
    std::string path = plat::SpecialFolder(folder);
    if (path.empty()) return 0;
    if (path.back() != '\\') path += '\\';
    path += name ? name : "";
    if (path.size() >= static_cast<size_t>(INST_PATH_SIZE)) return 0;
    memcpy(pathOut, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace

int CreateShellLink(const char* linkPath, const char* target, const char* description, const char* workingFolder,
                    const char* iconPath, int32_t iconIndex, const char* arguments) {
    if (!linkPath || !target) return 0;
    plat::ShellLinkInfo link;
    link.target = target;
    link.description = description;
    link.workingFolder = workingFolder;
    link.iconPath = iconPath;
    link.iconIndex = iconIndex;
    link.arguments = arguments;
    return plat::SaveShellLink(linkPath, link) ? 1 : 0;
}

int DesktopLinkPath(const char* linkName, char* pathOut) {
    return SpecialFolderPath(plat::Folder::Desktop, linkName, pathOut);
}

int ProgramsLinkPath(const char* name, char* pathOut) {
    return SpecialFolderPath(plat::Folder::Programs, name, pathOut);
}

int CreateDesktopLink(const char* linkName, const char* target, const char* description, const char* workingFolder,
                      const char* iconPath, int32_t iconIndex, const char* arguments) {
    char path[INST_PATH_SIZE];
    if (!DesktopLinkPath(linkName, path)) return 0;
    return CreateShellLink(path, target, description, workingFolder, iconPath, iconIndex, arguments);
}

int CreateProgramsLink(const char* linkName, const char* group, const char* target, const char* description,
                       const char* workingFolder, const char* iconPath, int32_t iconIndex, const char* arguments) {
    char path[INST_PATH_SIZE];
    if (!linkName || !ProgramsLinkPath(group, path)) return 0;
    // Only the group's own level is made; an existing group counts as made.
    if (!plat::FolderCreate(path) && !plat::IsFolder(path)) return 0;
    const size_t length = strlen(path);
    if (length + 1 + strlen(linkName) >= static_cast<size_t>(INST_PATH_SIZE)) return 0;
    path[length] = '\\';
    memcpy(path + length + 1, linkName, strlen(linkName) + 1);
    return CreateShellLink(path, target, description, workingFolder, iconPath, iconIndex, arguments);
}

int ProgramFilesFolder(char* pathOut) {
    if (!pathOut) return 0;
    const std::string folder = plat::SpecialFolder(plat::Folder::ProgramFiles);
    if (!folder.empty() && folder.size() < static_cast<size_t>(INST_PATH_SIZE)) {
        memcpy(pathOut, folder.c_str(), folder.size() + 1);
        return 1;
    }
    const std::string system = plat::SpecialFolder(plat::Folder::System);
    StrFormat(pathOut, "%c%s", system.empty() ? 'C' : system[0], ":\\Program Files");
    return 1;
}
