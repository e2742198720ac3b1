// The entry point's own pieces: single instance, the crash record, the source folder taken from the command line,
// and the whole run from start-up through the main loop to shut-down. The application state it fills (g_App)
// lives in engine/state.h, where the wizard and the engine reach it too.
#pragma once

#include <cstdint>

#include "engine/state.h"

// Writes the crash record from the breadcrumb, the local time and the exception code, and lets go of the
// instance lock so a new copy can start. Runs inside the fault signal handler: async-signal-safe. Answers 1.
int APP_CrashFilter(uint32_t exceptionCode);
// Makes APP_CrashFilter the handler of fatal faults.
void APP_InstallCrashFilter();

// Fills the program path and the source folder from the command line (only its first token is used).
void APP_ParseCommandLine(const char* commandLine);

// The whole run: 0 after a normal run, -1 when the setup could not start (or already runs).
int APP_Main(int argc, char** argv);
