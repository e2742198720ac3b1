// The destination page's body: heading, installation path and the folder tree of the fixed drives.
#include "wizard/folderchooser.h"

#include <cstring>

#include "engine/engine.h"
#include "guib/font.h"
#include "guib/widgets/dirbrowser.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/bodyparts.h"

namespace {

// The path and the tree are written in Arial at 11 pixels, characters 32 to 255. Null when no such face can be
// had: the default font then stays, rather than a font without characters.
c_GUIB_Font* MakePathFont() {
    GUIB_LogFont description{};
    description.height = -11;
    description.weight = 400;
    description.charSet = 1;
    description.outPrecision = 3;
    description.clipPrecision = 2;
    description.quality = 1;
    description.pitchAndFamily = 0x22;
    StrCopy(description.faceName, "Arial");
    auto* font = new c_GUIB_Font();
    // The last two numbers are the first character and the count: 32 + 224 = 256, so the last
    // character is 255. A build that succeeds without a single glyph counts as a failure too.
    if (font->BuildFromSystemFont(&description, 32, 224) != 0 || font->GetGlyphCount() == 0) {
        font->Release();
        return nullptr;
    }
    return font;
}

}  // namespace

c_INST_FolderChooser::c_INST_FolderChooser(const GUIB_CreateInfo* info)
    : c_INST_FolderChooser(INST_WithoutSurface(info)) {}

c_INST_FolderChooser::c_INST_FolderChooser(const GUIB_CreateInfo& info) : c_GUIB_Object(&info) {
    const int32_t width = m_Local.right, height = m_Local.bottom;
    const int32_t lineHeight = INST_LineHeight(m_Manager);
    INST_AddHeading(this, STR_DESTINATION_HEADING, iEvent);

    c_GUIB_Font* font = MakePathFont();

    char programFiles[INST_PATH_SIZE] = {};
    ProgramFilesFolder(programFiles);
    const size_t length = strlen(programFiles);
    // iSetFolder adds its own backslash, so one at the end goes: "C:\Programs\" would otherwise
    // put two of them before the game's folder.
    if (length > 0 && programFiles[length - 1] == '\\') programFiles[length - 1] = 0;
    // No label exists yet, so this only fills m_Path: iShowPath returns at once, and a path that
    // is too long is refused without a message, leaving m_Path empty.
    iSetFolder(programFiles);

    // Each part overlaps the one above by a row. With a line height of 16 the label covers rows 15
    // to 30 and the tree starts at row 30; the tree's height, the body's less 29, takes it one row
    // past the body's end.
    GUIB_CreateInfo child{.y = lineHeight - 1,
                          .width = width,
                          .height = lineHeight,
                          .parent = this,
                          .manager = m_Manager,
                          .handler = iEvent,
                          .user = GUIB_Param(this)};
    m_PathLabel = new c_GUIB_Label(&child);
    uint32_t ground = 0;
    GetColor(GUIB_SLOT_FIELD, &ground);
    m_PathLabel->SetColor(GUIB_SLOT_BACKGROUND, ground);
    // This comes before iShowPath, which measures the path with the font it gets back from the
    // label.
    if (font) m_PathLabel->SetFont(font, GUIB_SLOT_NORMAL);
    iShowPath();

    child = GUIB_CreateInfo{.y = 2 * lineHeight - 2,
                            .width = width,
                            .height = height - 2 * lineHeight + 3,
                            .parent = this,
                            .manager = m_Manager,
                            .handler = iEvent,
                            .user = GUIB_Param(this)};
    m_Browser = new c_GUIB_DirBrowser(&child);
    m_Browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, GUIB_DIR_FOLDERS);
    if (font) m_Browser->SetFont(font, GUIB_SLOT_NORMAL);
    if (font) font->Release();
    m_FocusFrame = new c_INST_FocusFrame(this, child.y);
}

const char kPathTooLongEnglish[] =
    "The path of the installation folder is too long. Please choose a folder with a shorter path.";

void c_INST_FolderChooser::Paint() {}

void c_INST_FolderChooser::ShowKeyFocus(bool focused) {
    if (m_FocusFrame) m_FocusFrame->Show(focused);
}

// Page Up and Page Down have no entry and do nothing. The path is not set here: it follows from
// the tree's selection event, which iEvent receives.
void c_INST_FolderChooser::NavigationKey(uint32_t key) {
    static const struct {
        uint32_t key;
        uint32_t move;
    } kMoves[] = {
        {INST_KEY_UP, GUIB_TREE_UP},       {INST_KEY_DOWN, GUIB_TREE_DOWN},  {INST_KEY_LEFT, GUIB_TREE_LEFT},
        {INST_KEY_RIGHT, GUIB_TREE_RIGHT}, {INST_KEY_HOME, GUIB_TREE_FIRST}, {INST_KEY_END, GUIB_TREE_LAST},
    };
    for (const auto& entry : kMoves)
        if (entry.key == key && m_Browser) m_Browser->GetTreeView()->MoveSelection(entry.move);
}

void c_INST_FolderChooser::GetInstallPath(char* path) const {
    if (path) memcpy(path, m_Path, sizeof m_Path);
}

void c_INST_FolderChooser::iSetFolder(const char* folder) {
    // The game's folder always ends the path: the user cannot install straight into the folder selected. A path
    // that would not fit its buffer is not taken, so a cut path is never installed to.
    char path[INST_PATH_SIZE + 1];
    const int written = StrFormatN(path, sizeof path, "%s\\%s", folder, ML_GetString(STR_GAME_FOLDER));
    // The longest path taken has INST_PATH_SIZE - 1 characters and its terminator. The work buffer
    // is one byte larger than m_Path, so a path one character too long is still written whole and
    // then refused by its length.
    if (written < 0 || written >= INST_PATH_SIZE) {
        if (c_GUIB_Object* root = m_PathLabel ? m_PathLabel->GetRoot() : nullptr) {
            MessageBox(root, "", ML_GetTextOr(STR_PATH_TOO_LONG, kPathTooLongEnglish), 1, nullptr);
            root->Release();
        }
        return;
    }
    memcpy(m_Path, path, size_t(written) + 1);
    iShowPath();
}

void c_INST_FolderChooser::iShowPath() {
    if (!m_PathLabel) return;
    c_GUIB_Font* font = nullptr;
    m_PathLabel->GetFont(GUIB_SLOT_NORMAL, &font);
    // The label writes from two pixels in and leaves one at the right.
    const int32_t room = m_PathLabel->GetWidth() - 3;
    // Uses the font unchecked, so it may be called only after the test for null in the condition
    // below.
    const auto width = [font](const char* text) {
        GUIB_Rect box{0, 0, 0, 0};
        font->MeasureText(GUIB_TEXT_8BIT, text, &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        return box.right - box.left;
    };
    const char* shown = m_Path;
    // Declared outside the loop because shown may point into it until SetText. The longest end
    // leaves out the first character, so the dots and the terminator fit.
    char cut[INST_PATH_SIZE + 4];
    // For "C:\Programs\Game" this tries "...:\Programs\Game", then "...\Programs\Game", dropping
    // one character at a time; the cut may fall inside a name. If not even the last character
    // fits, the whole path is shown.
    if (font && width(m_Path) > room) {
        // The longest end of the path that fits after the ellipsis.
        for (const char* end = m_Path + 1; *end; ++end) {
            StrFormatN(cut, sizeof cut, "...%s", end);
            if (width(cut) <= room) {
                shown = cut;
                break;
            }
        }
    }
    if (font) font->Release();
    m_PathLabel->SetText(shown);
}

uint32_t c_INST_FolderChooser::iEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    auto* chooser = reinterpret_cast<c_INST_FolderChooser*>(user);
    // The label is given this handler too, hence the check of the sender. Only after this test is
    // it known that the first parameter is a tree event.
    if (code != GUIB_EV_DIR_SELECTED || !chooser || object != chooser->m_Browser) return 0;
    char folder[GUIB_PATH_MAX];
    if (chooser->m_Browser->GetPath(reinterpret_cast<const GUIB_TreeEvent*>(a), folder, sizeof folder))
        chooser->iSetFolder(folder);
    return 0;
}
