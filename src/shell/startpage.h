// What the desktop shows until the installation wizard is part of the build: the product's name, what this build
// can do, and how to leave (Esc, or closing the window).
#pragma once

class c_GUIB_MasterWindow;

// Puts the page on the desktop and gives it the keyboard; 0 on success.
int INST_ShowStartPage(c_GUIB_MasterWindow* desktop);
