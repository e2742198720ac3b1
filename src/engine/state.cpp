// The one instance of the installer state and the wizard's settings, zero until start-up and wizard fill them.
#include "engine/state.h"

INST_InstallerState g_Installer = {};
INST_WizardSettings g_WizardSettings = {};
