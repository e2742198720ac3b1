// mltool dump run as a program: the listing with its escapes, the failure messages on standard error and the
// exit status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "strings_fixture.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::vector<std::string> errorLines;
};

class MltoolTest : public StringDatabaseTest {
  protected:
    void SetUp() override {
        StringDatabaseTest::SetUp();
        const char* build = getenv("SETUP_BUILD_DIR");
        tool_ = std::string(build ? build : ".") + "/tools/mltool/mltool";
        if (access(tool_.c_str(), X_OK) != 0) GTEST_SKIP() << "mltool is not built: " << tool_;
    }

    // Runs the tool in the test's folder with no standard input, so a prompt could never wait for a person.
    ToolRun Run(const std::string& arguments) {
        const std::string errorFile = dir_ + "/stderr.txt";
        const std::string command = "'" + tool_ + "' " + arguments + " </dev/null 2>'" + errorFile + "'";
        ToolRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream errors(testsupport::ReadFile(errorFile));
        for (std::string line; std::getline(errors, line);) run.errorLines.push_back(line);
        return run;
    }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }

    std::string tool_;
};

TEST_F(MltoolTest, DumpListsStoredTextsWithEscapes) {
    Write("Data.txt",
          "#define G Selvaran\n#1:\n#ENG $G$ Setup\n#GER $G$ Installation\n"
          "#2:\n#ENG a\\\\b\\nc\\td\x01\xe9~\n#4:\n#ENG\n#7:\n#GER nur deutsch\n");
    const ToolRun run = Run("dump --lang ENG Data.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\tSelvaran Setup\n2\ta\\\\b\\nc\\\\td\\x01\\xe9~\n4\t\n1000\t\n");
    EXPECT_TRUE(run.errorLines.empty());
}

TEST_F(MltoolTest, DumpOverlaysLanguageFileAndReportsItsFailure) {
    Write("Data.txt", "#1:\n#GER eins\n#2:\n#GER zwei\n");
    Write("Languages/GER.txt", "#2:\n#GER Zwei\n#3:\n#GER $X$\n");
    const ToolRun run = Run("dump --lang ger Data.txt 'Languages\\GER.txt'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1\teins\n2\tZwei\n1000\t\n");
    EXPECT_TRUE(HasLine(run.errorLines, "$X$ - unknown define. (line 4)"));
}

TEST_F(MltoolTest, DumpOfMissingFileDoesNotWait) {
    const ToolRun run = Run("dump --lang ENG Missing.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1000\t\n") << "the fallback was set before the load";
    EXPECT_TRUE(HasLine(run.errorLines, "mltool: file not found: Missing.txt"));
}

TEST_F(MltoolTest, DumpRefusesAFileThatIsNotAnArchive) {
    Write("Data.txt", "#1:\n#ENG x\n");
    const ToolRun run = Run("dump --lang ENG --archive Data.txt Data.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(HasLine(run.errorLines, "mltool: cannot mount Data.txt (not a valid archive)"));
}

TEST_F(MltoolTest, WrongCommandLinesAreRefused) {
    for (const char* arguments : {"", "list", "dump Data.txt", "dump --lang ENG", "dump --lang ENG a b c"}) {
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_FALSE(run.errorLines.empty()) << arguments;
    }
}

}  // namespace
