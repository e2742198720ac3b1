// Helpers of the engine tests (see engine_fixture.h).
#include "engine/engine_fixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace enginetest {

std::string Host(const std::string& winPath) {
    std::string host;
    return plat::ResolvePath(winPath.c_str(), &host) ? host : std::string();
}

void WriteArchive(const std::string& hostPath, const std::vector<Member>& members, uint32_t chunkSize) {
    bf::ArchiveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Create(hostPath, 0, &error)) << error;
    for (const Member& member : members) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(member.data.data());
        ASSERT_TRUE(
            writer.Add(bf::PrepareMember(member.name, bytes, member.data.size(), member.method, chunkSize, 0), &error))
            << error;
    }
    ASSERT_TRUE(writer.Finish(&error)) << error;
}

std::string PatternBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Runs of a few symbols: compressible, but not trivially.
        bytes[i] = static_cast<char>("abcdefgh"[(state >> 16) & 7] + ((i / 64) & 3));
    }
    return bytes;
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    const int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WorkerRun RunWorker(KeyedList* list, const std::string& destination) {
    WorkerRun run;
    char name[INST_PATH_SIZE] = "untouched";
    CopyParams params = {};
    params.startedEvent = EventCreate(0);
    params.progressMutex = MutexCreate(0);
    params.destination = destination.c_str();
    params.list = list;
    params.currentName = name;
    params.status = &run.status;
    params.currentSize = &run.currentSize;
    params.currentDone = &run.currentDone;
    params.totalSize = &run.totalSize;
    params.totalDone = &run.totalDone;
    CopyWorker* worker = CopyThreadStart(&params);
    EXPECT_NE(worker, nullptr);
    EXPECT_EQ(EventWait(params.startedEvent, SYS_INFINITE), 0);
    CopyThreadJoin(worker);
    EventClose(params.startedEvent);
    MutexClose(params.progressMutex);
    run.currentName = name;
    return run;
}

std::map<std::string, std::string> LinkFields(const std::string& linkHostPath, std::string* rawOutput) {
    std::map<std::string, std::string> fields;
    std::string output;
    const int status = RunCommand("lnkinfo " + Quote(linkHostPath) + " 2>&1", &output);
    if (rawOutput) *rawOutput = output;
    if (status != 0) return fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        if (!key.empty() && !fields.count(key)) fields[key] = value;
    }
    return fields;
}

namespace {

constexpr const char* kWineLoader = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver";

// Wine's builtin reg tool, run from Wine's own library folder so that the prefix needs no copies of system files.
std::string WineRegTool() {
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/reg.exe",
                                  "/usr/lib/wine/x86_64-windows/reg.exe", "/usr/lib64/wine/x86_64-windows/reg.exe"})
        if (access(candidate, R_OK) == 0) return candidate;
    return {};
}

std::string WineEnvironment() {
    // No update of the prefix (which would take minutes and rewrite it), no Mono or Gecko installers, no noise.
    return "WINEPREFIX=" + Quote(plat::PrefixPath()) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
}

}  // namespace

bool WineRegQuery(const std::string& key, std::string* output, std::string* reason) {
    const std::string tool = WineRegTool();
    if (access(kWineLoader, X_OK) != 0 || tool.empty()) {
        *reason = "Wine's 64-bit loader or its reg tool is not installed";
        return false;
    }
    // Wine brings a prefix up to date unless told the prefix is managed elsewhere.
    std::ofstream(plat::PrefixPath() + "/.update-timestamp") << "disable\n";
    const std::string command = "cd " + Quote(plat::PrefixPath()) + " && " + WineEnvironment() + "timeout 300 " +
                                kWineLoader + " " + Quote(tool) + " query " + Quote("HKLM\\" + key) + " /s 2>&1";
    const int status = RunCommand(command, output);
    if (status != 0 && output->find("HKEY_LOCAL_MACHINE") == std::string::npos) {
        *reason = "reg query failed (" + std::to_string(status) + "): " + *output;
        return true;  // Wine is there: a failure is the test's business
    }
    return true;
}

void WineStop() {
    if (access(kWineServer, X_OK) != 0) return;
    RunCommand(WineEnvironment() + kWineServer + " -k 2>/dev/null; " + WineEnvironment() + kWineServer +
               " -w 2>/dev/null");
}

std::vector<std::string> HiveLines() {
    std::vector<std::string> lines;
    std::ifstream in(plat::PrefixPath() + "/system.reg");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t end = line.rfind(']');
            line = line.substr(0, end == std::string::npos ? line.size() : end + 1);
        }
        if (line.rfind("WINE REGISTRY", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

void EngineTest::SetUp() {
    media_ = testsupport::MakeTempDir();
    mediaWin_ = plat::HostToWindowsPath(media_);
    ASSERT_TRUE(plat::SetCurrentDirectory(mediaWin_.c_str()));
    BF_InitParams params = {"*.cbf", mediaWin_.c_str(), nullptr, 1, 0, 0, 0};
    ASSERT_EQ(BF_Init(&params), 1);
    ML_FreeAll();
    g_Installer = {};
    g_Wizard = {};
    g_Installer.deleteOnExit = DeleteOnExitCreate();
    g_CopyAbort.store(0);
    plat::SetMessageBoxAnswerer(nullptr);
}

void EngineTest::TearDown() {
    BF_Exit();
    if (g_Installer.deleteOnExit) KL_Destroy(g_Installer.deleteOnExit, 1, 0);
    g_Installer.deleteOnExit = nullptr;
    ML_FreeAll();
    plat::SetMessageBoxAnswerer(nullptr);
}

}  // namespace enginetest
