// Messages, files and the code page of the definition files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mkmedia.h"

namespace fs = std::filesystem;

namespace mkmedia {

int Fail(const std::string& message) {
    std::fprintf(stderr, "mkmedia: %s\n", message.c_str());
    return 1;
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "mkmedia: warning: %s\n", message.c_str());
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        *error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok) *error = "cannot write '" + path + "': " + std::strerror(errno);
    return ok;
}

std::string Utf8ToWestern(const std::string& text) {
    // Code points of the bytes 0x80..0x9F in the Western code page; the rest of 0xA0..0xFF is Latin-1.
    static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        uint32_t code = lead;
        size_t length = 1;
        if (lead >= 0xC0) {
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            code = lead & (0x3Fu >> (length - 1));
            for (size_t k = 1; k < length; ++k)
                code = code << 6 | (i + k < text.size() ? uint8_t(text[i + k]) & 0x3Fu : 0u);
        }
        i += length;
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += char(code);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == code) mapped = char(0x80 + k);
        out += mapped;
    }
    return out;
}

}  // namespace mkmedia
