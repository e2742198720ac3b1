// Helpers of the engine tests (see engine_fixture.h).
#include "engine/engine_fixture.h"

#include <stdio.h>
#include <stdlib.h>
#ifdef _WIN32
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <objbase.h>
#include <shlobj.h>
// clang-format on
#undef RegEnumKey
#undef RegEnumValue
#undef RegOpenKey
#undef RegQueryValue
#undef SetCurrentDirectory
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>

namespace enginetest {

// An unresolvable path gives an empty string, so callers can test for empty instead of handling an
// error.
std::string Host(const std::string& winPath) {
    std::string host;
    return plat::ResolvePath(winPath.c_str(), &host) ? host : std::string();
}

// A failed ASSERT returns from this helper alone and marks the test failed; the caller carries on
// unless it checks HasFatalFailure().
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

// The same size and seed give the same bytes, so a test can regenerate the expected data instead
// of storing it.
std::string PatternBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    // Multiplying by an odd constant modulo 2^32 keeps different seeds in different states. Seed 0
    // starts at state 1.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned wraparound is intended. With seed 0 the first state is 1103527590, whose bits
        // from 16 up end in 6, giving 'g'. The added term shifts the alphabet every 64 bytes: a-h,
        // b-i, c-j, d-k, then a-h again at byte 256.
        state = state * 1103515245u + 12345u;
        // Runs of a few symbols: compressible, but not trivially.
        bytes[i] = static_cast<char>("abcdefgh"[(state >> 16) & 7] + ((i / 64) & 3));
    }
    return bytes;
}

#ifdef _WIN32
// Adds the quotes without escaping, so the text must not contain a double quote itself.
std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// Returns -1 and leaves *output alone if the pipe cannot be opened. The pipe carries stdout;
// callers that want stderr too add 2>&1 to the command.
int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = _popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    const int status = _pclose(pipe);
    if (output) *output = text;
    return status;
}
#else
// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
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
    // pclose returns a wait status, not an exit code: an exit with 3 must be unpacked to 3. A
    // shell ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

// Runs one copy to its end and returns what the worker reported. The worker gets pointers into
// this function's locals, so it must be joined before they are read or go out of scope.
WorkerRun RunWorker(KeyedList* list, const std::string& destination, InstallJournal* journal) {
    WorkerRun run;
    // A recognisable start value: if the worker never stores a name, the result still says
    // "untouched".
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
    params.journal = journal;
    params.failure = &run.failure;
    CopyWorker* worker = CopyThreadStart(&params);
    // EXPECT instead of ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_NE(worker, nullptr);
    EXPECT_EQ(EventWait(params.startedEvent, SYS_INFINITE), 0);
    // The join comes before closing the event and mutex and before copying the name, since the
    // worker may use all of them while it runs.
    CopyThreadJoin(worker);
    EventClose(params.startedEvent);
    MutexClose(params.progressMutex);
    run.currentName = name;
    return run;
}

#ifdef _WIN32
// Windows reads a link back with the shell's own link object; the fields are named as lnkinfo names them.
std::map<std::string, std::string> LinkFields(const std::string& linkHostPath, std::string* rawOutput) {
    std::map<std::string, std::string> fields;
    // S_FALSE (already initialised on this thread) counts as success and needs its own
    // CoUninitialize; a failure must not be balanced, hence the SUCCEEDED check at the end.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    // Widens char by char, which is right for ASCII paths.
    const std::wstring path(linkHostPath.begin(), linkHostPath.end());
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        char text[INFOTIPSIZE];
        int icon = 0;
        // Stores a field when the call returned exactly S_OK and left text. The buffer is emptied
        // before each call, so a getter that writes nothing cannot pass on the previous field's
        // value.
        const auto put = [&](const char* name, HRESULT result) {
            if (result == S_OK && text[0]) fields[name] = text;
        };
        text[0] = 0;
        WIN32_FIND_DATAA target{};
        put("Local path", link->GetPath(text, MAX_PATH, &target, SLGP_RAWPATH));
        // Size and attributes are stored whatever GetPath returned; target starts zeroed, so a
        // link without file data reads "0 bytes".
        fields["File size"] = std::to_string(target.nFileSizeLow) + " bytes";
        char attributes[16];
        snprintf(attributes, sizeof attributes, "0x%08lx", static_cast<unsigned long>(target.dwFileAttributes));
        fields["File attribute flags"] = attributes;
        text[0] = 0;
        put("Working directory", link->GetWorkingDirectory(text, MAX_PATH));
        text[0] = 0;
        put("Command line arguments", link->GetArguments(text, INFOTIPSIZE));
        text[0] = 0;
        put("Icon location", link->GetIconLocation(text, MAX_PATH, &icon));
        if (fields.count("Icon location")) fields["Icon index"] = std::to_string(icon);
        text[0] = 0;
        if (link->GetDescription(text, INFOTIPSIZE) == S_OK && text[0]) {
            // lnkinfo prints the description in UTF-8.
            wchar_t wide[INFOTIPSIZE];
            // One UTF-16 unit takes at most three bytes in UTF-8, so the converted text fits. The
            // length -1 in both conversions includes the terminator.
            char utf8[INFOTIPSIZE * 3];
            const int length = MultiByteToWideChar(1252, 0, text, -1, wide, INFOTIPSIZE);
            if (length > 0 && WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr) > 0)
                fields["Description"] = utf8;
        }
        const auto local = fields.find("Local path");
        // GetDriveType wants a root with its backslash: "C:\Dir\a.exe" is cut to "C:\". A UNC path
        // has no colon in second place and gets no drive type.
        if (local != fields.end() && local->second.size() >= 3 && local->second[1] == ':') {
            // Indexed by GetDriveType's result, so the order must follow its values 0 to 6.
            static const char* const kTypes[] = {
                "Unknown (0)", "No root directory (1)", "Removable (2)", "Fixed (3)", "Remote (4)",
                "CDROM (5)",   "RAM disk (6)"};
            const UINT type = GetDriveTypeA(local->second.substr(0, 3).c_str());
            if (type < 7) fields["Drive type"] = kTypes[type];
        }
    }
    if (file) file->Release();
    if (link) link->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    if (rawOutput) {
        // Rebuilt from the map, so the lines come in order of field name.
        rawOutput->clear();
        for (const auto& [name, value] : fields) *rawOutput += name + ": " + value + "\n";
    }
    return fields;
}

// Always returns true; a failed query shows in *reason. A non-zero status is tolerated when the
// output still names the hive. Both pointers must be valid.
bool WineRegQuery(const std::string& key, std::string* output, std::string* reason) {
    // The system's own reg tool (Wine's, in the Wine test run).
    const int status = RunCommand("reg query " + Quote("HKLM\\" + key) + " /s 2>&1", output);
    if (status != 0 && output->find("HKEY_LOCAL_MACHINE") == std::string::npos)
        *reason = "reg query failed (" + std::to_string(status) + "): " + *output;
    return true;
}

void WineStop() {}

namespace {

// Lines for a key and everything below it, as the hive file would hold them: "[key]" then "name=bytes" lines.
void DumpKey(const std::string& path, std::vector<std::string>* lines) {
    // A key that cannot be opened adds no lines.
    const plat::Handle key = plat::RegOpenKey(path.c_str(), false);
    if (key == plat::kNoHandle) return;
    std::string escaped;
    // Doubles the backslashes as the hive file does: Software\Microsoft becomes
    // [Software\\Microsoft].
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    lines->push_back("[" + escaped + "]");
    std::string name;
    for (uint32_t i = 0; plat::RegEnumValue(key, i, &name); ++i) {
        uint32_t type = 0, size = 0;
        // The first query has no buffer and asks for the size; the second fills a string of that
        // size.
        plat::RegQueryValue(key, name.c_str(), &type, nullptr, &size);
        std::string data(size, '\0');
        plat::RegQueryValue(key, name.c_str(), &type, data.data(), &size);
        lines->push_back("\"" + name + "\"=" + std::to_string(type) + ":" + data);
    }
    std::vector<std::string> children;
    // The names are collected first so that the key is closed before the recursion, which then
    // holds no chain of open parents.
    for (uint32_t i = 0; plat::RegEnumKey(key, i, &name); ++i) children.push_back(name);
    plat::RegCloseKey(key);
    for (const std::string& child : children) DumpKey(path + "\\" + child, lines);
}

}  // namespace

std::vector<std::string> HiveLines() {
    // The parts of the system's registry the program writes to, with their parents.
    std::vector<std::string> lines;
    for (const char* root : {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "Software\\Quorvant",
                             "System\\CurrentControlSet\\Control\\Session Manager"})
        DumpKey(root, &lines);
    return lines;
}
#else
// A failing lnkinfo gives an empty map, but *rawOutput is set before that check, so a test can
// still print the tool's message.
std::map<std::string, std::string> LinkFields(const std::string& linkHostPath, std::string* rawOutput) {
    std::map<std::string, std::string> fields;
    std::string output;
    const int status = RunCommand("lnkinfo " + Quote(linkHostPath) + " 2>&1", &output);
    if (rawOutput) *rawOutput = output;
    if (status != 0) return fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first colon, so "Local path : C:\Dir" keeps the drive's colon in its
        // value.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        // The first occurrence of a repeated name wins. A name with an empty value is kept.
        if (!key.empty() && !fields.count(key)) fields[key] = value;
    }
    return fields;
}

namespace {

constexpr const char* kWineLoader = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver";

// Wine's builtin reg tool, run from Wine's own library folder so that the prefix needs no copies of system files.
std::string WineRegTool() {
    // Read access is enough: the loader opens the tool as data. An empty result means no candidate
    // was found.
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/reg.exe",
                                  "/usr/lib/wine/x86_64-windows/reg.exe", "/usr/lib64/wine/x86_64-windows/reg.exe"})
        if (access(candidate, R_OK) == 0) return candidate;
    return {};
}

// Ends in a space so a program can follow directly. Such assignments apply to one shell command,
// so each Wine command needs its own copy.
std::string WineEnvironment() {
    // No update of the prefix (which would take minutes and rewrite it), no Mono or Gecko installers, no noise.
    return "WINEPREFIX=" + Quote(plat::PrefixPath()) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
}

}  // namespace

// False means Wine is not available here; true means the query was run, with *reason filled in if
// it failed.
bool WineRegQuery(const std::string& key, std::string* output, std::string* reason) {
    const std::string tool = WineRegTool();
    if (access(kWineLoader, X_OK) != 0 || tool.empty()) {
        *reason = "Wine's 64-bit loader or its reg tool is not installed";
        return false;
    }
    // Wine brings a prefix up to date unless told the prefix is managed elsewhere.
    std::ofstream(plat::PrefixPath() + "/.update-timestamp") << "disable\n";
    // The temporary stream above is closed at the end of its statement, so the marker is on disk
    // before Wine starts.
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
    // -k ends the prefix's server and -w waits until it is gone. The semicolon runs the wait even
    // when the kill reports failure, for instance with no server running.
    RunCommand(WineEnvironment() + kWineServer + " -k 2>/dev/null; " + WineEnvironment() + kWineServer +
               " -w 2>/dev/null");
}

// A missing system.reg gives an empty list.
std::vector<std::string> HiveLines() {
    std::vector<std::string> lines;
    std::ifstream in(plat::PrefixPath() + "/system.reg");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Wine writes a modification time after the bracket, which would differ between runs:
            // "[Software\\Foo] 1700000000" becomes "[Software\\Foo]". Searching from the end keeps
            // a bracket inside the key name.
            const size_t end = line.rfind(']');
            line = line.substr(0, end == std::string::npos ? line.size() : end + 1);
        }
        if (line.rfind("WINE REGISTRY", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

#endif

// Puts the global state back to a known start for each test. A failed ASSERT here skips the test
// body, yet TearDown still runs.
void EngineTest::SetUp() {
    media_ = testsupport::MakeTempDir();
    mediaWin_ = plat::HostToWindowsPath(media_);
    ASSERT_TRUE(plat::SetCurrentDirectory(mediaWin_.c_str()));
    // The parameters borrow the text of mediaWin_, a member, so it outlives this function.
    BF_InitParams params = {"*.cbf", mediaWin_.c_str(), nullptr, 1, 0, 0, 0};
    ASSERT_EQ(BF_Init(&params), 1);
    ML_FreeAll();
    // Must come before deleteOnExit is created, or the reset would wipe the new list's pointer.
    g_Installer = {};
    g_Wizard = {};
    g_Installer.deleteOnExit = DeleteOnExitCreate();
    g_CopyAbort.store(0);
    plat::SetMessageBoxAnswerer(nullptr);
}

void EngineTest::TearDown() {
    BF_Exit();
    // The list is null if SetUp stopped early.
    if (g_Installer.deleteOnExit) KL_Destroy(g_Installer.deleteOnExit, 1, 0);
    // Cleared so that a later TearDown, after a SetUp that failed before creating a new list, does
    // not destroy this one twice.
    g_Installer.deleteOnExit = nullptr;
    ML_FreeAll();
    plat::SetMessageBoxAnswerer(nullptr);
}

}  // namespace enginetest
