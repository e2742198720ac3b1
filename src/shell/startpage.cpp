/*
 * Covers the whole desktop with a page that shows a heading, a text chosen by the setup mode and a
 * hint for leaving, and ends the run on Escape. INST_ShowStartPage creates the panel, gives it
 * background and focus, and returns; from then on the page works through its Paint and OnMessage
 * overrides. Paint reads the mode and the large font from g_Installer each time, and Escape acts
 * by clearing g_App.running.
 */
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
constexpr uint32_t kShade = 0x80101820;
constexpr uint32_t kTitle = 0xFFF2F5F8;
constexpr uint32_t kBody = 0xFFD8E0E8;
constexpr uint32_t kStatus = 0xFFE7E3CE;
constexpr uint32_t kVirtualKeyEscape = 0x1B;

// Where the wizard puts its header, its pages and its status line: the right part of the window, beside the
// menu column.
constexpr GUIB_Rect kHeader{250, 12, 542, 98};
constexpr GUIB_Rect kPage{250, 97, 542, 257};
constexpr GUIB_Rect kStatusLine{250, 256, 542, 272};
constexpr int32_t kInset = 12;

// A half-transparent shade keeps the texts readable on any background picture.
void iShade(c_GUIB_Bitmap* surface, const GUIB_Rect& area) {
    c_GUIB_Bitmap shade(area.right - area.left, area.bottom - area.top);
    shade.SetDrawColor(kShade);
    shade.FillRect(0, 0, shade.GetWidth(), shade.GetHeight());
    shade.BlendRect(surface, area.left, area.top, 0, 0, shade.GetWidth(), shade.GetHeight());
}

class c_StartPage : public c_GUIB_Panel {
  public:
    explicit c_StartPage(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {}

    void Paint() override {
        c_GUIB_Panel::Paint();
        c_GUIB_Bitmap* surface = GetSurface();
        c_GUIB_Font* font = nullptr;
        // Without a surface or a default font only the base class's painting is done. The Release
        // at the end gives this font back, so a return added in between would have to release it
        // too.
        if (!surface || GetManager()->GetProperty(GUIB_PROP_DEFAULT_FONT, &font) != 0 || !font) return;
        // A large font without glyphs counts as absent. The heading pointer is borrowed, from
        // g_Installer or from font itself, so it gets no Release of its own.
        c_GUIB_Font* heading =
            g_Installer.largeFont && g_Installer.largeFont->GetGlyphCount() > 0 ? g_Installer.largeFont : font;
        iShade(surface, kHeader);
        iShade(surface, kPage);
        // Centres a single line in the header: 12 + 98 is 110, so a line height of 20 puts its top
        // at 45.
        const int32_t headingTop = (kHeader.top + kHeader.bottom - heading->GetLineHeight()) / 2;
        heading->iOutTextRect(surface, kTitle, ML_GetString(STR_WINDOW_TITLE),
                              GUIB_Rect{kHeader.left + kInset, headingTop, kHeader.right - kInset, kHeader.bottom});
        const int32_t text = g_Installer.setupMode == INST_MODE_MAINTENANCE ? STR_START_MAINTENANCE : STR_START_INSTALL;
        font->iOutTextRect(
            surface, kBody, ML_GetString(text),
            GUIB_Rect{kPage.left + kInset, kPage.top + kInset, kPage.right - kInset, kPage.bottom - kInset});
        font->iOutTextRect(
            surface, kStatus, "Press Esc or close the window to leave.",
            GUIB_Rect{kStatusLine.left + kInset, kStatusLine.top, kStatusLine.right, kStatusLine.bottom});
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
    // A picture without pixels is passed as null, which leaves the plain background colour.
    const GUIB_PanelBackground background{kBackground, picture->GetPixels() ? picture : nullptr,
                                          GUIB_BG_STRETCHED | GUIB_BG_REFERENCE};
    page->SetBackground(&background);
    // Gives up the reference held since new, so it has to come after SetBackground.
    picture->Release();
    page->SetFlags(GUIB_OF_FOCUSABLE);  // panels are not focusable by themselves
    page->SetFocus();
    return 0;
}
