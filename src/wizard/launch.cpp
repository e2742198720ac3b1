// Programs and addresses go through the platform layer, which runs Windows programs through Wine when it is there.
#include "wizard/launch.h"

#include "engine/state.h"
#include "guib/masterwindow.h"
#include "guib/widgets/messagebox.h"
#include "platform/process.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"

int INST_OpenAddress(const char* target) {
    if (plat::ShellOpen(target)) return 1;
    // Nothing on this computer opens addresses: the player is given the address to open by hand.
    if (g_App.desktop && target && *target) {
        char text[512];
        ML_FillText(text, sizeof text,
                    ML_GetTextOr(STR_NO_OPENER, "No program on this computer opens web addresses. Open this "
                                                "address in your web browser: %s"),
                    {target});
        MessageBox(g_App.desktop, "", text, 1, nullptr);
    }
    return 0;
}

int INST_StartProgram(const char* program, const char* workingFolder, bool wait) {
    return plat::RunProgram(program, workingFolder, wait) ? 1 : 0;
}

c_GUIB_MessageBox* INST_ExplainStartFailure(c_GUIB_Object* anywhere, const char* what) {
    if (!anywhere || plat::LastRunFailure() != plat::RunFailure::NeedsWine) return nullptr;
    c_GUIB_Object* root = anywhere->GetRoot();
    if (!root) {
        root = anywhere;
        root->AddRef();
    }
    // No string of the data files covers this host's own requirement, so the text is fixed.
    char text[512];
    StrFormatN(text, sizeof text,
               "%s is a Windows program. To run it on this computer, install Wine (for example with your "
               "distribution's package \"wine\") and start it again.",
               what && *what ? what : "The program");
    c_GUIB_MessageBox* box = MessageBox(root, "Wine is needed", text, 1, nullptr);
    root->Release();
    return box;
}
