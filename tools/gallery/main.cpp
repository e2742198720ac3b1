// gallery: opens a desktop that shows every widget of the toolkit in its states, with the skin images and fonts of
// a distribution, loaded the way the setup loads them (the media folder first, then its mounted "setup.cbf").
// It is how a person looks at the toolkit: hover, press, drag and type on everything.
#include <cstdio>
#include <cstring>
#include <string>

#include "bigfile/bigfile.h"
#include "guib/font.h"
#include "guib/labels.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/dirbrowser.h"
#include "guib/widgets/label.h"
#include "guib/widgets/listbox.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/progressbar.h"
#include "guib/widgets/scrollbar.h"
#include "guib/widgets/skin.h"
#include "guib/widgets/treeview.h"
#include "guib/wstring.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "system/system.h"

namespace {

// Builds one window full of sample widgets and runs it until the user quits. main starts the
// system layer, the file layer and the GUI in that order, loads fonts and skin images, opens the
// desktop, lets BuildGallery create the widgets and then loops over Update. Widget events arrive
// in plain handler functions, which reach the labels they change through the global g. The manager
// and the desktop in g must therefore be set before the helpers that make widgets are called.
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 470;
constexpr uint32_t kBackground = 0xFF1E2A3A;
constexpr uint32_t kHeading = 0xFFF2F5F8;
constexpr uint32_t kVirtualKeyEscape = 0x1B;

// State shared by main, the builders and the event handlers. main releases the desktop and the
// heading font; the other widget pointers are there for access and are not released through this
// struct.
struct Gallery {
    c_GUIB_Manager* manager = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
    c_GUIB_Font* headingFont = nullptr;
    c_GUIB_Label* repeatCount = nullptr;
    c_GUIB_Label* scrollValue = nullptr;
    c_GUIB_Label* listCurrent = nullptr;
    c_GUIB_Label* answer = nullptr;
    c_GUIB_Label* folderPath = nullptr;
    c_GUIB_Object* backdrop = nullptr;
    // Created by BuildGallery and then stepped by the loop in main, so it must be set before that
    // loop starts.
    c_GUIB_ProgressBar* running = nullptr;
    int repeats = 0;
    // Set by Esc on the backdrop or by the Quit button and tested by the loop in main, so the run
    // ends after the current Update has returned, not in the middle of an event.
    bool quit = false;
};
Gallery g;

// The gallery's background: it takes the keyboard focus so that Esc ends the run (a message box takes the focus
// while it is open, and answers Esc itself).
class c_Backdrop : public c_GUIB_Panel {
  public:
    explicit c_Backdrop(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {}
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override {
        // The key code sits in the low 16 bits of the parameter, so the rest is masked off before
        // the comparison. Other keys and messages go on to the panel.
        if (code == GUIM_KEYDOWN && (a & 0xFFFF) == kVirtualKeyEscape) {
            g.quit = true;
            return 1;
        }
        return c_GUIB_Panel::OnMessage(code, a, b);
    }
};

// Fills the creation record for a widget. g.manager is read at the time of the call, and members
// not named here take their defaults, which is why MakeButton sets the user value afterwards.
GUIB_CreateInfo At(c_GUIB_Object* parent, int32_t x, int32_t y, int32_t w, int32_t h, GUIB_Handler handler = nullptr) {
    return GUIB_CreateInfo{
        .x = x, .y = y, .width = w, .height = h, .parent = parent, .manager = g.manager, .handler = handler};
}

// The label becomes a child of the desktop. The alignment word is handed on unchanged, and the
// frame style is either 0x80000000 or none.
c_GUIB_Label* MakeLabel(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, uint32_t alignment = 5,
                        bool framed = false) {
    GUIB_CreateInfo info = At(g.desktop, x, y, w, h);
    auto* label = new c_GUIB_Label(&info);
    label->SetTextAlignment(alignment);
    label->SetFrameStyle(framed ? 0x80000000u : 0);
    label->SetText(text);
    return label;
}

void Heading(int32_t x, int32_t y, const char* text) {
    // The height follows the heading font, with two pixels to spare. Without that font the label
    // gets a height of 16 and keeps the font it was created with.
    c_GUIB_Label* label = MakeLabel(x, y, 220, g.headingFont ? g.headingFont->GetLineHeight() + 2 : 16, text);
    label->SetColor(1, 0);
    label->SetTextColor(0, kHeading);
    if (g.headingFont) label->SetFont(g.headingFont, 0);
}

// Formats into a fixed buffer: "Current row:" and 3 give "Current row: 3". snprintf cuts the text
// at 63 characters, so an overlong caption is shortened instead of running past the buffer.
void ShowNumber(c_GUIB_Label* label, const char* what, long value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %ld", what, value);
    label->SetText(text);
    label->MarkDirty();
}

uint32_t OnMessageAnswered(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code != GUIB_EV_MESSAGEBOX_ANSWER) return 0;
    g.backdrop->SetFocus();  // the closing box gives the keys back, so that Esc ends the gallery again
    // The order of the names matches the answer bits: an answer of 4 is 1 << 2 and shows "Last
    // answer: No". A value other than 1, 2, 4 or 8 matches nothing and leaves the label as it was.
    const char* names[] = {"OK", "Yes", "No", "Cancel"};
    for (int i = 0; i < 4; ++i)
        if (a == (1u << i)) {
            std::string text = std::string("Last answer: ") + names[i];
            g.answer->SetText(text.c_str());
            g.answer->MarkDirty();
        }
    return 0;
}

// Returns nothing to the caller; the user's choice arrives through OnMessageAnswered, which needs
// g.backdrop and g.answer to be set by then.
void OpenMessageBox(uint32_t flags) {
    MessageBox(g.desktop, "Selvaran Setup",
               "This is the toolkit's message box: a title bar to drag it by, a message wrapped to the width of "
               "its parent, and up to four buttons. Enter answers a box with one button, Escape answers Cancel.",
               flags, OnMessageAnswered);
}

// Shared by the buttons from MakeButton, told apart by the user value: 1 counts, 2 opens the
// message box, 3 quits, and 0 does nothing. Repeats count for button 1 alone, so holding down
// "Message box" does not open one box after another.
uint32_t OnButton(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param, GUIB_Param) {
    if (code == GUIB_EV_BUTTON_REPEAT || code == GUIB_EV_BUTTON_CLICK) {
        if (user == 1) ShowNumber(g.repeatCount, "Clicks and repeats:", ++g.repeats);
        if (user == 2 && code == GUIB_EV_BUTTON_CLICK) OpenMessageBox(0xF);
        if (user == 3 && code == GUIB_EV_BUTTON_CLICK) g.quit = true;
    }
    return 0;
}

// Serves both scroll bars, so the label shows the value of whichever moved last. The parameter is
// narrowed to int32_t before it is widened to long, which keeps the sign of a negative value.
uint32_t OnScroll(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code == GUIB_EV_SCROLL_CHANGED || code == GUIB_EV_SCROLL_TRACK)
        ShowNumber(g.scrollValue, "Scroll value:", long(int32_t(a)));
    return 0;
}

uint32_t OnList(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code == GUIB_EV_LIST_CHANGED) {
        // Compared as 32 bits, the width of the marker for "no row"; otherwise the marker would be
        // printed as a huge row number.
        if (uint32_t(a) == GUIB_LB_NONE)
            g.listCurrent->SetText("Current row: none");
        else
            ShowNumber(g.listCurrent, "Current row:", long(a));
        g.listCurrent->MarkDirty();
    }
    return 0;
}

// The tree view's content, filled lazily as the folders are opened: a game folder two levels deep.
struct TreeEntry {
    const char* parent;  // "" for the top level
    // Doubles as the key by which child entries name their parent, so folder names must be unique
    // in the whole table. Two folders called "Maps" would show the same children.
    const char* name;
    bool folder;
};
// Entries may stand in any order, because FillTree scans the whole table for each folder. Asking
// for "Selvaran" finds five rows: Maps, SAVES, Sound, Selvaran.exe and readme.txt.
constexpr TreeEntry kTree[] = {
    {"", "Selvaran", true},
    {"", "Tools", true},
    {"Selvaran", "Maps", true},
    {"Selvaran", "SAVES", true},
    {"Selvaran", "Sound", true},
    {"Selvaran", "Selvaran.exe", false},
    {"Selvaran", "readme.txt", false},
    {"Maps", "coast.map", false},
    {"Maps", "harbour.map", false},
    {"Maps", "Islands", true},
    {"Islands", "north.map", false},
    {"Sound", "theme.ogg", false},
    {"Tools", "Editor.exe", false},
    {"SAVES", "(empty)", false},
};

// Adds the direct children of one parent and does not descend further; deeper levels wait until
// OnTree asks for them. A null list is what BuildGallery passes for the top level.
void FillTree(c_GUIB_TreeView* view, TreeList* list, const char* parent) {
    for (const TreeEntry& entry : kTree) {
        if (std::strcmp(entry.parent, parent) != 0) continue;
        GUIB_WString name(entry.name);
        // The item's value is the address of its name. The names are string literals that live as
        // long as the program, so OnTree can later turn the value back into the key for the next
        // level.
        view->AddItem(list, name.Get(), name.Get(), uintptr_t(entry.name), 0, entry.folder ? 0 : 1,
                      entry.folder ? uint32_t(TL_NODE_EXPANDABLE) : 0u);
    }
}

uint32_t OnTree(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) {
    auto* event = reinterpret_cast<GUIB_TreeEvent*>(a);
    // The code is checked before the event record is read, since the parameter is a GUIB_TreeEvent
    // for this event and need not be one for others.
    if (code != GUIB_EV_TREE_EXPANDING || !event || !event->list) return 0;
    TreeListNode* node = event->list->GetNode(event->index);
    TreeList* children = event->list->GetChildList(event->index);
    if (!node || !children) return 0;
    // Rows are added at the first opening. When the folder is opened again the list already has
    // them, and without this test they would be added a second time.
    if (children->GetCount() == 0)
        FillTree(static_cast<c_GUIB_TreeView*>(object), children, reinterpret_cast<const char*>(node->valueA));
    // The result is 0 when the folder has rows and 1 when it has none. Each folder in kTree has at
    // least one entry, so the table as it stands gives 0.
    event->result = children->GetCount() ? 0 : 1;
    return 1;
}

uint32_t OnFolder(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code != GUIB_EV_DIR_SELECTED) return 0;
    char path[GUIB_PATH_MAX];
    // The label changes just when GetPath succeeds; the buffer is not initialised, so after a
    // failure there is nothing to show and the former path stays.
    if (static_cast<c_GUIB_DirBrowser*>(object)->GetPath(reinterpret_cast<GUIB_TreeEvent*>(a), path)) {
        g.folderPath->SetText(path);
        g.folderPath->MarkDirty();
    }
    return 0;
}

// Gives the button a fixed height of 20 and OnButton as its handler. The user value decides what a
// click does, so a new action needs a new number here and a branch there.
c_GUIB_Button* MakeButton(int32_t x, int32_t y, int32_t w, const char* text, GUIB_Param user) {
    GUIB_CreateInfo info = At(g.desktop, x, y, w, 20);
    info.handler = OnButton;
    info.user = user;
    auto* button = new c_GUIB_Button(&info);
    button->SetText(text);
    button->SetFrameStyle(0x80000000u);
    return button;
}

// Places the widgets at fixed coordinates meant for a window of kWidth by kHeight. It runs once,
// after the desktop has its window, and stores in g the widgets that the handlers and the main
// loop use later.
void BuildGallery() {
    GUIB_CreateInfo backInfo = At(g.desktop, 0, 0, kWidth, kHeight);
    auto* back = new c_Backdrop(&backInfo);
    const GUIB_PanelBackground background{kBackground, nullptr, GUIB_BG_TOPLEFT};
    back->SetBackground(&background);
    back->SetFlags(GUIB_OF_FOCUSABLE);  // panels are not focusable by themselves
    back->SetFocus();
    g.backdrop = back;

    // Buttons: live, so hover and press them; one with an icon, one disabled, one that auto-repeats.
    Heading(20, 12, "Buttons");
    MakeButton(20, 40, 110, "Normal", 0);
    c_GUIB_Button* iconButton = MakeButton(140, 40, 110, "Folder", 0);
    c_GUIB_Bitmap* icon = nullptr;
    // A successful GetImage hands out a reference, which is released once the button has its icon.
    // Image 24 fills states 0, 4 and 7; image 25, if present, then replaces it in 4 and 7, so
    // without 25 the button keeps the same icon in all three.
    if (g.manager->GetImage(24, &icon) == 0 && icon) {
        iconButton->SetStateIcon(0, icon);
        iconButton->SetStateIcon(4, icon);
        iconButton->SetStateIcon(7, icon);
        icon->Release();
    }
    if (g.manager->GetImage(25, &icon) == 0 && icon) {
        iconButton->SetStateIcon(4, icon);
        iconButton->SetStateIcon(7, icon);
        icon->Release();
    }
    MakeButton(260, 40, 110, "Disabled", 0)->Enable(false);
    MakeButton(20, 68, 110, "Hold me", 1);
    g.repeatCount = MakeLabel(140, 68, 230, 20, "Clicks and repeats: 0", 5 | 32);
    MakeButton(260, 96, 110, "Message box", 2);

    // Check boxes in their three states, and one disabled.
    Heading(400, 12, "Check boxes");
    const char* captions[] = {"Clear (0)", "Checked (1)", "State 2 (as 0)", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        // Two columns of two: i = 0 to 3 lands at (400, 40), (400, 64), (540, 40) and (540, 64).
        GUIB_CreateInfo info = At(g.desktop, 400 + (i / 2) * 140, 40 + (i % 2) * 24, 130, 18);
        auto* box = new c_GUIB_CheckBox(&info);
        box->SetCaption(captions[i]);
        // The first three boxes take their index as state. The fourth is set to 1, so the disabled
        // look is shown on a checked box.
        box->SetCheckState(i < 3 ? uint32_t(i) : 1);
        if (i == 3) box->Enable(false);
    }

    // Labels: one line in each alignment, framed, and wrapped text.
    Heading(20, 128, "Labels");
    MakeLabel(20, 156, 170, 20, "Left and centred", 1 | 32, true);
    MakeLabel(200, 156, 170, 20, "Centred", 16 | 32, true);
    MakeLabel(20, 182, 170, 20, "Right", 2 | 32, true);
    MakeLabel(200, 182, 170, 20, "Disabled", 16 | 32, true)->Enable(false);
    MakeLabel(20, 208, 350, 46,
              "A label whose alignment word asks for wrapping breaks its text at the spaces and ends it with "
              "three dots when it runs out of room, as this one does after its third line of text.",
              0x80000000u, true);

    // Scroll bars in both orientations.
    Heading(400, 128, "Scroll bars");
    GUIB_CreateInfo hInfo = At(g.desktop, 400, 156, 220, 16, OnScroll);
    auto* horizontal = new c_GUIB_ScrollBar(&hInfo);
    ScrollParams hParams{0, 100, 30, 20, 1, 1};
    horizontal->SetParams(&hParams);
    GUIB_CreateInfo vInfo = At(g.desktop, 640, 128, 16, 126, OnScroll);
    auto* vertical = new c_GUIB_ScrollBar(&vInfo);
    ScrollParams vParams{0, 50, 0, 10, 1, 2};
    vertical->SetParams(&vParams);
    // The text is written by hand to match the 30 given to the horizontal bar above, so change the
    // two together.
    g.scrollValue = MakeLabel(400, 180, 220, 20, "Scroll value: 30", 5 | 32);

    // A list box longer than its height.
    Heading(400, 208, "List box");
    GUIB_CreateInfo listInfo = At(g.desktop, 400, 236, 220, 90, OnList);
    auto* list = new c_GUIB_ListBox(&listInfo);
    // Accented letters are single bytes of an 8-bit code page, such as 0xE7. The literal with \xe7
    // is split because the following "a" is a hex digit and would otherwise be read as part of the
    // escape.
    const char* rows[] = {"English",
                          "Deutsch",
                          "Fran\xe7"
                          "ais",
                          "Espa\xf1ol",
                          "Italiano",
                          "Polski",
                          "Nederlands",
                          "Portugu\xeas",
                          "Svenska",
                          "Dansk",
                          "Norsk",
                          "Suomi"};
    for (const char* row : rows) list->AddItem(row);
    list->Select(0, true);
    g.listCurrent = MakeLabel(400, 330, 220, 20, "Current row: 0", 5 | 32);

    // Progress at several values, and one that runs.
    Heading(20, 264, "Progress bars");
    const int32_t values[] = {0, 7, 42, 100};
    for (int i = 0; i < 4; ++i) {
        GUIB_CreateInfo info = At(g.desktop, 20 + (i % 2) * 180, 292 + (i / 2) * 26, 170, 18);
        auto* bar = new c_GUIB_ProgressBar(&info);
        // Odd entries get a frame, so the bars at 7 and 100 are framed and those at 0 and 42 are
        // not.
        bar->SetFrameStyle(i % 2 ? 0x80000000u : 0);
        bar->SetValue(values[i], 0);
    }
    GUIB_CreateInfo runInfo = At(g.desktop, 20, 344, 350, 18);
    g.running = new c_GUIB_ProgressBar(&runInfo);
    g.running->SetFrameStyle(0x80000000u);

    // A tree filled as its folders open, and the drive and folder browser over the machine's fixed drives.
    Heading(700, 12, "Tree view");
    GUIB_CreateInfo treeInfo = At(g.desktop, 700, 40, 280, 150, OnTree);
    auto* tree = new c_GUIB_TreeView(&treeInfo);
    tree->SetFrameStyle(0x80000000u);
    // The root list is made first, because the top-level rows added next go into it.
    tree->NewRoot(1024, 8, TL_SORT_ON | TL_SORT_TEXT2 | TL_SORT_KEY_FIRST, nullptr);
    FillTree(tree, nullptr, "");
    Heading(700, 200, "Folder browser");
    GUIB_CreateInfo browserInfo = At(g.desktop, 700, 228, 280, 170, OnFolder);
    auto* browser = new c_GUIB_DirBrowser(&browserInfo);
    browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, GUIB_DIR_FOLDERS);
    g.folderPath = MakeLabel(700, 402, 280, 20, "", 5 | 32);

    g.answer = MakeLabel(20, 380, 350, 20, "Last answer: none", 5 | 32);
    // Placed from the right and bottom edges, at (870, 436) for the present size, so it moves
    // along when the window constants change.
    MakeButton(kWidth - 130, kHeight - 34, 110, "Quit", 3);

    // And a message box over it all.
    OpenMessageBox(9);
}

// Returns 2 so that a wrong command line can be told from a failed run, which ends with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: gallery MEDIA_FOLDER\n"
                 "  Shows every widget of the toolkit with the skin images (Icons\\*.tga) and fonts\n"
                 "  (tahoma08.fnt, tahoma15.fnt) of a distribution folder, e.g. the demo media made by\n"
                 "  'mkmedia demo'. Esc or closing the window ends it.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that starts with a dash is taken as a request for help, so "gallery -h" prints
    // the usage instead of looking for a folder of that name.
    if (argc != 2 || argv[1][0] == '-') return Usage();
    const std::string folder = plat::HostToWindowsPath(argv[1]);
    if (folder.empty() || !plat::IsFolder(folder.c_str())) {
        std::fprintf(stderr, "gallery: %s is not a folder\n", argv[1]);
        return 1;
    }
    const SysInitParams params{12, "gallery.log", nullptr};
    if (SysInit(&params) != 0) return 1;
    const BF_InitParams init{.ArchiveMask = "*.cbf", .Folder1 = folder.c_str()};
    if (BF_Init(&init) != 1) {
        std::fprintf(stderr, "gallery: cannot start the file layer\n");
        return 1;
    }
    const std::string archive = folder + "\\setup.cbf";
    // The archive is optional. A missing one is passed over silently, and one that cannot be
    // mounted gives a warning while the run goes on.
    if (plat::Exists(archive.c_str()) && BF_AddArchive(archive.c_str(), 0) != BF_OK)
        std::fprintf(stderr, "gallery: %s cannot be mounted; using the plain files only\n", archive.c_str());

    const GUIB_InitOptions options{0};
    GUI_Init(&options, &g.manager);
    auto* font = new c_GUIB_Font("tahoma08.fnt");
    if (font->GetGlyphCount() == 0) std::fprintf(stderr, "gallery: tahoma08.fnt is missing or empty\n");
    g.manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
    // main gives up its reference once the manager has the font. The heading font below is kept
    // until the end instead, because Heading uses it through g.
    font->Release();
    g.headingFont = new c_GUIB_Font("tahoma15.fnt");
    int missing = 0;
    for (const GUIB_SkinImage& image : GUIB_SKIN_IMAGES) {
        auto* bitmap = new c_GUIB_Bitmap(image.file);
        // A width of 0 is taken to mean that the file could not be loaded. Such an image is
        // counted and not registered, but it is released like the others.
        if (bitmap->GetWidth() > 0)
            g.manager->SetImage(image.id, bitmap);
        else
            ++missing;
        bitmap->Release();
    }
    if (missing)
        std::fprintf(stderr, "gallery: %d skin images are missing; those widgets draw without them\n", missing);

    const GUIB_CreateInfo info{.width = kWidth, .height = kHeight, .manager = g.manager};
    g.desktop = new c_GUIB_MasterWindow(&info);
    GUIB_WindowParams window{GUIB_WS_POPUP | GUIB_WS_BORDER | GUIB_WS_SYSMENU | GUIB_WS_CAPTION, 0, "Toolkit gallery",
                             nullptr};
    int result = 0;
    // A failure sets the result and falls through to the common teardown below, so the desktop and
    // the layers are shut down in this case too.
    if (g.desktop->SetOutput(1, &window) != 0) {
        std::fprintf(stderr, "gallery: cannot open the window (is a display available?)\n");
        result = 1;
    } else {
        BuildGallery();
        uint32_t lastStep = GetTicks();
        int32_t progress = 0;
        // g.quit is tested first, so no further Update runs once quitting has been asked for.
        while (!g.quit && g.desktop->Update() != 0) {
            const uint32_t now = GetTicks();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x00000054 it is 100.
            if (now - lastStep >= 100) {
                lastStep = now;
                // Runs from 0 up to and including 100 and then starts over at 0.
                progress = (progress + 1) % 101;
                g.running->SetValue(progress, 0);
            }
            // Pausing between updates keeps the loop from spinning; the wait is short beside the
            // 100 ticks of a progress step.
            plat::WaitForInput(10);
        }
    }
    // Teardown runs opposite to the start: desktop and heading font while the GUI is still up,
    // then the GUI, the file layer and the system layer.
    g.desktop->Release();
    if (g.headingFont) g.headingFont->Release();
    GUI_Exit();
    BF_Exit();
    SysExit();
    return result;
}
