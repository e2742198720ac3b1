// System services: memory, strings, the keyed list, files, events, mutexes and the registry. Every other
// subsystem reaches the machine only through these calls (and they in turn through the platform layer).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Result codes of the system layer.
enum : int {
    SYS_OK = 0,
    SYS_ERR_TIMEOUT = 2,
    SYS_ERR_FAILED = 3,
    SYS_ERR_ARGUMENT = 5,
    SYS_ERR_MEMORY = 6,
    SYS_ERR_POSITION = 7,
    SYS_ERR_EVENT = 8,
    SYS_ERR_EMPTY = 12,
    SYS_ERR_INDEX = 13,
    SYS_ERR_NOT_FOUND = 14,
    SYS_ERR_CLOSING = 15,
    SYS_ERR_SYSTEM = 255,
};

// Handles of files, events, mutexes and registry keys. 0: not created or opened. For events and mutexes,
// SYS_NO_OBJECT means "no object": every operation on it succeeds and does nothing.
typedef uint32_t SysHandle;
constexpr SysHandle SYS_NO_OBJECT = 0xFFFFFFFFu;
constexpr uint32_t SYS_INFINITE = 0xFFFFFFFFu;

// Module tags.
enum : uint32_t {
    TAG_BIGFILE = 0x33224422,
    TAG_GUI = 0x88447373,
    TAG_GUIB = 0x12341234,
    TAG_GUI_MULTILANGUAGE = 0x88447374,
    TAG_MAIN = 0x42526272,
    TAG_STRINGS = 0x42545623,
};

// ---------------------------------------------------------------------------------------------------------------
// Memory

void* MemAlloc(size_t size);
void* MemAllocTagged(size_t size, const char* description, uint32_t tag);
void MemFree(void* pointer);
void* MemBlockAlloc(size_t size);  // zero-filled, size + 16 bytes
void MemBlockFree(void* pointer);
void MemFill(void* pointer, int elementSize, size_t count, uint32_t value);
void MemZero(void* pointer, size_t bytes);
void MemCopy(void* destination, const void* source, size_t bytes);
void MemMoveBack(void* destination, const void* source, size_t bytes);
int ModuleRegister(uint32_t tag, const char* name);
int ModuleUnregister(uint32_t tag);

// ---------------------------------------------------------------------------------------------------------------
// Narrow strings (8-bit, zero-terminated; case conversion of ASCII letters only)

int StrCopy(char* destination, const char* source);
int StrLength(const char* text);
int StrCompare(const char* a, const char* b);      // -1, 0, 1
int StrCompareCode(const char* a, const char* b);  // 0 equal, 1 a after b, 2 a before b
// The capital of an ASCII letter; any other byte as it is.
inline char ChrUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
int StrUpper(char* text);
// The text with its ASCII letters in capitals, for comparing names the way the file layer does.
std::string StrUpperCopy(std::string text);
int StrLower(char* text);
int StrFormat(char* destination, const char* format, ...) __attribute__((format(printf, 2, 3)));
int StrFormatV(char* destination, const char* format, va_list values);
// As StrFormat into a buffer of `size` bytes: the text is cut to fit and always terminated; answers the length
// written.
int StrFormatN(char* destination, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int StrToInt(int32_t* value, const char* text);
int StrSplit(char* destination, const char* source, const char* delimiters);
int StripComments(char* destination, const char* source, int* inComment);
int PathFileName(char* destination, const char* path);
int PathFolder(char* destination, const char* path);
// Archive and listing name matching; defined with the listings.
int WildcardMatch(const char* name, const char* pattern);

// ---------------------------------------------------------------------------------------------------------------
// Wide strings (16-bit, zero-terminated)

typedef uint16_t WChar;
int WStrCopy(WChar* destination, const WChar* source);
int WStrLength(const WChar* text);
int WStrCompare(const WChar* a, const WChar* b);  // 0 equal, 1 a after b, 2 a before b
int WStrFormat(WChar* destination, const WChar* format, ...);
int StrToWide(WChar* destination, const char* source);

// ---------------------------------------------------------------------------------------------------------------
// Other

uint32_t GetTicks();
float FloatTrunc(float value);
int32_t FloatRound(float value);

struct SysInitParams {
    uint32_t size;         // 12
    const char* logFile;   // "inst.log"
    void* instance;        // the program instance
};
int SysInit(const SysInitParams* params);  // 0 first call, 1 when already started
void SysExit();

// ---------------------------------------------------------------------------------------------------------------
// Keyed list

typedef int (*KL_ReleaseFunction)(uint32_t id, void* data);

struct KeyedListItem {
    KeyedListItem* next;
    KeyedListItem* previous;
    int32_t references;
    SysHandle event;
    uint32_t id;
    char* name;
    void* data;
};

struct KeyedList {
    int32_t count;
    SysHandle mutex;  // SYS_NO_OBJECT for a list without locking
    int32_t closing;
    KL_ReleaseFunction release;
    KeyedListItem* head;
    KeyedListItem* tail;
    // The item last fetched by index, so that a walk by index and the release of each item fetched cost one step
    // each, not a walk from the head; null once an item is linked or unlinked.
    KeyedListItem* cursor;
    int32_t cursorIndex;
    int32_t increasing;  // every id is greater than the one before it, so an id names one item only
};

enum : int32_t {
    KL_HEAD = -1,
    KL_TAIL = -2,
    KL_AFTER_ID = -3,
    KL_BEFORE_ID = -4,
    KL_BEFORE_INDEX = -5,
};

KeyedList* KL_Create(KL_ReleaseFunction release, int locked);
int KL_Destroy(KeyedList* list, int removeItems, int wait);
int KL_Add(KeyedList* list, uint32_t id, void* data, int32_t position);
int KL_Insert(KeyedList* list, uint32_t id, void* data, int32_t position, int32_t reference);
int KL_Move(KeyedList* list, uint32_t id, int32_t position, int32_t reference);
int KL_Get(KeyedList* list, uint32_t id, void** data);
int KL_GetAt(KeyedList* list, int32_t index, uint32_t* id, void** data);
int KL_FindName(KeyedList* list, const char* name, uint32_t* id, void** data);
int KL_Release(KeyedList* list, uint32_t id);
int KL_Remove(KeyedList* list, uint32_t id, int wait);
int KL_GetCount(KeyedList* list, int32_t* count);
int KL_GetIds(KeyedList* list, uint32_t** ids, int32_t* count);
int KL_FreeIds(uint32_t* ids);
int KL_SetName(KeyedList* list, uint32_t id, const char* name);

// ---------------------------------------------------------------------------------------------------------------
// Files (names are Windows paths)

constexpr uint32_t FILE_ACCESS_SEQUENTIAL = 2;
constexpr uint64_t FILE_INVALID_SIZE = ~uint64_t(0);

SysHandle FileOpenRead(const char* name, uint32_t access);
SysHandle FileCreate(const char* name);
uint32_t FileRead(SysHandle file, void* buffer, uint32_t count);
int FileWrite(SysHandle file, const void* buffer, uint32_t count);
uint64_t FileSeek(SysHandle file, int64_t offset, int origin);
uint64_t FileGetSize(SysHandle file);
void FileClose(SysHandle file);
int FileDelete(const char* name);

// ---------------------------------------------------------------------------------------------------------------
// Events (unnamed, manual-reset) and mutexes (unnamed)

SysHandle EventCreate(int ignored);
int EventSet(SysHandle event, int state);
int EventWait(SysHandle event, uint32_t timeoutMs);
int EventClose(SysHandle event);

SysHandle MutexCreate(int owned);
int MutexWait(SysHandle mutex, uint32_t timeoutMs);
int MutexRelease(SysHandle mutex);
int MutexClose(SysHandle mutex);

// ---------------------------------------------------------------------------------------------------------------
// Registry (HKEY_LOCAL_MACHINE)

SysHandle RegCreate(const char* path);
SysHandle RegOpen(const char* path);
void RegClose(SysHandle key);
int RegDeleteKey(const char* path);
int RegDeleteSubKey(SysHandle key, const char* subKey);
int RegSetString(SysHandle key, const char* valueName, const char* text);
int RegSetDword(SysHandle key, const char* valueName, uint32_t number);
int RegQuery(SysHandle key, const char* valueName, void* buffer, uint32_t bufferSize);
int RegQuerySize(SysHandle key, const char* valueName, uint32_t* size);

// Debug trace channel: takes a module tag, a level and a printf-style format; drops every line.
inline void DebugTrace(uint32_t, int, const char*, ...) {}
