// Temporary: the registry arrives with the hive file.
#include "platform/posix/internal.h"

namespace plat {
Handle RegOpenKey(const char*, bool) {
    return kNoHandle;
}
void RegCloseKey(Handle) {}
bool RegDeleteKey(const char*) {
    return false;
}
bool RegDeleteSubKey(Handle, const char*) {
    return false;
}
bool RegSetValue(Handle, const char*, uint32_t, const void*, uint32_t) {
    return false;
}
bool RegQueryValue(Handle, const char*, uint32_t*, void*, uint32_t*) {
    return false;
}
bool RegDeleteValue(Handle, const char*) {
    return false;
}
bool RegEnumKey(Handle, uint32_t, std::string*) {
    return false;
}
bool RegEnumValue(Handle, uint32_t, std::string*) {
    return false;
}
bool RegHiveWasDamaged() {
    return false;
}
bool DeleteAtRestart(const char*) {
    return false;
}
}  // namespace plat
namespace plat::posix {
void RunRestartRequests() {}
}  // namespace plat::posix
