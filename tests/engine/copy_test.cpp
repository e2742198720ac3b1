// Copy lists and the copy worker: lower-case destination trees from plain folders and archives, block
// boundaries, failures, cancelling and empty lists; temporary copies and programs run from the archive.

#include <algorithm>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/engine_fixture.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

class CopyTest : public EngineTest {};

// Files of a disk folder with mixed-case names, nested, with sizes around the 64 KB block.
const std::vector<std::pair<std::string, size_t>> kDiskFiles = {
    {"Data\\Maps\\Level1.MAP", 65536},       {"Data\\Sound.WAV", 65537}, {"ReadMe.TXT", 100},
    {"Sub\\Deeper\\Deepest\\x.Bin", 200000}, {"Empty.DAT", 0},
};

std::string DiskFileBytes(size_t index) {
    return PatternBytes(kDiskFiles[index].second, uint32_t(index) + 7);
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Slashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// A disk folder becomes the same tree in lower case below the destination, whether it lies in a plain folder or
// in an LZW archive, and the list's total is the sum of the sizes.
TEST_F(CopyTest, DiskFolderBecomesLowerCaseTreeWithTheRightTotal) {
    for (const bool fromArchive : {false, true}) {
        SCOPED_TRACE(fromArchive ? "archive" : "plain folder");
        const std::string folder = fromArchive ? "Disk02" : "Disk01";
        uint32_t expectedTotal = 0;
        std::vector<Member> members;
        for (size_t i = 0; i < kDiskFiles.size(); ++i) {
            expectedTotal += uint32_t(kDiskFiles[i].second);
            if (fromArchive)
                members.push_back({folder + "\\" + kDiskFiles[i].first, DiskFileBytes(i), bf::PackMethod::Lzw});
            else
                testsupport::WriteFile(media_ + "/" + folder + "/" + Slashes(kDiskFiles[i].first), DiskFileBytes(i));
        }
        if (fromArchive) {
            WriteArchive(media_ + "/disk02.cbf", members);
            ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\disk02.cbf").c_str(), 0), BF_OK);
        }

        KeyedList* list = nullptr;
        uint32_t total = 1;
        ASSERT_EQ(BuildFileList(folder.c_str(), &list, &total), 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(total, expectedTotal);
        int32_t count = 0;
        KL_GetCount(list, &count);
        EXPECT_EQ(count, int32_t(kDiskFiles.size()));
        for (int32_t i = 0; i < count; ++i) {
            uint32_t id = 99;
            void* data = nullptr;
            ASSERT_EQ(KL_GetAt(list, i, &id, &data), 0);
            EXPECT_EQ(id, uint32_t(i));
            const std::string destination = static_cast<FileItem*>(data)->destination;
            EXPECT_EQ(destination, Lower(destination));
            KL_Release(list, id);
        }

        const std::string destination = "C:\\Games\\Copy" + folder;
        const WorkerRun run = RunWorker(list, destination);
        EXPECT_EQ(run.status, COPY_STATUS_FINISHED);
        EXPECT_EQ(run.totalSize, expectedTotal);
        EXPECT_EQ(run.totalDone, expectedTotal);
        const std::string root = Host(destination);
        size_t filesFound = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string relative = fs::relative(entry.path(), root).string();
            EXPECT_EQ(relative, Lower(relative));
            if (entry.is_regular_file()) ++filesFound;
        }
        EXPECT_EQ(filesFound, kDiskFiles.size());
        for (size_t i = 0; i < kDiskFiles.size(); ++i) {
            const std::string path = root + "/" + Slashes(Lower(kDiskFiles[i].first));
            EXPECT_EQ(testsupport::ReadFile(path), DiskFileBytes(i)) << path;
        }
    }
}

TEST_F(CopyTest, EmptyListFinishesAtOnce) {
    KeyedList* list = nullptr;
    uint32_t total = 5;
    ASSERT_EQ(BuildFileList("NoSuchDisk", &list, &total), 1);
    EXPECT_EQ(total, 0u);
    const WorkerRun run = RunWorker(list, "C:\\Games\\Nothing");
    EXPECT_EQ(run.status, COPY_STATUS_FINISHED);
    EXPECT_EQ(run.totalSize, 0u);
    EXPECT_EQ(run.totalDone, 0u);
    EXPECT_EQ(run.currentName, "");
    EXPECT_FALSE(fs::exists(Host("C:\\Games\\Nothing")));
}

int gPrompts = 0;
std::string gWrittenBeforePrompt;  // a file that must be whole on disk while the prompt is up ("": none)
plat::Answer CancelEverything(const char* text, const char* caption, plat::Buttons) {
    ++gPrompts;
    EXPECT_STREQ(caption, "File not found!");
    EXPECT_STREQ(text, "MISSING.DAT");
    // The file before the missing one does not wait for the next block to be decoded: it reaches the disk while
    // the user is asked.
    if (!gWrittenBeforePrompt.empty()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (testsupport::ReadFile(gWrittenBeforePrompt) != "first" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(testsupport::ReadFile(gWrittenBeforePrompt), "first");
    }
    return plat::Answer::Cancel;
}

TEST_F(CopyTest, MissingSourceAnsweredCancelEndsWithStatusThree) {
    testsupport::WriteFile(media_ + "/first.dat", "first");
    testsupport::WriteFile(media_ + "/third.dat", "third");
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
    ASSERT_EQ(AddFileItem(list, "first.dat", "first.dat", 5), 0);
    ASSERT_EQ(AddFileItem(list, "MISSING.DAT", "missing.dat", 10), 0);
    ASSERT_EQ(AddFileItem(list, "third.dat", "third.dat", 5), 0);
    gPrompts = 0;
    gWrittenBeforePrompt = Host("C:\\Games\\Missing\\first.dat");
    plat::SetMessageBoxAnswerer(CancelEverything);
    const WorkerRun run = RunWorker(list, "C:\\Games\\Missing");
    gWrittenBeforePrompt.clear();
    EXPECT_EQ(run.status, COPY_STATUS_FAILED);
    EXPECT_EQ(gPrompts, 1);
    EXPECT_EQ(run.currentName, "missing.dat");
    EXPECT_EQ(run.failure.kind, CopyItemResult::SourceFailed);
    EXPECT_STREQ(run.failure.name, "missing.dat");
    EXPECT_EQ(testsupport::ReadFile(Host("C:\\Games\\Missing\\first.dat")), "first");
    EXPECT_FALSE(fs::exists(Host("C:\\Games\\Missing") + "/third.dat"));
}

// A list naming a destination outside the destination folder (as a hostile archive could) fails the copy and
// writes nothing there.
TEST_F(CopyTest, DestinationLeavingTheFolderFailsTheCopy) {
    testsupport::WriteFile(media_ + "/evil.dat", "evil");
    for (const char* destination :
         {"..\\escaped.dat", "sub\\..\\..\\escaped.dat", "C:\\escaped.dat", "\\escaped.dat"}) {
        SCOPED_TRACE(destination);
        KeyedList* list = nullptr;
        ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
        ASSERT_EQ(AddFileItem(list, "evil.dat", destination, 4), 0);
        const WorkerRun run = RunWorker(list, "C:\\Games\\Inner\\Folder");
        EXPECT_EQ(run.status, COPY_STATUS_FAILED);
        EXPECT_EQ(run.failure.kind, CopyItemResult::RefusedName);
        EXPECT_STREQ(run.failure.name, destination);
        EXPECT_FALSE(fs::exists(Host("C:\\Games\\Inner\\escaped.dat")));
        EXPECT_FALSE(fs::exists(Host("C:\\escaped.dat")));
    }
}

// A file that cannot be written fails the copy with the file's name and the system's reason: a read-only file in
// the way, a folder where the file goes, a folder that cannot be made because a file has its name.
TEST_F(CopyTest, ATargetThatCannotBeWrittenIsNamedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> block;
        const char* name;    // the file that fails
        const char* reason;  // the system's message
    };
    const Case cases[] = {
        {"read-only file",
         [](const std::string& folder) {
             testsupport::WriteFile(folder + "/maps/one.map", "older");
             fs::permissions(folder + "/maps/one.map", fs::perms::owner_read);
         },
         "maps\\one.map", "Permission denied"},
        {"folder in the way", [](const std::string& folder) { fs::create_directories(folder + "/maps/one.map"); },
         "maps\\one.map", "Is a directory"},
        {"file where a folder goes", [](const std::string& folder) { testsupport::WriteFile(folder + "/maps", "x"); },
         "maps\\one.map", "File exists"},
    };
    testsupport::WriteFile(media_ + "/one.map", "map one");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string destination = std::string("C:\\Games\\Blocked ") + c.what;
        c.block(Host(destination));
        KeyedList* list = nullptr;
        ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
        ASSERT_EQ(AddFileItem(list, "one.map", "maps\\one.map", 7), 0);
        const WorkerRun run = RunWorker(list, destination);
        EXPECT_EQ(run.status, COPY_STATUS_FAILED);
        EXPECT_EQ(run.failure.kind, CopyItemResult::TargetFailed);
        EXPECT_STREQ(run.failure.name, c.name);
#ifdef _WIN32
        (void)c.reason;  // the system's own wording
        EXPECT_STRNE(run.failure.message, "");
#else
        EXPECT_STREQ(run.failure.message, c.reason);
#endif
    }
}

#ifndef _WIN32  // (links are made with the Linux host's calls)
// Links in the game folder named like payload files, one to a file outside the prefix and one leading nowhere: the
// copy puts the game's files in their place and never writes through them.
TEST_F(CopyTest, LinksNamedLikePayloadFilesAreReplacedNotWrittenThrough) {
    const std::string outside = testsupport::MakeTempDir();
    testsupport::WriteFile(outside + "/bashrc", "the player's own file");
    testsupport::WriteFile(media_ + "/Disk01/Game.EXE", "game");
    testsupport::WriteFile(media_ + "/Disk01/Data/Map.DAT", "map");
    const std::string folder = Host("C:\\Games\\Linked");
    fs::create_directories(folder + "/data");
    fs::create_symlink(outside + "/bashrc", folder + "/game.exe");
    fs::create_symlink(outside + "/not yet", folder + "/data/map.dat");
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Disk01", &list, nullptr), 1);
    const WorkerRun run = RunWorker(list, "C:\\Games\\Linked");
    EXPECT_EQ(run.status, COPY_STATUS_FINISHED);
    EXPECT_EQ(testsupport::ReadFile(outside + "/bashrc"), "the player's own file");
    EXPECT_FALSE(fs::exists(outside + "/not yet"));
    EXPECT_FALSE(fs::is_symlink(folder + "/game.exe"));
    EXPECT_EQ(testsupport::ReadFile(folder + "/game.exe"), "game");
    EXPECT_EQ(testsupport::ReadFile(folder + "/data/map.dat"), "map");
}
#endif

// The user cancels while a large file is being copied: the worker finishes the block in hand, leaves the status
// at copying and the file partly written, and does not start the next file.
TEST_F(CopyTest, AbortMidCopyLeavesStatusOneAndStopsAfterTheCurrentBlock) {
    const uint32_t bigSize = 256u << 20;  // sparse on disk: reading it costs no disk time
    const std::string bigHost = media_ + "/big.dat";
    testsupport::WriteFile(bigHost, "");
    fs::resize_file(bigHost, bigSize);
    testsupport::WriteFile(media_ + "/after.dat", "after");
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
    ASSERT_EQ(AddFileItem(list, "big.dat", "big.dat", bigSize), 0);
    ASSERT_EQ(AddFileItem(list, "after.dat", "after.dat", 5), 0);

    WorkerRun run;
    char name[INST_PATH_SIZE] = "";
    CopyParams params = {EventCreate(0), MutexCreate(0),   "C:\\Games\\Aborted", list,           name,
                         &run.status,    &run.currentSize, &run.currentDone,     &run.totalSize, &run.totalDone,
                         &run.failure, nullptr};
    CopyWorker* worker = CopyThreadStart(&params);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(EventWait(params.startedEvent, SYS_INFINITE), 0);
    // Watch the progress under the mutex; once a block is done, cancel while still holding it, so the worker can
    // publish at most the one block it may have in hand.
    uint32_t seen = 0;
    for (;;) {
        ASSERT_EQ(MutexWait(params.progressMutex, SYS_INFINITE), 0);
        const uint32_t status = run.status;
        seen = run.currentDone;
        const bool blockDone = run.currentSize == bigSize && seen >= INST_COPY_BLOCK;
        if (blockDone) g_CopyAbort.store(1);
        MutexRelease(params.progressMutex);
        ASSERT_EQ(status, COPY_STATUS_COPYING) << "the worker ended before it could be cancelled";
        if (blockDone) break;
        std::this_thread::yield();
    }
    CopyThreadJoin(worker);
    EXPECT_EQ(run.status, COPY_STATUS_COPYING);
    EXPECT_TRUE(run.currentDone == seen || run.currentDone == seen + INST_COPY_BLOCK) << run.currentDone;
    EXPECT_EQ(run.currentDone % INST_COPY_BLOCK, 0u);
    EXPECT_EQ(fs::file_size(Host("C:\\Games\\Aborted\\big.dat")), run.currentDone);
    EXPECT_LT(run.currentDone, bigSize);
    EXPECT_FALSE(fs::exists(Host("C:\\Games\\Aborted") + "/after.dat"));
    EventClose(params.startedEvent);
    MutexClose(params.progressMutex);
}

// A destination that cannot take the bytes ends the copy with status 3 and without a hang, even when the decoder
// has filled every block waiting for the writer: the file cannot be created (its folder is a plain file), or the
// disk is full part-way through (the destination is the full device). The sources after it are not even opened.
TEST_F(CopyTest, WriteFailureEndsTheCopyWithStatusThree) {
    const uint32_t bigSize = 16u << 20;
    testsupport::WriteFile(media_ + "/big.dat", "");
    fs::resize_file(media_ + "/big.dat", bigSize);
    testsupport::WriteFile(media_ + "/after.dat", "after");
    struct Case {
        const char* what;
        const char* destination;
        std::function<void(const std::string&)> prepare;  // given the host destination folder
    };
    const Case cases[] = {
        {"folder is a plain file", "C:\\Games\\Blocked",
         [](const std::string& folder) {
             fs::create_directories(folder);
             testsupport::WriteFile(folder + "/sub", "not a folder");
         }},
#ifndef _WIN32  // (the Linux host's full device stands for a full disk)
        {"disk full", "C:\\Games\\Full",
         [](const std::string& folder) {
             // No file of this process may grow: every write fails as on a full disk (the file is created,
             // never written through a link, so the host's full device cannot stand in).
             fs::create_directories(folder + "/sub");
             signal(SIGXFSZ, SIG_IGN);
             const rlimit none{0, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(Host(c.destination));
        KeyedList* list = nullptr;
        ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
        ASSERT_EQ(AddFileItem(list, "big.dat", "sub\\big.dat", bigSize), 0);
        ASSERT_EQ(AddFileItem(list, "after.dat", "after.dat", 5), 0);
        ASSERT_EQ(AddFileItem(list, "MISSING.DAT", "missing.dat", 10), 0);
        gPrompts = 0;
        plat::SetMessageBoxAnswerer(CancelEverything);
        std::atomic<bool> ended{false};
        WorkerRun run;
        std::thread copy([&] {
            run = RunWorker(list, c.destination);
            ended = true;
        });
        for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(ended.load()) << "the worker hangs after a failed write";
        copy.join();
#ifndef _WIN32
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
#endif
        EXPECT_EQ(run.status, COPY_STATUS_FAILED);
        EXPECT_EQ(run.currentName, "sub\\big.dat");
        EXPECT_EQ(run.totalDone, 0u);
        EXPECT_FALSE(fs::exists(Host(c.destination) + "/after.dat"));
        EXPECT_EQ(gPrompts, 0) << "the worker went on opening sources after the copy had failed";
    }
}

int gReadPrompts = 0;
plat::Answer CancelReadPrompt(const char* text, const char* caption, plat::Buttons) {
    ++gReadPrompts;
    EXPECT_STREQ(caption, "File not found!");
    EXPECT_STREQ(text, "");
    return plat::Answer::Cancel;
}

// An LZW disk of many members whose chunks end inside, on and across the copy's blocks, stored members among
// them: the worker, decoding them ahead on other threads, writes the same bytes. A chunk in the middle of the disk
// that does not decode asks as an unreadable disk does and, answered Cancel, fails the copy at its file, with
// every file before it whole and none after it begun.
TEST_F(CopyTest, LzwDiskOfManyMembersCopiesTheSameBytesAndADamagedChunkFailsAtItsFile) {
    const size_t kSizes[] = {0, 1, 39999, 40000, 40001, 65535, 65536, 65537, 131072, 200000};
    constexpr size_t kFiles = 60, kDamaged = 37;
    std::vector<std::string> contents;
    for (size_t i = 0; i < kFiles; ++i)
        contents.push_back(PatternBytes(i < std::size(kSizes) ? kSizes[i] : (i * 7919) % 150000, uint32_t(i)));
    auto name = [](size_t i) {
        char text[16];
        snprintf(text, sizeof text, "F%03zu.BIN", i);
        return std::string(text);
    };
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "intact");
        const std::string folder = damaged ? "Bad" : "Many";
        if (damaged) {
            // The damaged member alone in the archive mounted first, which serves its name; its data begins right
            // after the 52-byte header. Its second chunk's stream is ruined, its header kept.
            const std::string path = media_ + "/bad1.cbf";
            WriteArchive(path, {{folder + "\\" + name(kDamaged), contents[kDamaged], bf::PackMethod::Lzw}}, 40000);
            std::string bytes = testsupport::ReadFile(path);
            uint32_t packed = 0;
            for (int i = 0; i < 4; ++i) packed |= uint32_t(uint8_t(bytes[56 + i])) << (8 * i);
            bytes.replace(52 + 12 + packed + 12, 8, std::string(8, '\xff'));
            testsupport::WriteFile(path, bytes);
            ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\bad1.cbf").c_str(), 0), BF_OK);
        }
        std::vector<Member> members;
        for (size_t i = 0; i < kFiles; ++i)
            members.push_back(
                {folder + "\\" + name(i), contents[i], i % 9 == 4 ? bf::PackMethod::Store : bf::PackMethod::Lzw});
        WriteArchive(media_ + "/" + folder + ".cbf", members, 40000);
        ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\" + folder + ".cbf").c_str(), 0), BF_OK);

        KeyedList* list = nullptr;
        ASSERT_EQ(BuildFileList(folder.c_str(), &list, nullptr), 1);
        gReadPrompts = 0;
        plat::SetMessageBoxAnswerer(CancelReadPrompt);
        testing::internal::CaptureStdout();  // the decoder's messages
        const std::string destination = "C:\\Games\\" + folder;
        const WorkerRun run = RunWorker(list, destination);
        testing::internal::GetCapturedStdout();
        plat::SetMessageBoxAnswerer(nullptr);
        EXPECT_EQ(run.status, damaged ? COPY_STATUS_FAILED : COPY_STATUS_FINISHED);
        EXPECT_EQ(gReadPrompts, damaged ? 1 : 0);
        if (damaged) {
            EXPECT_EQ(run.failure.kind, CopyItemResult::SourceFailed);
            EXPECT_EQ(std::string(run.failure.name), Lower(name(kDamaged)));
        }
        for (size_t i = 0; i < kFiles; ++i) {
            const std::string path = Host(destination) + "/" + Lower(name(i));
            if (damaged && i >= kDamaged)
                EXPECT_FALSE(fs::exists(path) && fs::file_size(path) > 0) << path;
            else
                EXPECT_TRUE(testsupport::ReadFile(path) == contents[i]) << path;
        }
    }
}

// Cancelled in the middle of a large LZW member: what is written of it is its own first bytes, up to the block the
// page saw and at most one more, and the next file is not begun.
TEST_F(CopyTest, AbortMidLzwMemberLeavesItsFirstBytesAndStartsNoOtherFile) {
    const std::string content = PatternBytes(24u << 20, 3);
    WriteArchive(media_ + "/big.cbf", {{"Big\\Big.dat", content}, {"Big\\Later.dat", "later"}}, 128u << 10);
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\big.cbf").c_str(), 0), BF_OK);
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Big", &list, nullptr), 1);

    WorkerRun run;
    char name[INST_PATH_SIZE] = "";
    CopyParams params = {EventCreate(0), MutexCreate(0),   "C:\\Games\\BigCut", list,           name,
                         &run.status,    &run.currentSize, &run.currentDone,     &run.totalSize, &run.totalDone,
                         &run.failure,   nullptr};
    CopyWorker* worker = CopyThreadStart(&params);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(EventWait(params.startedEvent, SYS_INFINITE), 0);
    uint32_t seen = 0;
    for (;;) {
        ASSERT_EQ(MutexWait(params.progressMutex, SYS_INFINITE), 0);
        const uint32_t status = run.status;
        seen = run.currentDone;
        const bool blockDone = run.currentSize == content.size() && seen >= INST_COPY_BLOCK;
        if (blockDone) g_CopyAbort.store(1);
        MutexRelease(params.progressMutex);
        ASSERT_EQ(status, COPY_STATUS_COPYING) << "the worker ended before it could be cancelled";
        if (blockDone) break;
        std::this_thread::yield();
    }
    CopyThreadJoin(worker);
    EXPECT_EQ(run.status, COPY_STATUS_COPYING);
    EXPECT_TRUE(run.currentDone == seen || run.currentDone == seen + INST_COPY_BLOCK) << run.currentDone;
    const std::string written = testsupport::ReadFile(Host("C:\\Games\\BigCut\\big.dat"));
    EXPECT_EQ(written.size(), run.currentDone);
    EXPECT_TRUE(written == content.substr(0, written.size()));
    EXPECT_FALSE(fs::exists(Host("C:\\Games\\BigCut") + "/later.dat"));
    EventClose(params.startedEvent);
    MutexClose(params.progressMutex);
}

// A cancel that comes before the worker runs is kept: the worker starts, sees it and makes nothing.
TEST_F(CopyTest, AbortSetBeforeTheWorkerStartsCopiesNothing) {
    testsupport::WriteFile(media_ + "/first.dat", "first");
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Nothing", &list, nullptr), 1);
    ASSERT_EQ(AddFileItem(list, "first.dat", "first.dat", 5), 0);
    g_CopyAbort.store(1);
    const WorkerRun run = RunWorker(list, "C:\\Games\\Early");
    EXPECT_EQ(g_CopyAbort.load(), 1u);
    EXPECT_EQ(run.status, COPY_STATUS_COPYING);
    EXPECT_EQ(run.totalSize, 5u);
    EXPECT_EQ(run.totalDone, 0u);
    EXPECT_FALSE(fs::exists(Host("C:\\Games\\Early")));
}

TEST_F(CopyTest, CreateFileWithFoldersMakesEveryMissingLevel) {
    const SysHandle file = CreateFileWithFolders("C:\\Games\\New\\A\\B\\c.txt");
    ASSERT_NE(file, 0u);
    EXPECT_EQ(FileWrite(file, "abc", 3), 0);
    FileClose(file);
    EXPECT_EQ(testsupport::ReadFile(Host("C:\\Games\\New\\A\\B\\c.txt")), "abc");
    // A file that cannot be created where its folder already exists is not retried.
    EXPECT_EQ(CreateFileWithFolders("C:\\Games\\New\\A\\B"), 0u);
}

TEST_F(CopyTest, CopyToTempPlacesTheFileByNameAndCopyOutReportsMissingSources) {
    WriteArchive(media_ + "/setup.cbf", {{"Tools\\Helper.TXT", "helper text", bf::PackMethod::Scramble}});
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\setup.cbf").c_str(), 0), BF_OK);
    char path[INST_PATH_SIZE] = "";
    ASSERT_EQ(CopyToTemp("tools\\helper.txt", path), 1);
    EXPECT_EQ(std::string(path), plat::SpecialFolder(plat::Folder::Temp) + "\\helper.txt");
    EXPECT_EQ(testsupport::ReadFile(Host(path)), "helper text");
    plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons) { return plat::Answer::Cancel; });
    EXPECT_EQ(CopyOut("C:\\never.txt", "absent.txt"), 0);
    EXPECT_FALSE(fs::exists(Host("C:\\never.txt")));
}

#ifndef _WIN32
// (Linux: the programs are shell scripts. On Windows, programs are started as process_test shows.)
// A script in the setup archive is extracted with the other files of its folder into the temporary folder, run
// there, waited for, and the temporary copies go when the delete-on-exit list is destroyed at shut-down.
TEST_F(CopyTest, RunFromArchiveRunsProgramInItsWorkingFolderAndCopiesGoAtShutDown) {
    const std::string report = testsupport::MakeTempDir() + "/report.txt";
    const std::string script = "#!/bin/sh\npwd > " + Quote(report) + "\nls >> " + Quote(report) +
                               "\nsleep 0.3\necho finished >> " + Quote(report) + "\n";
    WriteArchive(media_ + "/setup.cbf",
                 {{"Tools\\Run.sh", script, bf::PackMethod::Lzw},
                  {"Tools\\Data.txt", "data", bf::PackMethod::Store},
                  {"Other\\Solo.sh", "#!/bin/sh\ntouch " + Quote(report + ".solo") + "\n", bf::PackMethod::Store}});
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\setup.cbf").c_str(), 0), BF_OK);
    const std::string temp = Host(plat::SpecialFolder(plat::Folder::Temp));

    ASSERT_EQ(RunFromArchive("Tools\\run.sh", "Tools"), 1);
    const std::string text = testsupport::ReadFile(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), fs::canonical(temp).string());
    EXPECT_NE(text.find("DATA.TXT"), std::string::npos);
    EXPECT_NE(text.find("finished"), std::string::npos);  // the call returned after the program ended

    ASSERT_EQ(RunFromArchive("other\\solo.sh", nullptr), 1);
    EXPECT_TRUE(fs::exists(report + ".solo"));

    // Every temporary copy is also scheduled for deletion at the next restart.
    const plat::Handle key = plat::RegOpenKey("System\\CurrentControlSet\\Control\\Session Manager", false);
    ASSERT_NE(key, plat::kNoHandle);
    std::string pending(4096, '\0');
    uint32_t type = 0, size = uint32_t(pending.size());
    ASSERT_TRUE(plat::RegQueryValue(key, "PendingFileRenameOperations", &type, pending.data(), &size));
    plat::RegCloseKey(key);
    pending.resize(size);
    for (const char* name : {"RUN.SH", "DATA.TXT", "solo.sh"}) {
        EXPECT_TRUE(fs::exists(temp + "/" + name)) << name;
        EXPECT_NE(pending.find(plat::SpecialFolder(plat::Folder::Temp) + "\\" + name), std::string::npos) << name;
    }

    KL_Destroy(g_Installer.deleteOnExit, 1, 0);
    g_Installer.deleteOnExit = nullptr;
    for (const char* name : {"RUN.SH", "DATA.TXT", "solo.sh"}) EXPECT_FALSE(fs::exists(temp + "/" + name)) << name;
}

#endif

TEST_F(CopyTest, RunFromArchiveWithoutTheProgramInTheListingAnswersZeroAfterCopyingTheOthers) {
    WriteArchive(media_ + "/setup.cbf", {{"Tools\\Data.txt", "data", bf::PackMethod::Store},
                                         {"Tools\\More.txt", "more", bf::PackMethod::Lzw}});
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\setup.cbf").c_str(), 0), BF_OK);
    EXPECT_EQ(RunFromArchive("Tools\\absent.exe", "Tools"), 0);
    const std::string temp = Host(plat::SpecialFolder(plat::Folder::Temp));
    EXPECT_EQ(testsupport::ReadFile(temp + "/DATA.TXT"), "data");
    EXPECT_EQ(testsupport::ReadFile(temp + "/MORE.TXT"), "more");
}

TEST_F(CopyTest, FreeSpaceOfAnUnknownDriveReadsAsNone) {
    EXPECT_GT(DriveFreeMegabytes("C:\\Program Files\\Selvaran"), 0u);
    EXPECT_EQ(DriveFreeMegabytes("Q:\\Games"), 0u);
    EXPECT_EQ(DriveFreeMegabytes(""), 0u);
}

#ifndef _WIN32
// (Linux: a file in the prefix's system folder is the library. Windows loads it; see process_test.)
TEST_F(CopyTest, ProbeFindsTheSystemLibraryOnlyWhenItIsThere) {
    const std::string library = Host(plat::SpecialFolder(plat::Folder::System) + "\\dpnhpast.dll");
    fs::remove(library);
    EXPECT_EQ(ProbeNatLibrary(), 0);
    testsupport::WriteFile(library, "MZ");
    EXPECT_EQ(ProbeNatLibrary(), 1);
    fs::remove(library);
}

#endif

}  // namespace

namespace {

// A removal that could not delete the game folder asked for its files to go at the next restart; installing again
// writes them anew and withdraws those requests (for the files and the folders above them), and no others.
TEST_F(CopyTest, WritingAFileWithdrawsItsDeleteAtRestartRequests) {
    testsupport::WriteFile(media_ + "/Disk01/Setup.cbf", "archive");
    testsupport::WriteFile(media_ + "/Disk01/Data/Map.dat", "map");
    const std::string game = "C:\\Games\\Restarted";
    const std::string other = "C:\\Games\\Other.txt";
    for (const std::string& path : {game + "\\setup.cbf", game + "\\data", game, other})
        ASSERT_TRUE(plat::DeleteAtRestart(path.c_str()));
    KeyedList* list = nullptr;
    ASSERT_TRUE(BuildFileList("Disk01", &list, nullptr));
    ASSERT_EQ(RunWorker(list, game).status, uint32_t(COPY_STATUS_FINISHED));
    const std::vector<std::string> pending = plat::PendingDeletes();
    EXPECT_EQ(std::count(pending.begin(), pending.end(), plat::FullPath(other.c_str())), 1);
    for (const std::string& path : pending) EXPECT_EQ(path.find("Restarted"), std::string::npos) << path;
    plat::WithdrawDeleteAtRestart(other.c_str());
}

}  // namespace
