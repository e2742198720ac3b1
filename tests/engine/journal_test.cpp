// The installation journal: what the writer notes and how, the reader's treatment of cut-short, garbled and
// hostile journals, and the undo that removes exactly what a journal names.
#include "engine/journal.h"

#include <filesystem>
#include <set>

#include "engine/engine_fixture.h"
#include "platform/shelllink.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

class JournalTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        game_ = testsupport::MakeTempDir() + "/Game";
        fs::create_directories(game_);
        gameWin_ = plat::HostToWindowsPath(game_);
        journalPath_ = plat::HostToWindowsPath(testsupport::MakeTempDir() + "/game.setup-journal");
    }
    JournalSettings Settings() const {
        JournalSettings settings;
        settings.gameFolder = gameWin_;
        settings.language = "ENG";
        settings.diskCount = 3;
        return settings;
    }
    // Every file and folder below the game folder, relative, with '/' between names.
    std::set<std::string> Tree() const {
        std::set<std::string> names;
        for (auto it = fs::recursive_directory_iterator(game_); it != fs::recursive_directory_iterator(); ++it)
            names.insert(fs::relative(it->path(), game_).string());
        return names;
    }
    std::string game_, gameWin_, journalPath_;
};

std::string HostFile(const std::string& winPath) {
    return testsupport::ReadFile(Host(winPath));
}

// The player's own files stay; the copy's are noted before they are made: each file, each folder it made (not
// the ones that were there), and the undo takes away exactly those.
TEST_F(JournalTest, TheCopyNotesWhatItMakesAndTheUndoRemovesOnlyThat) {
    fs::create_directories(game_ + "/mods");
    fs::create_directories(game_ + "/Saves");
    testsupport::WriteFile(game_ + "/my_notes.txt", "notes");
    testsupport::WriteFile(game_ + "/mods/mymod.dat", "mod");
    testsupport::WriteFile(game_ + "/Saves/player1.sav", "save");
    const std::set<std::string> before = Tree();
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"Disk01/Data/Maps/a.map", PatternBytes(70000, 1)},
             {"Disk01/saves/slot0.sav", "x"},
             {"Disk01/readme.txt", "read me"}})
        testsupport::WriteFile(media_ + "/" + name, bytes);
    KeyedList* list = nullptr;
    ASSERT_TRUE(BuildFileList("Disk01", &list, nullptr));
    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(journalPath_.c_str(), Settings()));
    const WorkerRun run = RunWorker(list, gameWin_, &journal);
    ASSERT_EQ(run.status, uint32_t(COPY_STATUS_FINISHED));
    ASSERT_TRUE(fs::exists(game_ + "/data/maps/a.map"));

    std::vector<std::string> noted;
    for (const JournalEntry& entry : journal.Entries())
        noted.push_back(std::string(1, static_cast<char>(entry.kind)) + " " + entry.name);
    EXPECT_EQ(noted, (std::vector<std::string>{"F data\\maps\\a.map", "D data", "D data\\maps",
                                               "F saves\\slot0.sav", "F readme.txt"}));
    // The file on the disk says the same as the memory.
    JournalContents contents;
    ASSERT_TRUE(JournalLoad(journalPath_.c_str(), &contents));
    ASSERT_TRUE(contents.valid);
    EXPECT_FALSE(contents.complete);
    EXPECT_EQ(contents.settings.gameFolder, gameWin_);
    EXPECT_EQ(contents.settings.diskCount, 3);
    ASSERT_EQ(contents.entries.size(), journal.Entries().size());

    EXPECT_TRUE(JournalUndo(journal.Settings(), journal.Entries(), {}));
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(testsupport::ReadFile(game_ + "/Saves/player1.sav"), "save");
    journal.Complete();
    EXPECT_FALSE(plat::Exists(journalPath_.c_str()));
}

// A game folder the copy made goes with the folders above it that it made, when they are empty.
TEST_F(JournalTest, FoldersMadeAboveTheGameFolderGoWhenEmpty) {
    const std::string top = testsupport::MakeTempDir();
    const std::string gameWin = plat::HostToWindowsPath(top) + "\\Games\\Selvaran";
    testsupport::WriteFile(media_ + "/Disk01/x.dat", "x");
    KeyedList* list = nullptr;
    ASSERT_TRUE(BuildFileList("Disk01", &list, nullptr));
    JournalSettings settings = Settings();
    settings.gameFolder = gameWin;
    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(journalPath_.c_str(), settings));
    ASSERT_EQ(RunWorker(list, gameWin, &journal).status, uint32_t(COPY_STATUS_FINISHED));
    JournalContents contents;
    ASSERT_TRUE(JournalLoad(journalPath_.c_str(), &contents));
    ASSERT_EQ(contents.entries.size(), 3u);
    EXPECT_EQ(contents.entries[1].kind, JournalKind::Ancestor);
    EXPECT_EQ(contents.entries[2].kind, JournalKind::Folder);
    EXPECT_TRUE(JournalUndo(contents.settings, contents.entries, {}));
    EXPECT_FALSE(fs::exists(top + "/Games"));
    EXPECT_TRUE(fs::exists(top));
}

// The journal cut at every byte of its last records (as a kill or a power loss leaves it): the reader gives the
// records before the cut and the undo removes those files and nothing else, whatever the cut.
TEST_F(JournalTest, ACutJournalLeadsToARemovalOfWhatItNamesOnly) {
    const std::vector<std::string> files = {"a.dat", "data\\b.dat", "data\\c.dat", "data\\deep\\d.dat"};
    InstallJournal journal;
    ASSERT_TRUE(journal.Begin(journalPath_.c_str(), Settings()));
    size_t before = 0;
    std::vector<std::pair<size_t, size_t>> ends;  // (file size after the record, entries named so far)
    auto note = [&](JournalKind kind, const std::string& name) {
        journal.Note(kind, name);
        if (before == 0) before = fs::file_size(Host(journalPath_));
        ends.push_back({fs::file_size(Host(journalPath_)), journal.Entries().size()});
    };
    for (const std::string& file : files) {
        if (file == "data\\b.dat") note(JournalKind::Folder, "data");
        if (file == "data\\deep\\d.dat") note(JournalKind::Folder, "data\\deep");
        note(JournalKind::File, file);
    }
    journal.Flush();
    const std::string bytes = HostFile(journalPath_);
    for (size_t cut = before - 8; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        fs::remove_all(game_);
        fs::create_directories(game_ + "/data/deep");
        testsupport::WriteFile(game_ + "/mine.txt", "mine");
        for (const std::string& file : files) {
            std::string host = file;
            for (char& c : host)
                if (c == '\\') c = '/';
            testsupport::WriteFile(game_ + "/" + host, "installed");
        }
        const JournalContents contents = JournalParse(bytes.data(), cut);
        ASSERT_TRUE(contents.valid);
        size_t named = 0;
        for (const auto& [end, count] : ends)
            if (end <= cut) named = count;
        ASSERT_EQ(contents.entries.size(), named);
        EXPECT_TRUE(JournalUndo(contents.settings, contents.entries, {}));
        std::set<std::string> namedFiles;
        for (const JournalEntry& entry : contents.entries)
            if (entry.kind == JournalKind::File) namedFiles.insert(entry.name);
        for (const std::string& file : files) {
            std::string host = file;
            for (char& c : host)
                if (c == '\\') c = '/';
            EXPECT_EQ(fs::exists(game_ + "/" + host), namedFiles.count(file) == 0) << file;
        }
        EXPECT_TRUE(fs::exists(game_ + "/mine.txt"));
    }
    journal.Discard();
}

// Hostile journals: every line after a garbled one is ignored, and names that would leave their folder (or pass
// through a symbolic link) are never acted on, while the good ones before them are.
TEST_F(JournalTest, HostileRecordsAreNeverActedOn) {
    const std::string outside = testsupport::MakeTempDir();
    testsupport::WriteFile(outside + "/victim.txt", "victim");
    // Windows (and Wine) make no links without special rights: there the case is left out.
    std::error_code noLinks;
    fs::create_symlink(outside, game_ + "/link", noLinks);
    testsupport::WriteFile(game_ + "/ours.dat", "x");
    const std::string header = "H setup journal 1\nM I\nG " + gameWin_ + "\nO language=ENG\nE\n";
    struct Case {
        std::string records;
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"F ours.dat\nF ..\\outside\\victim.txt\nF ours.dat\n", 1},
        {"F ours.dat\nF C:\\windows\\win.ini\n", 1},
        {"F ours.dat\nF \\windows\\win.ini\n", 1},
        {"F ours.dat\nX what\nF ours.dat\n", 1},
        {"F ours.dat\nF a\x01" "b\nF ours.dat\n", 1},
        {"F ours.dat\nF a\\.\\b\n", 1},
        {"F ours.dat\nA C:\\\nF ours.dat\n", 1},
        {"F ours.dat\nD \nD ..\n", 2},
        {"F ours.dat\nF link\\victim.txt\n", 2},  // read, but the undo does not follow the link
        {"F ours.dat\nC\nF x.dat\n", 1},
        {"F ours.dat\nFours.dat\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        testsupport::WriteFile(game_ + "/ours.dat", "x");
        const std::string text = header + c.records;
        const JournalContents contents = JournalParse(text.data(), text.size());
        ASSERT_TRUE(contents.valid);
        EXPECT_EQ(contents.entries.size(), c.entries);
        JournalUndo(contents.settings, contents.entries, {});
        EXPECT_FALSE(fs::exists(game_ + "/ours.dat"));
        EXPECT_EQ(testsupport::ReadFile(outside + "/victim.txt"), "victim");
        if (!noLinks) {
            EXPECT_TRUE(fs::is_symlink(game_ + "/link"));
        }
    }
    // Settings that are missing or wrong make a journal whose entries are not read at all.
    for (const std::string& text :
         {std::string("H setup journal 2\nM I\nG ") + gameWin_ + "\nE\nF ours.dat\n",
          std::string("H setup journal 1\nM I\nG Game\nE\nF ours.dat\n"),
          std::string("H setup journal 1\nM I\nG ") + gameWin_ + "\nO disks=-1\nE\nF ours.dat\n",
          std::string("H setup journal 1\nG ") + gameWin_ + "\nE\nF ours.dat\n", std::string()}) {
        const JournalContents contents = JournalParse(text.data(), text.size());
        EXPECT_FALSE(contents.valid) << text;
        EXPECT_TRUE(contents.entries.empty()) << text;
    }
}

// Registry keys go only when they are the installation's own.
TEST_F(JournalTest, OnlyTheInstallationsOwnKeysAreDeleted) {
    for (const char* key : {"Software\\Ours", "Software\\Theirs"}) {
        const SysHandle handle = RegCreate(key);
        ASSERT_TRUE(handle);
        RegSetString(handle, "v", "1");
        RegClose(handle);
    }
    const std::vector<JournalEntry> entries = {{JournalKind::Registry, "Software\\Ours"},
                                               {JournalKind::Registry, "Software\\Theirs"}};
    JournalUndo(Settings(), entries, {"Software\\Ours"});
    EXPECT_FALSE(RegOpen("Software\\Ours"));
    const SysHandle theirs = RegOpen("Software\\Theirs");
    EXPECT_TRUE(theirs);
    if (theirs) RegClose(theirs);
}

// A run killed while it wrote a link leaves the link's part file beside it: undoing the link takes both, and a
// link written again over such a leftover leaves no part file either. The player's other links stay.
TEST_F(JournalTest, ALinkAndThePartFileOfAKilledWriteGoTogether) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's shell writes the links there, with no part file of ours";
#endif
    const std::string desktop = plat::SpecialFolder(plat::Folder::Desktop) + "\\";
    const std::string link = desktop + "Selvaran.lnk";
    const std::string part = link + plat::kShellLinkPartSuffix;
    testsupport::WriteFile(Host(part), "half a link");
    plat::ShellLinkInfo info;
    info.target = "C:\\Games\\Selvaran.exe";
    ASSERT_TRUE(plat::SaveShellLink(link.c_str(), info));
    EXPECT_FALSE(fs::exists(Host(part))) << "the leftover was not written over";
    testsupport::WriteFile(Host(part), "half a link");
    testsupport::WriteFile(Host(desktop + "Mine.lnk"), "the player's");
    EXPECT_TRUE(JournalUndo(Settings(), {{JournalKind::DesktopLink, "Selvaran.lnk"}}, {}));
    EXPECT_FALSE(fs::exists(Host(link)));
    EXPECT_FALSE(fs::exists(Host(part)));
    EXPECT_TRUE(fs::exists(Host(desktop + "Mine.lnk")));
}

}  // namespace
