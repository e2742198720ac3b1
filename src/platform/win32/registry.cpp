// The registry under HKEY_LOCAL_MACHINE on the system's own registry calls (advapi32).
#include <vector>

#include "platform/win32/internal.h"

namespace plat::win32 {
namespace {

// Owns one system key and closes it on destruction. It is shared through shared_ptr and should not
// be copied, since each copy would close the same key. The leading :: selects the system's
// RegCloseKey, not the layer's function of that name, which takes a Handle.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey() {
        if (key) ::RegCloseKey(key);
    }
};

HandleTable<OpenKey>& Keys() {
    static HandleTable<OpenKey> table;
    return table;
}

// The caller's holder shares ownership, so the raw key stays open for as long as the holder lives,
// even if the handle is closed meanwhile. Null when the handle yields no key.
HKEY KeyOf(Handle handle, std::shared_ptr<OpenKey>* holder) {
    *holder = Keys().Get(handle);
    return *holder ? (*holder)->key : nullptr;
}

}  // namespace
}  // namespace plat::win32

namespace plat {

using namespace win32;

Handle RegOpenKey(const char* path, bool create) {
    if (!path) return kNoHandle;
    auto open = std::make_shared<OpenKey>();
    LONG result;
    if (create) {
        // Opens the key if it exists, otherwise creates it with any missing parents. Write access
        // is required here; only the plain open falls back to reading.
        result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                 nullptr, &open->key, nullptr);
    } else {
        result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WRITE, &open->key);
        // A key the user may only read is still there to be read.
        if (result == ERROR_ACCESS_DENIED) result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &open->key);
    }
    if (result != ERROR_SUCCESS) {
        // Cleared so that the destructor does not try to close a key that was never opened.
        open->key = nullptr;
        return kNoHandle;
    }
    return Keys().Add(std::move(open));
}

void RegCloseKey(Handle key) {
    Keys().Remove(key);
}

bool RegDeleteKey(const char* path) {
    // The system deletes only a key without subkeys, as the program expects.
    return path && *path && RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS;
}

bool RegDeleteSubKey(Handle key, const char* subKey) {
    std::shared_ptr<OpenKey> holder;
    const HKEY parent = KeyOf(key, &holder);
    return parent && subKey && *subKey && RegDeleteKeyA(parent, subKey) == ERROR_SUCCESS;
}

bool RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size) {
    std::shared_ptr<OpenKey> holder;
    const HKEY target = KeyOf(key, &holder);
    // Null data is accepted only with size 0, which stores an empty value. For text types the size
    // has to count the terminating zero.
    if (!target || (!data && size)) return false;
    return RegSetValueExA(target, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// On entry *size is the buffer's capacity, on return the value's full size. A short buffer still
// gives true: a 10-byte value with *size 4 copies 4 bytes and sets *size to 10, so callers must
// compare the two. Null data asks for the size alone.
bool RegQueryValue(Handle key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    std::shared_ptr<OpenKey> holder;
    const HKEY source = KeyOf(key, &holder);
    if (!source) return false;
    // The whole value first (the size the system reports for text may be that of its wide form), then as much as
    // the caller's buffer takes.
    std::vector<BYTE> bytes(256);
    DWORD kind = 0;
    for (;;) {
        DWORD length = static_cast<DWORD>(bytes.size());
        const LONG result = RegQueryValueExA(source, name, nullptr, &kind, bytes.data(), &length);
        if (result == ERROR_MORE_DATA) {
            // At least doubles the buffer: a 300-byte value moves it from 256 to 512. The loop
            // repeats because the value may grow between two calls.
            bytes.resize(std::max<size_t>(length, bytes.size() * 2));
            continue;
        }
        if (result != ERROR_SUCCESS) return false;
        bytes.resize(length);
        break;
    }
    if (type) *type = kind;
    const uint32_t full = static_cast<uint32_t>(bytes.size());
    if (data && size && full && *size) memcpy(data, bytes.data(), std::min(*size, full));
    if (size) *size = full;
    return true;
}

bool RegDeleteValue(Handle key, const char* name) {
    std::shared_ptr<OpenKey> holder;
    const HKEY target = KeyOf(key, &holder);
    return target && RegDeleteValueA(target, name) == ERROR_SUCCESS;
}

// Indexes start at 0, and false ends the enumeration. Deleting keys while counting upwards shifts
// the later ones, so some would be skipped.
bool RegEnumKey(Handle key, uint32_t index, std::string* name) {
    std::shared_ptr<OpenKey> holder;
    const HKEY source = KeyOf(key, &holder);
    if (!source || !name) return false;
    // A key name has at most 255 characters, plus the terminating zero. The length passed in
    // counts that zero; the one returned does not.
    char buffer[256];
    DWORD length = sizeof buffer;
    if (RegEnumKeyExA(source, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    name->assign(buffer, length);
    return true;
}

bool RegEnumValue(Handle key, uint32_t index, std::string* name) {
    std::shared_ptr<OpenKey> holder;
    const HKEY source = KeyOf(key, &holder);
    if (!source || !name) return false;
    // Value names can reach 16383 characters, far beyond key names, so this buffer is on the heap.
    std::vector<char> buffer(16384);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumValueA(source, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    name->assign(buffer.data(), length);
    return true;
}

bool RegHiveWasDamaged() {
    return false;  // the system keeps and repairs its own hives
}

}  // namespace plat
