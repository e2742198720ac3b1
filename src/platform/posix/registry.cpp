// HKEY_LOCAL_MACHINE as one hive file, system.reg in the prefix. The whole hive is kept in memory and read again
// whenever the file changed on disk, so processes sharing the prefix see each other's writes; every change is
// saved at once through a new file that replaces the old one only when it is complete.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/crashjournal.h"
#include "platform/posix/internal.h"
#include "platform/posix/regtext.h"

namespace plat::posix {
namespace {

// Serves registry calls from an in-memory key tree and writes the whole tree back after each
// change. A call first takes the hive from TheHive, locks its mutex and brings the tree up to
// date, folding in values left by the crash filter. A change then takes the ChangeLock, loads
// again in case another process saved in between, finds its key, alters it and calls Save. Handles
// hold key paths and not pointers, because a reload replaces the tree. When a save fails, the tree
// is marked as not loaded, so the next load returns to what is on disk.
constexpr size_t kMaxHiveBytes = size_t{64} << 20;  // a Wine prefix's hive is a few megabytes
// Bounds a chain of links, so that links pointing at each other cannot loop forever.
constexpr int kMaxLinkDepth = 8;

// Tells one state of the hive file from another. Size and time alone could miss a quick rewrite of
// equal length; a save puts a new file in place, so the inode helps. Two absent files compare
// equal because their fields keep the defaults, which spares a reload while no hive exists.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Identity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

Identity IdentityOf(const struct stat& info) {
    Identity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    return identity;
}

// `mutex` guards all the other fields. Pointers to keys inside `text` hold only while it is locked
// and only until the next load.
struct Hive {
    std::mutex mutex;
    bool loaded = false;
    HiveText text;
    Identity identity;
    bool damaged = false;       // the last load found damage
    bool keepOriginal = false;  // the damaged file on disk has not been kept yet
    bool warnedDamage = false;
    bool warnedServer = false;
    time_t serverCheckedAt = 0;
    bool sweptTemporaries = false;
    uint32_t saves = 0;
};

// The mutex is not recursive, so a registry call from that start-up work would hang if its caller
// already held the lock.
Hive& TheHive() {
    // The prefix's start-up work (deletions at restart) uses the registry itself: it must run before any caller
    // holds the hive's lock.
    PrefixPath();
    static Hive hive;
    return hive;
}

// Names survive a reload where a RegKey pointer would dangle. The handle of a deleted key stays in
// the table, but its lookups fail, and it works again if a key with the same path is created.
struct OpenKey {
    std::vector<std::u16string> path;  // folded names from the root, links already followed
};

HandleTable<OpenKey>& Keys() {
    static HandleTable<OpenKey> table;
    return table;
}

std::string HivePath() {
    return PrefixFile("system.reg");
}

uint64_t Now() {
    return FileTimeFromUnix(static_cast<int64_t>(time(nullptr)));
}

// One byte becomes one unit. The cast to unsigned keeps bytes from 0x80 up from turning negative
// where char is signed.
std::u16string Widen(const char* text, size_t length) {
    std::u16string wide(length, u'\0');
    for (size_t i = 0; i < length; ++i) wide[i] = AnsiToUtf16(static_cast<unsigned char>(text[i]));
    return wide;
}

std::string Narrow(const std::u16string& wide) {
    std::string text(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i) text[i] = static_cast<char>(Utf16ToAnsi(wide[i]));
    return text;
}

// Empty pieces are dropped, so doubled, leading and trailing backslashes do no harm: "\\A\\\\B\\"
// in source form gives A and B. An empty path gives no parts, which stands for the root.
std::vector<std::u16string> SplitKeyPath(const char* path) {
    std::vector<std::u16string> parts;
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == 0) {
            if (p > start) parts.push_back(Widen(start, static_cast<size_t>(p - start)));
            if (*p == 0) break;
            start = p + 1;
        }
    }
    return parts;
}

// Takes names that are already folded and does not follow links, so it suits stored handle paths
// and link targets, not paths from callers. An empty path gives the root.
RegKey* WalkFolded(RegKey* root, const std::vector<std::u16string>& path) {
    RegKey* key = root;
    for (const std::u16string& folded : path) {
        const auto it = key->subkeys.find(folded);
        if (it == key->subkeys.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

// A link key (as Wine keeps CurrentControlSet) stands for the key its SymbolicLinkValue names.
RegKey* FollowLinks(RegKey* root, RegKey* key, std::vector<std::u16string>* path) {
    // When a link cannot be followed, the link key itself is returned and `path` still names it,
    // so key and path stay in agreement.
    for (int depth = 0; depth < kMaxLinkDepth && key->IsLink(); ++depth) {
        const auto it = key->values.find(u"symboliclinkvalue");
        if (it == key->values.end() || it->second.type != 6) return key;
        const std::vector<uint8_t>& data = it->second.data;
        std::u16string target;
        // The data holds UTF-16 units with the low byte first: 53 00 gives U+0053. An odd last
        // byte is ignored.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            target.push_back(static_cast<char16_t>(data[i] | (static_cast<unsigned>(data[i + 1]) << 8)));
        while (!target.empty() && target.back() == 0) target.pop_back();
        const std::u16string machine = u"\\registry\\machine";
        // Folding comes before the comparison because the prefix above is spelled in folded form,
        // while the stored target may use capitals.
        target = FoldName(target);
        if (target.compare(0, machine.size(), machine) != 0) return key;
        std::vector<std::u16string> targetPath;
        size_t start = machine.size();
        // What follows the prefix is cut at the backslashes:
        // "\registry\machine\system\controlset001" gives system and controlset001.
        while (start <= target.size()) {
            size_t slash = target.find(u'\\', start);
            if (slash == std::u16string::npos) slash = target.size();
            if (slash > start) targetPath.push_back(target.substr(start, slash - start));
            start = slash + 1;
        }
        // Links inside the target path are not followed here; only the key it ends at is tested
        // again by the loop.
        RegKey* found = WalkFolded(root, targetPath);
        if (!found) return key;
        key = found;
        *path = std::move(targetPath);
    }
    return key;
}

// The key at `parts` below the root; created with its parents when asked (`created` tells).
RegKey* FindKey(RegKey* root, const std::vector<std::u16string>& parts, bool create, bool* created,
                std::vector<std::u16string>* path) {
    RegKey* key = root;
    path->clear();
    for (const std::u16string& part : parts) {
        // A link must be replaced by its target before the next name is looked up, since the
        // subkeys are found there. This also rewrites `path`, so the name pushed below lands after
        // the target's path.
        key = FollowLinks(root, key, path);
        const std::u16string folded = FoldName(part);
        auto it = key->subkeys.find(folded);
        if (it == key->subkeys.end()) {
            if (!create) return nullptr;
            auto child = std::make_unique<RegKey>();
            // The key keeps the caller's spelling for enumeration, while the folded name serves
            // for lookup.
            child->name = part;
            child->modified = Now();
            key->modified = child->modified;
            it = key->subkeys.emplace(folded, std::move(child)).first;
            // Set only when something was really added, which lets RegOpenKey skip the save if
            // another process made the key first.
            if (created) *created = true;
        }
        path->push_back(folded);
        key = it->second.get();
    }
    // The last key may be a link too. Following it here gives the handle the target's path, which
    // WalkFolded can use later without knowing about links.
    return FollowLinks(root, key, path);
}

bool LockHeld(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    // F_GETLK takes no lock: it reports the one that would stand in the way of this write lock, or
    // sets the type to F_UNLCK when there is none. The zeroed start and length cover the whole
    // file.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}

// Wine keeps the hive in its server's memory while the server runs and writes it back later: what we save now
// would be overwritten. The server holds a lock in server-<device>-<inode of the prefix>/ below /tmp/.wine-<uid>
// (or, as some distributions build Wine, below a private /tmp/wine-XXXXXX folder).
bool WineServerRunning() {
    struct stat prefix;
    if (stat(PrefixPath().c_str(), &prefix) != 0) return false;
    char server[128];
    // Both numbers are in hexadecimal: device 0x801 and inode 0x1234 give "/server-801-1234/lock".
    snprintf(server, sizeof server, "/server-%llx-%llx/lock", static_cast<unsigned long long>(prefix.st_dev),
             static_cast<unsigned long long>(prefix.st_ino));
    if (LockHeld("/tmp/.wine-" + std::to_string(getuid()) + server)) return true;
    DIR* dir = opendir("/tmp");
    if (!dir) return false;
    bool running = false;
    while (const dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, "wine-", 5) != 0) continue;
        struct stat info;
        const std::string folder = std::string("/tmp/") + entry->d_name;
        // Folders of other users are skipped, since their servers do not serve our prefix.
        if (stat(folder.c_str(), &info) != 0 || info.st_uid != getuid()) continue;
        if (LockHeld(folder + server)) {
            running = true;
            break;
        }
    }
    closedir(dir);
    return running;
}

// Leftovers of saves that were cut short by a crash, from processes that are gone.
void SweepTemporaries() {
    const std::string prefix = PrefixPath();
    DIR* dir = opendir(prefix.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        int pid = 0;
        // Matches the names WriteFileAtomically builds, such as system.reg.tmp-1234-7. Zero and
        // negative numbers are refused because kill takes them as process groups.
        if (sscanf(entry->d_name, "system.reg.tmp-%d-", &pid) != 1 || pid <= 0) continue;
        // Signal 0 only tests for the process. ESRCH alone proves that it is gone; a permission
        // error means it lives under another user, so its file stays.
        if (kill(pid, 0) != 0 && errno == ESRCH) unlink((prefix + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

// Callers hold the hive's mutex. It costs one stat when nothing changed. Otherwise the whole tree
// is replaced, so RegKey pointers obtained earlier must not be used after it.
void LoadIfChanged(Hive& hive) {
    const std::string path = HivePath();
    struct stat info;
    Identity now;
    if (stat(path.c_str(), &info) == 0) now = IdentityOf(info);
    if (hive.loaded && now == hive.identity) return;
    if (!hive.sweptTemporaries) {
        // Set before the sweep and never cleared, so the folder is searched once per process and
        // not at each reload.
        hive.sweptTemporaries = true;
        SweepTemporaries();
    }
    HiveText text;
    Identity identity;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string bytes;
        if (fstat(fd, &info) == 0) {
            // Taken from the open file and not from the earlier stat, so that the identity belongs
            // to the bytes read. If the file was replaced between the two, the next call sees a
            // difference and loads again.
            identity = IdentityOf(info);
            if (static_cast<uint64_t>(info.st_size) <= kMaxHiveBytes) {
                bytes.resize(static_cast<size_t>(info.st_size));
                size_t done = 0;
                while (done < bytes.size()) {
                    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) break;
                    done += static_cast<size_t>(got);
                }
                // A file that ends early counts as damaged even if the part that was read parses
                // well, because saving that part would lose the rest.
                if (done < bytes.size()) text.damaged = true;
                bytes.resize(done);
            } else {
                // An oversized file is not read at all. Marking it damaged makes Save keep the
                // original before the nearly empty tree replaces it.
                text.damaged = true;
            }
        }
        close(fd);
        ParseHiveText(bytes.data(), bytes.size(), &text);
    }
    hive.text = std::move(text);
    hive.identity = identity;
    hive.loaded = true;
    hive.damaged = hive.text.damaged;
    // Set again at each load that finds damage, as the file on disk may be a different one by
    // then.
    hive.keepOriginal = hive.damaged && identity.exists;
    if (hive.damaged && !hive.warnedDamage) {
        hive.warnedDamage = true;
        fprintf(stderr,
                "setup: the registry file %s is damaged (%zu lines could not be read); what could be read is used "
                "and the original is kept beside it before it is rewritten\n",
                path.c_str(), hive.text.skippedLines);
    }
}

// Keeps the damaged hive file under a name of its own, so that nothing it held is lost to the next save.
void KeepDamagedOriginal(Hive& hive) {
    const std::string path = HivePath();
    std::string kept;
    for (int attempt = 0; attempt < 100; ++attempt) {
        kept = path;
        kept.append(".damaged-").append(std::to_string(time(nullptr)));
        if (attempt) kept.append(1, '-').append(std::to_string(attempt));
        // A hard link gives the present file a second name at once. The later rename replaces only
        // the name system.reg, so the old contents live on under the kept name.
        if (link(path.c_str(), kept.c_str()) == 0) break;
        // The name is taken, for instance by damage kept within the same second, so the next
        // attempt adds "-1", then "-2".
        if (errno == EEXIST) continue;
        // No hard links here: copy it.
        const std::string temporary = kept + ".part";
        // Copied under a .part name first, so the final name appears only once the copy is
        // complete.
        if (!FileCopy(HostToWindowsPath(path).c_str(), HostToWindowsPath(temporary).c_str(), true) ||
            rename(temporary.c_str(), kept.c_str()) != 0) {
            unlink(temporary.c_str());
            kept.clear();
        }
        break;
    }
    if (kept.empty()) {
        fprintf(stderr, "setup: the damaged registry file %s could not be kept; it is left as it is\n", path.c_str());
        return;
    }
    hive.keepOriginal = false;
    fprintf(stderr, "setup: the damaged registry file was kept as %s\n", kept.c_str());
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, uint32_t serial) {
    // Process number and serial keep writers apart. The file lies in the hive's own folder because
    // rename cannot cross file systems.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial);
    // O_EXCL makes a leftover of the same name fail the save and not be written into.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(written);
    }
    // The data must reach the disk before the rename; otherwise a power cut could leave the new
    // name on an empty or partial file.
    ok = ok && fsync(fd) == 0;
    // close comes first in the expression so that it runs even after an earlier failure.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    const size_t slash = path.rfind('/');
    // The rename is an entry in the folder, so the folder is synced as well. The new file is
    // already in place by then, so a failure here is not reported.
    const int folder = open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

// Callers hold both the mutex and a ChangeLock, and must have loaded under that lock; otherwise
// this would write an old tree over another process's changes.
bool Save(Hive& hive) {
    if (hive.keepOriginal) {
        KeepDamagedOriginal(hive);
        if (hive.keepOriginal) {
            hive.loaded = false;  // never replace a damaged file that could not be kept
            return false;
        }
    }
    const time_t now = time(nullptr);
    // The search of /tmp runs at most once in five seconds, and no more after the warning. The
    // time is stored before the search, so a negative answer starts the pause too. With a stored
    // time of 0 the first save looks at once.
    if (!hive.warnedServer && now - hive.serverCheckedAt >= 5 && (hive.serverCheckedAt = now, WineServerRunning())) {
        hive.warnedServer = true;
        fprintf(stderr,
                "setup: Wine is running on the prefix %s and keeps its own copy of the registry; it will overwrite "
                "what the setup writes unless it is stopped first (wineserver -k)\n",
                PrefixPath().c_str());
    }
    const std::string path = HivePath();
    if (!WriteFileAtomically(path, WriteHiveText(hive.text.root, hive.text.arch), ++hive.saves)) {
        fprintf(stderr, "setup: the registry file %s could not be saved: %s\n", path.c_str(), strerror(errno));
        hive.loaded = false;  // forget the change that did not reach the disk
        return false;
    }
    struct stat info;
    // Remembers our own file as the loaded one, so the next call does not parse again what was
    // just written.
    hive.identity = stat(path.c_str(), &info) == 0 ? IdentityOf(info) : Identity();
    return true;
}

// Serialises changes between processes: read, change and save happen under one lock.
class ChangeLock {
  public:
    // The lock sits on a file of its own because system.reg is replaced at each save, and a lock
    // on the old file would not stop those who open the new one. flock belongs to the opened file,
    // so a second ChangeLock in the same process would wait for the first forever: they must not
    // be nested.
    ChangeLock() : fd_(open(PrefixFile("system.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ChangeLock() {
        // Closing the descriptor also releases the lock, even on an early return.
        if (fd_ >= 0) close(fd_);
    }

  private:
    int fd_;
};

void SetAnsiValue(RegKey* key, const std::u16string& name, uint32_t type, const void* data, uint32_t size) {
    const std::u16string folded = FoldName(name);
    RegValue& value = key->values[folded];
    // An existing value keeps the spelling of its name. The default value has an empty name and is
    // stored under the empty key.
    if (value.name.empty()) value.name = name;
    value.type = type;
    value.data.clear();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Text arrives as one byte per character but is kept as UTF-16 with the low byte first: "A"
    // with its terminator, 41 00, becomes 41 00 00 00. Other types are stored byte for byte.
    if (type == kRegString || type == kRegExpandString || type == kRegMultiString) {
        value.data.reserve(size * 2u);
        for (uint32_t i = 0; i < size; ++i) {
            const uint16_t unit = AnsiToUtf16(bytes[i]);
            value.data.push_back(static_cast<uint8_t>(unit & 0xFF));
            value.data.push_back(static_cast<uint8_t>(unit >> 8));
        }
    } else if (size) {
        value.data.assign(bytes, bytes + size);
    }
    key->modified = Now();
}

// Values the crash filter left in its journal go into the hive, which is then saved; the journal goes.
void FoldJournal(Hive& hive) {
    const char* journal = CrashJournalPath();
    struct stat info;
    // The usual way out: without a journal each refresh costs one more stat and takes no lock.
    if (!journal[0] || stat(journal, &info) != 0) return;
    ChangeLock lock;
    const std::string taken = std::string(journal) + ".folding-" + std::to_string(getpid());
    // Moving the journal away first means that it is read whole and that values written later
    // start a new one. If another process took it before us, the rename fails and there is nothing
    // to do.
    if (rename(journal, taken.c_str()) != 0) return;
    std::string bytes;
    const int fd = open(taken.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[8192];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < (64u << 20))
            bytes.append(buffer, static_cast<size_t>(got));
        close(fd);
    }
    // Needed although Refresh has just loaded: another process may have saved before the lock was
    // obtained.
    LoadIfChanged(hive);
    for (const JournalRecord& record : DecodeJournal(bytes)) {
        std::vector<std::u16string> path;
        RegKey* key = FindKey(&hive.text.root, SplitKeyPath(record.keyPath.c_str()), true, nullptr, &path);
        if (key)
            SetAnsiValue(key, Widen(record.valueName.data(), record.valueName.size()), record.type, record.data.data(),
                         static_cast<uint32_t>(record.data.size()));
    }
    if (Save(hive)) {
        unlink(taken.c_str());
    } else {
        rename(taken.c_str(), journal);  // try again at the next load
    }
}

// Must not be called while a ChangeLock is held, since FoldJournal takes one itself. The changing
// functions therefore refresh first and lock afterwards.
void Refresh(Hive& hive) {
    LoadIfChanged(hive);
    FoldJournal(hive);
}

// The key an open handle stands for, in the hive as it is now; null when the handle is bad or the key is gone.
RegKey* KeyOf(Hive& hive, Handle handle, std::vector<std::u16string>* path = nullptr) {
    const auto open = Keys().Get(handle);
    if (!open) return nullptr;
    if (path) *path = open->path;
    return WalkFolded(&hive.text.root, open->path);
}

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

Handle RegOpenKey(const char* path, bool create) {
    if (!path) return kNoHandle;
    const std::vector<std::u16string> parts = SplitKeyPath(path);
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    auto open = std::make_shared<OpenKey>();
    // The lookup is tried without the lock first, so opening an existing key does not wait for
    // other processes.
    if (!FindKey(&hive.text.root, parts, false, nullptr, &open->path)) {
        if (!create) return kNoHandle;
        ChangeLock lock;
        LoadIfChanged(hive);
        bool created = false;
        if (!FindKey(&hive.text.root, parts, true, &created, &open->path)) return kNoHandle;
        // An unsaved key yields no handle, so a caller does not go on with a key that exists only
        // in memory.
        if (created && !Save(hive)) return kNoHandle;
    }
    return Keys().Add(std::move(open));
}

void RegCloseKey(Handle key) {
    Keys().Remove(key);
}

namespace {

// Deletes `subKey` below the key at `base` (the root when empty): only a key without subkeys goes.
bool DeleteBelow(Handle key, bool fromRoot, const char* subKey) {
    if (!subKey || !*subKey) return false;
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    ChangeLock lock;
    LoadIfChanged(hive);
    std::vector<std::u16string> full;
    // Looked up after the load under the lock, so a key deleted by another process meanwhile is
    // noticed.
    if (!fromRoot && !KeyOf(hive, key, &full)) return false;
    std::vector<std::u16string> parts = SplitKeyPath(subKey);
    if (parts.empty()) return false;
    // The last name is split off and links are followed only on the way to its parent. Deleting a
    // link key thus removes the link and leaves its target.
    const std::u16string last = FoldName(parts.back());
    parts.pop_back();
    full.insert(full.end(), parts.begin(), parts.end());
    std::vector<std::u16string> path;
    RegKey* parent = FindKey(&hive.text.root, full, false, nullptr, &path);
    if (!parent) return false;
    const auto it = parent->subkeys.find(last);
    if (it == parent->subkeys.end() || !it->second->subkeys.empty()) return false;
    parent->subkeys.erase(it);
    parent->modified = Now();
    return Save(hive);
}

}  // namespace

// kNoHandle is refused here and does not fall back to the root, which only RegDeleteKey may start
// from.
bool RegDeleteSubKey(Handle key, const char* subKey) {
    return key != kNoHandle && DeleteBelow(key, false, subKey);
}

bool RegDeleteKey(const char* path) {
    return DeleteBelow(kNoHandle, true, path);
}

bool RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size) {
    // A null pointer is fine with size 0, which stores an empty value. A null `name` means the
    // key's default value.
    if (!data && size) return false;
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    ChangeLock lock;
    LoadIfChanged(hive);
    // Must come after the load above, which may have replaced the tree that an earlier pointer led
    // into.
    RegKey* target = KeyOf(hive, key);
    if (!target) return false;
    SetAnsiValue(target, name ? Widen(name, strlen(name)) : std::u16string(), type, data, size);
    return Save(hive);
}

// Returns true even when the buffer is too small: it then holds the first part, and `size` gives
// the full length. Passing null `data` asks for type and length only.
bool RegQueryValue(Handle key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    RegKey* source = KeyOf(hive, key);
    if (!source) return false;
    const auto it = source->values.find(FoldName(name ? Widen(name, strlen(name)) : std::u16string()));
    if (it == source->values.end()) return false;
    const RegValue& value = it->second;
    std::vector<uint8_t> converted;
    const std::vector<uint8_t>* bytes = &value.data;
    if (value.type == kRegString || value.type == kRegExpandString || value.type == kRegMultiString) {
        converted.reserve(value.data.size() / 2);
        // Each pair of bytes becomes one, so eight stored bytes are reported and copied as four.
        // An odd last byte is left out.
        for (size_t i = 0; i + 1 < value.data.size(); i += 2)
            converted.push_back(Utf16ToAnsi(static_cast<uint16_t>(value.data[i] | (value.data[i + 1] << 8))));
        bytes = &converted;
    }
    if (type) *type = value.type;
    const uint32_t full = static_cast<uint32_t>(bytes->size());
    // `*size` is the buffer's capacity here and is overwritten with the full length just below, so
    // the copy has to come first.
    if (data && size && full && *size) memcpy(data, bytes->data(), std::min(*size, full));
    if (size) *size = full;
    return true;
}

bool RegDeleteValue(Handle key, const char* name) {
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    ChangeLock lock;
    LoadIfChanged(hive);
    RegKey* target = KeyOf(hive, key);
    if (!target) return false;
    // A missing value returns before the save, so the file is not rewritten for nothing.
    if (target->values.erase(FoldName(name ? Widen(name, strlen(name)) : std::u16string())) == 0) return false;
    target->modified = Now();
    return Save(hive);
}

// The index is a position among the subkeys as they are now. Adding or deleting a key between two
// calls can shift the others, so a loop that deletes as it goes should not simply count up.
bool RegEnumKey(Handle key, uint32_t index, std::string* name) {
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    RegKey* source = KeyOf(hive, key);
    if (!source || !name || index >= source->subkeys.size()) return false;
    auto it = source->subkeys.begin();
    std::advance(it, index);
    *name = Narrow(it->second->name);
    return true;
}

bool RegEnumValue(Handle key, uint32_t index, std::string* name) {
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    Refresh(hive);
    RegKey* source = KeyOf(hive, key);
    if (!source || !name || index >= source->values.size()) return false;
    auto it = source->values.begin();
    std::advance(it, index);
    *name = Narrow(it->second.name);
    return true;
}

bool RegHiveWasDamaged() {
    Hive& hive = TheHive();
    std::lock_guard<std::mutex> guard(hive.mutex);
    // Loads without folding the journal, because folding would save the hive and this call only
    // asks about its state.
    LoadIfChanged(hive);
    return hive.damaged;
}

}  // namespace plat
