// Shared fixture of the string database tests: a temporary folder made current, BigFile started over it (plain
// files by name), and every system message box recorded instead of shown. "File not found!" is answered Cancel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "support/testsupport.h"

struct RecordedBox {
    std::string text;
    std::string caption;
    plat::Buttons buttons;
};

inline std::vector<RecordedBox>& RecordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

inline plat::Answer RecordingAnswerer(const char* text, const char* caption, plat::Buttons buttons) {
    RecordedBoxes().push_back({text ? text : "", caption ? caption : "", buttons});
    return buttons == plat::Buttons::Ok ? plat::Answer::Ok : plat::Answer::Cancel;
}

class StringDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        BF_InitParams params{"*.cbf", nullptr, nullptr, 1, 0, 0, 0};
        ASSERT_EQ(BF_Init(&params), 1);
        RecordedBoxes().clear();
        plat::SetMessageBoxAnswerer(RecordingAnswerer);
        ML_FreeAll();
    }

    void TearDown() override {
        ML_FreeAll();
        plat::SetMessageBoxAnswerer(nullptr);
        BF_Exit();
        if (!oldCwd_.empty()) {
            EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        }
    }

    void Write(const std::string& name, const std::string& bytes) { testsupport::WriteFile(dir_ + "/" + name, bytes); }

    // The database's failure messages shown so far, each checked for its caption and OK button.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const RecordedBox& box : RecordedBoxes()) {
            if (box.caption != ML_ERROR_CAPTION) continue;
            EXPECT_EQ(box.buttons, plat::Buttons::Ok);
            errors.push_back(box.text);
        }
        return errors;
    }

    std::string dir_;
    std::string oldCwd_;
};
