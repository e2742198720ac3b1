// The copying page's body against the real engine and a prefix of the test's own: disks copied one after the
// other with the bars rising to 100 and the installation recorded; cancelling at the very start and late in the
// copy (what was copied goes, the saved games stay); a missing disk asked for, retried and found, or cancelled; a
// destination that cannot be written; and the view going away while the worker still copies.
#include "wizard/copyview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "bodytest.h"
#include "engine/manifest.h"
#include "guib/widgets/button.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/progressbar.h"
#include "support/programs.h"

namespace fs = std::filesystem;
using bodytest::BodyTest;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> bytes

std::string Bytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char("setupdisk"[(state >> 16) % 9] + (i / 97) % 5);
    }
    return bytes;
}

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text & 0xFF);
    return narrow;
}

// Every file below a host folder, by its path relative to it ('/' separated).
Files Tree(const std::string& folder) {
    Files files;
    std::error_code error;
    if (!fs::exists(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = testsupport::ReadFile(entry.path().string());
    return files;
}

std::string RegString(const std::string& key, const char* value) {
    const SysHandle handle = RegOpen(key.c_str());
    if (!handle) return "(no key)";
    char text[INST_PATH_SIZE] = {};
    const int result = RegQuery(handle, value, text, sizeof text - 1);
    RegClose(handle);
    return result == SYS_OK ? text : "(no value)";
}

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SelvaranTest";

class CopyViewTest : public BodyTest {
  protected:
    void SetUp() override {
        BodyTest::SetUp();
        const std::pair<int32_t, const char*> strings[] = {
            {STR_COPY_FILE_CAPTION, "Copying file:"},
            {STR_COPY_TOTAL_CAPTION, "Total:"},
            {STR_DISK_REQUEST_TITLE, "Disk request"},
            {STR_DISK_COUNT + 1, "Please insert disk 1."},
            {STR_DISK_COUNT + 2, "Please insert disk 2."},
            {STR_DISK_COUNT + 3, "Please insert disk 3."},
            {STR_GAME_PROGRAM, "selvaran.exe"},
            {STR_UNINSTALL_NAME, "SelvaranTest"},
            {STR_DISPLAY_NAME, "Selvaran (test)"},
            {STR_PROGRAM_GROUP, "Quorvant Test"},
            {STR_UNINSTALLER_FILE, "uninst.exe"},
            {STR_UNINSTALL_LINK, "Uninstall"},
            {STR_INSTALL_PATH_VALUE, "Install Path"},
            {STR_VERSION_LINE, "1"},
            {STR_VERSION_DATE, "3.4.27"},
        };
        for (const auto& [id, text] : strings) ML_SetString(id, text);

        setupProgram = "MZ the setup program";
        setupArchive = "CBF the setup archive";
        testsupport::WriteFile(media + "/setup.exe", setupProgram);
        testsupport::WriteFile(media + "/temp/setup.cbf", setupArchive);
        StrFormatN(g_App.programPath, APP_PATH_SIZE, "%s\\setup.exe", mediaWin.c_str());
        StrFormatN(g_Installer.tempSetupArchive, INST_PATH_SIZE, "%s\\temp\\setup.cbf", mediaWin.c_str());
        StrCopy(g_Installer.productKey, ProductKey(1));

        // A folder of its own per test, with saved games of an earlier installation in it.
        destination = "C:\\Games\\" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        StrCopy(g_Wizard.destinationFolder, destination.c_str());
        StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s\\selvaran.exe", destination.c_str());
        StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s\\", destination.c_str());
        g_Wizard.desktopShortcut = 1;
        g_Wizard.programGroup = 1;
        destinationHost = Host(destination);
        testsupport::WriteFile(destinationHost + "/SAVES/slot1.sav", "saved game");
    }
    void TearDown() override {
        if (view) view->Release();
        view = nullptr;
        std::error_code ignored;
        fs::permissions(destinationHost, fs::perms::owner_all, ignored);
        BodyTest::TearDown();
    }

    // Disk n of the media with its files below its folder "diskNN".
    void WriteDisk(int n, const Files& files, bf::PackMethod method = bf::PackMethod::Lzw) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "DISK%02d\\", n);
        std::vector<std::pair<std::string, std::string>> members;
        for (const auto& [name, bytes] : files) members.emplace_back(folder + name, bytes);
        bodytest::WriteArchive(DiskPath(n), members, method);
    }
    std::string DiskPath(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/disk%02d.cbf", n);
        return media + name;
    }

    // The view as the wizard makes it: the page's record with the wizard's handler.
    c_INST_CopyView* MakeView() {
        GUIB_CreateInfo info = PageRecord();
        info.handler = RecordEvent;
        info.user = GUIB_Param(this);
        view = new c_INST_CopyView(&info);
        view->Begin();
        return view;
    }
    std::vector<uint32_t> Outcomes() const {
        std::vector<uint32_t> codes;
        for (const widgettest::Event& event : events)
            if (event.code >= INST_EV_COPY_DONE && event.code <= INST_EV_COPY_CANCELLED) codes.push_back(event.code);
        return codes;
    }
    bool RunToOutcome() {
        return RunUntil([this] { return !Outcomes().empty(); });
    }
    // A few more frames: an outcome is never sent twice.
    void MoreFrames() {
        for (int i = 0; i < 20; ++i) {
            desktop->Update();
            plat::WaitForInput(1);
        }
    }
    // What the copy left: every file but the saved games, which an earlier installation made.
    Files Installed() {
        Files files = Tree(destinationHost);
        files.erase("SAVES/slot1.sav");
        return files;
    }
    // Only the saved games are left, in a folder that is still there.
    void ExpectOnlySavesLeft() {
        EXPECT_EQ(Tree(destinationHost), (Files{{"SAVES/slot1.sav", "saved game"}}));
        EXPECT_EQ(RegString(kUninstallKey, "DisplayName"), "(no key)");
    }

    std::string setupProgram, setupArchive;
    std::string destination, destinationHost;
    c_INST_CopyView* view = nullptr;
};

TEST_F(CopyViewTest, CopiesEveryDiskWithRisingBarsAndRecordsTheInstallation) {
    const Files disk1{{"Data\\Maps\\Level1.MAP", Bytes(65536, 1)}, {"ReadMe.TXT", "read me"}};
    const Files disk2{};  // an empty disk folder
    const Files disk3{{"Data\\Sound.WAV", Bytes(200001, 3)}, {"Selvaran.EXE", Bytes(70000, 4)}};
    WriteDisk(1, disk1);
    WriteDisk(2, disk2);
    WriteDisk(3, disk3);
    g_Wizard.diskCount = 3;

    MakeView();
    ASSERT_TRUE(view->IsCopying());
    // The bars after every frame, with the disk the view is on.
    struct Sample {
        uint32_t disk;
        int32_t total, file;
    };
    std::vector<Sample> samples;
    ASSERT_TRUE(RunUntil([&] {
        samples.push_back({view->GetDisk(), view->GetTotalBar()->GetValue(), view->GetFileBar()->GetValue()});
        return !Outcomes().empty();
    }));
    MoreFrames();
    EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
    EXPECT_TRUE(view->IsOver());
    EXPECT_FALSE(view->IsCopying());

    for (size_t i = 1; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].total, samples[i - 1].total) << "sample " << i;
        ASSERT_GE(samples[i].disk, samples[i - 1].disk);
    }
    // The frame that moves on to a disk shows the end of the one before: a third, then two thirds.
    auto firstOn = [&](uint32_t disk) {
        for (const Sample& sample : samples)
            if (sample.disk == disk) return sample.total;
        return -1;
    };
    EXPECT_EQ(firstOn(2), 33);
    EXPECT_EQ(firstOn(3), 66);
    EXPECT_EQ(view->GetTotalBar()->GetValue(), 100);
    EXPECT_EQ(view->GetFileBar()->GetValue(), 100);
    EXPECT_EQ(Narrow(view->GetFileLabel()->GetText()), "selvaran.exe");

    Files expected{{"data/maps/level1.map", disk1.at("Data\\Maps\\Level1.MAP")},
                   {"readme.txt", "read me"},
                   {"data/sound.wav", disk3.at("Data\\Sound.WAV")},
                   {"selvaran.exe", disk3.at("Selvaran.EXE")},
                   {"uninst.exe", setupProgram},
                   {"setup.cbf", setupArchive}};
    EXPECT_EQ(Installed(), expected);
    EXPECT_EQ(RegString(kUninstallKey, "DisplayName"), "Selvaran (test)");
    EXPECT_EQ(RegString(kUninstallKey, "UninstallString"), destination + "\\uninst.exe");
    EXPECT_EQ(RegString(g_Installer.productKey, "Install Path"), destination);
    char link[INST_PATH_SIZE];
    ASSERT_EQ(DesktopLinkPath("SelvaranTest.lnk", link), 1);
    EXPECT_TRUE(fs::exists(Host(link)));
    EXPECT_EQ(Boxes().size(), 0u);
    INST_Remove(0, 0);
}

// Cancelling removes what the installation copied, keeps the saved games an earlier one left, and reports the
// cancel once; the worker is gone when it returns. At the very start the worker has only just begun. To cancel in
// the middle of a disk for certain, the worker is held there: the disk's members are served from a copy of its
// archive mounted first and cut short, so the worker asks "File not found!"; the answer waits for the cancel and
// then retries with the archive whole again, and the worker stops after one more block.
TEST_F(CopyViewTest, CancelRemovesWhatWasCopiedAndKeepsTheSavedGames) {
    Files big;
    for (int i = 0; i < 3; ++i) big["Big" + std::to_string(i) + ".DAT"] = Bytes(1 << 20, uint32_t(i));
    std::string held[3], whole[3];
    for (int n : {1, 2}) {
        WriteDisk(n, big, bf::PackMethod::Store);
        held[n] = media + "/held" + std::to_string(n) + ".cbf";
        fs::copy_file(DiskPath(n), held[n]);
        whole[n] = testsupport::ReadFile(held[n]);
        ASSERT_EQ(BF_AddArchive((mediaWin + "\\held" + std::to_string(n) + ".cbf").c_str(), 0), BF_OK);
    }
    g_Wizard.diskCount = 2;
    std::atomic<bool> reached{false};
    auto holdIn = [&](int n) {
        reached = false;
        testsupport::WriteFile(held[n], whole[n].substr(0, 16));
        Answers().push_back({plat::Answer::Retry, [&, n] {
                                 reached = true;
                                 for (int i = 0; i < 30000 && !g_CopyAbort.load(); ++i) usleep(1000);
                                 testsupport::WriteFile(held[n], whole[n]);
                             }});
    };
    enum class When { AtTheStart, InTheFirstDiskThroughTheWizard, InTheSecondDisk };
    for (When when : {When::AtTheStart, When::InTheFirstDiskThroughTheWizard, When::InTheSecondDisk}) {
        SCOPED_TRACE(int(when));
        events.clear();
        if (when != When::AtTheStart) holdIn(when == When::InTheSecondDisk ? 2 : 1);
        MakeView();
        if (when == When::AtTheStart) {
            view->Cancel();
        } else {
            // Frames go on while the worker waits for its answer.
            ASSERT_TRUE(RunUntil([&] { return reached.load(); }));
            MoreFrames();
            EXPECT_TRUE(view->IsCopying());
            EXPECT_EQ(view->GetDisk(), when == When::InTheSecondDisk ? 2u : 1u);
            if (when == When::InTheSecondDisk) {
                EXPECT_EQ(Installed().size(), 5u);  // the first disk with the setup's two files
                view->Cancel();
            } else {
                EXPECT_EQ(INST_CancelCopy(), 1);
            }
        }
        EXPECT_FALSE(view->IsCopying());
        EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_CANCELLED}));
        ExpectOnlySavesLeft();
        view->Cancel();  // a second cancel does nothing
        MoreFrames();
        EXPECT_EQ(Outcomes().size(), 1u);
        view->Release();
        view = nullptr;
    }
    EXPECT_EQ(INST_CancelCopy(), 0);
}

// A missing second disk is asked for with its own message. OK with the disk still missing asks again; OK once
// the archive is in place goes on and completes the installation.
TEST_F(CopyViewTest, MissingDiskIsAskedForUntilItIsThere) {
    const Files disk1{{"One.TXT", "disk one"}};
    const Files disk2{{"Two.TXT", "disk two"}};
    WriteDisk(1, disk1);
    g_Wizard.diskCount = 2;
    MakeView();
    ASSERT_TRUE(RunUntil([&] { return view->GetDiskRequest() != nullptr; }));
    EXPECT_EQ(view->GetDisk(), 2u);
    EXPECT_FALSE(view->IsCopying());
    c_GUIB_MessageBox* box = view->GetDiskRequest();
    EXPECT_EQ(Narrow(box->GetText()), "Please insert disk 2.");
    EXPECT_EQ(Narrow(box->GetTitleBar()->GetText()), "Disk request");
    EXPECT_EQ(box->GetAnswerFlags(), uint32_t(GUIB_MB_OK | GUIB_MB_CANCEL));
    EXPECT_EQ(Installed().count("one.txt"), 1u);
    // While the disk is asked for, the total bar stands at the end of the first.
    MoreFrames();
    EXPECT_EQ(view->GetTotalBar()->GetValue(), 50);

    ClickOn(box->GetButton(0));
    ASSERT_NE(view->GetDiskRequest(), nullptr);
    EXPECT_NE(view->GetDiskRequest(), box);
    EXPECT_TRUE(Outcomes().empty());

    WriteDisk(2, disk2);
    ClickOn(view->GetDiskRequest()->GetButton(0));
    EXPECT_EQ(view->GetDiskRequest(), nullptr);
    ASSERT_TRUE(RunToOutcome());
    MoreFrames();
    EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
    EXPECT_EQ(Installed().at("two.txt"), "disk two");
    EXPECT_EQ(Installed().at("one.txt"), "disk one");
    INST_Remove(0, 0);
}

// A disk archive that is there but cannot be read (cut short, or no archive at all) is called damaged and named,
// in the media's words or, for media without them, in English; once it is replaced, OK copies it.
TEST_F(CopyViewTest, DamagedDiskIsNamedNotAskedFor) {
    const Files disk1{{"One.TXT", "disk one"}};
    const Files disk2{{"Two.TXT", "disk two"}};
    WriteDisk(1, disk1);
    WriteDisk(2, disk2);
    const std::string whole = testsupport::ReadFile(DiskPath(2));
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;  // string 117 of the media; null: the media lack it
        std::string first;
    };
    const Case cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), nullptr, "Disk 2 is damaged and cannot be read:"},
        {"garbage", std::string(4096, 'x'), "Disk %d is broken:", "Disk 2 is broken:"},
        {"empty", "", nullptr, "Disk 2 is damaged and cannot be read:"},
    };
    const std::string archive = plat::HostToWindowsPath(DiskPath(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ML_SetString(STR_DISK_DAMAGED, c.text);
        testsupport::WriteFile(DiskPath(2), c.bytes);
        events.clear();
        g_Wizard.diskCount = 2;
        MakeView();
        ASSERT_TRUE(RunUntil([&] { return view->GetDiskRequest() != nullptr; }));
        EXPECT_EQ(view->GetDisk(), 2u);
        EXPECT_EQ(Narrow(view->GetDiskRequest()->GetText()), c.first + "\n" + archive);
        EXPECT_EQ(view->GetDiskRequest()->GetAnswerFlags(), uint32_t(GUIB_MB_OK | GUIB_MB_CANCEL));

        testsupport::WriteFile(DiskPath(2), whole);
        ClickOn(view->GetDiskRequest()->GetButton(0));
        ASSERT_TRUE(RunToOutcome());
        EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
        EXPECT_EQ(Installed().at("two.txt"), "disk two");
        INST_Remove(0, 0);
        view->Release();
        view = nullptr;
        // The next case mounts the disks afresh.
        BF_Exit();
        const BF_InitParams files{"*.cbf", mediaWin.c_str(), nullptr, 1, 0, 0, 0};
        ASSERT_EQ(BF_Init(&files), 1);
    }
}

// Cancel on a disk request cancels the installation: what earlier disks copied goes, as after a cancel during
// the copy, so no installation without an uninstall entry is left behind. A missing first disk is asked for at
// once.
TEST_F(CopyViewTest, CancelOnTheDiskRequestCancelsTheInstallation) {
    for (int missing : {1, 2}) {
        SCOPED_TRACE(missing);
        events.clear();
        fs::remove(DiskPath(1));
        if (missing == 2) WriteDisk(1, {{"One.TXT", "disk one"}});
        g_Wizard.diskCount = 2;
        MakeView();
        ASSERT_TRUE(RunUntil([&] { return view->GetDiskRequest() != nullptr; }));
        EXPECT_EQ(Narrow(view->GetDiskRequest()->GetText()),
                  missing == 1 ? "Please insert disk 1." : "Please insert disk 2.");
        ClickOn(view->GetDiskRequest()->GetButton(3));
        EXPECT_EQ(view->GetDiskRequest(), nullptr);
        EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_CANCELLED}));
        ExpectOnlySavesLeft();
        MoreFrames();
        EXPECT_EQ(Outcomes().size(), 1u);
        view->Release();
        view = nullptr;
    }
}

// A disk taken out while the worker reads it: the worker asks "File not found!" (a box of the system, answered on
// the worker's thread while the page goes on drawing). Retry once the disk is back goes on to the end; Cancel
// ends with the failure. The members are served from an archive mounted first, which is the one taken out.
TEST_F(CopyViewTest, DiskTakenOutDuringTheCopyIsAskedForByTheWorker) {
    const Files files{{"Data\\Big.DAT", Bytes(300000, 9)}, {"Small.TXT", "small"}};
    WriteDisk(1, files, bf::PackMethod::Store);
    const std::string inDrive = media + "/indrive.cbf";
    fs::copy_file(DiskPath(1), inDrive);
    ASSERT_EQ(BF_AddArchive((mediaWin + "\\indrive.cbf").c_str(), 0), BF_OK);
    const std::string whole = testsupport::ReadFile(inDrive);
    for (plat::Answer answer : {plat::Answer::Retry, plat::Answer::Cancel}) {
        SCOPED_TRACE(int(answer));
        events.clear();
        Boxes().clear();
        testsupport::WriteFile(inDrive, whole.substr(0, 16));  // taken out: its first bytes only
        Answers().push_back({answer, [&] {
                                 if (answer == plat::Answer::Retry) testsupport::WriteFile(inDrive, whole);
                             }});
        MakeView();
        ASSERT_TRUE(RunToOutcome());
        MoreFrames();
        ASSERT_GE(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "File not found!");
        if (answer == plat::Answer::Retry) {
            EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
            EXPECT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Installed().at("data/big.dat"), files.at("Data\\Big.DAT"));
            INST_Remove(1, 0);
        } else {
            EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_FAILED}));
        }
        view->Release();
        view = nullptr;
    }
}

// A destination that cannot be written ends with the failure, reported once however many ticks follow; the
// worker is gone. As root a folder without write permission can still be written, so a file standing where the
// destination folder should be is the write error that always holds.
TEST_F(CopyViewTest, DestinationThatCannotBeWrittenEndsWithTheFailureOnce) {
    WriteDisk(1, {{"Data\\One.TXT", "disk one"}, {"Two.TXT", "two"}});
    enum class Block { FileInTheWay, ReadOnlyFolder };
    for (Block block : {Block::FileInTheWay, Block::ReadOnlyFolder}) {
        SCOPED_TRACE(int(block));
        events.clear();
        fs::remove_all(destinationHost);
        if (block == Block::FileInTheWay) {
            testsupport::WriteFile(destinationHost, "not a folder");
        } else {
            if (geteuid() == 0) continue;
            fs::create_directories(destinationHost);
            fs::permissions(destinationHost, fs::perms::owner_read | fs::perms::owner_exec);
        }
        MakeView();
        ASSERT_TRUE(RunToOutcome());
        MoreFrames();
        EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_FAILED}));
        EXPECT_FALSE(view->IsCopying());
        EXPECT_EQ(RegString(kUninstallKey, "DisplayName"), "(no key)");
        view->Release();
        view = nullptr;
        std::error_code ignored;
        fs::permissions(destinationHost, fs::perms::owner_all, ignored);
        fs::remove_all(destinationHost, ignored);
    }
}

// The setup closing while the worker copies (the window closed, or quit from the menu): the view stops the
// worker before its progress record goes, and sends nothing.
TEST_F(CopyViewTest, ViewGoingAwayWhileCopyingStopsTheWorker) {
    Files big;
    for (int i = 0; i < 4; ++i) big["Big" + std::to_string(i) + ".DAT"] = Bytes(4 << 20, uint32_t(i));
    WriteDisk(1, big, bf::PackMethod::Store);
    MakeView();
    // Only a tick finds the worker done, so it still counts as copying here, whether or not it has finished.
    ASSERT_TRUE(view->IsCopying());
    view->Release();
    view = nullptr;
    EXPECT_EQ(g_CopyAbort.load(), 1u);
    EXPECT_TRUE(Outcomes().empty());
    // BigFile is the main thread's again.
    EXPECT_NE(BF_GetFileSize("DISK01\\BIG0.DAT"), BF_INVALID_SIZE);
    // A new installation starts afresh.
    MakeView();
    EXPECT_EQ(g_CopyAbort.load(), 0u);
    ASSERT_TRUE(RunToOutcome());
    EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
    INST_Remove(0, 0);
}

}  // namespace

namespace {

std::string DigestOf(const std::string& bytes) {
    uint8_t digest[plat::kSha256Bytes];
    plat::Sha256Digest(bytes.data(), bytes.size(), digest);
    return DigestHex(digest);
}

}  // namespace

// Media with the manifest: every file checked, the manifest installed beside the game, where sha256sum checks the
// installation, and removal takes it away with the game; the manifest's own faults, also those about the second
// disk, end the copy before anything is copied, with the reason on the failed page.
TEST_F(CopyViewTest, ManifestIsInstalledAndItsFaultsStopTheCopyBeforeItStarts) {
    WriteDisk(1, {{"Data\\One.TXT", "disk one"}, {"Two.TXT", "two"}});
    WriteDisk(2, {{"Three.TXT", "three"}});
    g_Wizard.diskCount = 2;
    const std::string one = DigestOf("disk one") + "  data/one.txt\n", two = DigestOf("two") + "  two.txt\n",
                      three = DigestOf("three") + "  three.txt\n";
    const struct {
        std::string manifest, reason;
    } kCases[] = {
        {one + two + three, ""},
        {one + "not a line\n" + two + three,
         "checksums.sha256, line 2: not a SHA-256 line (64 hex digits, two spaces, a path)"},
        {one + two + three + DigestOf("x") + "  four.txt\n", "checksums.sha256 names four.txt, which is on no disk"},
        {one + three, "two.txt (disk 1) has no line in checksums.sha256"},
        {one + two, "three.txt (disk 2) has no line in checksums.sha256"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.manifest);
        events.clear();
        g_Wizard.failureText[0] = '\0';
        fs::remove_all(destinationHost);
        testsupport::WriteFile(media + "/checksums.sha256", c.manifest);
        MakeView();
        ASSERT_TRUE(RunToOutcome());
        EXPECT_TRUE(view->IsChecking() || !c.reason.empty());
        if (c.reason.empty()) {
            EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
            EXPECT_EQ(Installed().at("checksums.sha256"), c.manifest);
            const testsupport::ProgramRun check =
                testsupport::RunProgram({"sh", "-c", "cd \"$0\" && sha256sum -c checksums.sha256", destinationHost}, {});
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            INST_Remove(0, 0);
            EXPECT_FALSE(fs::exists(destinationHost + "/checksums.sha256"));
        } else {
            EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_FAILED}));
            EXPECT_EQ(std::string(g_Wizard.failureText), c.reason);
            EXPECT_TRUE(Installed().empty());
        }
        view->Release();
        view = nullptr;
    }
    fs::remove(media + "/checksums.sha256");
}

// A file that does not hash to its line is a read error of its disk: the player is asked, naming the file and
// the disk, to read the disk again; the file is not left; OK reads it again, Cancel ends the installation as
// failed (what it made is removed) with the file named on the failed page. Never complete.
TEST_F(CopyViewTest, DamagedFileIsADiskErrorNamingTheFileAndItsDisk) {
    WriteDisk(1, {{"One.TXT", "disk one"}, {"Maps\\Two.MAP", "two as the disk gives it"}});
    testsupport::WriteFile(media + "/checksums.sha256", DigestOf("disk one") + "  one.txt\n" +
                                                            DigestOf("two as it was made") + "  maps/two.map\n");
    MakeView();
    ASSERT_TRUE(RunUntil([&] { return view->GetDiskRequest() != nullptr; }));
    c_GUIB_MessageBox* box = view->GetDiskRequest();
    EXPECT_EQ(Narrow(box->GetText()),
              "The file maps\\two.map read from disk 1 is damaged. OK reads the disk again; Cancel ends the "
              "installation.");
    EXPECT_EQ(Narrow(box->GetTitleBar()->GetText()), "Disk request");
    EXPECT_EQ(box->GetAnswerFlags(), uint32_t(GUIB_MB_OK | GUIB_MB_CANCEL));
    EXPECT_EQ(Installed().count("maps/two.map"), 0u);
    EXPECT_TRUE(Outcomes().empty());

    // Read again: the disk is no better, so it is asked again.
    ClickOn(box->GetButton(0));
    EXPECT_EQ(view->GetDiskRequest(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return view->GetDiskRequest() != nullptr; }));
    EXPECT_TRUE(Outcomes().empty());
    ClickOn(view->GetDiskRequest()->GetButton(3));
    MoreFrames();
    EXPECT_EQ(Outcomes(), (std::vector<uint32_t>{INST_EV_COPY_FAILED}));
    EXPECT_EQ(std::string(g_Wizard.failureText), "maps\\two.map on the disk is damaged.");
    // As after any failure, what the run made goes; the saved games stay.
    ExpectOnlySavesLeft();
    EXPECT_EQ(RegString(kUninstallKey, "DisplayName"), "(no key)");
    fs::remove(media + "/checksums.sha256");
}
