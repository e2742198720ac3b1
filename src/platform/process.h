// Programs the setup starts: a program run in its own working folder (the extra programs after installing, the
// installed game), a target handed to the desktop's opener (web addresses), and the probe of a system library.
#pragma once

#include <functional>

namespace plat {

// Starts the program file (a Windows path) with the given working folder (a Windows path, or null/empty for the
// program's own folder). A Windows executable runs through Wine when Wine is installed; anything else is executed
// directly and is given its execute bit first. With `wait` the call returns once the program has ended, calling
// `whileWaiting` (when given) about a hundred times a second meanwhile, so the caller can keep its window painted.
// False when the program cannot be started.
bool RunProgram(const char* programPath, const char* workingFolder, bool wait,
                const std::function<void()>& whileWaiting = {});

// Why the last RunProgram of the calling thread failed, so a caller can tell the user more than "it did not start".
enum class RunFailure {
    None,         // the last start worked
    NotFound,     // the program file or the working folder is missing
    NeedsWine,    // a Windows program, and Wine is not installed
    CannotStart,  // the system refused to start it
};
RunFailure LastRunFailure();

// Lets a program that was copied into place be started like any program of this host: a native program (an
// executable of this host or a script) gets the execute bits that match its read bits; a Windows program is left
// as it is, since Wine starts it without them. True when the file is a native program that can now be run.
bool MarkExecutable(const char* programPath);

// Opens a web address or a file with the desktop's handler for it. False when the opener cannot be started.
bool ShellOpen(const char* target);

// True when a library of that file name could be loaded from the system folder.
bool SystemLibraryExists(const char* name);

}  // namespace plat
