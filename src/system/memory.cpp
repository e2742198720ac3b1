// Memory services: the general heap, zero-filled fixed blocks with slack, and the fill/copy helpers every module
// uses. Tags and descriptions are accepted for the callers' benefit; allocation does not depend on them.
#include <cstdlib>
#include <cstring>

#include "system/system.h"

namespace {
// Slack behind every fixed block: readers of the file system may look a few bytes past their data.
constexpr size_t kBlockSlack = 16;
}  // namespace

void* MemAlloc(size_t size) {
    return std::malloc(size ? size : 1);
}

void* MemAllocTagged(size_t size, const char*, uint32_t) {
    return MemAlloc(size);
}

void MemFree(void* pointer) {
    std::free(pointer);
}

void* MemBlockAlloc(size_t size) {
    if (size > SIZE_MAX - kBlockSlack) return nullptr;
    return std::calloc(1, size + kBlockSlack);
}

void MemBlockFree(void* pointer) {
    std::free(pointer);
}

void MemFill(void* pointer, int elementSize, size_t count, uint32_t value) {
    if (!pointer) return;
    auto* bytes = static_cast<unsigned char*>(pointer);
    if (elementSize == 4) {
        for (size_t i = 0; i < count; ++i) std::memcpy(bytes + i * 4, &value, 4);
    } else if (elementSize == 2) {
        const uint16_t half = static_cast<uint16_t>(value);
        for (size_t i = 0; i < count; ++i) std::memcpy(bytes + i * 2, &half, 2);
    } else {
        std::memset(bytes, static_cast<unsigned char>(value), count);
    }
}

void MemZero(void* pointer, size_t bytes) {
    if (pointer) std::memset(pointer, 0, bytes);
}

// Overlap is not part of the contract, but a move costs nothing extra and turns a caller's mistake into a
// correct copy instead of corrupted data.
void MemCopy(void* destination, const void* source, size_t bytes) {
    if (destination && source && bytes) std::memmove(destination, source, bytes);
}

// A move handles the overlap toward higher addresses this is made for (and every other one) correctly.
void MemMoveBack(void* destination, const void* source, size_t bytes) {
    if (destination && source && bytes) std::memmove(destination, source, bytes);
}

int ModuleRegister(uint32_t, const char*) {
    return SYS_OK;
}

int ModuleUnregister(uint32_t) {
    return SYS_OK;
}
