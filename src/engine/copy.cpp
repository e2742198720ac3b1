// Moving files out of BigFile onto the disk: copy lists, the copy worker that runs on a thread of its own while
// the copy page shows progress, single-file copies into the temporary folder, programs run from the archive, the
// delete-on-exit list and the probe of the system library the component step depends on.
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/process.h"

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

}  // namespace

int AddFileItem(KeyedList* list, const char* source, const char* destination, uint32_t size) {
    if (!list || !source || !destination) return SYS_ERR_ARGUMENT;
    auto* item = static_cast<FileItem*>(MemAllocTagged(sizeof(FileItem), "FileItem", TAG_MAIN));
    if (!item) return SYS_ERR_MEMORY;
    item->source = CopyText(source, "Src FileName");
    item->destination = CopyText(destination, "Dest FileName");
    item->size = size;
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

int BuildFileList(const char* folder, KeyedList** list, uint32_t* total) {
    if (!folder || !list) return 0;
    *list = KL_Create(ReleaseFileItem, 0);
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

SysHandle CreateFileWithFolders(const char* path) {
    if (!path || !*path) return 0;
    SysHandle file = FileCreate(path);
    if (file) return file;
    const size_t length = strlen(path);
    if (length >= static_cast<size_t>(INST_PATH_SIZE)) return 0;
    char folder[INST_PATH_SIZE];
    memcpy(folder, path, length + 1);
    // Each level of the folder part is made in turn; the deepest one decides whether the file is tried again.
    bool lastMade = false;
    for (size_t i = 2; i < length; ++i) {
        if (folder[i] != '\\' || folder[i - 1] == ':') continue;
        folder[i] = '\0';
        lastMade = plat::FolderCreate(folder);
        folder[i] = '\\';
    }
    return lastMade ? FileCreate(path) : 0;
}

uint32_t CopyThread(void* parameters) {
    // The record belongs to the page and may go once the started event is signalled: keep a copy.
    const CopyParams p = *static_cast<const CopyParams*>(parameters);
    KeyedList* list = p.list;
    const bool publishBlocks = p.currentDone || p.totalDone;

    // The abort flag is left as it is: whoever starts a copy clears it beforehand, so that a cancel that comes
    // while the worker is starting is seen rather than wiped out.
    auto* block = static_cast<uint8_t*>(MemAllocTagged(INST_COPY_BLOCK, "Copy block", TAG_MAIN));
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
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(list, i, &id, &data) != SYS_OK) continue;
        total += static_cast<FileItem*>(data)->size;
        KL_Release(list, id);
    }
    if (p.totalSize) {
        CopyProgressLock lock(p.progressMutex);
        *p.totalSize = total;
    }
    char target[INST_PATH_SIZE];
    bool ok = block && p.destination && CopyPath(target, p.destination);
    size_t folderLength = ok ? strlen(target) : 0;
    if (ok && folderLength > 0 && target[folderLength - 1] != '\\') {
        ok = folderLength + 1 < static_cast<size_t>(INST_PATH_SIZE);
        if (ok) {
            target[folderLength++] = '\\';
            target[folderLength] = '\0';
        }
    }
    EventSet(p.startedEvent, 1);

    uint32_t done = 0;
    bool aborted = false;
    for (int32_t i = 0; ok && i < count; ++i) {
        // A cancel before a file: nothing of it is made.
        if (g_CopyAbort.load()) {
            aborted = true;
            break;
        }
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(list, i, &id, &data) != SYS_OK) {
            ok = false;
            break;
        }
        const FileItem* item = static_cast<const FileItem*>(data);
        {
            CopyProgressLock lock(p.progressMutex);
            if (p.currentDone) *p.currentDone = 0;
            if (p.currentSize) *p.currentSize = item->size;
            if (p.currentName) {
                strncpy(p.currentName, item->destination, INST_PATH_SIZE - 1);
                p.currentName[INST_PATH_SIZE - 1] = '\0';
            }
        }
        ok = IsSafeDestination(item->destination) &&
             folderLength + strlen(item->destination) < static_cast<size_t>(INST_PATH_SIZE);
        BF_Handle source = 0;
        SysHandle file = 0;
        if (ok) {
            strcpy(target + folderLength, item->destination);
            source = BF_Open(item->source, 0);
            file = source ? CreateFileWithFolders(target) : 0;
            ok = source && file;
        }
        uint32_t remaining = item->size;
        while (ok && remaining > 0 && !g_CopyAbort.load(std::memory_order_relaxed)) {
            const uint32_t wanted = remaining < INST_COPY_BLOCK ? remaining : INST_COPY_BLOCK;
            if (BF_Read(source, block, wanted) != wanted || FileWrite(file, block, wanted) != SYS_OK) {
                ok = false;
                break;
            }
            remaining -= wanted;
            done += wanted;
            if (publishBlocks) {
                CopyProgressLock lock(p.progressMutex);
                if (p.totalDone) *p.totalDone = done;
                if (p.currentDone) *p.currentDone = item->size - remaining;
            }
        }
        if (source) BF_Close(source);
        if (file) FileClose(file);
        KL_Release(list, id);
        if (ok && g_CopyAbort.load()) {
            aborted = true;
            break;
        }
    }
    // Cancelled: the status stays at copying; the wizard removes what was copied.
    if (!aborted) SetStatus(p, ok ? COPY_STATUS_FINISHED : COPY_STATUS_FAILED);
    if (list) KL_Destroy(list, 1, 0);
    MemFree(block);
    return 1;
}

struct CopyWorker {
    std::thread thread;
};

CopyWorker* CopyThreadStart(CopyParams* params) {
    if (!params) return nullptr;
    auto* worker = new (std::nothrow) CopyWorker;
    if (!worker) return nullptr;
    try {
        worker->thread = std::thread([params] { CopyThread(params); });
    } catch (...) {
        delete worker;
        return nullptr;
    }
    return worker;
}

void CopyThreadJoin(CopyWorker* worker) {
    if (!worker) return;
    if (worker->thread.joinable()) worker->thread.join();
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
    if (!CopyOut(path.c_str(), source)) return 0;
    memcpy(pathOut, path.c_str(), path.size() + 1);
    return 1;
}

int RunFromArchive(const char* program, const char* folder) {
    if (!program || !*program) return 0;
    char toRun[INST_PATH_SIZE] = "";
    char copy[INST_PATH_SIZE];
    if (folder && *folder) {
        std::string wanted = program;
        for (char& c : wanted)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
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
    return plat::RunProgram(toRun, slash ? workingFolder : nullptr, true) ? 1 : 0;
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
