// Shared pieces of the page body tests: a desktop of the widget tests (offscreen, a 6 x 10 test font), BigFile
// started over a media folder of the test's own, the strings the bodies read, the state the wizard would have
// filled, message boxes of the platform answered from a script, and frames run until something happens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "support/testsupport.h"
#include "widgets/widgettest.h"

namespace bodytest {

// The page area of the wizard's window.
constexpr int32_t kPageX = 250, kPageY = 97, kPageWidth = 292, kPageHeight = 160;

// A system message box as the platform was asked to show it.
struct Box {
    std::string caption;
    std::string text;
};

class BodyTest : public widgettest::GestureTest {
  protected:
    void SetUp() override {
        GestureTest::SetUp();
        media = testsupport::MakeTempDir();
        mediaWin = plat::HostToWindowsPath(media);
        ASSERT_TRUE(plat::SetCurrentDirectory(mediaWin.c_str()));
        const BF_InitParams files{"*.cbf", mediaWin.c_str(), nullptr, 1, 0, 0, 0};
        ASSERT_EQ(BF_Init(&files), 1);
        ML_FreeAll();
        g_App = APP_State{};
        g_Installer = INST_InstallerState{};
        g_Wizard = INST_WizardState{};
        StrFormatN(g_App.sourceFolder, APP_PATH_SIZE, "%s\\", mediaWin.c_str());
        g_App.sourceFolderLength = StrLength(g_App.sourceFolder);
        StrCopy(g_Installer.language.code, "ENG");
        g_Wizard.diskCount = 1;
        g_CopyAbort.store(0);
        Boxes().clear();
        Answers().clear();
        plat::SetMessageBoxAnswerer(Answer);
    }
    void TearDown() override {
        // The desktop and its bodies go first: a worker still copying is stopped there, before BigFile goes.
        GestureTest::TearDown();
        BF_Exit();
        ML_FreeAll();
        plat::SetMessageBoxAnswerer(nullptr);
    }

    // The page's creation record, on the desktop at the page area's place.
    GUIB_CreateInfo PageRecord(int32_t width = kPageWidth, int32_t height = kPageHeight) {
        return Info(desktop, kPageX, kPageY, width, height);
    }

    // Runs frames (with the main loop's short wait) until `done` holds; false after `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            desktop->Update();
            plat::WaitForInput(1);
        }
        return true;
    }
    // A click in the middle of an object, in desktop coordinates.
    void ClickOn(c_GUIB_Object* object) {
        GUIB_Point point{object->GetWidth() / 2, object->GetHeight() / 2};
        object->ToRoot(&point);
        Click(point.x, point.y);
    }

    // Host path of a Windows path.
    static std::string Host(const std::string& winPath) {
        std::string host;
        return plat::ResolvePath(winPath.c_str(), &host) ? host : std::string();
    }

    // The platform's message boxes: each is recorded and answered with the next scripted answer (run first, when
    // given), else with Cancel.
    struct Scripted {
        plat::Answer answer;
        std::function<void()> before;
    };
    static std::vector<Box>& Boxes() {
        static std::vector<Box> boxes;
        return boxes;
    }
    static std::deque<Scripted>& Answers() {
        static std::deque<Scripted> answers;
        return answers;
    }
    static plat::Answer Answer(const char* text, const char* caption, plat::Buttons) {
        Boxes().push_back(Box{caption ? caption : "", text ? text : ""});
        if (Answers().empty()) return plat::Answer::Cancel;
        Scripted next = Answers().front();
        Answers().pop_front();
        if (next.before) next.before();
        return next.answer;
    }

    std::string media;     // host path of the media folder: BigFile's program folder and the source folder
    std::string mediaWin;  // the same as a Windows path
};

// A CBF archive at a host path with the given members (name, bytes), each compressed in small chunks.
inline void WriteArchive(const std::string& hostPath, const std::vector<std::pair<std::string, std::string>>& members,
                         bf::PackMethod method = bf::PackMethod::Lzw) {
    bf::ArchiveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Create(hostPath, 0, &error)) << error;
    for (const auto& [name, bytes] : members) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        ASSERT_TRUE(writer.Add(bf::PrepareMember(name, data, bytes.size(), method, 16384, 0), &error)) << error;
    }
    ASSERT_TRUE(writer.Finish(&error)) << error;
}

}  // namespace bodytest
