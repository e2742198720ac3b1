// The toolkit's message box in a window of its own. It works with the run's toolkit when it is up (its fonts and
// button captions), and starts the toolkit for itself before that (a system font stands in for the media's).
#include "shell/ownbox.h"

#include <algorithm>
#include <thread>

#include "engine/state.h"
#include "guib/labels.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/button.h"
#include "guib/widgets/messagebox.h"

namespace {

std::thread::id g_boxThread;  // the thread whose boxes this stands in for: the one with the window system

// The largest window the box is laid out in; the window then takes the box's own size.
constexpr int32_t kLayoutWidth = 560;
constexpr int32_t kLayoutHeight = 400;
constexpr uint32_t kWindowStyle = GUIB_WS_POPUP | GUIB_WS_CAPTION | GUIB_WS_BORDER | GUIB_WS_SYSMENU;

struct Asked {
    uint32_t mask = 0;  // the answer mask of the button chosen; 0 while none is
};

uint32_t iAnswered(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code == GUIB_EV_MESSAGEBOX_ANSWER) reinterpret_cast<Asked*>(user)->mask = uint32_t(a);
    return 0;
}

uint32_t iFlags(plat::Buttons buttons) {
    switch (buttons) {
        case plat::Buttons::Ok:
            return GUIB_MB_OK;
        case plat::Buttons::YesNo:
            return GUIB_MB_YES | GUIB_MB_NO;
        case plat::Buttons::YesNoCancel:
            return GUIB_MB_YES | GUIB_MB_NO | GUIB_MB_CANCEL;
        case plat::Buttons::RetryCancel:
        case plat::Buttons::OkCancel:
            return GUIB_MB_OK | GUIB_MB_CANCEL;
    }
    return GUIB_MB_OK;
}

plat::Answer iAnswer(plat::Buttons buttons, uint32_t mask) {
    switch (mask) {
        case GUIB_MB_OK:
            return buttons == plat::Buttons::RetryCancel ? plat::Answer::Retry : plat::Answer::Ok;
        case GUIB_MB_YES:
            return plat::Answer::Yes;
        case GUIB_MB_NO:
            return plat::Answer::No;
        default:
            break;
    }
    // Cancel, or the window closed: as Escape answers.
    switch (buttons) {
        case plat::Buttons::Ok:
            return plat::Answer::Ok;
        case plat::Buttons::YesNo:
            return plat::Answer::No;
        default:
            return plat::Answer::Cancel;
    }
}

// The box on `parent`, with Retry in the place of OK where the question is Retry or Cancel.
c_GUIB_MessageBox* iMakeBox(c_GUIB_Object* parent, const char* text, const char* caption, plat::Buttons buttons) {
    c_GUIB_MessageBox* box = MessageBox(parent, caption, text, iFlags(buttons), nullptr);
    if (box && buttons == plat::Buttons::RetryCancel && box->GetButton(0))
        box->GetButton(0)->SetText(GetLabel(GUIB_LABEL_RETRY));
    return box;
}

}  // namespace

bool APP_OwnMessageBox(const char* text, const char* caption, plat::Buttons buttons, plat::Answer* answer) {
    if (!answer || std::this_thread::get_id() != g_boxThread) return false;
    c_GUIB_Manager* manager = g_Installer.manager;
    const bool ownToolkit = manager == nullptr;
    if (ownToolkit) {
        const GUIB_InitOptions options{1};
        if (GUI_Init(&options, &manager) != 0 || !manager) return false;
    }

    // Laid out once in a large window without output, to learn the box's size; then shown in a window that size.
    GUIB_CreateInfo layout{.width = kLayoutWidth, .height = kLayoutHeight, .manager = manager};
    auto* measure = new c_GUIB_MasterWindow(&layout);
    c_GUIB_MessageBox* probe = iMakeBox(measure, text, caption, buttons);
    const int32_t width = probe ? std::max(probe->GetWidth(), 1) : 0;
    const int32_t height = probe ? std::max(probe->GetHeight(), 1) : 0;
    measure->Release();

    bool shown = false;
    if (width > 0) {
        GUIB_CreateInfo info{.width = width, .height = height, .manager = manager};
        auto* desktop = new c_GUIB_MasterWindow(&info);
        const GUIB_WindowParams window{kWindowStyle, 0, caption, nullptr};
        if (desktop->SetOutput(1, &window) == 0) {
            Asked asked;
            if (c_GUIB_MessageBox* box = iMakeBox(desktop, text, caption, buttons)) {
                box->AddHandler(iAnswered, GUIB_Param(&asked));
                shown = true;
                while (asked.mask == 0 && desktop->Update() != 0) plat::WaitForInput(10);
                *answer = iAnswer(buttons, asked.mask);
            }
        }
        desktop->Release();
    }
    if (ownToolkit) GUI_Exit();
    return shown;
}

void APP_InstallOwnMessageBox() {
    g_boxThread = std::this_thread::get_id();
    plat::SetMessageBoxFallback(APP_OwnMessageBox);
}
