// The demo's game payload (see payload.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"

namespace mkmedia {

enum class PayloadKind {
    Readme,
    Video,
    Music,
    Sound,
    Map,
    Texture,
    Model,
    Script,
    DefaultConfig,
    ControlsConfig,
    SavesReadme,
    Empty,
};

struct PayloadFile {
    std::string name;  // relative to the game folder, backslash-separated
    uint64_t size;     // 0 for the fixed texts, whose size is their own
    PayloadKind kind;
};

// The files of the demo game (without its program); `small` scales them down about a hundredfold.
std::vector<PayloadFile> DemoPayload(bool small);
std::string PayloadContent(const PayloadFile& file);
// How the demo stores a payload file, by its name.
bf::PackMethod PayloadMethod(const std::string& name);

}  // namespace mkmedia
