// Moving files out of BigFile onto the disk: copy lists, the copy worker that runs on a thread of its own while
// the copy page shows progress, single-file copies into the temporary folder, programs run from the archive, the
// delete-on-exit list and the probe of the system library the component step depends on.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/readahead.h"
#include "engine/engine.h"
#include "engine/journal.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/sha256.h"

std::atomic<uint32_t> g_CopyAbort{0};

namespace {

int ReleaseFileItem(uint32_t, void* data) {
    auto* item = static_cast<FileItem*>(data);
    if (item) {
        MemFree(item->source);
        MemFree(item->destination);
        MemFree(item);
    }
    return 1;
}

int ReleaseDeleteOnExit(uint32_t, void* data) {
    if (data) {
        FileDelete(static_cast<const char*>(data));
        MemFree(data);
    }
    return 1;
}

char* CopyText(const char* text, const char* description) {
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(MemAllocTagged(length + 1, description, TAG_MAIN));
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Bounded copy into a path buffer; false (buffer left empty) when the text does not fit.
bool CopyPath(char* destination, const char* source) {
    const size_t length = strlen(source);
    if (length >= static_cast<size_t>(INST_PATH_SIZE)) {
        destination[0] = '\0';
        return false;
    }
    memcpy(destination, source, length + 1);
    return true;
}

// A destination from a copy list must stay below the destination folder: relative, no drive, no "." or ".."
// component. Names come from archives, which are outside data.
bool IsSafeDestination(const char* name) {
    if (!name[0] || name[0] == '\\' || name[0] == '/' || strchr(name, ':')) return false;
    const char* start = name;
    for (const char* c = name;; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            const size_t length = static_cast<size_t>(c - start);
            if (length == 0 || (length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.'))
                return false;
            if (*c == '\0') return true;
            start = c + 1;
        }
    }
}

void SetStatus(const CopyParams& p, uint32_t status) {
    CopyProgressLock lock(p.progressMutex);
    *p.status = status;
}

// The file now being copied, for the page.
void PublishFile(const CopyParams& p, const char* name, uint32_t size) {
    CopyProgressLock lock(p.progressMutex);
    if (p.currentDone) *p.currentDone = 0;
    if (p.currentSize) *p.currentSize = size;
    if (p.currentName) {
        strncpy(p.currentName, name, INST_PATH_SIZE - 1);
        p.currentName[INST_PATH_SIZE - 1] = '\0';
    }
}

// What failed, for the page; the first failure stays.
void PublishFailure(const CopyParams& p, CopyItemResult kind, const char* name, const char* message) {
    CopyProgressLock lock(p.progressMutex);
    SetCopyFailure(p.failure, kind, name, message);
}

}  // namespace

void SetCopyFailure(CopyFailure* failure, CopyItemResult kind, const char* name, const char* message) {
    if (!failure || failure->kind != CopyItemResult::Copied) return;
    failure->kind = kind;
    StrFormatN(failure->name, sizeof failure->name, "%s", name ? name : "");
    StrFormatN(failure->message, sizeof failure->message, "%s", message ? message : "");
}

int AddFileItem(KeyedList* list, const char* source, const char* destination, uint32_t size) {
    if (!list || !source || !destination) return SYS_ERR_ARGUMENT;
    auto* item = static_cast<FileItem*>(MemAllocTagged(sizeof(FileItem), "FileItem", TAG_MAIN));
    if (!item) return SYS_ERR_MEMORY;
    item->source = CopyText(source, "Src FileName");
    item->destination = CopyText(destination, "Dest FileName");
    item->size = size;
    item->digest = nullptr;
    if (!item->source || !item->destination) {
        ReleaseFileItem(0, item);
        return SYS_ERR_MEMORY;
    }
    int32_t count = 0;
    KL_GetCount(list, &count);
    const int result = KL_Add(list, static_cast<uint32_t>(count), item, KL_TAIL);
    if (result != SYS_OK) ReleaseFileItem(0, item);
    return result;
}

KeyedList* FileListCreate() {
    return KL_Create(ReleaseFileItem, 0);
}

int BuildFileList(const char* folder, KeyedList** list, uint32_t* total) {
    if (!folder || !list) return 0;
    *list = FileListCreate();
    if (!*list) return 0;
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    const size_t folderLength = pattern.size();
    pattern += "*.*";

    uint32_t sum = 0;
    BF_FindList listing = {};
    for (const char* name = BF_FindFirst(pattern.c_str(), 1, &listing); name; name = BF_FindNext(&listing)) {
        if (strlen(name) <= folderLength) continue;
        const uint32_t size = static_cast<uint32_t>(BF_GetFileSize(name));
        // Installed files get lower-case names; the folder structure below the disk folder is kept.
        std::string destination = name + folderLength;
        for (char& c : destination)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        AddFileItem(*list, name, destination.c_str(), size);
        sum += size;
    }
    if (total) *total = sum;
    return 1;
}

SysHandle CreateFileWithFolders(const char* path, char* reason) {
    if (reason) reason[0] = '\0';
    if (!path || !*path) return 0;
    SysHandle file = FileCreate(path);
    if (file) return file;
    // Why the file could not be made, unless a folder that could not be made tells more.
    std::string why = plat::LastErrorText();
    const size_t length = strlen(path);
    if (length >= static_cast<size_t>(INST_PATH_SIZE)) return 0;
    char folder[INST_PATH_SIZE];
    memcpy(folder, path, length + 1);
    // Each level of the folder part is made in turn; the deepest one decides whether the file is tried again.
    bool lastMade = false;
    std::string folderWhy;
    for (size_t i = 2; i < length; ++i) {
        if (folder[i] != '\\' || folder[i - 1] == ':') continue;
        folder[i] = '\0';
        lastMade = plat::FolderCreate(folder);
        if (!lastMade) folderWhy = plat::LastErrorText();
        folder[i] = '\\';
    }
    if (lastMade) {
        file = FileCreate(path);
        if (!file) why = plat::LastErrorText();
    } else if (char* slash = strrchr(folder, '\\')) {
        // The file's own folder is missing: the folder that could not be made tells why.
        *slash = '\0';
        if (!plat::IsFolder(folder)) why = folderWhy;
    }
    if (!file && reason) StrFormatN(reason, INST_PATH_SIZE, "%s", why.c_str());
    return file;
}

namespace {

// Decoding and writing overlap: the worker decodes each block straight into a slot of a small ring while a writer
// thread puts the slots before it onto the disk, publishes the progress of what is written and opens and closes
// the destination files. The writer makes only plain file calls; BigFile stays with the worker. Files with a
// digest are hashed on the worker (see CopyItem), and the writer deletes a file its last slot marks damaged.
constexpr uint32_t kRingSlots = 16;
// A sleeping thread is woken for a few slots at a time, not for each one: the writer once kWakeSlots are ready (or a
// file's last block, so that a finished file never waits for the next one to be decoded), the worker once as many
// are free again. Woken for every block, the two threads took turns more than they ran side by side.
constexpr uint32_t kWakeSlots = 4;

struct CopySlot {
    uint8_t* data;
    uint32_t length;
    uint32_t fileSize;
    uint32_t fileDone;  // bytes of the file once this slot is written
    bool first;         // the file is created before this slot is written
    bool last;          // and closed after it
    const char* name;   // destination below the folder; the item outlives the copy
    bool damaged;       // with `last`: the file's bytes do not hash to its digest, so it is deleted once closed
};

// Creates one file of the copy, making its missing folders. The journal names the file and each folder before it
// is made, so that an interrupted run can be undone; a request to delete the file (or a folder above it) at the
// next restart, left by an earlier removal, is withdrawn, so that the new file survives the restart.
class TargetMaker {
  public:
    TargetMaker(InstallJournal* journal, size_t folderLength)
        : journal_(journal), folderLength_(folderLength), withdraw_(!plat::PendingDeletes().empty()) {}

    // Null with the system's reason when the file cannot be made (a folder that could not be made tells more).
    SysHandle CreateTarget(char* path, std::string* reason) {
        // A read-only file or a folder of that name refuses the new file and stays as it is: it is not the run's to
        // undo, so it is not noted.
        const uint32_t existing = plat::GetAttributes(path);
        const bool refused =
            existing != plat::kInvalidAttributes && (existing & (plat::kAttrReadOnly | plat::kAttrDirectory));
        if (journal_ && !refused) journal_->Note(JournalKind::File, path + folderLength_);
        if (withdraw_) plat::WithdrawDeleteAtRestart(path);
        if (SysHandle file = FileCreate(path)) return file;
        *reason = plat::LastErrorText();
        bool folderFailed = false;
        const size_t length = strlen(path);
        // The game folder's own level ends before its backslash.
        const size_t gameEnd = folderLength_ > 0 ? folderLength_ - 1 : 0;
        bool lastMade = false;
        for (size_t i = 3; i < length; ++i) {
            if (path[i] != '\\' || path[i - 1] == ':') continue;
            path[i] = '\0';
            if (plat::IsFolder(path)) {
                lastMade = true;
            } else {
                if (journal_) {
                    if (i < gameEnd)
                        journal_->Note(JournalKind::Ancestor, path);
                    else
                        journal_->Note(JournalKind::Folder, i == gameEnd ? std::string() : std::string(path + folderLength_));
                }
                lastMade = plat::FolderCreate(path);
                if (!lastMade && !folderFailed) {
                    folderFailed = true;
                    *reason = plat::LastErrorText();
                }
            }
            path[i] = '\\';
        }
        if (!lastMade) return 0;
        const SysHandle file = FileCreate(path);
        if (!file) *reason = plat::LastErrorText();
        return file;
    }

  private:
    InstallJournal* journal_;
    const size_t folderLength_;
    const bool withdraw_;
};

class BlockWriter {
  public:
    BlockWriter(const CopyParams& p, uint8_t* blocks, char* target, size_t folderLength)
        : p_(p), target_(target), folderLength_(folderLength), publish_(p.currentDone || p.totalDone),
          maker_(p.journal, folderLength) {
        for (uint32_t i = 0; i < kRingSlots; ++i) slots_[i].data = blocks + size_t(i) * INST_COPY_BLOCK;
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    ~BlockWriter() { Finish(); }

    // Runs the writer on a thread of its own; when no thread can be made, each slot is written as it is handed.
    void Start() {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
            inline_ = true;
        }
    }

    // The next free slot to decode into, or null once the writer has stopped (write failure or cancel).
    CopySlot* Acquire() {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return count_ < kRingSlots || stopped_; });
        return stopped_ ? nullptr : &slots_[(head_ + count_) % kRingSlots];
    }

    // Hands the slot last acquired to the writer.
    void Publish() {
        if (inline_) {
            if (!stopped_ && !Write(slots_[head_])) Stop();
            return;
        }
        std::lock_guard lock(mutex_);
        if (slots_[(head_ + count_) % kRingSlots].last) ++ends_;
        ++count_;
        if (count_ >= kWakeSlots || ends_ > 0) notEmpty_.notify_one();
    }

    // No more slots come: waits until the writer has written or dropped everything and closed its file.
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            producerDone_ = true;
            notEmpty_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
        CloseFile();
    }

    bool Failed() const { return failed_; }
    bool Damaged() const { return damaged_; }
    bool SawAbort() const { return sawAbort_; }

  private:
    // Writes every slot handed so far each time it is woken.
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            notEmpty_.wait(lock, [this] { return count_ >= kWakeSlots || ends_ > 0 || producerDone_; });
            if (count_ == 0) return;
            while (count_ > 0) {
                const CopySlot& slot = slots_[head_];
                lock.unlock();
                const bool written = Write(slot);
                lock.lock();
                if (!written) {
                    stopped_ = true;
                    notFull_.notify_one();
                    return;
                }
                if (slot.last) --ends_;
                head_ = (head_ + 1) % kRingSlots;
                // The worker waits only on a full ring.
                if (--count_ == kRingSlots - kWakeSlots) notFull_.notify_one();
            }
        }
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }

    // False when the copy must end: a cancel before the slot (its bytes are not written), a failed write or a file
    // whose bytes do not hash to its digest.
    bool Write(const CopySlot& slot) {
        if (g_CopyAbort.load()) {
            sawAbort_ = true;
            CloseFile();
            return false;
        }
        if (slot.first) {
            PublishFile(p_, slot.name, slot.fileSize);
            strcpy(target_ + folderLength_, slot.name);
            std::string reason;
            file_ = maker_.CreateTarget(target_, &reason);
            if (!file_) {
                PublishFailure(p_, CopyItemResult::TargetFailed, slot.name, reason.c_str());
                failed_ = true;
                return false;
            }
            // Room for the whole file at once: its blocks lie together, and each write has less to do.
            if (slot.fileSize > INST_COPY_BLOCK) plat::FileReserve(file_, slot.fileSize);
        }
        if (slot.length > 0) {
            if (FileWrite(file_, slot.data, slot.length) != SYS_OK) {
                PublishFailure(p_, CopyItemResult::TargetFailed, slot.name, plat::LastErrorText().c_str());
                failed_ = true;
                CloseFile();
                return false;
            }
            done_ += slot.length;
            if (publish_) {
                CopyProgressLock lock(p_.progressMutex);
                if (p_.totalDone) *p_.totalDone = done_;
                if (p_.currentDone) *p_.currentDone = slot.fileDone;
            }
        }
        if (slot.last) {
            CloseFile();
            if (slot.damaged) {
                // What the disk gave is wrong: nothing of it stays.
                FileDelete(target_);
                damaged_ = true;
                return false;
            }
        }
        return true;
    }

    void CloseFile() {
        if (file_) FileClose(file_);
        file_ = 0;
    }

    const CopyParams& p_;
    char* target_;
    const size_t folderLength_;
    const bool publish_;
    TargetMaker maker_;
    CopySlot slots_[kRingSlots] = {};
    std::mutex mutex_;
    std::condition_variable notEmpty_, notFull_;
    uint32_t head_ = 0, count_ = 0;
    uint32_t ends_ = 0;  // handed slots that end a file
    bool producerDone_ = false, stopped_ = false, inline_ = false;
    std::thread thread_;
    // Written by the writer only, read after it has ended.
    SysHandle file_ = 0;
    uint32_t done_ = 0;
    bool failed_ = false, damaged_ = false, sawAbort_ = false;
};

// The destination folder with its trailing backslash in `target`; false when there is none or it does not fit.
bool PrepareTarget(const CopyParams& p, char* target, size_t* folderLength) {
    if (!p.destination || !CopyPath(target, p.destination)) return false;
    size_t length = strlen(target);
    if (length > 0 && target[length - 1] != '\\') {
        if (length + 1 >= static_cast<size_t>(INST_PATH_SIZE)) return false;
        target[length++] = '\\';
        target[length] = '\0';
    }
    *folderLength = length;
    return true;
}

// Whether what was hashed has the digest.
bool Matches(plat::Sha256& hash, const uint8_t* digest) {
    uint8_t got[plat::kSha256Bytes];
    return hash.Final(got) && memcmp(got, digest, sizeof got) == 0;
}

// Reads the index-th item's blocks from the reader into the writer's ring. A cancel before the item makes
// nothing of it; a writer that has stopped answers what it saw (a write failure or a cancel between blocks).
// `handed` tells whether any block of the item reached the writer.
//
// A file with a digest is hashed here, each block as it is handed on, and its last slot tells the writer whether
// the file matched (the writer deletes it once closed). The hash is the check's whole cost, one SHA-256 pass over
// every byte: on the writer it lengthened the one thread that puts every byte onto the disk; here it runs beside
// the writer, and the decoding the worker leaves undone while it hashes goes to the reader's own threads. What is
// hashed is what is written: the file is never read back.
CopyItemResult CopyItem(BlockWriter& writer, bf::ReadAhead& reader, size_t index, const FileItem& item,
                        size_t folderLength, bool* handed) {
    *handed = false;
    if (g_CopyAbort.load()) return CopyItemResult::Cancelled;
    if (!IsSafeDestination(item.destination) ||
        folderLength + strlen(item.destination) >= static_cast<size_t>(INST_PATH_SIZE))
        return CopyItemResult::RefusedName;
    const BF_Handle source = reader.Open(index);
    if (!source) return CopyItemResult::SourceFailed;
    CopyItemResult result = CopyItemResult::Copied;
    std::optional<plat::Sha256> hash;
    if (item.digest) hash.emplace();
    uint32_t remaining = item.size;
    bool first = true;
    while (first || remaining > 0) {
        if (g_CopyAbort.load(std::memory_order_relaxed)) {
            result = CopyItemResult::Cancelled;
            break;
        }
        CopySlot* slot = writer.Acquire();
        if (!slot) {
            result = writer.Failed()    ? CopyItemResult::TargetFailed
                     : writer.Damaged() ? CopyItemResult::Damaged
                                        : CopyItemResult::Cancelled;
            break;
        }
        const uint32_t wanted = remaining < INST_COPY_BLOCK ? remaining : INST_COPY_BLOCK;
        if (wanted > 0 && reader.Read(source, slot->data, wanted) != wanted) {
            result = CopyItemResult::SourceFailed;
            break;
        }
        remaining -= wanted;
        if (hash) hash->Update(slot->data, wanted);
        slot->length = wanted;
        slot->fileSize = item.size;
        slot->fileDone = item.size - remaining;
        slot->first = first;
        slot->last = remaining == 0;
        slot->name = item.destination;
        slot->damaged = slot->last && hash && !Matches(*hash, item.digest);
        writer.Publish();
        *handed = true;
        first = false;
    }
    reader.Close(source);
    return result;
}

// The worker's status for the first result that is not Copied. A cancel leaves the status at copying: the page
// removes what was copied.
uint32_t FinalStatus(CopyItemResult result) {
    switch (result) {
        case CopyItemResult::Copied:
            return COPY_STATUS_FINISHED;
        case CopyItemResult::Cancelled:
            return COPY_STATUS_COPYING;
        case CopyItemResult::Damaged:
            return COPY_STATUS_DAMAGED;
        default:
            return COPY_STATUS_FAILED;
    }
}

}  // namespace

uint32_t CopyThread(void* parameters) {
    // The record belongs to the page and may go once the started event is signalled: keep a copy.
    const CopyParams p = *static_cast<const CopyParams*>(parameters);
    KeyedList* list = p.list;

    // The abort flag is left as it is: whoever starts a copy clears it beforehand, so that a cancel that comes
    // while the worker is starting is seen rather than wiped out.
    auto* blocks = static_cast<uint8_t*>(MemAllocTagged(size_t(INST_COPY_BLOCK) * kRingSlots, "Copy block", TAG_MAIN));
    {
        CopyProgressLock lock(p.progressMutex);
        if (p.currentName) p.currentName[0] = '\0';
        *p.status = COPY_STATUS_COPYING;
        if (p.totalDone) *p.totalDone = 0;
        if (p.currentDone) *p.currentDone = 0;
        if (p.currentSize) *p.currentSize = 0;
    }

    uint32_t total = 0;
    int32_t count = 0;
    if (list) KL_GetCount(list, &count);
    // The items in copy order, fetched once before the copy: the list is the worker's alone and keeps them until
    // it is destroyed.
    std::vector<const FileItem*> items(size_t(count > 0 ? count : 0), nullptr);
    std::vector<const char*> sources(items.size(), nullptr);  // for the reader to read ahead
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(list, i, &id, &data) != SYS_OK) continue;
        items[size_t(i)] = static_cast<const FileItem*>(data);
        total += items[size_t(i)]->size;
        sources[size_t(i)] = items[size_t(i)]->source;
        KL_Release(list, id);
    }
    if (p.totalSize) {
        CopyProgressLock lock(p.progressMutex);
        *p.totalSize = total;
    }
    char target[INST_PATH_SIZE];
    size_t folderLength = 0;
    const bool prepared = blocks && PrepareTarget(p, target, &folderLength);
    EventSet(p.startedEvent, 1);

    CopyItemResult result = prepared ? CopyItemResult::Copied : CopyItemResult::TargetFailed;
    if (prepared) {
        BlockWriter writer(p, blocks, target, folderLength);
        writer.Start();
        // LZW members are decoded ahead on every core; the worker still makes every BigFile call itself.
        bf::ReadAhead reader(std::move(sources));
        // A file that fails before any of it is handed on is still the one the page names.
        const FileItem* unopened = nullptr;
        for (int32_t i = 0; result == CopyItemResult::Copied && i < count; ++i) {
            const FileItem* item = items[size_t(i)];
            if (!item) {
                result = CopyItemResult::SourceFailed;
                break;
            }
            bool handed = false;
            result = CopyItem(writer, reader, size_t(i), *item, folderLength, &handed);
            if (!handed && (result == CopyItemResult::RefusedName || result == CopyItemResult::SourceFailed))
                unopened = item;
            if (result == CopyItemResult::RefusedName || result == CopyItemResult::SourceFailed)
                PublishFailure(p, result, item->destination, nullptr);
        }
        writer.Finish();
        if (unopened) PublishFile(p, unopened->destination, unopened->size);
        // The writer's own account wins: a failed write, else a cancel it saw, else a cancel after the last file.
        if (writer.Failed())
            result = CopyItemResult::TargetFailed;
        else if (writer.Damaged())
            result = CopyItemResult::Damaged;
        else if (result == CopyItemResult::Copied && (writer.SawAbort() || g_CopyAbort.load()))
            result = CopyItemResult::Cancelled;
    }
    // A failure is reported even when a cancel came after it.
    const uint32_t status = FinalStatus(result);
    if (status != COPY_STATUS_COPYING) SetStatus(p, status);
    if (list) KL_Destroy(list, 1, 0);
    MemFree(blocks);
    return 1;
}

// Started through the platform, so that a fault while copying still leaves the crash record.
struct CopyWorker {
    plat::Thread* thread;
};

CopyWorker* CopyThreadStart(CopyParams* params) {
    if (!params) return nullptr;
    auto* worker = new (std::nothrow) CopyWorker{nullptr};
    if (!worker) return nullptr;
    worker->thread = plat::StartThread([params] { CopyThread(params); });
    if (!worker->thread) {
        delete worker;
        return nullptr;
    }
    return worker;
}

void CopyThreadJoin(CopyWorker* worker) {
    if (!worker) return;
    plat::JoinThread(worker->thread);
    delete worker;
}

int CopyOut(const char* destination, const char* source) {
    if (!destination || !source) return 0;
    const BF_Handle in = BF_Open(source, 0);
    if (!in) return 0;
    const SysHandle out = FileCreate(destination);
    if (!out) {
        BF_Close(in);
        return 0;
    }
    uint32_t remaining = static_cast<uint32_t>(BF_GetSize(in));
    auto* block = static_cast<uint8_t*>(MemAllocTagged(INST_COPY_BLOCK, "Copy tmp", TAG_MAIN));
    bool ok = block != nullptr;
    while (ok && remaining > 0) {
        const uint32_t wanted = remaining < INST_COPY_BLOCK ? remaining : INST_COPY_BLOCK;
        ok = BF_Read(in, block, wanted) == wanted && FileWrite(out, block, wanted) == SYS_OK;
        remaining -= wanted;
    }
    BF_Close(in);
    FileClose(out);
    MemFree(block);
    return ok ? 1 : 0;
}

int CopyToTemp(const char* source, char* pathOut) {
    if (!source || !pathOut) return 0;
    const char* name = source;
    for (const char* c = source; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    if (!*name) return 0;
    std::string path = plat::SpecialFolder(plat::Folder::Temp);
    if (path.empty()) return 0;
    if (path.back() != '\\') path += '\\';
    path += name;
    if (path.size() >= static_cast<size_t>(INST_PATH_SIZE)) return 0;
    if (!CopyOut(path.c_str(), source)) {
        FileDelete(path.c_str());  // a copy cut short (a full folder) is no copy
        return 0;
    }
    memcpy(pathOut, path.c_str(), path.size() + 1);
    return 1;
}

int RunFromArchive(const char* program, const char* folder, const std::function<void()>& whileWaiting) {
    if (!program || !*program) return 0;
    char toRun[INST_PATH_SIZE] = "";
    char copy[INST_PATH_SIZE];
    if (folder && *folder) {
        std::string wanted = program;
        StrUpper(wanted.data());
        const std::string pattern = std::string(folder) + "\\*.*";
        BF_FindList listing = {};
        // Every file of the folder lands side by side in the temporary folder; the program is among them.
        for (const char* name = BF_FindFirst(pattern.c_str(), 0, &listing); name; name = BF_FindNext(&listing)) {
            if (!CopyToTemp(name, copy)) {
                BF_FindClose(&listing);
                return 0;
            }
            if (StrCompareCode(name, wanted.c_str()) == 0) memcpy(toRun, copy, sizeof copy);
            AddDeleteOnExit(copy);
        }
    } else {
        if (!CopyToTemp(program, copy)) return 0;
        memcpy(toRun, copy, sizeof copy);
        AddDeleteOnExit(copy);
    }
    if (!toRun[0]) return 0;
    char workingFolder[INST_PATH_SIZE];
    memcpy(workingFolder, toRun, sizeof toRun);
    char* slash = strrchr(workingFolder, '\\');
    if (slash) *slash = '\0';
    return plat::RunProgram(toRun, slash ? workingFolder : nullptr, true, whileWaiting) ? 1 : 0;
}

KeyedList* DeleteOnExitCreate() {
    return KL_Create(ReleaseDeleteOnExit, 0);
}

void AddDeleteOnExit(const char* path) {
    if (!path || !*path) return;
    KeyedList* list = g_Installer.deleteOnExit;
    if (list) {
        char* copy = CopyText(path, "DeleteFile");
        int32_t count = 0;
        KL_GetCount(list, &count);
        if (copy && KL_Add(list, static_cast<uint32_t>(count) + 1, copy, KL_TAIL) != SYS_OK) MemFree(copy);
    }
    if (plat::IsNtFamily()) plat::DeleteAtRestart(path);
}

int ProbeNatLibrary() {
    return plat::SystemLibraryExists("dpnhpast.dll") ? 1 : 0;
}

uint32_t DriveFreeMegabytes(const char* folder) {
    if (!folder || !*folder) return 0;
    const std::string root(folder, strnlen(folder, 3));
    uint64_t freeBytes = 0, totalBytes = 0;
    if (!plat::DiskFreeSpace(root.c_str(), &freeBytes, &totalBytes)) return 0;
    const uint64_t megabytes = freeBytes >> 20;
    return megabytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(megabytes);
}
