// The body of the destination page: a folder tree of the fixed drives, and above it the installation folder, which
// is always the folder the user selects followed by the game's folder name. The wizard takes the path when the
// user presses Next. With the keyboard's focus the arrows, Home and End move the tree's selection, and a folder
// reached so is taken as a click on it would be.
#pragma once

#include <cstdint>

#include "engine/state.h"
#include "guib/object.h"
#include "wizard/keyfocus.h"

class c_GUIB_DirBrowser;
class c_GUIB_Label;

// The message of a destination whose path is too long, for media whose texts lack it.
extern const char kPathTooLongEnglish[];

class c_INST_FolderChooser : public c_GUIB_Object, public INST_KeyView {
  public:
    // Builds the heading, the path label with the default path (the Program Files folder and the game's folder
    // name) and the browser with the fixed drives. The record is the page's; the chooser has no surface.
    explicit c_INST_FolderChooser(const GUIB_CreateInfo* info);

    void Paint() override;

    // The frame around the tree; Up and Down go to the row above or below, Right opens a folder or goes to its
    // first folder, Left closes it or goes to the folder above, Home and End to the first and last row.
    void ShowKeyFocus(bool focused) override;
    void NavigationKey(uint32_t key) override;

    // Copies the installation path (INST_PATH_SIZE bytes with the terminator) into the buffer.
    void GetInstallPath(char* path) const;

    // Parts, without new references.
    c_GUIB_Label* GetPathLabel() const { return m_PathLabel; }
    c_GUIB_DirBrowser* GetBrowser() const { return m_Browser; }

  private:
    explicit c_INST_FolderChooser(const GUIB_CreateInfo& info);  // the record with GUIB_OF_NOSURFACE
    static uint32_t iEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    // Makes the folder plus the game's folder name the path when it fits a path buffer; otherwise the user is told
    // and the path stays as it was.
    void iSetFolder(const char* folder);
    // Shows the path in the label; one too wide shows its end after an ellipsis, so the game's folder stays visible.
    void iShowPath();

    c_GUIB_Label* m_PathLabel = nullptr;
    c_GUIB_DirBrowser* m_Browser = nullptr;
    c_INST_FocusFrame* m_FocusFrame = nullptr;
    char m_Path[INST_PATH_SIZE] = {};
};
