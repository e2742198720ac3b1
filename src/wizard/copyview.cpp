// The copying page's body: disk after disk, mount, copy list, worker, progress on the tick, disk requests, the
// records after the last disk and the one outcome the wizard acts on.
#include "wizard/copyview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "engine/journal.h"
#include "engine/state.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/progressbar.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/bodyparts.h"
#include "wizard/wizard.h"

namespace {

// The message of a damaged disk for media whose texts lack it.
constexpr char kDiskDamagedEnglish[] = "Disk %d is damaged and cannot be read:";

// The views that exist, newest last: a disk request answered after its view went finds it gone, and
// INST_CancelCopy finds the page's view. Main thread only.
std::vector<c_INST_CopyView*>& LiveViews() {
    static std::vector<c_INST_CopyView*> views;
    return views;
}

bool IsLive(const c_INST_CopyView* view) {
    const auto& views = LiveViews();
    return std::find(views.begin(), views.end(), view) != views.end();
}

// The captions: wrapped text on a transparent ground.
void StyleText(c_GUIB_Label* label, bool wrapped) {
    label->SetTextColor(GUIB_SLOT_NORMAL, INST_PAGE_TEXT_COLOUR);
    label->SetFrameStyle(0);
    label->SetColor(GUIB_SLOT_BACKGROUND, 0);
    if (wrapped) label->SetTextAlignment(GUIB_LABEL_WRAP);
}

// Adds a file of the running setup to the first disk's list, when its size can be read.
void AddSetupFile(KeyedList* list, const char* source, const char* destination) {
    if (!source || !*source) return;
    const uint64_t size = BF_GetFileSize(source);
    if (size != BF_INVALID_SIZE) AddFileItem(list, source, destination, uint32_t(size));
}

// A text of the string database, or the English one built in for media that lack it.
}  // namespace

c_INST_CopyView::c_INST_CopyView(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {
    LiveViews().push_back(this);
    const int32_t width = m_Local.right, height = m_Local.bottom;
    const int32_t lineHeight = INST_LineHeight(m_Manager);
    const int32_t margin = width / 10, inner = width - 2 * margin;

    GUIB_CreateInfo child = INST_ChildRecord(this, margin, 0, inner, 2 * lineHeight);
    auto* caption = new c_GUIB_Label(&child);
    StyleText(caption, true);
    caption->SetText(ML_GetString(STR_COPY_FILE_CAPTION));

    // Five rows centred in the page: file name, file bar, a free row, caption, total bar.
    int32_t y = std::max(height - 5 * lineHeight, 0) / 2;
    child = INST_ChildRecord(this, margin, y, inner, lineHeight);
    m_FileLabel = new c_GUIB_Label(&child);
    StyleText(m_FileLabel, false);
    y += lineHeight;
    child = INST_ChildRecord(this, margin, y, inner, lineHeight);
    m_FileBar = new c_GUIB_ProgressBar(&child);
    m_FileBar->SetValue(0);
    y += 2 * lineHeight;
    child = INST_ChildRecord(this, margin, y, inner, lineHeight);
    caption = new c_GUIB_Label(&child);
    StyleText(caption, true);
    caption->SetText(ML_GetString(STR_COPY_TOTAL_CAPTION));
    y += lineHeight;
    child = INST_ChildRecord(this, margin, y, inner, lineHeight);
    m_TotalBar = new c_GUIB_ProgressBar(&child);
    m_TotalBar->SetValue(0);

    m_ProgressMutex = MutexCreate(0);
    m_ProgressEvent = EventCreate(0);
    m_Progress.status = COPY_STATUS_HANDLED;  // nothing to act on until a worker runs
    m_Disk = 1;
}

void c_INST_CopyView::Begin() {
    if (m_Begun) return;
    m_Begun = true;
    // A new installation: a cancel of an earlier one is over. The worker never clears the flag itself, so a
    // cancel that comes while it starts is not lost.
    g_CopyAbort.store(0);
    g_Wizard.failureText[0] = '\0';
    // Everything this installation makes is noted, so that a cancel, a failure or an interruption removes exactly
    // that.
    INST_BeginInstallJournal();
    if (iLoadManifest() && iCheckDisksAhead()) iStartDisk();
}

c_INST_CopyView::~c_INST_CopyView() {
    if (m_Worker) {
        // Still copying (the setup is closing): the worker must be gone before the record it writes.
        g_CopyAbort.store(1);
        iJoinWorker();
    }
    if (m_DiskRequest) m_DiskRequest->Release();
    m_DiskRequest = nullptr;
    if (m_ProgressMutex) MutexClose(m_ProgressMutex);
    if (m_ProgressEvent) EventClose(m_ProgressEvent);
    auto& views = LiveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

uint32_t c_INST_CopyView::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    if (code != GUIM_TICK) return c_GUIB_Panel::OnMessage(code, a, b);
    iTick();
    return 1;
}

void c_INST_CopyView::iStartDisk() {
    if (m_Over || m_Worker || g_CopyAbort.load()) return;
    const int32_t mounted = iMount(m_Disk);
    if (mounted == BF_ERR_OPEN) {
        iShowDiskRequest(ML_GetString(STR_DiskRequest(int32_t(m_Disk))));
        return;
    }
    if (mounted != BF_OK) {
        // The archive is there but cannot be read: asking for the disk would not say what is wrong.
        char archive[INST_PATH_SIZE];
        INST_DiskArchivePath(m_Disk, archive);
        char first[INST_PATH_SIZE];
        INST_FormatNumber(first, sizeof first, ML_GetTextOr(STR_DISK_DAMAGED, kDiskDamagedEnglish), m_Disk);
        char text[2 * INST_PATH_SIZE + 2];
        StrFormatN(text, sizeof text, "%s\n%s", first, archive);
        iShowDiskRequest(text);
        return;
    }
    KeyedList* list = iListDisk(m_Disk);
    if (!list) {
        iSetStatus(COPY_STATUS_FAILED);
        return;
    }
    if (m_Checking && !iApplyManifest(list, m_Disk)) {
        KL_Destroy(list, 1, 0);
        return;
    }
    // The installed folder keeps the setup program (as the uninstaller) and its archive for maintenance, and the
    // manifest, with which the installation can be checked later by sha256sum.
    if (m_Disk == 1) {
        AddSetupFile(list, g_App.programPath, ML_GetString(STR_UNINSTALLER_FILE));
        AddSetupFile(list, g_Installer.tempSetupArchive, INST_SETUP_ARCHIVE);
        if (m_Checking) AddSetupFile(list, INST_MANIFEST_NAME, INST_MANIFEST_NAME);
    }

    EventSet(m_ProgressEvent, 0);
    m_Progress.failure = CopyFailure{};
    CopyParams params{m_ProgressEvent,       m_ProgressMutex,     g_Wizard.destinationFolder, list,
                      m_Progress.fileName,   &m_Progress.status,  &m_Progress.fileSize,       &m_Progress.fileDone,
                      &m_Progress.diskTotal, &m_Progress.diskDone, &m_Progress.failure, INST_ActiveJournal()};
    m_Worker = CopyThreadStart(&params);
    if (!m_Worker) {
        KL_Destroy(list, 1, 0);
        iSetStatus(COPY_STATUS_FAILED);
        return;
    }
    // The parameter record lives only during this call.
    EventWait(m_ProgressEvent, SYS_INFINITE);
}

bool c_INST_CopyView::iLoadManifest() {
    bool present = false;
    std::string error;
    if (!m_Manifest.Load(&present, &error)) {
        iFail(error);
        return false;
    }
    m_Checking = present;
    return true;
}

int32_t c_INST_CopyView::iMount(uint32_t disk) {
    if (m_Mounted.count(disk)) return BF_OK;
    char archive[INST_PATH_SIZE];
    INST_DiskArchivePath(disk, archive);
    const int32_t mounted = BF_AddArchive(archive, 0);
    if (mounted == BF_OK) m_Mounted.insert(disk);
    return mounted;
}

KeyedList* c_INST_CopyView::iListDisk(uint32_t disk) {
    char folder[INST_PATH_SIZE];
    INST_DiskFolder(disk, folder);
    KeyedList* list = nullptr;
    return BuildFileList(folder, &list, nullptr) ? list : nullptr;
}

bool c_INST_CopyView::iCheckDisksAhead() {
    if (!m_Checking) return true;
    // Disks that are not there yet are checked when they come.
    for (uint32_t disk = 1; int64_t(disk) <= int64_t(g_Wizard.diskCount); ++disk) {
        if (iMount(disk) != BF_OK) continue;
        KeyedList* list = iListDisk(disk);
        const bool fits = !list || iApplyManifest(list, disk);
        if (list) KL_Destroy(list, 1, 0);
        if (!fits) return false;
    }
    return true;
}

bool c_INST_CopyView::iApplyManifest(KeyedList* list, uint32_t disk) {
    int32_t count = 0;
    KL_GetCount(list, &count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        if (KL_GetAt(list, i, &id, &data) != SYS_OK) continue;
        auto* item = static_cast<FileItem*>(data);
        ManifestEntry* entry = m_Manifest.Find(item->destination);
        if (entry) {
            entry->claimed = true;
            item->digest = entry->digest;
        }
        KL_Release(list, id);
        if (!entry) {
            iFail(std::string(item->destination) + " (disk " + std::to_string(disk) + ") has no line in " +
                  INST_MANIFEST_NAME);
            return false;
        }
    }
    // Once every disk has been listed, a line that no file claimed names nothing the media hold.
    const ManifestEntry* unclaimed = m_Manifest.FirstUnclaimed();
    if (int64_t(disk) >= int64_t(g_Wizard.diskCount) && m_Mounted.size() >= size_t(g_Wizard.diskCount) && unclaimed) {
        iFail(std::string(INST_MANIFEST_NAME) + " names " + unclaimed->destination + ", which is on no disk");
        return false;
    }
    return true;
}

void c_INST_CopyView::iFail(const std::string& reason) {
    StrFormatN(g_Wizard.failureText, sizeof g_Wizard.failureText, "%s", reason.c_str());
    iSetStatus(COPY_STATUS_FAILED);
}

void c_INST_CopyView::iShowDamagedDisk(const char* file) {
    char text[2 * INST_PATH_SIZE], disk[16];
    StrFormatN(disk, sizeof disk, "%u", m_Disk);
    ML_FillText(text, sizeof text,
                ML_GetTextOr(STR_FILE_DAMAGED, "The file %s read from disk %s is damaged. OK reads the disk again; "
                                               "Cancel ends the installation."),
                {file, disk});
    ML_FillText(g_Wizard.failureText, sizeof g_Wizard.failureText,
                ML_GetTextOr(STR_FAILED_DAMAGED, "%s on the disk is damaged."), {file});
    iShowDiskRequest(text);
    if (m_DiskRequest) m_DamageRequest = true;
}

void c_INST_CopyView::iShowDiskRequest(const char* text) {
    // The player may take a long time, or switch the machine off.
    if (InstallJournal* journal = INST_ActiveJournal()) journal->Flush();
    c_GUIB_Object* root = GetRoot();
    c_GUIB_MessageBox* box = nullptr;
    if (root) {
        box = MessageBox(root, ML_GetString(STR_DISK_REQUEST_TITLE), text, GUIB_MB_OK | GUIB_MB_CANCEL, nullptr);
        root->Release();
    }
    if (!box) {
        // Nobody can be asked: the copy cannot go on.
        iSetStatus(COPY_STATUS_FAILED);
        return;
    }
    box->AddHandler(iDiskRequestEvent, GUIB_Param(this));
    box->AddRef();
    m_DiskRequest = box;
}

uint32_t c_INST_CopyView::iDiskRequestEvent(c_GUIB_Object* box, GUIB_Param user, uint32_t code, GUIB_Param a,
                                            GUIB_Param) {
    if (code != GUIB_EV_MESSAGEBOX_ANSWER) return 0;
    auto* view = reinterpret_cast<c_INST_CopyView*>(user);
    if (!IsLive(view) || box != view->m_DiskRequest) return 1;
    view->m_DiskRequest->Release();
    view->m_DiskRequest = nullptr;
    const bool damaged = view->m_DamageRequest;
    view->m_DamageRequest = false;
    if (a == GUIB_MB_OK)
        view->iStartDisk();
    else if (damaged)
        view->iSetStatus(COPY_STATUS_FAILED);  // never complete: what was made goes, the failed page names the file
    else
        view->Cancel();
    return 1;
}

void c_INST_CopyView::iTick() {
    if (m_Over) return;
    INST_CopyProgress seen;
    {
        CopyProgressLock lock(m_ProgressMutex);
        seen = m_Progress;
    }
    seen.fileName[INST_PATH_SIZE - 1] = 0;
    if (strcmp(seen.fileName, m_ShownName) != 0) {
        memcpy(m_ShownName, seen.fileName, sizeof m_ShownName);
        m_FileLabel->SetText(m_ShownName);
    }
    m_FileBar->SetValue(seen.fileSize == 0 ? 0 : int32_t(double(seen.fileDone) / double(seen.fileSize) * 100.0));
    // The disks count equally, whatever their sizes. Whole disks and the part of this one are added before the
    // division, so the bar ends exactly at 100. An empty disk adds nothing until it is finished, so the bar never
    // goes back.
    const double disks = double(std::max(g_Wizard.diskCount, 1));
    const double part = seen.status == COPY_STATUS_FINISHED ? 1.0
                        : seen.diskTotal == 0               ? 0.0
                                                            : double(seen.diskDone) / double(seen.diskTotal);
    m_TotalBar->SetValue(int32_t((part + double(m_Disk - 1)) / disks * 100.0));

    if (seen.status == COPY_STATUS_FINISHED) {
        iJoinWorker();
        iSetStatus(COPY_STATUS_HANDLED);
        if (int64_t(m_Disk) < int64_t(g_Wizard.diskCount)) {
            // Nothing of the next disk is done yet, also while it is being asked for.
            ++m_Disk;
            {
                CopyProgressLock lock(m_ProgressMutex);
                m_Progress.diskDone = 0;
            }
            iStartDisk();
        } else {
            CopyFailure failure{};
            if (INST_WriteRecords(&failure)) {
                INST_CompleteInstallation();
                iOutcome(INST_EV_COPY_DONE);
            } else {
                INST_UndoInstallation();
                iFail(failure, false);
            }
        }
    } else if (seen.status == COPY_STATUS_FAILED) {
        iJoinWorker();
        iSetStatus(COPY_STATUS_HANDLED);
        // What this run made goes, as after a cancel.
        INST_UndoInstallation();
        iFail(seen.failure, true);
    } else if (seen.status == COPY_STATUS_DAMAGED) {
        // A read error of the disk: the worker has deleted the file it names.
        iJoinWorker();
        iSetStatus(COPY_STATUS_HANDLED);
        iShowDamagedDisk(seen.fileName);
    }
}

void c_INST_CopyView::Cancel() {
    if (m_Over) return;
    g_CopyAbort.store(1);
    iJoinWorker();
    iSetStatus(COPY_STATUS_HANDLED);
    if (m_DiskRequest) {
        c_GUIB_MessageBox* box = m_DiskRequest;
        m_DiskRequest = nullptr;
        box->Close();
        box->Release();
    }
    // Exactly what this installation made goes; whatever was there before stays.
    INST_UndoInstallation();
    iOutcome(INST_EV_COPY_CANCELLED);
}

void c_INST_CopyView::iJoinWorker() {
    if (!m_Worker) return;
    CopyThreadJoin(m_Worker);
    m_Worker = nullptr;
}

void c_INST_CopyView::iSetStatus(uint32_t status) {
    CopyProgressLock lock(m_ProgressMutex);
    m_Progress.status = status;
}

void c_INST_CopyView::iOutcome(uint32_t code) {
    if (m_Over) return;
    m_Over = true;
    // The wizard may take the page away in its handler; the view stays whole until the handlers are done.
    GUIB_KeepAlive hold(this);
    RunHandlers(code, 0, 0);
}

void c_INST_CopyView::iFail(const CopyFailure& failure, bool inGameFolder) {
    char name[INST_PATH_SIZE];
    const size_t folderLength = strlen(g_Wizard.destinationFolder);
    const bool slash = folderLength > 0 && g_Wizard.destinationFolder[folderLength - 1] == '\\';
    if (inGameFolder)
        StrFormatN(name, sizeof name, "%s%s%s", g_Wizard.destinationFolder, slash ? "" : "\\", failure.name);
    else
        StrFormatN(name, sizeof name, "%s", failure.name);
    char* reason = g_Wizard.failureText;
    const size_t size = sizeof g_Wizard.failureText;
    switch (failure.kind) {
        case CopyItemResult::TargetFailed:
            ML_FillText(reason, size, ML_GetTextOr(STR_FAILED_WRITE, "Cannot write %s: %s."), {name, failure.message});
            break;
        case CopyItemResult::SourceFailed:
            ML_FillText(reason, size, ML_GetTextOr(STR_FAILED_READ, "Cannot read %s from the disk."), {failure.name});
            break;
        case CopyItemResult::Damaged:
            ML_FillText(reason, size, ML_GetTextOr(STR_FAILED_DAMAGED, "%s on the disk is damaged."), {failure.name});
            break;
        case CopyItemResult::RefusedName:
            ML_FillText(reason, size, ML_GetTextOr(STR_FAILED_NAME, "The disk holds a file that cannot be installed: %s."),
                     {failure.name});
            break;
        case CopyItemResult::Copied:
        case CopyItemResult::Cancelled:
            // Nothing the worker names: a reason found before the copy (the manifest's) stays as it was set.
            break;
    }
    iOutcome(INST_EV_COPY_FAILED);
}

int INST_CancelCopy() {
    auto& views = LiveViews();
    if (views.empty()) return 0;
    views.back()->Cancel();
    return 1;
}
