// Runs the built mltool as a program in the test's folder (a StringDatabaseTest), capturing its standard output,
// its standard error by lines and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "strings_fixture.h"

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

    // The lines of a text, without their line feeds.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }

    std::string tool_;
};
