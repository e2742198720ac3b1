// Case-insensitive look-up of a name in a host folder. Reading the whole folder for every name that is not found
// as given made installing N files into one folder cost N² entries read; so the folders looked into are listed once
// and kept, and the kernel tells of every change to them (inotify), whoever makes it: this program's own files, the
// programs it runs, or anything else. A listing answers exactly as a fresh read of the folder would, including which
// spelling wins when several differ only in case (the first the system lists); on any event whose effect on that is
// not certain the listing is dropped and read anew when next needed. Folders on file systems where the kernel may
// not hear of every change (network and user-space file systems) are read every time, as are all folders when
// inotify cannot be had.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

// Bounds on what is kept: whole listings are dropped, the least recently used first, beyond these. A name of 32
// bytes takes about 125 bytes, so 4 MB at most; a folder larger than the whole budget is read every time.
constexpr size_t kMaxFolders = 64;
constexpr size_t kMaxNames = 32768;

struct FoldHash {
    size_t operator()(const std::string& name) const {
        size_t hash = 14695981039346656037ull;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
        return hash;
    }
};
struct FoldEqual {
    bool operator()(const std::string& a, const std::string& b) const { return EqualNoCase(a, b); }
};
using NameSet = std::unordered_set<std::string, FoldHash, FoldEqual>;

// Reads the folder for one name, as the folder stands now.
std::string ScanNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::string();
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (EqualNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// File systems that report every change to a folder through inotify, whoever made it.
bool ReportsEveryChange(int fd) {
    struct statfs info;
    if (fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // XFS
        case 0x9123683E:  // Btrfs
        case 0xF2F52010:  // F2FS
        case 0x2FC12FC1:  // ZFS
        case 0xCA451A4E:  // bcachefs
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0x794C7630:  // overlayfs (containers)
        case 0x4D44:      // FAT
        case 0x2011BAB0:  // exFAT
        case 0x7366746E:  // NTFS (the kernel's driver)
        case 0x9660:      // ISO 9660
        case 0x15013346:  // UDF
            return true;
        default:
            return false;
    }
}

struct Listing {
    std::pair<dev_t, ino_t> folder;
    uint64_t lastUse = 0;
    NameSet names;    // of each spelling ignoring case, the one listed first
    NameSet several;  // the names that have more than one spelling
};

class Listings {
  public:
    std::string Find(const std::string& folder, const std::string& name, const struct stat* folderInfo) {
        struct stat info;
        if (folderInfo)
            info = *folderInfo;
        else if (stat(folder.c_str(), &info) != 0)
            return ScanNoCase(folder, name);
        std::string found;
        // Folders that are not kept are read without holding up other threads' look-ups.
        if (!S_ISDIR(info.st_mode) || !FindKept(folder, info, name, &found)) return ScanNoCase(folder, name);
        return found;
    }

    // False when the folder is not kept and cannot be.
    bool FindKept(const std::string& folder, const struct stat& info, const std::string& name, std::string* found) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!Ready()) return false;
        Drain();
        const auto known = byFolder_.find({info.st_dev, info.st_ino});
        Listing* listing = known != byFolder_.end() ? &byWatch_.at(known->second) : Read(folder, info);
        if (!listing) return false;
        listing->lastUse = ++clock_;
        const auto entry = listing->names.find(name);
        if (entry != listing->names.end()) *found = *entry;
        return true;
    }

  private:
    bool Ready() {
        if (!triedInotify_) {
            triedInotify_ = true;
            inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        }
        return inotify_ >= 0;
    }

    // The folder read and watched from now on, or null when it is to be read every time. The watch is set on the
    // folder already opened, before it is read, so that no change between the two is missed.
    Listing* Read(const std::string& folder, const struct stat& expected) {
        // A folder found too large is read only for the one name until it changes.
        const auto large = tooLarge_.find({expected.st_dev, expected.st_ino});
        if (large != tooLarge_.end() && large->second.tv_sec == expected.st_mtim.tv_sec &&
            large->second.tv_nsec == expected.st_mtim.tv_nsec)
            return nullptr;
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat info;
        if (fstat(fd, &info) != 0 || info.st_dev != expected.st_dev || info.st_ino != expected.st_ino ||
            !ReportsEveryChange(fd)) {
            close(fd);
            return nullptr;
        }
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const int watch = inotify_add_watch(
            inotify_, self, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
        DIR* dir = watch >= 0 && !byWatch_.count(watch) ? fdopendir(fd) : nullptr;
        if (!dir) {
            if (watch >= 0 && !byWatch_.count(watch)) inotify_rm_watch(inotify_, watch);
            close(fd);
            return nullptr;
        }
        Listing listing;
        listing.folder = {info.st_dev, info.st_ino};
        bool complete = true;
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir);
            if (!entry) {
                complete = errno == 0;
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (!listing.names.insert(name).second) listing.several.insert(name);
            if (listing.names.size() > kMaxNames) {
                complete = false;
                break;
            }
        }
        closedir(dir);
        if (!complete) {
            if (tooLarge_.size() >= kMaxFolders) tooLarge_.clear();
            if (listing.names.size() > kMaxNames) tooLarge_[listing.folder] = expected.st_mtim;
            inotify_rm_watch(inotify_, watch);
            return nullptr;
        }
        nameCount_ += listing.names.size();
        byFolder_[listing.folder] = watch;
        byWatch_[watch] = std::move(listing);
        Trim(watch);
        const auto kept = byWatch_.find(watch);
        return kept != byWatch_.end() ? &kept->second : nullptr;
    }

    // Applies the changes the kernel reported since the last look.
    void Drain() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = read(inotify_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Apply(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        Trim(-1);
    }

    void Apply(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            while (!byWatch_.empty()) Drop(byWatch_.begin()->first, true);
            return;
        }
        const auto found = byWatch_.find(event.wd);
        if (found == byWatch_.end()) return;
        if (event.mask & IN_IGNORED) {
            Drop(event.wd, false);  // the kernel removed the watch itself
            return;
        }
        Listing& listing = found->second;
        const std::string name = event.len ? event.name : "";
        const auto same = listing.names.find(name);
        bool certain = false;
        if (name.empty()) {
            certain = false;  // the folder itself was deleted
        } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            // A second spelling (or a name renamed over one kept) may change which spelling is listed first.
            if (same == listing.names.end()) {
                listing.names.insert(name);
                ++nameCount_;
                certain = true;
            }
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            // Removing the first of several spellings leaves another first, which only the folder can tell.
            if (same != listing.names.end() && *same == name && !listing.several.count(name)) {
                listing.names.erase(same);
                --nameCount_;
                certain = true;
            }
        }
        if (!certain) Drop(event.wd, true);
    }

    void Drop(int watch, bool removeWatch) {
        const auto found = byWatch_.find(watch);
        if (found == byWatch_.end()) return;
        if (removeWatch) inotify_rm_watch(inotify_, watch);
        nameCount_ -= found->second.names.size();
        byFolder_.erase(found->second.folder);
        byWatch_.erase(found);
    }

    // Keeps within the bounds, dropping the listings least recently used; `keep` is the one just read.
    void Trim(int keep) {
        while (byWatch_.size() > kMaxFolders || nameCount_ > kMaxNames) {
            int oldest = -1;
            uint64_t oldestUse = UINT64_MAX;
            for (const auto& [watch, listing] : byWatch_) {
                if (watch != keep && listing.lastUse < oldestUse) {
                    oldest = watch;
                    oldestUse = listing.lastUse;
                }
            }
            if (oldest < 0) oldest = keep;
            Drop(oldest, true);
            if (oldest == keep) break;
        }
    }

    std::mutex mutex_;
    bool triedInotify_ = false;
    int inotify_ = -1;
    std::unordered_map<int, Listing> byWatch_;
    std::map<std::pair<dev_t, ino_t>, int> byFolder_;
    std::map<std::pair<dev_t, ino_t>, timespec> tooLarge_;  // with the change time it had then
    size_t nameCount_ = 0;
    uint64_t clock_ = 0;
};

}  // namespace

std::string FindNoCase(const std::string& folder, const std::string& name, const struct stat* folderInfo) {
    // Never destroyed: threads may still look names up while the process exits.
    static Listings* const listings = new Listings;
    return listings->Find(folder, name, folderInfo);
}

}  // namespace plat::posix
