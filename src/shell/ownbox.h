// The program's own message box, drawn with the toolkit in a window of its own: the stand-in for the system's box
// where the system cannot show one (a desktop without the helper program its boxes need).
#pragma once

#include "platform/platform.h"

// Shows the box and waits for the person's answer: same caption, text and buttons as the system's box would have;
// closing the window answers as Escape does (Cancel, else No, else OK). False when it cannot be shown here: no
// window can be opened, or the call comes from a thread other than the one that installed it.
bool APP_OwnMessageBox(const char* text, const char* caption, plat::Buttons buttons, plat::Answer* answer);

// Makes APP_OwnMessageBox the platform's stand-in for the system's box, for boxes asked from the calling thread.
void APP_InstallOwnMessageBox();
