#include "shell/startpage.h"

#include "engine/state.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

constexpr uint32_t kBackground = 0xFF1E2A3A;
constexpr uint32_t kShade = 0xB0101820;
constexpr uint32_t kRule = 0xFF3E6A8E;
constexpr uint32_t kTitle = 0xFFF2F5F8;
constexpr uint32_t kBody = 0xFFD8E0E8;
constexpr uint32_t kVirtualKeyEscape = 0x1B;

// Where the wizard puts its header and its pages: the right part of the window, beside the menu column.
constexpr GUIB_Rect kTextArea{250, 12, 542, 272};

class c_StartPage : public c_GUIB_Panel {
  public:
    explicit c_StartPage(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {}

    void Paint() override {
        c_GUIB_Panel::Paint();
        c_GUIB_Bitmap* surface = GetSurface();
        c_GUIB_Font* font = nullptr;
        if (!surface || GetManager()->GetProperty(GUIB_PROP_DEFAULT_FONT, &font) != 0 || !font) return;
        c_GUIB_Font* heading =
            g_Installer.largeFont && g_Installer.largeFont->GetGlyphCount() > 0 ? g_Installer.largeFont : font;
        // A shade under the texts keeps them readable on any background picture.
        c_GUIB_Bitmap shade(kTextArea.right - kTextArea.left, kTextArea.bottom - kTextArea.top);
        shade.SetDrawColor(kShade);
        shade.FillRect(0, 0, shade.GetWidth(), shade.GetHeight());
        shade.BlendRect(surface, kTextArea.left, kTextArea.top, 0, 0, shade.GetWidth(), shade.GetHeight());

        const int32_t left = kTextArea.left + 12, right = kTextArea.right - 12;
        const int32_t headingHeight = heading->GetLineHeight();
        heading->iOutTextRect(surface, kTitle, ML_GetString(STR_WINDOW_TITLE),
                              GUIB_Rect{left, kTextArea.top + 12, right, kTextArea.top + 12 + headingHeight});
        const int32_t ruleY = kTextArea.top + 18 + headingHeight;
        surface->SetDrawColor(kRule);
        surface->FillRect(left, ruleY, right, ruleY + 1);
        const int32_t text = g_Installer.setupMode == INST_MODE_MAINTENANCE ? STR_START_MAINTENANCE : STR_START_INSTALL;
        font->iOutTextRect(surface, kBody, ML_GetString(text), GUIB_Rect{left, ruleY + 10, right, ruleY + 120});
        font->iOutTextRect(surface, kBody, "Press Esc or close the window to leave.",
                           GUIB_Rect{left, kTextArea.bottom - 12 - font->GetLineHeight(), right, kTextArea.bottom});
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
    // The background picture of the window, stretched over it, as the wizard shows it.
    auto* picture = new c_GUIB_Bitmap(ML_GetString(STR_PICTURE_BACKGROUND));
    const GUIB_PanelBackground background{kBackground, picture->GetPixels() ? picture : nullptr,
                                          GUIB_BG_STRETCHED | GUIB_BG_REFERENCE};
    page->SetBackground(&background);
    picture->Release();
    page->SetFlags(GUIB_OF_FOCUSABLE);  // panels are not focusable by themselves
    page->SetFocus();
    return 0;
}
