// Private pieces shared by the Windows backend's files.
#pragma once

// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <objbase.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>
// clang-format on
// windows.h names its ANSI and wide calls through macros; the layer's own operations of the same names must keep
// theirs.
#undef GetDriveType
#undef MessageBox
#undef RegDeleteKey
#undef RegEnumKey
#undef RegEnumValue
#undef RegOpenKey
#undef RegQueryValue
#undef RegSetValue
#undef RegDeleteValue
#undef SetCurrentDirectory

#include <string>

#include "platform/common.h"
#include "platform/platform.h"

namespace plat::win32 {

// Wide text from 8-bit text in the system's code page (the program's text is ANSI; COM wants wide text).
std::wstring Widen(const char* text);

// The path with its last component removed ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"); empty at a root.
std::string ParentFolder(const std::string& fullPath);

// Unix seconds of a file time.
uint64_t UnixSeconds(const FILETIME& time);

// Called when a window opens: from then on a quit request is acted on by the program, not by the console handler.
void NoteWindowOpened();

// Keeps stack back on the calling thread for the crash filter, so that a stack overflow still reaches it.
void KeepCrashStack();

// COM for the calling thread for the life of the object (the shell link object and the imaging component need it).
class ComScope {
  public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool started_ = false;
};

}  // namespace plat::win32
