// The program's view of the host machine: a Windows-shaped machine (drives, backslash paths, one registry hive),
// whatever the host really is. Everything above this layer includes only these headers, never an OS header.
// Paths given to and returned by these functions are Windows paths ("C:\Program Files\Game", either separator);
// the backend maps them to host paths.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Kernel-object handles handed out by the layer: files, folder searches, registry keys, the instance lock.
// 0 is never a valid handle.
using Handle = uint32_t;
constexpr Handle kNoHandle = 0;

// ---------------------------------------------------------------------------------------------------------------
// Prefix and paths

// Host folder holding all Windows-side state; created with its layout on first use.
const std::string& PrefixPath();

// Windows path -> host path, resolving existing components whatever their case; components that do not exist
// keep the case given. Relative paths are taken against the current directory. False for an unmappable path
// (unknown drive, empty).
bool ResolvePath(const char* winPath, std::string* hostPath);

// The absolute Windows path a path stands for: drive letter, one backslash between components, "." and ".."
// applied (relative paths against the current directory). "C:\" for a drive root; empty when it has no drive.
std::string FullPath(const char* winPath);

// Names and texts of the host (file names, the command line, the environment) in the program's 8-bit code page,
// and back. The POSIX host writes them in UTF-8; one the code page cannot hold (or that is no UTF-8) is kept byte
// for byte, so that it still names the same thing when it comes back. On Windows the system converts.
std::string TextFromHost(const std::string& host);
std::string TextToHost(const std::string& text);

// Host path -> Windows path through the longest matching drive ("C:\..." inside drive_c, otherwise "Z:\...").
std::string HostToWindowsPath(const std::string& hostPath);

// Current directory as a Windows path (no trailing backslash unless it is a drive root).
std::string CurrentDirectory();
bool SetCurrentDirectory(const char* winPath);

// The running program file as a Windows path, and the command line as the system would report it: the program
// path in double quotes, then the arguments separated by blanks.
std::string ProgramPath();
std::string CommandLine();
// Records argc/argv for CommandLine(); called once by the entry point.
void SetArguments(int argc, char** argv);

enum class Folder {
    Temp,          // the user's temporary folder
    System,        // C:\windows\system32
    Windows,       // C:\windows
    ProgramFiles,  // C:\Program Files
    Desktop,       // the user's desktop
    Programs,      // the Start menu's programs folder
};
// Windows path of a special folder (no trailing backslash); the folder exists afterwards.
std::string SpecialFolder(Folder folder);

// Drive letters present ('C', 'Z', ...), in order: the drives whose folder exists now. A drive root is the letter,
// a colon and a backslash ("C:\").
std::vector<char> DriveLetters();
enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };
// The type of the drive of a root ("C:\", "c:" or "C"); NoRootDir for a letter without a drive or whose folder has
// gone. A type set by hand for the drive (as Wine keeps it) comes first.
DriveType GetDriveType(const char* root);
// Free and total bytes of the volume holding the path; false when it cannot be asked.
bool DiskFreeSpace(const char* winPath, uint64_t* freeBytes, uint64_t* totalBytes);

// ---------------------------------------------------------------------------------------------------------------
// Files

enum class OpenMode {
    Read,       // existing file, read only; others may read and write
    ReadWrite,  // existing file, read and write
    Create,     // create or truncate, read and write; others may read
};
// Handle or kNoHandle. `sequential` asks for sequential-scan caching.
Handle FileOpen(const char* winPath, OpenMode mode, bool sequential = false);
// Bytes read (0 at the end), or -1 on failure.
int64_t FileRead(Handle file, void* buffer, uint32_t count);
// True when every byte was written.
bool FileWrite(Handle file, const void* buffer, uint32_t count);
// Asks for room for `bytes` bytes of the file at once, its size left as it is: a file about to be written whole
// then lies in few pieces, and each write does less. Only a hint: nothing happens where the system cannot.
void FileReserve(Handle file, uint64_t bytes);
// Origin 0 start, 1 current, 2 end. New position, or -1 on failure.
int64_t FileSeek(Handle file, int64_t offset, int origin);
int64_t FileSize(Handle file);  // -1 on failure
bool FileFlush(Handle file);
bool FileClose(Handle file);

// The system's message for the calling thread's last failed file call ("Permission denied"), asked right after it.
std::string LastErrorText();

enum class Result { Ok, NotFound, Failed };
Result FileDelete(const char* winPath);
bool FileMove(const char* from, const char* to);  // replaces an existing target
bool FileCopy(const char* from, const char* to, bool failIfExists);

bool FolderCreate(const char* winPath);  // one level; false when it exists or cannot be made
bool FolderRemove(const char* winPath);  // empty folders only, and links to folders (the link alone)
bool IsFolder(const char* winPath);
bool Exists(const char* winPath);

// What a path leads to, links followed: two paths have equal ids exactly when they reach the same file or folder.
struct FileId {
    uint64_t volume;
    uint64_t index;
    auto operator<=>(const FileId&) const = default;
};
bool GetFileId(const char* winPath, FileId* id);  // false when the path leads nowhere

// Attribute bits, with the values the program's data and callers use.
enum : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
    kAttrReparsePoint = 0x400,  // a symbolic link (with kAttrDirectory when it leads to a folder): never followed
                                // when deleting
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
uint32_t GetAttributes(const char* winPath);                   // kInvalidAttributes when missing
bool SetAttributes(const char* winPath, uint32_t attributes);  // honours kAttrReadOnly

struct FindData {
    std::string name;     // the entry's name, no folder
    uint32_t attributes;  // as GetAttributes
    uint64_t size;
    uint64_t writeTime;  // Unix seconds
};
// Folder search by a Windows pattern in the last component ("C:\Games\*.*"), with the Windows wildcard rules.
// Like the system, "." and ".." are reported for folders other than drive roots. kNoHandle when nothing matches.
Handle FindFirst(const char* winPattern, FindData* data);
bool FindNext(Handle search, FindData* data);
void FindClose(Handle search);
// The system's own name matching for folder searches (case-insensitive; "*.*" matches a name without a dot).
bool WildcardMatchSystem(const char* name, const char* pattern);

// ---------------------------------------------------------------------------------------------------------------
// Memory: address space reserved once and committed in steps.

void* ReserveRegion(size_t bytes);
// Commits [address, address + bytes) inside a reserved region; answers the address committed (it may differ from
// the one asked for on some systems; callers check).
void* CommitRegion(void* address, size_t bytes);
void DecommitRegion(void* address, size_t bytes);
void ReleaseRegion(void* address, size_t bytes);

// ---------------------------------------------------------------------------------------------------------------
// Registry: one hive, HKEY_LOCAL_MACHINE. Key paths are relative to it; names compare case-insensitively.
// Every change is saved to the hive file at once, atomically.

enum : uint32_t {
    kRegNone = 0,
    kRegString = 1,
    kRegExpandString = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiString = 7,
};
Handle RegOpenKey(const char* path, bool create);  // kNoHandle when absent (or not creatable)
void RegCloseKey(Handle key);
// Deletes a key that has no subkeys, with its values. False when absent or when it has subkeys.
bool RegDeleteKey(const char* path);
bool RegDeleteSubKey(Handle key, const char* subKey);
bool RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size);
// Copies at most *size bytes; stores the value's full size and type. False when absent. String values are
// 8-bit text in the Western code page, as they were set.
bool RegQueryValue(Handle key, const char* name, uint32_t* type, void* data, uint32_t* size);
bool RegDeleteValue(Handle key, const char* name);
// Enumeration by index; false past the last one.
bool RegEnumKey(Handle key, uint32_t index, std::string* name);
bool RegEnumValue(Handle key, uint32_t index, std::string* name);
// Set when the last load of the hive file found damage (it loaded what it could); the damaged file is kept
// beside the hive before anything overwrites it.
bool RegHiveWasDamaged();

// ---------------------------------------------------------------------------------------------------------------
// Process services

// Single instance: a named lock held for the life of the process (dropped by the system when the process dies).
bool InstanceLockExists(const char* name);
// Creates the lock or opens it and takes it, in one step that only one process can win; kNoHandle on failure,
// with *heldElsewhere (when given) telling a lock another process holds from a lock that could not be made.
Handle InstanceLockCreate(const char* name, bool* heldElsewhere = nullptr);
void InstanceLockClose(Handle lock);

// Files of this process that another start must not take for leftovers: a hold lasts until it is released or the
// process ends, however it ends. kNoHandle when the file cannot be opened.
Handle FileHold(const char* winPath);
void FileRelease(Handle hold);
// Deletes a file that no process holds: Ok when deleted, NotFound, Failed when it is held or cannot be deleted.
Result FileDeleteUnheld(const char* winPath);
uint32_t ProcessId();

// Ctrl-C and termination requests (the console's close and break events on Windows). Once watched, a request sets a
// flag that every open window turns into a close, so the program ends in order. Before the first window has opened
// nothing reads the flag: the request then deletes the file named by SetQuitCleanupFile and ends the process.
void WatchQuitSignals();
bool QuitSignalled();
// The temporary file an early quit request deletes; null or empty: none.
void SetQuitCleanupFile(const char* winPath);

// Fatal faults (access violation, divide by zero, illegal instruction...) reach the filter with a Windows
// exception code; after it returns the process ends. The filter runs in a signal handler: it may only use the
// functions marked async-signal-safe below.
using CrashFilter = void (*)(uint32_t exceptionCode);
void SetCrashFilter(CrashFilter filter);  // null removes it
// Async-signal-safe: appends a value for the registry to the crash journal, folded into the hive at its next load.
// Type kRegString (data: text) or kRegDword.
void CrashJournalWrite(const char* keyPath, const char* valueName, uint32_t type, const void* data, uint32_t size);
// Async-signal-safe: closes the instance lock.
void CrashCloseInstanceLock(Handle lock);

// Threads the program starts. Each has a stack of its own for the crash filter, so that a fault on it, a stack
// overflow included, still reaches the filter. StartThread answers null when no thread can be started; JoinThread
// waits until the thread has ended and frees it.
struct Thread;
Thread* StartThread(std::function<void()> body);
void JoinThread(Thread* thread);
// Runs cleanup(data) on the calling thread when it ends (the last registered first), however the thread was
// started: for state a thread keeps for itself. Thread-local objects with destructors are not safe for that on
// every system (mingw's runtime may free their storage before running them).
void AtThreadExit(void (*cleanup)(void*), void* data);

struct LocalTime {
    int year, month, day, hour, minute, second, milliseconds;
};
LocalTime GetLocalTime();  // async-signal-safe
uint32_t TickCount();      // milliseconds, 32 bits, wrapping

// The Windows family the program believes it runs on: true for the NT family.
bool IsNtFamily();
// Deletes the file at the next restart of the machine (kept like the system keeps such requests; carried out at
// the first use of the prefix after the machine restarted).
bool DeleteAtRestart(const char* winPath);
// The paths whose deletion at the next restart is requested (full Windows paths).
std::vector<std::string> PendingDeletes();
// Withdraws every request to delete the path, or a folder above it, at the next restart: a file written anew must
// survive. True when a request was withdrawn.
bool WithdrawDeleteAtRestart(const char* winPath);

// System message boxes, each also written to standard error as "[caption] text". Answers come from an installed
// answerer, else from SETUP_MSGBOX_ANSWERS (comma-separated ok, cancel, retry, yes, no: one per box, in order),
// else from a person when a box can be shown, else the safe default (Ok; Cancel; No; Cancel for Yes/No/Cancel).
enum class Buttons { Ok, RetryCancel, YesNo, OkCancel, YesNoCancel };
enum class Answer { Ok, Cancel, Retry, Yes, No };
Answer MessageBox(const char* text, const char* caption, Buttons buttons);
// Tests install an answerer in-process; null restores the normal behaviour.
using MessageBoxAnswerer = Answer (*)(const char* text, const char* caption, Buttons buttons);
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
// Where a display is there but the system cannot show its box there, the program's own box stands in: true with
// the person's answer, false when it cannot be shown either. Null: no stand-in.
using MessageBoxFallback = bool (*)(const char* text, const char* caption, Buttons buttons, Answer* answer);
void SetMessageBoxFallback(MessageBoxFallback fallback);

// The main loop's idle wait: returns when input arrives or after at most `milliseconds`.
void WaitForInput(uint32_t milliseconds);

}  // namespace plat
