// The body of the copying page: copies the payload disk after disk with the copy worker of the engine, shows the
// progress of the current file and of the whole installation, asks for a disk whose archive cannot be found,
// records the installation after the last disk and reports one outcome to the wizard.
//
// Threads: the worker copies on its own thread and shares with the view only the progress record (under the
// progress mutex), the started event and the abort flag. While it runs the view reads the progress on the timer
// tick and touches BigFile not at all; it mounts, lists and records only once the worker has ended.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/manifest.h"
#include "guib/panel.h"

class c_GUIB_Label;
class c_GUIB_MessageBox;
class c_GUIB_ProgressBar;

// Outcome codes sent to the view's handlers (the wizard's), both arguments 0. Exactly one is sent per view.
enum : uint32_t {
    INST_EV_COPY_DONE = 0x8000000Cu,       // every disk copied and the installation recorded
    INST_EV_COPY_FAILED = 0x8000000Du,     // copying failed, or recording the installation failed
    INST_EV_COPY_CANCELLED = 0x8000000Eu,  // the user cancelled, during the copy or at a disk request
};

// What the worker publishes and the view reads on each tick, under the progress mutex.
struct INST_CopyProgress {
    char fileName[INST_PATH_SIZE];  // destination name of the file being copied
    uint32_t status;                // COPY_STATUS_...
    uint32_t fileSize;              // bytes of the current file
    uint32_t fileDone;              // bytes of it copied
    uint32_t diskTotal;             // bytes of every file of the current disk
    uint32_t diskDone;              // bytes of the current disk copied
    CopyFailure failure;            // what failed, once the status says so
};

class c_INST_CopyView : public c_GUIB_Panel {
  public:
    // Builds the captions, the file label and the two bars inside the page's rectangle; nothing is copied yet.
    explicit c_INST_CopyView(const GUIB_CreateInfo* info);
    // Stops a worker that still runs (setting the abort flag) before the progress record goes.
    ~c_INST_CopyView() override;

    // Begins the installation: clears the abort flag, starts the installation journal, reads the manifest and
    // starts disk 1 (a disk request when its archive is missing). Once per view.
    void Begin();

    // The timer tick: progress into the bars; a finished disk starts the next one or, after the last, records
    // the installation and sends the outcome; a failed one sends the failure.
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override;

    // The user cancels (Next on the copying page): sets the abort flag, waits for the worker to end, removes what
    // was installed (keeping the saved games) and sends INST_EV_COPY_CANCELLED. Nothing once an outcome was sent.
    void Cancel();

    // State, for the page and for checks.
    uint32_t GetDisk() const { return m_Disk; }
    bool IsCopying() const { return m_Worker != nullptr; }
    bool IsOver() const { return m_Over; }  // the outcome has been sent
    c_GUIB_ProgressBar* GetTotalBar() const { return m_TotalBar; }
    c_GUIB_ProgressBar* GetFileBar() const { return m_FileBar; }
    c_GUIB_Label* GetFileLabel() const { return m_FileLabel; }
    // The disk request (a missing disk, or a damaged file read from it) waiting for an answer, without a new
    // reference; null when none is.
    c_GUIB_MessageBox* GetDiskRequest() const { return m_DiskRequest; }
    // The media came with the manifest: every payload file is checked while it is copied.
    bool IsChecking() const { return m_Checking; }

  private:
    // Mounts disk m_Disk, lists it and starts the worker on it; asks for the disk when its archive is missing.
    void iStartDisk();
    // Asks for the disk again (OK tries it once more, Cancel stops the copy), with `text` as the question.
    void iShowDiskRequest(const char* text);
    // A file of disk m_Disk did not hash to its manifest line: asks to read the disk again.
    void iShowDamagedDisk(const char* file);
    // Reads the manifest from setup.cbf when it is there; false with the failure text set when it is faulty.
    bool iLoadManifest();
    // Mounts disk n's archive unless it is mounted: BF_OK, or BF_AddArchive's code (BF_ERR_OPEN: not there).
    int32_t iMount(uint32_t disk);
    // The copy list of disk n's folder, or null.
    KeyedList* iListDisk(uint32_t disk);
    // With the manifest: every disk that is there already is listed against it before anything is copied; false
    // with the failure text set on a fault.
    bool iCheckDisksAhead();
    // Gives each item of disk n's list its digest; false with the failure text set when a file has no line, or,
    // once every disk has been listed, a line names no file of any disk.
    bool iApplyManifest(KeyedList* list, uint32_t disk);
    // The reason on the failed page, and the failed status.
    void iFail(const std::string& reason);
    void iTick();
    // Waits for the worker to end (without time-out) and forgets it.
    void iJoinWorker();
    void iSetStatus(uint32_t status);
    // Sends the outcome once; the view may be gone when this returns.
    void iOutcome(uint32_t code);
    // Sends the failure with its reason as the failed page's second line; `inGameFolder`: the name is below the
    // destination folder (a file of the copy) rather than a full path or key (a record).
    void iFail(const CopyFailure& failure, bool inGameFolder);
    static uint32_t iDiskRequestEvent(c_GUIB_Object* box, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);

    c_GUIB_ProgressBar* m_TotalBar = nullptr;
    c_GUIB_ProgressBar* m_FileBar = nullptr;
    c_GUIB_Label* m_FileLabel = nullptr;
    uint32_t m_Disk = 1;
    SysHandle m_ProgressEvent = 0;
    SysHandle m_ProgressMutex = 0;
    INST_CopyProgress m_Progress{};
    CopyWorker* m_Worker = nullptr;
    c_GUIB_MessageBox* m_DiskRequest = nullptr;  // one reference held while it waits
    bool m_DamageRequest = false;                // m_DiskRequest asks about a damaged file, not a missing disk
    std::set<uint32_t> m_Mounted;                // disk archives mounted (they stay so until shut-down)
    Manifest m_Manifest;                         // its digests outlive every worker of the view
    bool m_Checking = false;
    char m_ShownName[INST_PATH_SIZE] = {};       // the name on the file label
    bool m_Begun = false;  // Begin has run
    bool m_Over = false;
};

// Cancels the copying page's view, if one exists (see c_INST_CopyView::Cancel). 1 when there was one.
int INST_CancelCopy();
