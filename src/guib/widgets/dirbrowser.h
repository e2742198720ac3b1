// Drive and folder browser: a tree view whose top level lists the machine's drives with their type or free space,
// and whose folders are read from the file system the first time the user opens them. The destination page
// shows fixed drives and folders only, and takes the path of the folder the user selects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guib/object.h"
#include "guib/widgets/treeview.h"

// Events sent to the handlers: a = the tree view's GUIB_TreeEvent naming the node (pass it to GetPath), b = 0.
enum : uint32_t {
    GUIB_EV_DIR_SELECTED = 3072,
    GUIB_EV_DIR_DESELECTED = 3073,
};

// What a folder's list shows.
enum : uint32_t {
    GUIB_DIR_FOLDERS = 1,
    GUIB_DIR_FILES = 2,
    GUIB_DIR_SYSTEM = 4,  // entries with the system attribute too
    GUIB_DIR_HIDDEN = 8,  // entries with the hidden attribute too (names beginning with a dot are hidden)
};

// Drive types left out by FillDrives.
enum : uint32_t {
    GUIB_DRIVE_HIDE_UNKNOWN = 1,
    GUIB_DRIVE_HIDE_REMOVABLE = 2,
    GUIB_DRIVE_HIDE_FIXED = 4,
    GUIB_DRIVE_HIDE_NETWORK = 8,
    GUIB_DRIVE_HIDE_CDROM = 16,
    GUIB_DRIVE_HIDE_RAM = 32,
    GUIB_DRIVE_FIXED_ONLY = 0x3B,
};

// Paths are 8-bit, at most this long with their terminator.
constexpr size_t GUIB_PATH_MAX = 260;

class c_GUIB_DirBrowser : public c_GUIB_Object {
  public:
    // The browser has no surface of its own: its tree view, as large as the browser, paints. It shows folders
    // (GUIB_DIR_FOLDERS) and has no drives until FillDrives.
    explicit c_GUIB_DirBrowser(const GUIB_CreateInfo* info);
    ~c_GUIB_DirBrowser() override;

    void SetSize(int32_t width, int32_t height) override;

    // Lists the drives afresh, in the order the system gives them, leaving out the types in the hide mask (a
    // drive type of GUIB_DRIVE_HIDE_...); the filter (GUIB_DIR_...) applies to every folder opened from now on.
    // The whole tree goes, with what was open and selected, without events.
    void FillDrives(uint32_t hideMask, uint32_t filter);
    // Forwarded to the tree view, which draws with slot 0.
    int SetFont(c_GUIB_Font* font, uint32_t slot);

    // The path of the node the event record names: a drive gives its letter and colon ("C:"), a folder its full
    // path without a trailing backslash ("C:\Games\Demo"). 1, or 0 with an empty buffer when the record names no
    // node or the path does not fit the buffer (at most GUIB_PATH_MAX with the terminator).
    int GetPath(const GUIB_TreeEvent* record, char* buffer, size_t size = GUIB_PATH_MAX) const;

    uint32_t GetFilter() const { return m_Filter; }
    c_GUIB_TreeView* GetTreeView() const { return m_Tree; }  // no new reference

  private:
    explicit c_GUIB_DirBrowser(const GUIB_CreateInfo& info);  // the record with GUIB_OF_NOSURFACE
    static uint32_t iTreeEvent(c_GUIB_Object* tree, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    void iListFolder(TreeList* list, uint32_t index, TreeList* children);
    bool iHasContent(const char* folder);

    uint32_t m_Filter = GUIB_DIR_FOLDERS;
    c_GUIB_TreeView* m_Tree = nullptr;  // a child; the browser holds a reference of its own
};
