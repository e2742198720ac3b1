// The language dialog: a title, the list of the candidate languages and the buttons Ok and Quit on a desktop and
// window of its own, run by its own loop until the user decides. Its texts are fixed English ones: no language
// file has been read yet.
#include "wizard/languagedialog.h"

#include <chrono>
#include <thread>

#include "engine/state.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/label.h"
#include "guib/widgets/listbox.h"

namespace {

constexpr int32_t kButtonWidth = 75;
constexpr uint32_t kWindowStyle = GUIB_WS_POPUP | GUIB_WS_BORDER | GUIB_WS_SYSMENU;
constexpr uint32_t kKeyEnter = 0x0D, kKeyEscape = 0x1B;  // virtual keys

// A click on Ok or Quit, or a double-click on the current row, raises the flag the element carries.
uint32_t iDialogEvent(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param, GUIB_Param) {
    if (code != GUIB_EV_BUTTON_CLICK && code != GUIB_EV_LIST_DBLCLK) return 0;
    if (user) *reinterpret_cast<int32_t*>(user) = 1;
    return 1;
}

// Enter is Ok and Escape is Quit; the list keeps the other keys.
struct DialogKeys {
    int32_t* ok;
    int32_t* quit;
};
uint32_t iDialogKey(void* context, uint32_t word, bool down) {
    const auto* keys = static_cast<const DialogKeys*>(context);
    const uint32_t key = word & 0xFFFF;
    if (key != kKeyEnter && key != kKeyEscape) return 0;
    if (down) *(key == kKeyEnter ? keys->ok : keys->quit) = 1;
    return 1;
}

}  // namespace

int GetLanguageDialog(int32_t count, const int32_t* candidates) {
    c_GUIB_Manager* manager = g_Installer.manager;
    if (!manager || count <= 0 || !candidates) return 0;
    uint32_t lineHeight = 16;
    manager->GetProperty(GUIB_PROP_BAR_SIZE, &lineHeight);
    const int32_t line = static_cast<int32_t>(lineHeight), row = g_Installer.rowHeight;
    const int32_t width = 2 * (kButtonWidth + 2 * row), height = (count + 5) * line;
    int32_t ok = 0, quit = 0;

    GUIB_CreateInfo info{.width = width, .height = height, .manager = manager};
    auto* desktop = new c_GUIB_MasterWindow(&info);
    const GUIB_WindowParams window{
        kWindowStyle, 0, g_Installer.setupMode == INST_MODE_MAINTENANCE ? "Quorv-Uninstaller" : "Quorv-Installer",
        nullptr};
    if (desktop->SetOutput(1, &window) != 0) {
        DebugTrace(TAG_MAIN, 0, "!GetLanguageDialog: can't set output to a MasterWindow");
        desktop->Release();
        return 0;
    }

    // Every element reports to the dialog; the list and Ok raise the OK flag, Quit the quit flag.
    const auto place = [&](c_GUIB_Object* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* flag) {
        return GUIB_CreateInfo{.x = x,
                               .y = y,
                               .width = w,
                               .height = h,
                               .parent = parent,
                               .manager = manager,
                               .handler = iDialogEvent,
                               .user = reinterpret_cast<GUIB_Param>(flag)};
    };
    info = place(desktop, 0, 0, width, height, nullptr);
    auto* panel = new c_GUIB_Panel(&info);
    uint32_t fill = 0;
    panel->GetColor(GUIB_SLOT_BACKGROUND, &fill);
    panel->SetColor(GUIB_SLOT_BACKGROUND, fill | 0xFF000000u);

    info = place(panel, row, line, width - 2 * row, line, nullptr);
    auto* title = new c_GUIB_Label(&info);
    uint32_t textColour = 0;
    manager->GetProperty(GUIB_PROP_TEXT_PRESSED, &textColour);
    title->SetFrameStyle(0);
    title->SetColor(GUIB_SLOT_BACKGROUND, 0);
    title->SetTextColor(GUIB_SLOT_NORMAL, textColour);
    title->SetText("Select language");

    info = place(panel, row, 2 * line, width - 2 * row, (line - 1) * count + 1, &ok);
    auto* list = new c_GUIB_ListBox(&info);
    for (int32_t i = 0; i < count; ++i) {
        if (candidates[i] < 0 || candidates[i] >= INST_LANGUAGE_COUNT) continue;
        const int32_t added = list->AddItem(INST_Languages[candidates[i]].displayName);
        if (added >= 0) list->SetItemValue(static_cast<uint32_t>(added), candidates[i]);
    }
    list->Select(0, true);
    list->SetFocus();

    info = place(panel, row, height - row - line, kButtonWidth, row, &ok);
    (new c_GUIB_Button(&info))->SetText("Ok");
    info = place(panel, width - row - kButtonWidth, height - row - line, kButtonWidth, row, &quit);
    (new c_GUIB_Button(&info))->SetText("Quit");

    DialogKeys keys{&ok, &quit};
    desktop->SetKeyHook(iDialogKey, &keys);

    // Ok without a current row (the user can deselect every row) is not an answer: the dialog waits on.
    // Between passes the loop sleeps rather than waiting on the window system: that wait can leave a wake-up
    // message addressed to this window in flight, and the X backend treats its arrival after the window has gone
    // (the window goes right after the answer) as a fatal error. Input is served a hundred times a second.
    for (;;) {
        if (desktop->Update() == 0) break;
        if (ok && list->GetCurrent() == GUIB_LB_NONE) ok = 0;
        if (ok || quit) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ok) INST_SelectLanguage(list->GetItemValue(list->GetCurrent()));
    desktop->Release();
    return ok ? 1 : 0;
}
