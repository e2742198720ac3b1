// A desktop with coloured panels in a real window, for checks under a virtual X server: it prints "ready" once
// the first frame is shown and "clicked <id>" for every left-button press an object receives, and runs the main
// loop until the window is closed (or for at most a minute).
#include <cstdio>

#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "platform/platform.h"

namespace {

class ClickPanel : public c_GUIB_Panel {
  public:
    ClickPanel(c_GUIB_Object* parent, c_GUIB_Manager* manager, uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
               uint32_t colour)
        : c_GUIB_Panel(Pointer(GUIB_CreateInfo{x, y, w, h, id, 0, parent, manager, nullptr, 0})) {
        GUIB_PanelBackground background{colour, nullptr, GUIB_BG_TOPLEFT};
        SetBackground(&background);
        SetFrameStyle(0);
    }
    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t, const GUIB_Rect*) override {
        if (kind != GUIM_LBUTTONDOWN || !point) return;
        printf("clicked %u at %d,%d\n", GetId(), point->x, point->y);
        fflush(stdout);
    }

  private:
    // The record lives until the end of the constructor's initialisation, which is all the base needs.
    static const GUIB_CreateInfo* Pointer(const GUIB_CreateInfo& info) { return &info; }
};

}  // namespace

int main() {
    c_GUIB_Manager* manager = nullptr;
    GUIB_InitOptions options{0};
    GUI_Init(&options, &manager);
    GUIB_CreateInfo info{0, 0, 640, 284, 1, 0, nullptr, manager, nullptr, 0};
    auto* desktop = new c_GUIB_MasterWindow(&info);
    new ClickPanel(desktop, manager, 100, 0, 0, 640, 284, 0xFF2040C0u);    // blue background
    new ClickPanel(desktop, manager, 101, 40, 40, 200, 100, 0xFFE02020u);  // red
    auto* green = new ClickPanel(desktop, manager, 102, 300, 60, 200, 120, 0xFF20C040u);
    new ClickPanel(green, manager, 103, 20, 20, 60, 40, 0xFFF0E020u);  // yellow, inside the green one
    GUIB_WindowParams params{GUIB_WS_DEFAULT, 0, "GUI panels", nullptr};
    if (desktop->SetOutput(1, &params) != 0) {
        fprintf(stderr, "gui_panels: no window\n");
        return 2;
    }
    const uint32_t start = plat::TickCount();
    int frames = 0;
    while (desktop->Update()) {
        if (++frames == 5) {
            printf("ready\n");
            fflush(stdout);
        }
        if (plat::TickCount() - start > 60000) break;
        plat::WaitForInput(10);
    }
    printf("closed\n");
    fflush(stdout);
    desktop->Release();
    GUI_Exit();
    return 0;
}
