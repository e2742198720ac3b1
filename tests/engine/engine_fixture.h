// Shared pieces of the engine tests: a fixture with BigFile started over a media folder of its own, the engine's
// state reset, and helpers for archives, the copy worker, shell commands, lnkinfo and Wine's reg tool.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "support/testsupport.h"

namespace enginetest {

// Host path of a Windows path ("" when it cannot be mapped).
std::string Host(const std::string& winPath);
// A member to put into a test archive.
struct Member {
    std::string name;
    std::string data;
    bf::PackMethod method = bf::PackMethod::Lzw;
};
// Writes a CBF archive (version 0) to a host path; fails the test on error.
void WriteArchive(const std::string& hostPath, const std::vector<Member>& members, uint32_t chunkSize = 4096);
// Bytes with a recognisable pattern that compress only moderately.
std::string PatternBytes(size_t size, uint32_t seed);

// Runs a shell command; its exit status, with standard output in *output when asked.
int RunCommand(const std::string& command, std::string* output = nullptr);
std::string Quote(const std::string& text);

// Progress of one worker run.
struct WorkerRun {
    uint32_t status = 0, currentSize = 0, currentDone = 0, totalSize = 0, totalDone = 0;
    std::string currentName;
    CopyFailure failure{};
};
// Copies the list to the destination folder with the worker on its own thread and waits for its end.
WorkerRun RunWorker(KeyedList* list, const std::string& destination, InstallJournal* journal = nullptr);

// Fields lnkinfo reports for a link ("Local path", "Working directory", "Command line arguments", "Icon location",
// "Description", ...), keyed by their names as lnkinfo prints them.
std::map<std::string, std::string> LinkFields(const std::string& linkHostPath, std::string* rawOutput = nullptr);

// Wine's own `reg query` of a key under HKEY_LOCAL_MACHINE in the current prefix. False (with the reason) when
// Wine is not installed.
bool WineRegQuery(const std::string& key, std::string* output, std::string* reason);
// Stops the prefix's Wine server so the prefix can be removed.
void WineStop();

// Every (key, value) of the prefix's hive file, time stamps left out: "[key]" lines and value lines in order.
std::vector<std::string> HiveLines();

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string media_;     // host path of the media folder (BigFile's program folder)
    std::string mediaWin_;  // the same as a Windows path
};

}  // namespace enginetest
