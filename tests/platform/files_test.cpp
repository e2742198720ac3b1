// Files, folders, attributes and folder searches by Windows path.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <set>

#include "platform/platform.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder as a Windows path, with its host path.
struct Folder {
    // Declared before win because win is built from it: members are initialised in the order they
    // stand here, so swapping the two would convert a string that does not exist yet.
    std::string host = testsupport::MakeTempDir();
    std::string win = plat::HostToWindowsPath(host);
    // Joins with a backslash and checks nothing, so a name may hold several levels, such as
    // "x\\y". The result is a temporary: a c_str() taken from it directly in a call is good only
    // until that statement ends.
    std::string operator/(const std::string& name) const { return win + "\\" + name; }
};

// Gives the matching names in the order the platform reports them. No match and a missing folder
// both come back as an empty list.
std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> names;
    plat::FindData data;
    const plat::Handle search = plat::FindFirst(pattern.c_str(), &data);
    if (search == plat::kNoHandle) return names;
    // FindFirst has already filled data with the first match, so the name is taken before FindNext
    // is asked; a plain while loop would lose it.
    do names.push_back(data.name);
    while (plat::FindNext(search, &data));
    plat::FindClose(search);
    return names;
}

TEST(PlatformFiles, WritesReadsSeeksAndSizesAFile) {
    Folder folder;
    const std::string path = folder / "Data.bin";
    const plat::Handle out = plat::FileOpen(path.c_str(), plat::OpenMode::Create);
    ASSERT_NE(out, plat::kNoHandle);
    ASSERT_TRUE(plat::FileWrite(out, "hello world", 11));
    EXPECT_EQ(plat::FileSize(out), 11);
    EXPECT_TRUE(plat::FileClose(out));
    // A second close of the same handle reports failure. Nothing is opened in between that could
    // have been given the same handle value.
    EXPECT_FALSE(plat::FileClose(out));

    const plat::Handle in = plat::FileOpen((folder / "DATA.BIN").c_str(), plat::OpenMode::Read, true);
    ASSERT_NE(in, plat::kNoHandle);
    // The last argument is the origin, 0 for the start and 2 for the end, and the result is the
    // new position from the start. Of the 11 bytes, seeking to 6 leaves "world"; further down, -5
    // from the end is 11 - 5 = 6 again.
    EXPECT_EQ(plat::FileSeek(in, 6, 0), 6);
    char buffer[16] = {};
    // Asks for 16 bytes and gets the 5 that are left. The read adds no terminator to the count;
    // the zero-filled buffer supplies the one the string comparison needs.
    EXPECT_EQ(plat::FileRead(in, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    // At the end of the file a read gives 0, which callers can tell from the -1 that a bad handle
    // gives below.
    EXPECT_EQ(plat::FileRead(in, buffer, sizeof buffer), 0);
    EXPECT_EQ(plat::FileSeek(in, -5, 2), 6);
    EXPECT_FALSE(plat::FileWrite(in, "x", 1));
    plat::FileClose(in);

    EXPECT_EQ(plat::FileOpen((folder / "missing.bin").c_str(), plat::OpenMode::Read), plat::kNoHandle);
    EXPECT_EQ(plat::FileOpen(folder.win.c_str(), plat::OpenMode::Read), plat::kNoHandle);
    EXPECT_EQ(plat::FileRead(0, buffer, 1), -1);
}

// Room asked for ahead leaves the size at what was written: a copy cut short shows by its size, which an
// interrupted installation's recovery compares.
TEST(PlatformFiles, RoomReservedAheadLeavesTheSizeAtWhatWasWritten) {
    Folder folder;
    const std::string path = folder / "Big.bin";
    const plat::Handle out = plat::FileOpen(path.c_str(), plat::OpenMode::Create);
    ASSERT_NE(out, plat::kNoHandle);
    ASSERT_TRUE(plat::FileWrite(out, "abc", 3));
    // Called between two writes to show that the write position does not move either: the next 4
    // bytes land right after the first 3, giving 7 bytes without a gap.
    plat::FileReserve(out, 1u << 20);
    EXPECT_EQ(plat::FileSize(out), 3);
    ASSERT_TRUE(plat::FileWrite(out, "defg", 4));
    EXPECT_EQ(plat::FileSize(out), 7);
    plat::FileReserve(0, 1u << 20);  // no file: nothing happens
    EXPECT_TRUE(plat::FileClose(out));
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/Big.bin"), "abcdefg");
#ifdef __linux__
    struct stat info;
    ASSERT_EQ(stat((folder.host + "/Big.bin").c_str(), &info), 0);
    // Linux counts st_blocks in units of 512 bytes whatever the file system's block size, so 1 MiB
    // needs at least 2048 of them. The file is closed by now, so the room must also outlast the
    // handle.
    EXPECT_GE(uint64_t(info.st_blocks) * 512, 1u << 20) << "the room was not reserved";
#endif
}

#ifdef _WIN32
// Windows keeps its devices under reserved names in every folder: one is no data file either.
TEST(PlatformFiles, RefusesADeviceUnderAFileName) {
    Folder folder;
    for (plat::OpenMode mode : {plat::OpenMode::Read, plat::OpenMode::ReadWrite, plat::OpenMode::Create})
        EXPECT_EQ(plat::FileOpen((folder / "NUL").c_str(), mode), plat::kNoHandle);
}
#else
TEST(PlatformFiles, RefusesAPipeUnderAFileNameInsteadOfWaitingForAWriter) {
    Folder folder;
    ASSERT_EQ(mkfifo((folder.host + "/Data.txt").c_str(), 0644), 0);
    // A plain open of a pipe for reading waits until someone opens it for writing, so a broken
    // check would hang here and not just fail. The name differs in case from the one on disk, so
    // Create too has to find the pipe and not make a new file beside it.
    for (plat::OpenMode mode : {plat::OpenMode::Read, plat::OpenMode::ReadWrite, plat::OpenMode::Create})
        EXPECT_EQ(plat::FileOpen((folder / "DATA.TXT").c_str(), mode), plat::kNoHandle);
}
#endif

TEST(PlatformFiles, DeleteTellsAMissingFileFromAFailure) {
    Folder folder;
    testsupport::WriteFile(folder.host + "/file.txt", "x");
    EXPECT_EQ(plat::FileDelete((folder / "FILE.TXT").c_str()), plat::Result::Ok);
    EXPECT_FALSE(fs::exists(folder.host + "/file.txt"));
    EXPECT_EQ(plat::FileDelete((folder / "file.txt").c_str()), plat::Result::NotFound);
    // NotFound is kept for a missing name in a folder that exists; a missing folder on the way
    // counts as a failure.
    EXPECT_EQ(plat::FileDelete((folder / "no folder\\file.txt").c_str()), plat::Result::Failed);
    EXPECT_EQ(plat::FileDelete(folder.win.c_str()), plat::Result::Failed);  // a folder is no file
}

TEST(PlatformFiles, ReadOnlyFilesResistUntilTheAttributeIsCleared) {
    Folder folder;
    testsupport::WriteFile(folder.host + "/locked.txt", "x");
    const std::string path = folder / "locked.txt";
    ASSERT_TRUE(plat::SetAttributes(path.c_str(), plat::kAttrReadOnly));
    EXPECT_EQ(plat::GetAttributes(path.c_str()) & plat::kAttrReadOnly, plat::kAttrReadOnly);
    // On Linux, removing a file depends on the permissions of its folder and not on its own, so
    // this refusal has to come from the platform layer looking at the attribute first.
    EXPECT_EQ(plat::FileDelete(path.c_str()), plat::Result::Failed);
    EXPECT_EQ(plat::FileOpen(path.c_str(), plat::OpenMode::Create), plat::kNoHandle);
    ASSERT_TRUE(plat::SetAttributes(path.c_str(), plat::kAttrNormal));
    // Normal is only a way to clear the settable attributes: an ordinary file then reads back as
    // Archive, not as Normal.
    EXPECT_EQ(plat::GetAttributes(path.c_str()), plat::kAttrArchive);
    EXPECT_EQ(plat::FileDelete(path.c_str()), plat::Result::Ok);
}

#ifndef _WIN32
// A link is a reparse point; one that leads to a folder is also a folder, as the system reports a folder link.
// (The Linux prefix only: host links and dot names stand for the system's links and hidden attribute there.)
TEST(PlatformFiles, ReportsAttributesWithoutFollowingLinks) {
    Folder folder;
    testsupport::WriteFile(folder.host + "/plain.txt", "x");
    testsupport::WriteFile(folder.host + "/.hidden", "x");
    testsupport::WriteFile(folder.host + "/Sub/inside.txt", "x");
    fs::create_directory_symlink(folder.host + "/Sub", folder.host + "/link");
    fs::create_directory_symlink(folder.host + "/Sub", folder.host + "/other link");
    fs::create_symlink(folder.host + "/plain.txt", folder.host + "/file link");
    fs::create_symlink(folder.host + "/nowhere", folder.host + "/broken link");
    // Both bits are expected together, so code that tests only for the directory bit also takes a
    // folder link for a folder and must check the reparse bit before it descends.
    const uint32_t folderLink = plat::kAttrDirectory | plat::kAttrReparsePoint;
    EXPECT_EQ(plat::GetAttributes((folder / "plain.txt").c_str()), plat::kAttrArchive);
    EXPECT_EQ(plat::GetAttributes((folder / ".HIDDEN").c_str()), plat::kAttrArchive | plat::kAttrHidden);
    EXPECT_EQ(plat::GetAttributes((folder / "sub").c_str()), plat::kAttrDirectory);
    EXPECT_EQ(plat::GetAttributes((folder / "link").c_str()), folderLink);
    EXPECT_EQ(plat::GetAttributes((folder / "file link").c_str()), plat::kAttrReparsePoint);
    // The same answer as for a working file link, because the target is not looked at. Only a name
    // that is absent itself gives the invalid value.
    EXPECT_EQ(plat::GetAttributes((folder / "broken link").c_str()), plat::kAttrReparsePoint);
    EXPECT_EQ(plat::GetAttributes((folder / "none").c_str()), plat::kInvalidAttributes);
    plat::FindData data;
    // A pattern without wildcards finds the single entry of that name, and the search must report
    // the same attributes as GetAttributes does for the path.
    const plat::Handle search = plat::FindFirst((folder / "LINK").c_str(), &data);
    ASSERT_NE(search, plat::kNoHandle);
    EXPECT_EQ(data.attributes, folderLink);
    plat::FindClose(search);

    // A path through a link leads to the same folder as the folder's own path.
    plat::FileId viaLink, direct, file;
    // Unlike GetAttributes, this follows the link, which is why the broken link below has no id to
    // give.
    ASSERT_TRUE(plat::GetFileId((folder / "link").c_str(), &viaLink));
    ASSERT_TRUE(plat::GetFileId((folder / "Sub").c_str(), &direct));
    ASSERT_TRUE(plat::GetFileId((folder / "plain.txt").c_str(), &file));
    EXPECT_TRUE(viaLink == direct);
    EXPECT_FALSE(file == direct);
    EXPECT_FALSE(plat::GetFileId((folder / "broken link").c_str(), &file));

    // Deleting a link removes the link, never what it points at; a folder link goes as a folder too.
    EXPECT_EQ(plat::FileDelete((folder / "link").c_str()), plat::Result::Ok);
    // The folder behind this link still holds a file, and a real folder with contents is refused;
    // success shows that only the link itself was handled.
    EXPECT_TRUE(plat::FolderRemove((folder / "other link").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.host + "/other link")));
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/Sub/inside.txt"), "x");
    // A link to a file is no folder, so it is refused here just as FileDelete refuses a real
    // folder.
    EXPECT_FALSE(plat::FolderRemove((folder / "file link").c_str()));
}

// Creating or copying a file under the name of a link replaces the link by the new file: what the link points at,
// wherever it lies, stays as it was.
TEST(PlatformFiles, CreatesAFileInPlaceOfALinkOfItsName) {
    Folder folder;
    Folder elsewhere;
    testsupport::WriteFile(elsewhere.host + "/precious.txt", "keep me");
    testsupport::WriteFile(folder.host + "/source.txt", "copied");
    fs::create_symlink(elsewhere.host + "/precious.txt", folder.host + "/created.txt");
    fs::create_symlink(elsewhere.host + "/precious.txt", folder.host + "/copied.txt");
    // Creating through a dangling link would normally make the missing target, so this case shows
    // up as a new file in the other folder.
    fs::create_symlink(elsewhere.host + "/not there yet", folder.host + "/dangling.txt");

    const plat::Handle out = plat::FileOpen((folder / "created.txt").c_str(), plat::OpenMode::Create);
    ASSERT_NE(out, plat::kNoHandle);
    EXPECT_TRUE(plat::FileWrite(out, "new", 3));
    EXPECT_TRUE(plat::FileClose(out));
    // With false as the last argument an existing destination is replaced; with true the copy
    // fails if the name is taken.
    EXPECT_TRUE(plat::FileCopy((folder / "source.txt").c_str(), (folder / "copied.txt").c_str(), false));
    const plat::Handle third = plat::FileOpen((folder / "dangling.txt").c_str(), plat::OpenMode::Create);
    ASSERT_NE(third, plat::kNoHandle);
    plat::FileClose(third);

    EXPECT_EQ(testsupport::ReadFile(elsewhere.host + "/precious.txt"), "keep me");
    EXPECT_FALSE(fs::exists(elsewhere.host + "/not there yet"));
    // symlink_status looks at the name itself. Asking about the path alone would follow a leftover
    // link to precious.txt and pass although nothing had been replaced.
    for (const char* name : {"created.txt", "copied.txt", "dangling.txt"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.host + "/" + name))) << name;
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/created.txt"), "new");
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/copied.txt"), "copied");

    // Opening an existing file to read or change it still goes through a link, as the system's own calls do.
    fs::create_symlink(elsewhere.host + "/precious.txt", folder.host + "/read.txt");
    const plat::Handle in = plat::FileOpen((folder / "read.txt").c_str(), plat::OpenMode::Read);
    EXPECT_NE(in, plat::kNoHandle);
    plat::FileClose(in);
}
#endif

TEST(PlatformFiles, MovesCopiesAndMakesFolders) {
    Folder folder;
    testsupport::WriteFile(folder.host + "/a.txt", "first");
    testsupport::WriteFile(folder.host + "/b.txt", "second");
    EXPECT_FALSE(plat::FileCopy((folder / "a.txt").c_str(), (folder / "b.txt").c_str(), true));
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/b.txt"), "second");
    EXPECT_TRUE(plat::FileCopy((folder / "A.TXT").c_str(), (folder / "b.txt").c_str(), false));
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/b.txt"), "first");
    // The destination exists under another case, so the move has to replace it and not stop at a
    // taken name.
    EXPECT_TRUE(plat::FileMove((folder / "a.txt").c_str(), (folder / "B.TXT").c_str()));
    EXPECT_FALSE(fs::exists(folder.host + "/a.txt"));

    // A copy has the bytes, the last-write time and the read-only state of its original.
    std::string big(300000, '\0');
    // The values run 0, 131, 11 and so on, and repeat only after 251 bytes. As 4096 leaves 80 when
    // divided by 251, neighbouring blocks of that size differ, and a block copied twice or out of
    // order would show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    testsupport::WriteFile(folder.host + "/big.bin", big);
    // Two days back, so that a copy which merely got the time of its making cannot pass the
    // comparison below.
    fs::last_write_time(folder.host + "/big.bin", fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_TRUE(plat::SetAttributes((folder / "big.bin").c_str(), plat::kAttrReadOnly));
    ASSERT_TRUE(plat::FileCopy((folder / "big.bin").c_str(), (folder / "copy.bin").c_str(), true));
    EXPECT_EQ(testsupport::ReadFile(folder.host + "/copy.bin"), big);
    EXPECT_EQ(fs::last_write_time(folder.host + "/copy.bin"), fs::last_write_time(folder.host + "/big.bin"));
    EXPECT_EQ(plat::GetAttributes((folder / "copy.bin").c_str()), plat::kAttrArchive | plat::kAttrReadOnly);
    // The copy inherited the read-only state, and that stops an overwrite even when replacing is
    // allowed.
    EXPECT_FALSE(plat::FileCopy((folder / "b.txt").c_str(), (folder / "copy.bin").c_str(), false));

    EXPECT_TRUE(plat::FolderCreate((folder / "New").c_str()));
    EXPECT_FALSE(plat::FolderCreate((folder / "NEW").c_str()));
    // Only the last level is made; the missing parent x makes the call fail.
    EXPECT_FALSE(plat::FolderCreate((folder / "x\\y").c_str()));
    EXPECT_TRUE(plat::IsFolder((folder / "new").c_str()));
    EXPECT_TRUE(plat::Exists((folder / "new").c_str()));
    testsupport::WriteFile(folder.host + "/New/inside", "x");
    // A folder with contents is refused, so a caller has to empty it first.
    EXPECT_FALSE(plat::FolderRemove((folder / "new").c_str()));
    fs::remove(folder.host + "/New/inside");
    EXPECT_TRUE(plat::FolderRemove((folder / "new").c_str()));
    EXPECT_FALSE(plat::Exists((folder / "new").c_str()));
}

struct WildcardCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(PlatformFind, MatchesNamesByTheSystemWildcardRules) {
    // Some rows need more than a straight comparison. For "abcabd" against "*abd" the first "ab"
    // fails at 'c', so the star must take more and try again. For "disk01.cbf" against "d*1.c?f"
    // the star takes "isk0" and '?' takes 'b'. "*.*" takes README although it has no dot.
    const WildcardCase cases[] = {
        {"README", "*.*", true},
        {"data.txt", "*.*", true},
        {"data.txt", "*.TXT", true},
        {"DATA.TXT", "data.txt", true},
        {"data.txt", "data.tx", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"disk01.cbf", "disk*.cbf", true},
        {"disk01.cbf", "d*1.c?f", true},
        {"disk01.cbf", "d*2.cbf", false},
        {"readme", "readme.*", true},
        {"abcabd", "*abd", true},
        {"x", "", false},
        {"", "*", true},
        {"a.b.c", "*.c", true},
        {"a.b.c", "*.b", false},
        // "*." at the end takes only names without a dot.
        {"readme", "*.", true},
        {"data.txt", "*.", false},
        {"a.b.c", "*.", false},
        {"readme", "r*.", true},
        // '?' also matches nothing at the end of the name or before a dot, but never a dot itself.
        {"a", "a?", true},
        {"ab", "a?", true},
        {"abc", "a?", false},
        {"a.txt", "a?.txt", true},
        {"ab.txt", "a?.txt", true},
        {"a", "a??", true},
        {"a.b", "a?b", false},
        {"readme", "readme.?", true},
        {"a.b", "a.?", true},
        {"a.bc", "a.?", false},
        // A dot left at the end of a mask goes, as the system drops trailing dots from names.
        {"readme", "readme.", true},
        {"readme.txt", "readme.", false},
        {"data.txt", "*.*", true},
        {"a.b.c", "a.*", true},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(plat::WildcardMatchSystem(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(PlatformFind, ListsAFolderInOrderWithItsDotEntries) {
    Folder folder;
    testsupport::WriteFile(folder.host + "/b.TXT", "12");
    testsupport::WriteFile(folder.host + "/A.txt", "1");
    testsupport::WriteFile(folder.host + "/readme", "1");
    fs::create_directory(folder.host + "/Sub");
    // The order ignores case: plain byte order would put "Sub" before "b.TXT". The dot entries
    // come first and match "*.*" like other names, but not "*.txt".
    EXPECT_EQ(Find(folder / "*.*"), (std::vector<std::string>{".", "..", "A.txt", "b.TXT", "readme", "Sub"}));
    EXPECT_EQ(Find(folder / "*.txt"), (std::vector<std::string>{"A.txt", "b.TXT"}));
    EXPECT_EQ(Find(folder / "README"), (std::vector<std::string>{"readme"}));
    EXPECT_TRUE(Find(folder / "*.cbf").empty());
    EXPECT_TRUE(Find(folder / "nothere\\*.*").empty());

    plat::FindData data;
    const plat::Handle search = plat::FindFirst((folder / "b.txt").c_str(), &data);
    ASSERT_NE(search, plat::kNoHandle);
    EXPECT_EQ(data.size, 2u);
    EXPECT_EQ(data.attributes, plat::kAttrArchive);
    // The only match was delivered by FindFirst, so the search is already used up; it still has to
    // be closed.
    EXPECT_FALSE(plat::FindNext(search, &data));
    plat::FindClose(search);

    // A drive root has no "." or "..".
    const std::vector<std::string> root = Find("C:\\*.*");
    EXPECT_TRUE(std::find(root.begin(), root.end(), ".") == root.end());
    // This comparison is exact, so the folder has to be reported in lower case.
    EXPECT_TRUE(std::find(root.begin(), root.end(), "windows") != root.end());
}

TEST(PlatformMemory, CommitsReservedSpaceInSteps) {
    const size_t size = 64 << 20;
    char* region = static_cast<char*>(plat::ReserveRegion(size));
    ASSERT_NE(region, nullptr);
    // The length need not be a multiple of the page size: with 4096-byte pages, 100000 bytes reach
    // into a 25th page, and the last byte asked for must be writable. The address comes back
    // unchanged.
    ASSERT_EQ(plat::CommitRegion(region, 100000), region);
    region[0] = 1;
    region[99999] = 2;
    // Commits a second piece 32 MiB in and leaves the space between untouched, so that giving back
    // the first piece can be shown not to disturb this one.
    ASSERT_EQ(plat::CommitRegion(region + (32 << 20), 10), region + (32 << 20));
    region[32 << 20] = 3;
    plat::DecommitRegion(region, 100000);
    ASSERT_EQ(plat::CommitRegion(region, 4096), region);
    EXPECT_EQ(region[0], 0);  // recommitted pages come back zero-filled
    EXPECT_EQ(region[32 << 20], 3);
    plat::ReleaseRegion(region, size);
}

TEST(PlatformTime, ReportsLocalTimeAndAMovingTick) {
    const plat::LocalTime now = plat::GetLocalTime();
    const time_t seconds = time(nullptr);
    struct tm local;
#ifdef _WIN32
    // Windows takes the result first and the time second, the reverse of localtime_r below.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, while LocalTime holds the calendar values. The
    // two clocks are read one after the other, so minutes and seconds may differ and are not
    // compared.
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    const uint32_t before = plat::TickCount();
    plat::WaitForInput(20);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF6 to 0x0000000A is
    // still 20.
    EXPECT_GE(plat::TickCount() - before, 20u);
    EXPECT_TRUE(plat::IsNtFamily());
}

TEST(PlatformMessageBox, TakesAnswersFromTheAnswererThenTheListThenTheDefault) {
    testsupport::SetEnvironment("SETUP_MSGBOX_ANSWERS", nullptr);
    // With no answerer and no list, each set of buttons falls back to its cautious answer: Cancel
    // for RetryCancel and No for YesNo.
    EXPECT_EQ(plat::MessageBox("File not found!", "Error", plat::Buttons::RetryCancel), plat::Answer::Cancel);
    EXPECT_EQ(plat::MessageBox("Sure?", "Question", plat::Buttons::YesNo), plat::Answer::No);
    EXPECT_EQ(plat::MessageBox("Done", "Info", plat::Buttons::Ok), plat::Answer::Ok);

    // Each box takes one word in turn, and the blank after a comma does not count. "retry" answers
    // the first box, "yes" the one after the answerer is removed; "bogus" is used up as well but
    // yields the default.
    testsupport::SetEnvironment("SETUP_MSGBOX_ANSWERS", "retry, yes,bogus");
    EXPECT_EQ(plat::MessageBox("File not found!", "Error", plat::Buttons::RetryCancel), plat::Answer::Retry);
    plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons) { return plat::Answer::Ok; });
    EXPECT_EQ(plat::MessageBox("x", "y", plat::Buttons::OkCancel), plat::Answer::Ok);  // the list is left alone
    // The answerer stays in force until it is removed, and while it is set the list is not
    // consulted.
    plat::SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(plat::MessageBox("Sure?", "Question", plat::Buttons::YesNo), plat::Answer::Yes);
    EXPECT_EQ(plat::MessageBox("Sure?", "Question", plat::Buttons::YesNo), plat::Answer::No);  // unknown word
    EXPECT_EQ(plat::MessageBox("Sure?", "Question", plat::Buttons::YesNo), plat::Answer::No);  // used up
    // The setting belongs to the whole process, so it is cleared here lest it answer boxes in
    // tests that run later.
    testsupport::SetEnvironment("SETUP_MSGBOX_ANSWERS", nullptr);
}

}  // namespace
