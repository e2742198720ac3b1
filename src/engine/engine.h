// The installation engine: copy lists and the copy worker, temporary copies and programs run from the archive,
// the installation records (uninstall entry, links, product key), shell links and special folders, the version
// information key, and removal. Everything runs on the main thread except CopyThread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/state.h"
#include "system/system.h"

class InstallJournal;
struct JournalEntry;

// ---------------------------------------------------------------------------------------------------------------
// Copy lists and the copy worker

// One entry of a copy list: where to read it (a BigFile name or an absolute path) and where it goes, relative to
// the destination folder.
struct FileItem {
    char* source;
    char* destination;
    uint32_t size;
    const uint8_t* digest;  // the SHA-256 the written file must have (32 bytes, owned by the caller), or null
};

// Bytes moved per read and write of the worker and of the single-file copy.
constexpr uint32_t INST_COPY_BLOCK = 65536;

// Values of the worker's status.
enum : uint32_t {
    COPY_STATUS_COPYING = 1,
    COPY_STATUS_FINISHED = 2,
    COPY_STATUS_FAILED = 3,
    COPY_STATUS_HANDLED = 4,  // written by the copy page once it has acted on 2, 3 or 5
    COPY_STATUS_DAMAGED = 5,  // a file did not hash to its digest (a read error of the disk); the file is deleted
};

// What copying one item came to; the first result that is not Copied decides the copy's status.
enum class CopyItemResult { Copied, Cancelled, SourceFailed, Damaged, TargetFailed, RefusedName };

// What failed, published by the worker with the failed status (and by the records when one cannot be written), so
// the page can tell the user: the kind, the name below the game folder (or the full path or key of a record), and
// the system's message for a target that could not be written.
struct CopyFailure {
    CopyItemResult kind;           // Copied: nothing failed
    char name[INST_PATH_SIZE];     // empty when no single file is to blame
    char message[INST_PATH_SIZE];  // empty when the system gave none
};
// Fills the record once: a later failure (often a consequence of the first) keeps the first one. Null is allowed.
void SetCopyFailure(CopyFailure* failure, CopyItemResult kind, const char* name, const char* message);

// The worker's parameters, filled by the copy page. The worker takes what it needs before it signals the started
// event, so the record itself may go once that has happened. The progress pointers are written under the progress
// mutex; a caller that does not watch the per-block progress may leave currentDone and totalDone null.
struct CopyParams {
    SysHandle startedEvent;   // reset by the caller; signalled once the total is known
    SysHandle progressMutex;  // guards the fields below
    const char* destination;  // destination folder
    KeyedList* list;          // the copy list; belongs to the worker from its start (see CopyThread)
    char* currentName;        // INST_PATH_SIZE bytes: destination name of the file being copied
    uint32_t* status;         // COPY_STATUS_...
    uint32_t* currentSize;
    uint32_t* currentDone;
    uint32_t* totalSize;
    uint32_t* totalDone;
    CopyFailure* failure;     // what failed, filled before the failed status; may be null
    InstallJournal* journal;  // notes every file and folder before it is made; null: no journal
};

// Holds the progress mutex for its lifetime: the worker around each of its stores, the copy page around each read.
class CopyProgressLock {
  public:
    explicit CopyProgressLock(SysHandle mutex) : mutex_(mutex) { MutexWait(mutex_, SYS_INFINITE); }
    ~CopyProgressLock() { MutexRelease(mutex_); }
    CopyProgressLock(const CopyProgressLock&) = delete;
    CopyProgressLock& operator=(const CopyProgressLock&) = delete;

  private:
    SysHandle mutex_;
};

// Set to 1 by the wizard to cancel copying. Cleared by whoever starts a copy, before it starts the worker; the worker
// only reads it, before each file and each block.
extern std::atomic<uint32_t> g_CopyAbort;

// An empty copy list whose items belong to it.
KeyedList* FileListCreate();
// A new copy list of every file below the BigFile folder, destinations in lower case relative to it. Answers 1.
int BuildFileList(const char* folder, KeyedList** list, uint32_t* total);
// Appends an item (copies of both texts, no digest) with the id equal to the number of items before it; KL_Add's
// answer.
int AddFileItem(KeyedList* list, const char* source, const char* destination, uint32_t size);
// The worker's body; answers 1. The worker destroys the copy list it was given whatever the outcome (finished,
// failed or aborted), so the caller must forget its pointer once the worker has started.
uint32_t CopyThread(void* params);

// Runs CopyThread on a thread of its own; null when no thread could be started. CopyThreadJoin waits for its end
// and frees the handle.
struct CopyWorker;
CopyWorker* CopyThreadStart(CopyParams* params);
void CopyThreadJoin(CopyWorker* worker);

// Copies a BigFile file to a path (no folders are made). 1 copied, 0 failed.
int CopyOut(const char* destination, const char* source);
// Copies a BigFile file into the temporary folder under its file name; 1 with the copy's path (INST_PATH_SIZE
// bytes), 0 failed.
int CopyToTemp(const char* source, char* pathOut);
// Creates the file, making its missing folders; a file handle, or 0 with the system's reason in `reason`
// (INST_PATH_SIZE bytes; may be null).
SysHandle CreateFileWithFolders(const char* path, char* reason = nullptr);
// Extracts the program (with every file of `folder` when one is given) to the temporary folder, runs it there and
// waits for its end, calling `whileWaiting` (when given) about a hundred times a second meanwhile. 1 when it ran, 0
// when it could not be extracted or started.
int RunFromArchive(const char* program, const char* folder, const std::function<void()>& whileWaiting = {});

// The delete-on-exit list: files registered in it are deleted when the list is destroyed (KL_Destroy with item
// removal), and on the NT family also scheduled for deletion at the next restart when registered.
KeyedList* DeleteOnExitCreate();
void AddDeleteOnExit(const char* path);

// 1 when the system library "dpnhpast.dll" can be loaded.
int ProbeNatLibrary();

// Free megabytes of the drive of a destination folder (its first three characters name the drive root), for the
// space check before copying; more than 2^32 - 1 reads as 2^32 - 1. 0 when the drive cannot be asked: a destination
// whose drive cannot be queried is treated as full rather than waved through.
uint32_t DriveFreeMegabytes(const char* folder);

// ---------------------------------------------------------------------------------------------------------------
// Installation records and removal

// Writes the uninstall entry, the links, the product key and the version information. A step that fails does not
// stop the ones after it. 1 when every step worked, else 0 with the first failure in `failure` (may be null).
int INST_WriteRecords(CopyFailure* failure = nullptr);

// Removes the installation: program group, desktop link, uninstall entry, product key (unless kept) and the
// installation folder (except SAVES and CFG when kept).
void INST_Remove(int keepSaves, int keepConfiguration);

// Deletes a folder tree. Drive roots are refused. Symbolic links inside are removed themselves, never followed.
// `keep` names (upper case) direct subfolders that survive. Nonzero when everything went.
int DeleteFolder(const char* path, int clearReadOnly, const char* const* keep, int keepCount);

// Deletes a registry key under HKEY_LOCAL_MACHINE with all subkeys and values: 0, or 255 (a missing key included).
int RegDeleteTree(const char* path);

// ---------------------------------------------------------------------------------------------------------------
// The installation journal (engine/journal.h): what the running installation made, for a cancel, a failure or an
// interruption

// The journal file of this game in the prefix (in the Windows folder); empty when there is no such folder.
std::string INST_JournalPath();
// Starts the journal of a new installation from the wizard's choices (with the entries of an interrupted one that
// is being finished); it stays the active one, which the copy and the records note into, until the installation is
// completed or undone.
InstallJournal* INST_BeginInstallJournal();
InstallJournal* INST_BeginInstallJournal(const std::vector<JournalEntry>& entries);
// The active installation journal, or null.
InstallJournal* INST_ActiveJournal();
// Removes exactly what the active installation made (files, folders it made that are then empty, links, its
// registry keys) and drops its journal. 1 when everything went; else the journal stays for the next start.
int INST_UndoInstallation();
// The installation is complete: its journal is marked so and removed.
void INST_CompleteInstallation();
// INST_Remove with a journal, so that a removal cut short is finished by the next start.
void INST_RemoveJournaled(int keepSaves, int keepConfiguration);
// At start-up, before anything else: when an installation or removal was interrupted, asks whether to finish it,
// remove it or quit, and does it. `useLanguage` loads the interrupted run's language first. 0 when the user chose
// to quit.
int INST_RecoverInterrupted(void (*useLanguage)(const char* code));

// ---------------------------------------------------------------------------------------------------------------
// Shell links and special folders (absent optional parts are null)

int CreateShellLink(const char* linkPath, const char* target, const char* description, const char* workingFolder,
                    const char* iconPath, int32_t iconIndex, const char* arguments);
int CreateDesktopLink(const char* linkName, const char* target, const char* description, const char* workingFolder,
                      const char* iconPath, int32_t iconIndex, const char* arguments);
int DesktopLinkPath(const char* linkName, char* pathOut);
int CreateProgramsLink(const char* linkName, const char* group, const char* target, const char* description,
                       const char* workingFolder, const char* iconPath, int32_t iconIndex, const char* arguments);
int ProgramsLinkPath(const char* name, char* pathOut);
int ProgramFilesFolder(char* pathOut);

// ---------------------------------------------------------------------------------------------------------------
// Version information ("Version Info" below the product key)

struct VersionInfo {
    char* mainVersionName;  // null when absent
    uint32_t mainVersion;
    uint32_t mainVersionTime;  // packed date
    char* patchVersionName;    // null when absent
    uint32_t patchVersion;
    uint32_t patchVersionTime;
    uint32_t marketingLine;
    uint32_t distribution;
    uint32_t language;
};

// The product key of a main version line.
const char* ProductKey(int32_t mainVersionLine);
// Sets g_Installer.productKey from the main version line the strings give: 1, or 0 after a box saying that the
// line is no number (the key stays as it was).
int INST_FixProductKey();
void VI_Open(const char* productKey);
int VI_Get(VersionInfo* record);  // texts stay owned by the module until VI_Close
int VI_Set(const VersionInfo* record);
// Writes what VI_Set changed and closes: 1, or 0 when it could not be written.
int VI_Close();
uint32_t PackVersionDate(uint32_t x, uint32_t y, uint32_t z);
