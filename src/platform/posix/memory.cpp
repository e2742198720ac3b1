// Address space reserved once and committed in steps: inaccessible anonymous mappings made readable and writable
// page by page. Decommitted pages are given back to the system and come back zero-filled.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

namespace plat {
namespace {

uintptr_t PageSize() {
    static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The whole pages covering [address, address + bytes).
bool PageRange(void* address, size_t bytes, uintptr_t* start, size_t* length) {
    if (!address || bytes == 0) return false;
    const uintptr_t page = PageSize();
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
    if (end < first) return false;
    *start = first;
    *length = ((end - first + page - 1) / page) * page;
    return true;
}

}  // namespace

void* ReserveRegion(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* region = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}

void* CommitRegion(void* address, size_t bytes) {
    uintptr_t start;
    size_t length;
    if (!PageRange(address, bytes, &start, &length)) return nullptr;
    if (mprotect(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE) != 0) return nullptr;
    return address;
}

void DecommitRegion(void* address, size_t bytes) {
    uintptr_t start;
    size_t length;
    if (!PageRange(address, bytes, &start, &length)) return;
    mmap(reinterpret_cast<void*>(start), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
         0);
}

void ReleaseRegion(void* address, size_t bytes) {
    uintptr_t start;
    size_t length;
    if (PageRange(address, bytes, &start, &length)) munmap(reinterpret_cast<void*>(start), length);
}

}  // namespace plat
