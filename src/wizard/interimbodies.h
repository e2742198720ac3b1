// Interim bodies of the licence, destination and copying pages, used only while their real files are not part of
// the build: a heading with the licence text, the default destination, and a copy of every disk done in one go
// on the first tick. Each real header, once present, replaces its stand-in. This file goes when all three are in.
#pragma once

#include <cstring>

#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "guib/panel.h"
#include "guib/widgets/label.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"
#include "wizard/wizard.h"

#if __has_include("wizard/licenceview.h")
#include "wizard/licenceview.h"
#else
class c_INST_LicenceView : public c_GUIB_Object {
  public:
    explicit c_INST_LicenceView(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
        const int32_t w = GetWidth(), h = GetHeight();
        GUIB_CreateInfo part{0, 0, w, 16, 0, 0, this, m_Manager, nullptr, 0};
        auto* heading = new c_GUIB_Label(&part);
        heading->SetTextColor(0, 0xFFE7E3CE);
        heading->SetTextAlignment(48);
        heading->SetText(ML_GetString(STR_LICENCE_HEADING));
        // The heading is 16 rows high and the text starts at row 15, so they share one row; the
        // text then reaches down to the body's last row.
        part = GUIB_CreateInfo{0, 15, w, h - 15, 0, 0, this, m_Manager, nullptr, 0};
        auto* text = new c_GUIB_Label(&part);
        text->SetColor(1, 0xFFFFFFFF);
        text->SetTextColor(0, 0xFF000000);
        text->SetTextAlignment(0x80000000u);
        char path[INST_PATH_SIZE];
        StrFormatN(path, sizeof path, "Languages\\%s.la", g_Installer.language.code);
        const BF_Handle file = BF_Open(path, 0);
        if (file) {
            const uint64_t size = BF_GetSize(file);
            char* buffer = static_cast<char*>(MemAlloc(size_t(size) + 1));
            // The count that BF_Read returns places the terminator, so a read that stops short
            // ends the text there; the extra byte allocated is for a full read.
            buffer[BF_Read(file, buffer, uint32_t(size))] = 0;
            BF_Close(file);
            text->SetText(buffer);
            MemFree(buffer);
        }
        MarkDirty();
    }
};
#endif

#if __has_include("wizard/folderchooser.h")
#include "wizard/folderchooser.h"
#else
// The path is set once, in the constructor, and the user has no way to change it on this page.
class c_INST_FolderChooser : public c_GUIB_Object {
  public:
    explicit c_INST_FolderChooser(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
        char folder[INST_PATH_SIZE];
        ProgramFilesFolder(folder);
        const size_t length = strlen(folder);
        // "C:\Programs" and "C:\Programs\" both give one backslash before the game's folder. The
        // length is tested first because an empty folder has no last character to look at; it gets
        // the backslash as well.
        StrFormatN(m_Path, sizeof m_Path, "%s%s%s", folder, length && folder[length - 1] == '\\' ? "" : "\\",
                   ML_GetString(STR_GAME_FOLDER));
        GUIB_CreateInfo part{0, 0, GetWidth(), 16, 0, 0, this, m_Manager, nullptr, 0};
        auto* heading = new c_GUIB_Label(&part);
        heading->SetTextColor(0, 0xFFE7E3CE);
        heading->SetTextAlignment(48);
        heading->SetText(ML_GetString(STR_DESTINATION_HEADING));
        part.y = 15;
        auto* path = new c_GUIB_Label(&part);
        path->SetText(m_Path);
        MarkDirty();
    }
    void GetInstallPath(char* out) const { std::memcpy(out, m_Path, sizeof m_Path); }

  private:
    char m_Path[INST_PATH_SIZE] = {};
};
#endif

#if __has_include("wizard/copyview.h")
#include "wizard/copyview.h"
#else
// The copying runs inside the handling of a tick, so that message does not return until every disk
// is done or one fails. The handlers then learn the result.
class c_INST_CopyView : public c_GUIB_Panel {
  public:
    explicit c_INST_CopyView(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {
        GUIB_CreateInfo part{0, 0, GetWidth(), GetHeight(), 0, 0, this, m_Manager, nullptr, 0};
        auto* label = new c_GUIB_Label(&part);
        label->SetTextColor(0, 0xFFE7E3CE);
        label->SetText(ML_GetString(STR_COPY_TOTAL_CAPTION));
    }
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override {
        if (code != GUIM_TICK) return c_GUIB_Panel::OnMessage(code, a, b);
        if (m_Done) return 1;
        // Set before the copying, so a tick that arrives meanwhile cannot start a second copy. It
        // stays set after a failure too, so this view does not try again.
        m_Done = true;
        RunHandlers(iCopyAll() ? INST_EV_COPY_DONE : INST_EV_COPY_FAILED, 0, 0);
        return 1;
    }

  private:
    // Disks are numbered from 1 and copied in order. The first failure ends the run and leaves the
    // files already copied in place; the records are written only after the last disk has
    // succeeded.
    static bool iCopyAll() {
        for (int32_t disk = 1; disk <= g_Wizard.diskCount; ++disk) {
            char archive[INST_PATH_SIZE], folder[16];
            // Disk 1 gives the source folder followed by "disk01.cbf". No separator is put between
            // them, so sourceFolder has to end with one.
            StrFormatN(archive, sizeof archive, "%s%s%02d.%s", g_App.sourceFolder, "disk", disk, "cbf");
            StrFormatN(folder, sizeof folder, "%s%02d", "disk", disk);
            if (BF_AddArchive(archive, 0) != 0) return false;
            KeyedList* list = nullptr;
            BuildFileList(folder, &list, nullptr);
            // Only the first disk's list gets these two extra files, so they are copied once. One
            // whose size cannot be had is left out without failing the copy.
            if (disk == 1) {
                const uint64_t size = BF_GetFileSize(g_App.programPath);
                if (size != BF_INVALID_SIZE)
                    AddFileItem(list, g_App.programPath, ML_GetString(STR_UNINSTALLER_FILE), uint32_t(size));
                const uint64_t archiveSize = BF_GetFileSize(g_Installer.tempSetupArchive);
                if (archiveSize != BF_INVALID_SIZE)
                    AddFileItem(list, g_Installer.tempSetupArchive, "setup.cbf", uint32_t(archiveSize));
            }
            char name[INST_PATH_SIZE] = {};
            uint32_t status = 0, size = 0, done = 0, total = 0, totalDone = 0;
            // The worker gets pointers to variables of this loop pass, so it must have ended
            // before the pass does; the join below sees to that.
            CopyParams params{
                EventCreate(0), MutexCreate(0), g_Wizard.destinationFolder, list, name, &status, &size, &done,
                &total,         &totalDone};
            CopyWorker* worker = CopyThreadStart(&params);
            if (worker) {
                EventWait(params.startedEvent, SYS_INFINITE);
                CopyThreadJoin(worker);
            }
            // Closed only after the join, as the worker may use both until it ends, and also when
            // no worker was started.
            EventClose(params.startedEvent);
            MutexClose(params.progressMutex);
            // The status is read after the join, so it is final and needs no mutex. Any value but
            // COPY_STATUS_FINISHED is a failure.
            if (!worker || status != COPY_STATUS_FINISHED) return false;
        }
        return INST_WriteRecords() != 0;
    }

    bool m_Done = false;
};
#endif
