// Messages, files and the code page of the definition files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mkmedia.h"
#include "platform/codepage.h"

namespace fs = std::filesystem;

namespace mkmedia {

// Returns 1 whatever the message, so a caller can report and hand back a failure code in one
// statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mkmedia: %s\n", message.c_str());
    return 1;
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "mkmedia: warning: %s\n", message.c_str());
}

// Replaces any existing file; `error` is set only when the result is false.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    // With `ec` a failure here does not throw; a folder that is still missing shows up as the
    // failed fopen below.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        *error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so the file is closed even after a short write; it also
    // flushes, so buffered bytes can fail only here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) *error = "cannot write '" + path + "': " + std::strerror(errno);
    return ok;
}

std::string Utf8ToWestern(const std::string& text) {
    std::string out;
    plat::WesternFromUtf8(text, &out);
    return out;
}

}  // namespace mkmedia
