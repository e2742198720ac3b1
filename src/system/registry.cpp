// Registry services over the platform's one hive (HKEY_LOCAL_MACHINE). Strings are stored with their
// terminator, as the system stores REG_SZ values.
#include <cstring>

#include "platform/platform.h"
#include "system/system.h"

SysHandle RegCreate(const char* path) {
    if (!path) return 0;
    return plat::RegOpenKey(path, true);
}

SysHandle RegOpen(const char* path) {
    if (!path) return 0;
    return plat::RegOpenKey(path, false);
}

void RegClose(SysHandle key) {
    if (key) plat::RegCloseKey(key);
}

int RegDeleteKey(const char* path) {
    if (!path) return SYS_ERR_SYSTEM;
    return plat::RegDeleteKey(path) ? SYS_OK : SYS_ERR_SYSTEM;
}

int RegDeleteSubKey(SysHandle key, const char* subKey) {
    if (!key || !subKey) return SYS_ERR_SYSTEM;
    return plat::RegDeleteSubKey(key, subKey) ? SYS_OK : SYS_ERR_SYSTEM;
}

int RegSetString(SysHandle key, const char* valueName, const char* text) {
    if (!valueName) return SYS_ERR_ARGUMENT;
    if (!key) return SYS_ERR_SYSTEM;
    const char* value = text ? text : "";
    const size_t size = std::strlen(value) + 1;
    if (size > UINT32_MAX) return SYS_ERR_SYSTEM;
    return plat::RegSetValue(key, valueName, plat::kRegString, value, static_cast<uint32_t>(size)) ? SYS_OK
                                                                                                   : SYS_ERR_SYSTEM;
}

int RegSetDword(SysHandle key, const char* valueName, uint32_t number) {
    if (!valueName) return SYS_ERR_ARGUMENT;
    if (!key) return SYS_ERR_SYSTEM;
    return plat::RegSetValue(key, valueName, plat::kRegDword, &number, sizeof number) ? SYS_OK : SYS_ERR_SYSTEM;
}

// A value larger than the buffer fails, as the system's own query does, so a caller never takes a cut-off string
// without its terminator for the whole value.
int RegQuery(SysHandle key, const char* valueName, void* buffer, uint32_t bufferSize) {
    if (!key || (!buffer && bufferSize)) return SYS_ERR_SYSTEM;
    uint32_t type = 0;
    uint32_t size = bufferSize;
    if (!plat::RegQueryValue(key, valueName ? valueName : "", &type, buffer, &size)) return SYS_ERR_SYSTEM;
    return size <= bufferSize ? SYS_OK : SYS_ERR_SYSTEM;
}

int RegQuerySize(SysHandle key, const char* valueName, uint32_t* size) {
    if (!key || !size) return SYS_ERR_SYSTEM;
    uint32_t type = 0;
    uint32_t full = 0;
    if (!plat::RegQueryValue(key, valueName ? valueName : "", &type, nullptr, &full)) return SYS_ERR_SYSTEM;
    *size = full;
    return SYS_OK;
}
