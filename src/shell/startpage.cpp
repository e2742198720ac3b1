#include "shell/startpage.h"

#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "shell/app.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

constexpr uint32_t kBackground = 0xFF1E2A3A;
constexpr uint32_t kRule = 0xFF3E6A8E;
constexpr uint32_t kTitle = 0xFFF2F5F8;
constexpr uint32_t kBody = 0xFFB8C6D4;
constexpr uint32_t kVirtualKeyEscape = 0x1B;

class c_StartPage : public c_GUIB_Panel {
  public:
    explicit c_StartPage(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {}

    void Paint() override {
        c_GUIB_Panel::Paint();
        c_GUIB_Bitmap* surface = GetSurface();
        c_GUIB_Font* font = nullptr;
        if (!surface || GetManager()->GetProperty(GUIB_PROP_DEFAULT_FONT, &font) != 0 || !font) return;
        const int32_t width = GetWidth();
        surface->SetDrawColor(kRule);
        surface->FillRect(24, 58, width - 24, 59);
        font->iOutTextRect(surface, kTitle, "Selvaran Setup", GUIB_Rect{24, 30, width - 24, 54});
        font->iOutTextRect(surface, kBody,
                           "This build brings up the setup's foundation: its archives, numbered strings, fonts, "
                           "desktop and installation engine. The installation wizard arrives in a later build.",
                           GUIB_Rect{24, 76, width - 24, 140});
        font->iOutTextRect(surface, kBody, "Press Esc or close the window to leave.",
                           GUIB_Rect{24, GetHeight() - 44, width - 24, GetHeight() - 20});
        font->Release();
        Invalidate();
    }

    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override {
        if (code == GUIM_KEYDOWN && (a & 0xFFFF) == kVirtualKeyEscape) {
            g_App.running = 0;  // the same way the wizard's quit action ends the run
            return 1;
        }
        return c_GUIB_Panel::OnMessage(code, a, b);
    }
};

}  // namespace

int INST_ShowStartPage(c_GUIB_MasterWindow* desktop) {
    if (!desktop) return 3;
    const GUIB_CreateInfo info{
        0,       0, desktop->GetWidth(), desktop->GetHeight(), 0, GUIB_OF_FOCUSABLE, desktop, desktop->GetManager(),
        nullptr, 0};
    auto* page = new c_StartPage(&info);
    const GUIB_PanelBackground background{kBackground, nullptr, GUIB_BG_TOPLEFT};
    page->SetBackground(&background);
    page->SetFlags(GUIB_OF_FOCUSABLE);  // panels are not focusable by themselves
    page->SetFocus();
    return 0;
}
