// Address space reserved once and committed in steps: the system's virtual-memory calls.
#include "platform/win32/internal.h"

namespace plat {

void* ReserveRegion(size_t bytes) {
    return bytes ? VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
}

void* CommitRegion(void* address, size_t bytes) {
    // The system commits the whole pages covering the range and answers the first page; the caller asked for its
    // own address.
    if (!address || !bytes || !VirtualAlloc(address, bytes, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
    return address;
}

void DecommitRegion(void* address, size_t bytes) {
    if (address && bytes) VirtualFree(address, bytes, MEM_DECOMMIT);
}

void ReleaseRegion(void* address, size_t) {
    if (address) VirtualFree(address, 0, MEM_RELEASE);
}

}  // namespace plat
