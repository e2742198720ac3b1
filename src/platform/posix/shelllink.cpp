// Shell link (.lnk) writer. Layout, all numbers little-endian: a 76-byte header (size 0x4C, the shell link class
// id, the flags of exactly the parts present, the target's attributes, times and size, the icon index, show
// command 1); the link info holding the target as a local base path on a fixed disk (8-bit and UTF-16 forms);
// the string data (description, working folder, arguments, icon location), each a 16-bit character count and
// UTF-16LE characters without terminator; and a terminal block of four zero bytes. No item id list is written.
#include "platform/shelllink.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/internal.h"

namespace plat {
namespace {

enum : uint32_t {
    kHasLinkInfo = 0x02,
    kHasName = 0x04,
    kHasWorkingDir = 0x10,
    kHasArguments = 0x20,
    kHasIconLocation = 0x40,
    kIsUnicode = 0x80,
};
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kLinkInfoHeaderSize = 0x24;  // with the offsets of the UTF-16 paths
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kDriveFixed = 3;
constexpr uint8_t kShellLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Seconds between 1601-01-01 (the start of file times) and 1970-01-01.
constexpr uint64_t kFileTimeEpochOffset = 11644473600ull;

class Bytes {
  public:
    void U16(uint32_t value) {
        data_.push_back(static_cast<char>(value & 0xFF));
        data_.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    void U32(uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void U64(uint64_t value) {
        U32(static_cast<uint32_t>(value));
        U32(static_cast<uint32_t>(value >> 32));
    }
    void Raw(const void* bytes, size_t count) { data_.append(static_cast<const char*>(bytes), count); }
    void Zeros(size_t count) { data_.append(count, '\0'); }
    // 8-bit text with its terminator.
    void Ansi(const char* text) { data_.append(text, strlen(text) + 1); }
    // UTF-16LE from code page 1252, with or without a terminator.
    void Utf16(const char* text, bool terminate) {
        for (const char* c = text; *c; ++c) U16(posix::AnsiToUtf16(static_cast<unsigned char>(*c)));
        if (terminate) U16(0);
    }
    void PatchU32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    size_t Size() const { return data_.size(); }
    const std::string& Data() const { return data_; }

  private:
    std::string data_;
};

uint64_t FileTime(const timespec& time) {
    if (time.tv_sec < 0) return 0;
    return (static_cast<uint64_t>(time.tv_sec) + kFileTimeEpochOffset) * 10000000ull +
           static_cast<uint64_t>(time.tv_nsec) / 100;
}

// Attributes, times and size of the target as the header carries them; zeros for a target that does not exist.
struct TargetFacts {
    uint32_t attributes = 0;
    uint64_t created = 0, accessed = 0, written = 0;
    uint32_t size = 0;
};

TargetFacts FactsOf(const char* target) {
    TargetFacts facts;
    std::string host;
    struct stat info;
    if (!ResolvePath(target, &host) || stat(host.c_str(), &info) != 0) return facts;
    facts.attributes = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
    if (!(info.st_mode & S_IWUSR)) facts.attributes |= kAttrReadOnly;
    facts.created = FileTime(info.st_ctim);
    facts.accessed = FileTime(info.st_atim);
    facts.written = FileTime(info.st_mtim);
    facts.size = S_ISREG(info.st_mode) ? static_cast<uint32_t>(info.st_size) : 0;
    return facts;
}

void AppendLinkInfo(Bytes& out, const char* target) {
    Bytes info;
    info.Zeros(kLinkInfoHeaderSize);
    const uint32_t volumeIdOffset = static_cast<uint32_t>(info.Size());
    info.U32(0x11);  // volume id size: 16 bytes of fields and an empty label
    info.U32(kDriveFixed);
    info.U32(0);     // drive serial number
    info.U32(0x10);  // the label follows the fields
    info.Raw("", 1);
    const uint32_t basePathOffset = static_cast<uint32_t>(info.Size());
    info.Ansi(target);
    const uint32_t suffixOffset = static_cast<uint32_t>(info.Size());
    info.Ansi("");
    if (info.Size() % 2) info.Zeros(1);
    const uint32_t basePathUnicodeOffset = static_cast<uint32_t>(info.Size());
    info.Utf16(target, true);
    const uint32_t suffixUnicodeOffset = static_cast<uint32_t>(info.Size());
    info.Utf16("", true);

    info.PatchU32(0, static_cast<uint32_t>(info.Size()));
    info.PatchU32(4, kLinkInfoHeaderSize);
    info.PatchU32(8, kVolumeIdAndLocalBasePath);
    info.PatchU32(12, volumeIdOffset);
    info.PatchU32(16, basePathOffset);
    info.PatchU32(20, 0);  // no network location
    info.PatchU32(24, suffixOffset);
    info.PatchU32(28, basePathUnicodeOffset);
    info.PatchU32(32, suffixUnicodeOffset);
    out.Raw(info.Data().data(), info.Size());
}

void AppendCountedString(Bytes& out, const char* text) {
    out.U16(static_cast<uint32_t>(strlen(text)));
    out.Utf16(text, false);
}

bool FitsCountedString(const char* text) {
    return !text || strlen(text) <= 0xFFFF;
}

// Writes the bytes under the link's part name in the same folder and renames that over the link, so that a reader
// never sees half a link. The part name is fixed (one setup runs at a time), so that the journal's removal of the
// link finds what a killed run left; a part file left by one is written over.
bool WriteWhole(const std::string& host, const std::string& bytes) {
    const std::string temporary = host + kShellLinkPartSuffix;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            ok = false;
        else
            done += static_cast<size_t>(written);
    }
    if (ok) ok = fchmod(fd, 0644) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), host.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

bool SaveShellLink(const char* linkPath, const ShellLinkInfo& link) {
    if (!linkPath || !*linkPath || !link.target) return false;
    const size_t targetLength = strlen(link.target);
    if (targetLength > 0xFFFF || !FitsCountedString(link.description) || !FitsCountedString(link.workingFolder) ||
        !FitsCountedString(link.arguments) || !FitsCountedString(link.iconPath))
        return false;

    std::string host;
    if (!ResolvePath(linkPath, &host)) return false;
    struct stat existing;
    if (lstat(host.c_str(), &existing) == 0 && (!S_ISREG(existing.st_mode) || !(existing.st_mode & S_IWUSR)))
        return false;  // a folder, a link or a read-only file is not replaced

    uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (link.description) flags |= kHasName;
    if (link.workingFolder) flags |= kHasWorkingDir;
    if (link.arguments) flags |= kHasArguments;
    if (link.iconPath) flags |= kHasIconLocation;

    const TargetFacts facts = FactsOf(link.target);
    Bytes out;
    out.U32(kHeaderSize);
    out.Raw(kShellLinkClassId, sizeof kShellLinkClassId);
    out.U32(flags);
    out.U32(facts.attributes);
    out.U64(facts.created);
    out.U64(facts.accessed);
    out.U64(facts.written);
    out.U32(facts.size);
    out.U32(static_cast<uint32_t>(link.iconPath ? link.iconIndex : 0));
    out.U32(1);  // show command: normal window
    out.U16(0);  // no hot key
    out.Zeros(10);

    AppendLinkInfo(out, link.target);
    if (link.description) AppendCountedString(out, link.description);
    if (link.workingFolder) AppendCountedString(out, link.workingFolder);
    if (link.arguments) AppendCountedString(out, link.arguments);
    if (link.iconPath) AppendCountedString(out, link.iconPath);
    out.U32(0);  // terminal block
    return WriteWhole(host, out.Data());
}

}  // namespace plat
