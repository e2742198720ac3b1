// Shortcut files: real shell link (.lnk) files that Windows, Wine and other readers of the format understand.
#pragma once

#include <cstdint>

namespace plat {

// What a link points at. Optional parts are null when absent and are then not written into the link.
struct ShellLinkInfo {
    const char* target = nullptr;         // path of the target, or a web address ("http://...") the link opens
    const char* description = nullptr;    // optional
    const char* workingFolder = nullptr;  // optional
    const char* iconPath = nullptr;       // optional; the icon index is written only with an icon path
    int32_t iconIndex = 0;
    const char* arguments = nullptr;  // optional
};

// Writes the link file (a Windows path; an existing file is replaced whole). False when the link cannot be
// written or a part of it is too long for the format.
bool SaveShellLink(const char* linkPath, const ShellLinkInfo& link);

// Where the layer writes a link first when it writes links itself (not through the system's shell): under the
// link's name with this added, renamed over the link once whole. A run killed between the two leaves that file
// beside the link; whoever removes the link removes it too.
constexpr const char kShellLinkPartSuffix[] = ".part";

}  // namespace plat
