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

}  // namespace plat
