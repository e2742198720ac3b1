// Whole-program test helpers: starting programs with an environment of their own and collecting what they print,
// the host tools they need, and a virtual X server for runs with real windows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// True when the program can be found on PATH.
bool OnPath(const char* program);

// A program started in the background, its standard output and error going to files.
struct Child {
    pid_t pid = -1;
    std::string outPath, errPath;
    std::string startError;  // why it could not be started
};
// Starts a program with this process's environment plus `extraEnvironment` ("NAME=value", replacing inherited
// entries of that name); standard input is empty.
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment);

struct ProgramRun {
    int exitCode = -1;          // 128 + the signal when one ended it
    bool stillRunning = false;  // it was still up when asked to terminate
    std::string out;
    std::string err;
};
// Waits for a started program. With `terminateAfterMs`, one still running then is sent SIGTERM (as a user
// closing it would); a program that ignores that is killed after a further ten seconds.
ProgramRun Finish(Child& child, int terminateAfterMs = 0);
// Spawn and Finish in one.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                      int terminateAfterMs = 0);
// True while the program runs (it has not been waited for).
bool IsRunning(const Child& child);

// Runs a tool to its end with this process's environment; its standard output, or "" when it failed.
std::string Capture(const std::vector<std::string>& args);

// A screenshot as 8-bit RGB, read from a binary PPM file (as `import ... ppm:FILE` writes it).
struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path);
    // 0xFFRRGGBB; 0 outside the picture.
    uint32_t At(int x, int y) const;
};

// A virtual X server (1024 x 768, 24 bits) on a display number nobody uses, for the life of the object.
class VirtualDisplay {
  public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool Ready() const { return pid_ > 0; }
    // ":91" and the like.
    const std::string& Name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace testsupport
