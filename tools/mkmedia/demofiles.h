// The demo's texts and programs, carried inside mkmedia (generated from the folder demo/ at build time).
#pragma once

#include <cstddef>

namespace mkmedia {

struct EmbeddedFile {
    const char* name;  // relative to demo/, with forward slashes
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedFile kDemoFiles[];
extern const size_t kDemoFileCount;

}  // namespace mkmedia
