// Shortcut files through the shell's own link object (IShellLinkA, saved with IPersistFile).
//
// A link to a web address starts the system's own opener with the address: rundll32 running url.dll's
// FileProtocolHandler, which hands the address to the shell's handler for it (the user's browser). The link
// object's path is meant for files: given an address, Wine stores it as a file below the current folder. An
// item-id list parsed from the address is no way out either: Wine parses none, and Windows makes one only in the
// namespace of its old built-in browser. The opener is a plain program in the system folder that Windows since 95
// and Wine both run, and the link keeps the file name the program gave it (an Internet shortcut would need the
// extension "url").
#include "platform/shelllink.h"

#include "platform/win32/internal.h"

namespace plat {
namespace {

// A web address ("http://...", "mailto:..."): a scheme of two or more letters, digits, '+', '-' or '.' that begins
// with a letter, then a colon. A drive path's letter is no scheme.
bool IsWebAddress(const char* target) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(target[0])) return false;
    size_t length = 1;
    while (letter(target[length]) || (target[length] >= '0' && target[length] <= '9') || target[length] == '+' ||
           target[length] == '-' || target[length] == '.')
        ++length;
    return length >= 2 && target[length] == ':';
}

}  // namespace

bool SaveShellLink(const char* linkPath, const ShellLinkInfo& link) {
    if (!linkPath || !*linkPath || !link.target) return false;
    std::string target = link.target, arguments = link.arguments ? link.arguments : "";
    const bool web = IsWebAddress(link.target);
    if (web) {
        // The link's own arguments have no place in an address: the opener takes the whole rest as the address.
        target = SpecialFolder(Folder::System) + "\\rundll32.exe";
        arguments = std::string("url.dll,FileProtocolHandler ") + link.target;
    }
    const bool hasArguments = web || link.arguments;
    // The link object keeps paths in buffers of the system's path length; a longer part would be cut short.
    const auto fits = [](const char* text, size_t limit) { return !text || strlen(text) < limit; };
    if (!fits(target.c_str(), MAX_PATH) || !fits(link.workingFolder, MAX_PATH) || !fits(link.iconPath, MAX_PATH) ||
        !fits(link.description, INFOTIPSIZE) || !fits(arguments.c_str(), INFOTIPSIZE))
        return false;
    const std::wstring file = win32::Widen(FullPath(linkPath).c_str());
    if (file.empty()) return false;

    const win32::ComScope com;
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    bool ok = SUCCEEDED(shellLink->SetPath(target.c_str()));
    if (ok && link.description) ok = SUCCEEDED(shellLink->SetDescription(link.description));
    if (ok && link.workingFolder) ok = SUCCEEDED(shellLink->SetWorkingDirectory(link.workingFolder));
    if (ok && link.iconPath) ok = SUCCEEDED(shellLink->SetIconLocation(link.iconPath, link.iconIndex));
    if (ok && hasArguments) ok = SUCCEEDED(shellLink->SetArguments(arguments.c_str()));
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
