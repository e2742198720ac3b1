// Shortcut files through the shell's own link object (IShellLinkA, saved with IPersistFile).

#include "platform/shelllink.h"

#include "platform/win32/internal.h"

namespace plat {

bool SaveShellLink(const char* linkPath, const ShellLinkInfo& link) {
    if (!linkPath || !*linkPath || !link.target) return false;
    // The link object keeps paths in buffers of the system's path length; a longer part would be cut short.
    const auto fits = [](const char* text, size_t limit) { return !text || strlen(text) < limit; };
    if (!fits(link.target, MAX_PATH) || !fits(link.workingFolder, MAX_PATH) || !fits(link.iconPath, MAX_PATH) ||
        !fits(link.description, INFOTIPSIZE) || !fits(link.arguments, INFOTIPSIZE))
        return false;
    const std::wstring file = win32::Widen(FullPath(linkPath).c_str());
    if (file.empty()) return false;

    const win32::ComScope com;
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    bool ok = SUCCEEDED(shellLink->SetPath(link.target));
    if (ok && link.description) ok = SUCCEEDED(shellLink->SetDescription(link.description));
    if (ok && link.workingFolder) ok = SUCCEEDED(shellLink->SetWorkingDirectory(link.workingFolder));
    if (ok && link.iconPath) ok = SUCCEEDED(shellLink->SetIconLocation(link.iconPath, link.iconIndex));
    if (ok && link.arguments) ok = SUCCEEDED(shellLink->SetArguments(link.arguments));
    IPersistFile* persist = nullptr;
    if (ok) ok = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    if (ok) {
        ok = SUCCEEDED(persist->Save(file.c_str(), TRUE));
        persist->Release();
    }
    shellLink->Release();
    return ok;
}

}  // namespace plat
