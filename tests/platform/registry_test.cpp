// The registry hive: values of every type through the hive file and back, names whatever their case, the exact
// text Wine reads, atomic saves, damaged files, the crash journal and deletion at restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/posix/regtext.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Exercises the registry hive from both ends: values go in through the handle calls and are
// checked in the file's text, or text is put in the file and checked through the handles.
// Replacing the file between calls makes the library read it again, and handles opened earlier are
// expected to keep working across that. The text tests skip handles and files and run the parser
// and the writer directly on strings. The restart tests change SETUP_BOOT_ID to play a reboot, so
// the request has to be recorded under one value before it is carried out under another.
std::string HiveFile() {
    return plat::PrefixPath() + "/system.reg";
}

// Replaces the hive file by a copy of itself: the next call reads it from disk again.
void ForceReload() {
    // The text is read in full before anything is written. The copy lies beside the hive, so the
    // rename stays on one file system and swaps the file in one step, with no half-written hive to
    // be seen.
    const std::string text = testsupport::ReadFile(HiveFile());
    testsupport::WriteFile(HiveFile() + ".copy", text);
    fs::rename(HiveFile() + ".copy", HiveFile());
}

// Drops whatever the hive held before, including keys set earlier in the test. Handles should be
// opened after this call if their keys are to come from the new text.
void SetHiveText(const std::string& text) {
    testsupport::WriteFile(HiveFile() + ".copy", text);
    fs::rename(HiveFile() + ".copy", HiveFile());
}

// Asks twice: first without a buffer to learn the size, then with one of exactly that size. The
// result keeps embedded and trailing NULs, so callers compare whole byte strings and must spell
// out the terminator they expect.
std::string Query(plat::Handle key, const char* name, uint32_t* type = nullptr) {
    uint32_t size = 0;
    if (!plat::RegQueryValue(key, name, type, nullptr, &size)) return "<missing>";
    std::string data(size, '\0');
    EXPECT_TRUE(plat::RegQueryValue(key, name, type, data.data(), &size));
    return data;
}

// The stored size is that of the string, so a terminator is stored only if the caller put it in. A
// failed ASSERT here leaves this helper, not the calling test, which runs on with the failure
// recorded.
void Set(plat::Handle key, const char* name, uint32_t type, const std::string& data) {
    ASSERT_TRUE(plat::RegSetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()))) << name;
}

std::vector<std::string> DamagedCopies() {
    std::vector<std::string> copies;
    // rfind with position 0 matches at the start of the name only. The hive itself and its
    // temporary files do not count. Directory order is unspecified, so callers rely on the count
    // or on a single entry.
    for (const auto& entry : fs::directory_iterator(plat::PrefixPath()))
        if (entry.path().filename().string().rfind("system.reg.damaged-", 0) == 0) copies.push_back(entry.path());
    return copies;
}

TEST(PlatformRegistry, RoundTripsEveryValueTypeThroughTheHiveFile) {
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
    };
    std::string binary;
    // The cast wraps at 256: i = 36 gives 252, i = 37 gives 259 and so byte 3. The blob thus holds
    // a zero byte and bytes above 127, which a text file must not mangle.
    for (int i = 0; i < 100; ++i) binary += static_cast<char>(i * 7);
    // Little-endian 0x8000002a. The length is given because the bytes contain NULs, and the top
    // bit is set to catch a sign going wrong on the way through the text.
    const std::string dword("\x2a\x00\x00\x80", 4);
    // Lengths are explicit wherever the data holds NULs. Some literals are split because a hex
    // escape swallows every hex digit after it: "\x01" followed directly by 7 would be one
    // character. "Unterminated" must come back as three bytes with no NUL added, and type 11 must
    // keep its number although no named constant is used for it.
    const Case cases[] = {
        {"Path", plat::kRegString, std::string("C:\\Games\\\"Quoted\" [x]\0", 23)},
        {"Western", plat::kRegString, std::string("caf\xe9 \x80 \x9f\xff\0", 11)},
        {"Controls", plat::kRegString,
         std::string("a\tb\nc\x01"
                     "7\0",
                     8)},
        {"Empty", plat::kRegString, std::string("\0", 1)},
        {"Unterminated", plat::kRegString, "abc"},
        {"Count", plat::kRegDword, dword},
        {"Blob", plat::kRegBinary, binary},
        {"NoBytes", plat::kRegBinary, ""},
        {"Expand", plat::kRegExpandString, std::string("%ProgramFiles%\\X\0", 17)},
        {"Multi", plat::kRegMultiString, std::string("a\0b c\0\0", 7)},
        {"", plat::kRegString, std::string("default\0", 8)},
        {"Other", 11, std::string("12345678", 8)},
    };
    plat::Handle key = plat::RegOpenKey("Software\\RoundTrip\\Values", true);
    ASSERT_NE(key, plat::kNoHandle);
    for (const Case& c : cases) Set(key, c.name, c.type, c.data);
    // The key stays open over the reload, so the queries below also show that a handle finds its
    // key again in a freshly parsed hive.
    ForceReload();
    for (const Case& c : cases) {
        uint32_t type = 0;
        EXPECT_EQ(Query(key, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // A short buffer gets what fits and learns the full size.
    char small[4] = {};
    uint32_t size = sizeof small;
    // The call succeeds although only 4 of the 23 bytes fit. A caller learns of the cut only by
    // comparing the returned size with the size of its buffer.
    ASSERT_TRUE(plat::RegQueryValue(key, "Path", nullptr, small, &size));
    EXPECT_EQ(size, 23u);
    EXPECT_EQ(std::string(small, 4), "C:\\G");
    plat::RegCloseKey(key);
}

TEST(PlatformRegistry, FindsKeysAndValuesWhateverTheirCase) {
    // The trailing backslash is accepted and adds no empty key name: the same key is found below
    // without it.
    plat::Handle key = plat::RegOpenKey("Software\\Quorvant\\Selvaran\\", true);
    ASSERT_NE(key, plat::kNoHandle);
    Set(key, "InstallPath", plat::kRegString, std::string("C:\\x\0", 5));
    plat::RegCloseKey(key);
    // Without the reload the lookup could be answered from memory. Now the names have to survive
    // the file and still match in another case.
    ForceReload();
    key = plat::RegOpenKey("SOFTWARE\\quorvant\\SELVARAN", false);
    ASSERT_NE(key, plat::kNoHandle);
    EXPECT_EQ(Query(key, "INSTALLPATH"), std::string("C:\\x\0", 5));
    std::string name;
    ASSERT_TRUE(plat::RegEnumValue(key, 0, &name));
    EXPECT_EQ(name, "InstallPath");
    // Index 1 is past the end, so exactly one value exists. A duplicate made by a different
    // spelling would show up here.
    EXPECT_FALSE(plat::RegEnumValue(key, 1, &name));
    Set(key, "installpath", plat::kRegString, std::string("y\0", 2));  // replaces, keeping the first spelling
    ASSERT_TRUE(plat::RegEnumValue(key, 0, &name));
    EXPECT_EQ(name, "InstallPath");
    plat::RegCloseKey(key);

    const plat::Handle parent = plat::RegOpenKey("software\\QUORVANT", false);
    ASSERT_TRUE(plat::RegEnumKey(parent, 0, &name));
    EXPECT_EQ(name, "Selvaran");
    EXPECT_EQ(plat::RegOpenKey("Software\\Quorvant\\Missing", false), plat::kNoHandle);
    EXPECT_FALSE(plat::RegDeleteKey("Software\\Quorvant"));  // it has a subkey
    EXPECT_TRUE(plat::RegDeleteSubKey(parent, "selvaran"));
    EXPECT_FALSE(plat::RegEnumKey(parent, 0, &name));
    // No handle does not stand for the root of the hive: a delete relative to it is refused.
    EXPECT_FALSE(plat::RegDeleteSubKey(plat::kNoHandle, "Software"));
    plat::RegCloseKey(parent);
    // Succeeds where the same delete failed above, because the subkey is gone by now.
    EXPECT_TRUE(plat::RegDeleteKey("SOFTWARE\\Quorvant"));
    EXPECT_EQ(plat::RegOpenKey("Software\\Quorvant", false), plat::kNoHandle);
}

TEST(PlatformRegistry, WritesTheTextLayoutWineReads) {
    const plat::Handle key = plat::RegOpenKey("Software\\Vendor\\Game", true);
    ASSERT_NE(key, plat::kNoHandle);
    Set(key, "", plat::kRegString, std::string("default value\0", 14));
    Set(key, "Path", plat::kRegString, std::string("C:\\Games\\X\0", 11));
    Set(key, "Quote", plat::kRegString, std::string("say \"hi\"\0", 9));
    Set(key, "Count", plat::kRegDword, std::string("\x2a\0\0\0", 4));
    Set(key, "Blob", plat::kRegBinary, "\x01\x02\xff");
    Set(key, "Exp", plat::kRegExpandString, std::string("%ProgramFiles%\\X\0", 17));
    Set(key, "Multi", plat::kRegMultiString, std::string("a\0b\0\0", 5));
    // Byte 0x80 is the euro sign in Windows-1252, so the file must show U+20AC, not U+0080. The
    // digit 1 after it is itself a hex digit: the four-digit escape in \x20ac1 keeps it apart from
    // the code.
    Set(key, "Euro", plat::kRegString,
        std::string("\x80"
                    "1\xe9\0",
                    4));
    // A control character is written as three octal digits, so byte 1 followed by the character 1
    // becomes \0011 and reads back as two characters.
    Set(key, "Tab", plat::kRegString,
        std::string("a\tb\x01"
                    "1\0",
                    6));
    // No terminator here. The quoted form implies one, so this string has to be written as raw
    // UTF-16 bytes, hex(1):61,00,62,00, to come back without it.
    Set(key, "Raw", plat::kRegString, "ab");
    plat::RegCloseKey(key);
    // Created and closed with no values, to check below that an empty key still gets its section.
    plat::RegCloseKey(plat::RegOpenKey("Software\\Vendor\\Empty", true));

    const std::string text = testsupport::ReadFile(HiveFile());
    EXPECT_EQ(text.rfind("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n", 0), 0u);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        text, match, std::regex(R"(\n\[Software\\\\Vendor\\\\Game\] (\d+)\n#time=([0-9a-f]+)\n)", std::regex::icase)));
    const uint64_t unix = std::stoull(match[1]);
    const uint64_t fileTime = std::stoull(match[2], nullptr, 16);
    // The #time line counts 100-nanosecond steps since 1601, the section header seconds since
    // 1970, and both must tell the same moment. For example 0x1db4e8448b48000 / 10000000 is
    // 13378694400, less 11644473600 gives 1734220800.
    EXPECT_EQ(fileTime / 10000000 - 11644473600ull, unix);
    EXPECT_NEAR(static_cast<double>(unix), static_cast<double>(time(nullptr)), 120);
    // Searched for as one block, so order counts as well: the default value first, then the names
    // sorted, not in the order they were set. In "Multi" the last NUL of the list is implied, so
    // five bytes are written as a\0b\0.
    const std::string values =
        "@=\"default value\"\n"
        "\"Blob\"=hex:01,02,ff\n"
        "\"Count\"=dword:0000002a\n"
        "\"Euro\"=\"\\x20ac1\\xe9\"\n"
        "\"Exp\"=str(2):\"%ProgramFiles%\\\\X\"\n"
        "\"Multi\"=str(7):\"a\\0b\\0\"\n"
        "\"Path\"=\"C:\\\\Games\\\\X\"\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\n"
        "\"Raw\"=hex(1):61,00,62,00\n"
        "\"Tab\"=\"a\\tb\\0011\"\n";
    EXPECT_NE(text.find(values), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\[Software\\\\Vendor\\\\Empty\] )", std::regex::icase)));
    // A key with only subkeys exists through them and has no section of its own.
    EXPECT_EQ(text.find("[Software\\\\Vendor] "), std::string::npos);
    EXPECT_EQ(text.find("[Software] "), std::string::npos);
}

TEST(PlatformRegistryText, ReadsWhatWineWritesAndWritesItBackTheSame) {
    // Covers what the writer must reproduce: escaped brackets in a key name, class and link lines,
    // hex data wrapped with a backslash and a two-space indent, and an architecture other than the
    // win64 of a new hive.
    const std::string wine =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to \\\\Machine\n"
        "\n"
        "#arch=win32\n"
        "\n"
        "[Software\\\\A\\[b\\]] 1734220800\n"
        "#time=1db4e8448b48000\n"
        "#class=\"Shell\"\n"
        "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
        "  16,17,18,19,1a\n"
        "\"Oct\"=\"\\0012A\\xe9z\"\n"
        "\"Wide\"=\"\\x4e2d\"\n"
        "\n"
        "[System\\\\CurrentControlSet] 1734220800\n"
        "#time=1db4e8448b48000\n"
        "#link\n"
        "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,\\\n"
        "  00,5c,00,4d,00,61,00,63,00,68,00,69,00,6e,00,65,00,5c,00,53,00,79,00,73,00,\\\n"
        "  74,00,65,00,6d,00,5c,00,43,00,6f,00,6e,00,74,00,72,00,6f,00,6c,00,53,00,65,\\\n"
        "  00,74,00,30,00,30,00,31,00\n";
    plat::posix::HiveText hive;
    plat::posix::ParseHiveText(wine.data(), wine.size(), &hive);
    EXPECT_FALSE(hive.damaged);
    EXPECT_EQ(hive.arch, "win32");
    // The maps are indexed by the lower-case name, while the spelling from the file is kept in the
    // key's own name field.
    const auto& software = hive.root.subkeys.at(u"software");
    const auto& key = software->subkeys.at(u"a[b]");
    EXPECT_EQ(key->name, u"A[b]");
    EXPECT_EQ(key->modified, 0x1db4e8448b48000ull);
    // 22 bytes stand on the first line, 00 to 15 in hex, and 5 on the continued one.
    EXPECT_EQ(key->values.at(u"long").data.size(), 27u);
    // Strings are held as UTF-16LE with a two-byte terminator. \001 ends after three octal digits,
    // leaving 2 and A as text, and \xe9 ends at z, which is no hex digit: six units, 12 bytes.
    EXPECT_EQ(key->values.at(u"oct").data, (std::vector<uint8_t>{1, 0, '2', 0, 'A', 0, 0xe9, 0, 'z', 0, 0, 0}));
    EXPECT_EQ(key->values.at(u"wide").data, (std::vector<uint8_t>{0x2d, 0x4e, 0, 0}));
    EXPECT_TRUE(hive.root.subkeys.at(u"system")->subkeys.at(u"currentcontrolset")->IsLink());
    // What Wine wrote comes back byte for byte.
    EXPECT_EQ(plat::posix::WriteHiveText(hive.root, hive.arch), wine);
}

TEST(PlatformRegistry, FollowsWineLinkKeysToTheControlSet) {
    SetHiveText(
        "WINE REGISTRY Version 2\n\n"
        "[System\\\\ControlSet001\\\\Control] 1734220800\n"
        "\n[System\\\\CurrentControlSet] 1734220800\n#link\n"
        "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,45,00,47,00,49,00,53,00,54,00,52,00,59,00,5c,00,4d,00,41,00,43,\\\n"
        "  00,48,00,49,00,4e,00,45,00,5c,00,53,00,79,00,73,00,74,00,65,00,6d,00,5c,00,43,00,6f,00,6e,00,74,00,72,\\\n"
        "  00,6f,00,6c,00,53,00,65,00,74,00,30,00,30,00,31,00\n");
    // The path goes through the link and its last key does not exist yet, so creation has to
    // follow the link before it adds anything.
    const plat::Handle key = plat::RegOpenKey("System\\CurrentControlSet\\Control\\Session Manager", true);
    ASSERT_NE(key, plat::kNoHandle);
    Set(key, "X", plat::kRegDword, std::string("\1\0\0\0", 4));
    plat::RegCloseKey(key);
    const std::string text = testsupport::ReadFile(HiveFile());
    // The new key belongs under the link's target. A section below the link's own name would split
    // the settings between two trees.
    EXPECT_NE(text.find("[System\\\\ControlSet001\\\\Control\\\\Session Manager] "), std::string::npos) << text;
    EXPECT_EQ(text.find("[System\\\\CurrentControlSet\\\\Control"), std::string::npos);
}

TEST(PlatformRegistry, AnInterruptedSaveLeavesThePreviousHiveIntact) {
    const plat::Handle key = plat::RegOpenKey("Software\\Atomic", true);
    Set(key, "Before", plat::kRegString, std::string("kept\0", 5));
    const std::string before = testsupport::ReadFile(HiveFile());
    // A save cut short before its rename leaves a stray temporary file: it changes nothing.
    testsupport::WriteFile(HiveFile() + ".tmp-999999-1", "WINE REGISTRY Version 2\n[Software\\\\Atomic] 1\n\"Be");
    // Makes the next query parse the disk again while the stray temporary file lies beside the
    // hive.
    ForceReload();
    EXPECT_EQ(Query(key, "Before"), std::string("kept\0", 5));

    // A save whose writing fails (the file size limit stops it) leaves the old file as it was.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which is the case under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Leaves room for the old hive and 16 bytes more. The 4096 new bytes take several times that
    // as hex text, so the save must fail partway.
    tight.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const std::string big(4096, 'x');
    const bool saved = plat::RegSetValue(key, "Big", plat::kRegBinary, big.data(), 4096);
    // Lifted before the checks, since the limit holds for the whole process and would also stop
    // other files the test run writes.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::ReadFile(HiveFile()), before);
    EXPECT_EQ(Query(key, "Big"), "<missing>");  // the change that was not saved is not pretended either
    EXPECT_EQ(Query(key, "Before"), std::string("kept\0", 5));
    EXPECT_FALSE(plat::RegHiveWasDamaged());
    plat::RegCloseKey(key);
}

TEST(PlatformRegistry, ADamagedHiveLoadsWhatItCanAndItsOriginalIsKept) {
    // One sound value among three kinds of damage: a number that is not hex, a line that is no
    // entry, and a string cut off before its closing quote. The sound value must survive its
    // neighbours.
    const std::string damaged =
        "WINE REGISTRY Version 2\n\n"
        "[Software\\\\Good] 1734220800\n"
        "\"Name\"=\"value\"\n"
        "\"Bad\"=dword:zz\n"
        "garbage \x01\xff line\n"
        "[Software\\\\Cut] 1734220800\n"
        "\"Half\"=\"unfinished";
    SetHiveText(damaged);
    const plat::Handle key = plat::RegOpenKey("Software\\Good", false);
    ASSERT_NE(key, plat::kNoHandle);
    EXPECT_EQ(Query(key, "Name"), std::string("value\0", 6));
    EXPECT_EQ(Query(key, "Bad"), "<missing>");
    EXPECT_TRUE(plat::RegHiveWasDamaged());
    EXPECT_TRUE(DamagedCopies().empty());  // reading alone changes nothing on disk
    // The first save after a damaged load would overwrite the lines the parser dropped, so the
    // original has to be set aside by then, byte for byte.
    Set(key, "New", plat::kRegDword, std::string("\1\0\0\0", 4));
    const std::vector<std::string> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(copies[0]), damaged);
    ForceReload();
    // The saved file holds only what was understood, so reading it again finds no damage.
    EXPECT_FALSE(plat::RegHiveWasDamaged());
    EXPECT_EQ(Query(key, "Name"), std::string("value\0", 6));
    // Later saves keep no further copies.
    Set(key, "Newer", plat::kRegDword, std::string("\2\0\0\0", 4));
    EXPECT_EQ(DamagedCopies().size(), 1u);
    plat::RegCloseKey(key);
}

TEST(PlatformRegistryText, SurvivesGarbage) {
    // Input that stops inside a header, an escape or a continued line, numbers too large for their
    // type, and a value before any key. The first sample needs its length because it begins with
    // NULs.
    const std::string samples[] = {
        std::string("\0\0\0\xff\xfe[\\", 8),
        "WINE REGISTRY Version 2\n[",
        "WINE REGISTRY Version 2\n[a\\",
        "WINE REGISTRY Version 2\n[a] 99999999999999999999999\n\"x\"=hex(ffffffffff):01\n\"y\"=str(7):",
        "WINE REGISTRY Version 2\n[a]\n\"v\"=hex:01,\\\n",
        "WINE REGISTRY Version 2\n[a]\n\"v\"=\"\\x\\0\\777\\",
        "WINE REGISTRY Version 2\n\"orphan\"=\"value\"\n#time=zz\n",
    };
    for (const std::string& sample : samples) {
        plat::posix::HiveText hive;
        plat::posix::ParseHiveText(sample.data(), sample.size(), &hive);
        EXPECT_TRUE(hive.damaged) << sample;
        // The result is not looked at: the point is that a tree built from broken text can still
        // be written without a crash.
        plat::posix::WriteHiveText(hive.root, hive.arch);
    }
}

TEST(PlatformRegistry, FoldsTheCrashJournalIntoTheHive) {
    SetHiveText("WINE REGISTRY Version 2\n");
    const char* keyPath = "SOFTWARE\\Quorvant\\SL_Install";
    plat::SetCrashFilter(nullptr);  // makes sure the journal's place is known
    // Ten bytes: the nine characters and the terminator.
    plat::CrashJournalWrite(keyPath, "Message", plat::kRegString, "BF_Exit()", 10);
    const uint32_t code = 0xC0000005u;
    plat::CrashJournalWrite(keyPath, "Exception code", plat::kRegDword, &code, 4);
    const std::string journal = plat::posix::CrashJournalPath();
    ASSERT_TRUE(fs::exists(journal));
    // Opened without leave to create, in a hive that lacked the key. Success means that opening
    // has already taken in the journal.
    const plat::Handle key = plat::RegOpenKey(keyPath, false);
    ASSERT_NE(key, plat::kNoHandle);
    EXPECT_EQ(Query(key, "Message"), std::string("BF_Exit()\0", 10));
    EXPECT_EQ(Query(key, "Exception code"), std::string("\x05\0\0\xc0", 4));
    // Gone once folded in, so old crash values cannot be applied again over later changes.
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_NE(testsupport::ReadFile(HiveFile()).find("\"Exception code\"=dword:c0000005"), std::string::npos);
    plat::RegCloseKey(key);
}

TEST(PlatformRegistry, SeesWhatAnotherProcessWrote) {
    const plat::Handle key = plat::RegOpenKey("Software\\Shared", true);
    Set(key, "Parent", plat::kRegDword, std::string("\1\0\0\0", 4));
    const pid_t child = fork();
    if (child == 0) {
        const plat::Handle mine = plat::RegOpenKey("software\\shared", false);
        const uint32_t value = 2;
        // _exit skips the exit handlers and buffered output inherited from the parent, which would
        // otherwise run or print twice. The exit code carries the result back.
        _exit(mine != plat::kNoHandle && plat::RegSetValue(mine, "Child", plat::kRegDword, &value, 4) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's handle and its loaded hive are older than the child's write, so the change of
    // the file has to be noticed. The next check shows that the child's save kept the parent's
    // value.
    EXPECT_EQ(Query(key, "Child"), std::string("\2\0\0\0", 4));
    EXPECT_EQ(Query(key, "Parent"), std::string("\1\0\0\0", 4));
    plat::RegCloseKey(key);
}

TEST(PlatformRestart, DeletesRequestedFilesOnlyAfterTheMachineRestarted) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/setup.tmp", "x");
    const std::string win = plat::HostToWindowsPath(folder + "/setup.tmp");
    // Set before the request, which belongs to the boot in which it was made.
    setenv("SETUP_BOOT_ID", "boot-one", 1);
    ASSERT_TRUE(plat::DeleteAtRestart(win.c_str()));
    const plat::Handle key = plat::RegOpenKey("System\\CurrentControlSet\\Control\\Session Manager", false);
    uint32_t type = 0;
    EXPECT_EQ(Query(key, "PendingFileRenameOperations", &type), "\\??\\" + win + std::string("\0\0\0", 3));
    EXPECT_EQ(type, plat::kRegMultiString);

    plat::posix::RunRestartRequests();  // same boot: nothing happens
    EXPECT_TRUE(fs::exists(folder + "/setup.tmp"));
    setenv("SETUP_BOOT_ID", "boot-two", 1);
    plat::posix::RunRestartRequests();
    EXPECT_FALSE(fs::exists(folder + "/setup.tmp"));
    EXPECT_EQ(Query(key, "PendingFileRenameOperations"), "<missing>");
    unsetenv("SETUP_BOOT_ID");
    plat::RegCloseKey(key);
}

// A file written anew withdraws the requests to delete it or a folder above it at the next restart; requests for
// other paths stay, in their order.
TEST(PlatformRestart, WritingAFileWithdrawsTheRequestsForItAndTheFoldersAboveIt) {
    const std::string folder = testsupport::MakeTempDir();
    fs::create_directories(folder + "/Game/Data");
    for (const char* name : {"/Game/Setup.exe", "/Game/Data/map.dat", "/other.tmp"}) testsupport::WriteFile(folder + name, "x");
    const std::string game = plat::HostToWindowsPath(folder + "/Game");
    const std::string other = plat::HostToWindowsPath(folder + "/other.tmp");
    setenv("SETUP_BOOT_ID", "boot-one", 1);
    // The folder is asked for last, after a file directly in it, an unrelated file and one deeper
    // down, so that withdrawing leaves gaps in the list.
    for (const std::string& path : {game + "\\Setup.exe", other, game + "\\Data\\map.dat", game})
        ASSERT_TRUE(plat::DeleteAtRestart(path.c_str()));
    EXPECT_EQ(plat::PendingDeletes().size(), 4u);

    // Another spelling of the same file.
    std::string upper = game + "\\DATA\\MAP.DAT";
    // Takes out two of the four, map.dat and the Game folder above it. Setup.exe lies in the same
    // folder but is not above map.dat, so its request stays.
    EXPECT_TRUE(plat::WithdrawDeleteAtRestart(upper.c_str()));
    EXPECT_EQ(plat::PendingDeletes(), (std::vector<std::string>{game + "\\Setup.exe", other}));
    EXPECT_TRUE(plat::WithdrawDeleteAtRestart((game + "\\Setup.exe").c_str()));
    EXPECT_EQ(plat::PendingDeletes(), std::vector<std::string>{other});
    EXPECT_FALSE(plat::WithdrawDeleteAtRestart((game + "\\Setup.exe").c_str()));
    // The extra letter makes it another file: a shared beginning is not enough, and the request
    // for other.tmp stays.
    EXPECT_FALSE(plat::WithdrawDeleteAtRestart((other + "x").c_str()));

    setenv("SETUP_BOOT_ID", "boot-two", 1);
    plat::posix::RunRestartRequests();
    EXPECT_TRUE(fs::exists(folder + "/Game/Setup.exe"));
    EXPECT_TRUE(fs::exists(folder + "/Game/Data/map.dat"));
    EXPECT_FALSE(fs::exists(folder + "/other.tmp"));
    unsetenv("SETUP_BOOT_ID");
}

}  // namespace

namespace {

// Run by the test below in a process of its own, where the registry is the first thing used after a restart.
TEST(PlatformRestart, ChildProcessUsingTheRegistryFirst) {
    const char* prefix = getenv("SETUP_TEST_CHILD_PREFIX");
    if (!prefix) GTEST_SKIP() << "run by CarriesOutRequestsWhenTheRegistryIsTheFirstThingUsed";
    // Set before the first registry call, so that this process opens the parent's hive.
    setenv("WINEPREFIX", prefix, 1);
    // If the first use of the registry hangs, for instance by waiting on itself while carrying out
    // the requests, SIGALRM ends the process and the parent sees no normal exit.
    alarm(20);
    const plat::Handle key = plat::RegOpenKey("Software", true);
    EXPECT_NE(key, plat::kNoHandle);
    plat::RegCloseKey(key);
}

TEST(PlatformRestart, CarriesOutRequestsWhenTheRegistryIsTheFirstThingUsed) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/old.tmp", "x");
    setenv("SETUP_BOOT_ID", "before", 1);
    ASSERT_TRUE(plat::DeleteAtRestart(plat::HostToWindowsPath(folder + "/old.tmp").c_str()));
    unsetenv("SETUP_BOOT_ID");

    const std::string prefixVar = "SETUP_TEST_CHILD_PREFIX=" + plat::PrefixPath();
    // This is the child's whole environment; nothing is inherited. The pointers taken below reach
    // into these strings, so the vector must stay unchanged until the spawn returns.
    std::vector<std::string> environment = {prefixVar, "SETUP_BOOT_ID=after"};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=PlatformRestart.ChildProcessUsingTheRegistryFirst";
    // Starts this same test program again. A forked copy would not do: it would inherit a registry
    // that is already in use.
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(fs::exists(folder + "/old.tmp"));
}

}  // namespace
