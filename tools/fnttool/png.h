// A small PNG writer for the font tool's sample renderings: 8-bit RGB, no compression (stored deflate blocks),
// so that it needs no library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnttool {

// Encodes width x height pixels given as 0xAARRGGBB words (alpha ignored), top row first.
std::string EncodePng(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace fnttool
