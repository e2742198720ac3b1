// Programs the setup starts, the shell's opener and the probe of a system library.

#include "platform/process.h"

#include "platform/win32/internal.h"

namespace plat {
namespace {

// The step of the wait that keeps the caller's window served.
constexpr DWORD kWaitStep = 10;

thread_local RunFailure tLastFailure = RunFailure::None;

bool Failed(RunFailure why) {
    tLastFailure = why;
    return false;
}

bool IsPlainFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when the file starts with a Windows program's "MZ".
bool StartsWithMz(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char magic[2] = {};
    DWORD got = 0;
    const bool ok = ReadFile(file, magic, 2, &got, nullptr) && got == 2 && magic[0] == 'M' && magic[1] == 'Z';
    CloseHandle(file);
    return ok;
}

}  // namespace

bool RunProgram(const char* programPath, const char* workingFolder, bool wait,
                const std::function<void()>& whileWaiting) {
    const std::string program = FullPath(programPath);
    if (program.empty() || !IsPlainFile(program)) return Failed(RunFailure::NotFound);
    std::string folder = workingFolder && *workingFolder ? FullPath(workingFolder) : win32::ParentFolder(program);
    const DWORD folderAttributes = GetFileAttributesA(folder.c_str());
    if (folder.empty() || folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failed(RunFailure::NotFound);
    // The program path alone, quoted, is the whole command line: nothing in it is read as an argument.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return Failed(RunFailure::CannotStart);
    if (wait && whileWaiting) {
        while (WaitForSingleObject(process.hProcess, kWaitStep) == WAIT_TIMEOUT) whileWaiting();
    } else if (wait) {
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    tLastFailure = RunFailure::None;
    return true;
}

RunFailure LastRunFailure() {
    return tLastFailure;
}

bool MarkExecutable(const char* programPath) {
    // Windows programs need no mark to run; the answer tells whether the file is one.
    const std::string program = FullPath(programPath);
    return !program.empty() && IsPlainFile(program) && StartsWithMz(program);
}

bool ShellOpen(const char* target) {
    if (!target || !*target) return false;
    const win32::ComScope com;  // the shell's handlers may be COM objects
    const HINSTANCE result = ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool SystemLibraryExists(const char* name) {
    if (!name || !*name || strpbrk(name, "\\/:")) return false;
    // Loaded by its full path in the system folder, so that no library of that name elsewhere (beside the
    // program, in the current folder) is taken for it; no error box when it is missing or broken.
    const std::string path = SpecialFolder(Folder::System) + "\\" + name;
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE library = LoadLibraryA(path.c_str());
    SetErrorMode(oldMode);
    if (!library) return false;
    FreeLibrary(library);
    return true;
}

}  // namespace plat
