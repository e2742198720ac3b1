// list, extract and verify: the archive is mounted and read through BigFile itself, so what these commands
// report is what the setup will see.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "bigfile/bigfile.h"
#include "cbftool.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace cbftool {

namespace {

// A tool never asks a person: every "File not found!" box is answered with Cancel.
plat::Answer AnswerCancel(const char*, const char*, plat::Buttons) {
    return plat::Answer::Cancel;
}

const char* MountError(int32_t code) {
    switch (code) {
        case BF_ERR_OPEN:
            return "cannot be opened";
        case BF_ERR_MEMORY:
            return "needs more memory than there is";
        case BF_ERR_ENTRY:
            return "has a member that cannot be added (empty name, or too many members)";
        case BF_ERR_IO:
            return "has a directory that lies outside the file or cannot be read";
        case BF_ERR_FORMAT:
            return "is not a CBF archive, or its header or directory is damaged";
        default:
            return "cannot be mounted";
    }
}

// Mounts one archive (a host path) into a fresh BigFile that serves archive members only.
class Mounted {
  public:
    bool Open(const std::string& archive) {
        // The file layer keeps a Windows-shaped view of the machine; a tool must not create or touch the user's
        // own one, so it gets a private prefix unless one is chosen explicitly.
        if (!std::getenv("WINEPREFIX")) {
            std::error_code ec;
            fs::path prefix = fs::temp_directory_path(ec) / "cbftool-prefix";
            setenv("WINEPREFIX", prefix.c_str(), 1);
        }
        plat::SetMessageBoxAnswerer(AnswerCancel);
        std::error_code ec;
        if (!fs::is_regular_file(archive, ec)) {
            Fail("'" + archive + "' is not a file");
            return false;
        }
        BF_InitParams params{.ArchiveMask = "*.cbf", .AllowDuplicates = 1};
        if (!BF_Init(&params)) {
            Fail("cannot start the file layer");
            return false;
        }
        started_ = true;
        std::string path = plat::HostToWindowsPath(fs::absolute(archive, ec).string());
        int32_t code = BF_AddArchive(path.c_str(), 0);
        if (code != BF_OK) {
            Fail("'" + archive + "' " + MountError(code));
            return false;
        }
        // The directory itself rather than a listing, whose records cannot hold names over 255 characters.
        for (uint32_t i = 0; const char* name = BF_MemberName(i); ++i) names_.emplace_back(name);
        return true;
    }
    ~Mounted() {
        if (started_) BF_Exit();
    }
    const std::vector<std::string>& Names() const { return names_; }

  private:
    bool started_ = false;
    std::vector<std::string> names_;
};

const char* MethodName(uint32_t method) {
    switch (method) {
        case BF_METHOD_STORED:
            return "store";
        case BF_METHOD_LZW:
            return "lzw";
        case BF_METHOD_SCRAMBLED:
            return "scramble";
        default:
            return "unknown";
    }
}

// Reads a member whole, handing each block to `sink`; false with *at set to the bytes delivered when it fails.
template <typename Sink>
bool ReadMember(const std::string& name, uint64_t* at, Sink sink) {
    *at = 0;
    BF_Handle handle = BF_OpenEx(name.c_str(), 0, 0);
    if (!handle) return false;
    uint64_t size = BF_GetSize(handle);
    static std::vector<uint8_t> block(1 << 20);
    bool ok = true;
    while (*at < size) {
        uint32_t want = uint32_t(std::min<uint64_t>(block.size(), size - *at));
        uint32_t got = BF_Read(handle, block.data(), want);
        if (got == 0 || !sink(block.data(), got)) {
            ok = false;
            break;
        }
        *at += got;
    }
    BF_Close(handle);
    return ok;
}

// Member names become paths below the output folder only when every part is a plain name.
bool SafeName(const std::string& name, fs::path* relative) {
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
    fs::path out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        out /= part;
        start = end + 1;
    }
    *relative = out;
    return true;
}

// A member's file, written under a name of its own in the folder it belongs to and renamed over its final name
// only when complete. The rename replaces whatever was at the final name, a link included, instead of writing
// through it; an unfinished file is removed.
class NewFile {
  public:
    bool Create(const fs::path& folder) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                folder / (".cbftool-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".part");
            fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return true;
            }
            if (errno != EEXIST) break;
        }
        return false;
    }
    bool Write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t done = write(fd_, data, size);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            data += done;
            size -= size_t(done);
        }
        return true;
    }
    bool Finish(const fs::path& target) {
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!closed || rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }
    ~NewFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }

  private:
    fs::path path_;
    int fd_ = -1;
};

}  // namespace

int List(const std::string& archive) {
    Mounted mounted;
    if (!mounted.Open(archive)) return 1;
    uint64_t totalSize = 0, totalStored = 0;
    std::printf("%12s %-8s %12s  %s\n", "size", "method", "stored", "name");
    for (const std::string& name : mounted.Names()) {
        BF_MemberInfo info;
        if (!BF_GetMemberInfo(name.c_str(), &info)) {
            std::printf("%12s %-8s %12s  %s\n", "?", "damaged", "?", name.c_str());
            continue;
        }
        std::printf("%12" PRIu64 " %-8s %12" PRIu64 "  %s\n", info.Size, MethodName(info.Method), info.StoredSize,
                    name.c_str());
        totalSize += info.Size;
        totalStored += info.StoredSize;
    }
    std::printf("%12" PRIu64 " %-8s %12" PRIu64 "  %zu member%s", totalSize, "", totalStored, mounted.Names().size(),
                mounted.Names().size() == 1 ? "" : "s");
    if (totalSize) std::printf(", %.1f%% of the content", 100.0 * double(totalStored) / double(totalSize));
    std::printf("\n");
    return 0;
}

int Extract(const std::string& archive, const std::string& folder) {
    Mounted mounted;
    if (!mounted.Open(archive)) return 1;
    // Refuse the whole archive when any name would leave the folder, before anything is written.
    std::vector<fs::path> paths;
    int unsafe = 0;
    for (const std::string& name : mounted.Names()) {
        fs::path relative;
        if (!SafeName(name, &relative)) {
            Fail("member '" + name + "' would land outside '" + folder + "' (absolute, drive letter or '..')");
            ++unsafe;
        }
        paths.push_back(relative);
    }
    if (unsafe) return Fail("nothing extracted");

    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || !fs::is_directory(root)) return Fail("cannot create the folder '" + folder + "'");
    Progress progress("extract");
    uint64_t bytes = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& name = mounted.Names()[i];
        // Folders already there may be links: with them followed, the member's folder must still lie inside the
        // target folder, which is checked before any folder is made.
        const fs::path parent = fs::weakly_canonical((root / paths[i]).parent_path(), ec);
        const fs::path rel = parent.lexically_relative(root);
        if (ec || rel.empty() || *rel.begin() == "..")
            return Fail("member '" + name + "' would land outside '" + folder + "' through a link");
        fs::create_directories(parent, ec);
        if (ec || !fs::is_directory(parent)) return Fail("cannot create the folder '" + parent.string() + "'");
        const fs::path target = parent / paths[i].filename();
        NewFile out;
        if (!out.Create(parent)) return Fail("cannot create a file in '" + parent.string() + "'");
        uint64_t at = 0;
        bool written = true;
        const bool read = ReadMember(name, &at, [&](const uint8_t* data, uint32_t n) {
            written = out.Write(data, n);
            return written;
        });
        if (!read)
            return Fail(written ? "member '" + name + "' cannot be read (damaged at byte " + std::to_string(at) + ")"
                                : "cannot write '" + target.string() + "'");
        if (!out.Finish(target)) return Fail("cannot write '" + target.string() + "'");
        bytes += at;
        progress.Update(i + 1, paths.size(), bytes);
    }
    return 0;
}

int Verify(const std::string& archive) {
    Mounted mounted;
    if (!mounted.Open(archive)) return 1;
    Progress progress("verify");
    uint64_t bytes = 0;
    for (size_t i = 0; i < mounted.Names().size(); ++i) {
        const std::string& name = mounted.Names()[i];
        uint64_t at = 0;
        if (!ReadMember(name, &at, [](const uint8_t*, uint32_t) { return true; }))
            return Fail("member '" + name + "' is damaged (reading fails at byte " + std::to_string(at) + ")");
        bytes += at;
        progress.Update(i + 1, mounted.Names().size(), bytes);
    }
    std::printf("%zu member%s, %" PRIu64 " bytes: all decode\n", mounted.Names().size(),
                mounted.Names().size() == 1 ? "" : "s", bytes);
    return 0;
}

}  // namespace cbftool
