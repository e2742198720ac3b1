// The frame cost of a desktop full of widgets: an idle desktop composes and presents nothing, and a hover change
// repaints and recomposes only the widgets whose look changes.
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/progressbar.h"
#include "widgettest.h"

using widgettest::WidgetTest;

namespace {

class FrameTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A dialog with a message box on the right, below a page of widgets on the left.
        GUIB_CreateInfo info = Info(desktop, 320, 0, 320, 284);
        auto* dialog = new c_GUIB_Panel(&info);
        MessageBox(dialog, "Question", "Install the game now?", GUIB_MB_YES | GUIB_MB_NO, nullptr);
        info = Info(desktop, 0, 0, 320, 284);
        auto* page = new c_GUIB_Panel(&info);
        info = Info(page, 20, 20, 80, 20);
        button = new c_GUIB_Button(&info);
        button->SetText("Next");
        info = Info(page, 20, 60, 120, 20);
        check = new c_GUIB_CheckBox(&info);
        check->SetCaption("Desktop link");
        info = Info(page, 20, 100, 200, 20);
        (new c_GUIB_Label(&info))->SetText("Destination folder");
        info = Info(page, 20, 130, 200, 40);
        auto* wrapped = new c_GUIB_Label(&info);
        wrapped->SetTextAlignment(GUIB_LABEL_WRAP);
        wrapped->SetText("The game needs 600 MB on the chosen drive.");
        info = Info(page, 20, 190, 200, 20);
        (new c_GUIB_ProgressBar(&info))->SetValue(40);
        Settle();
        SDL_Delay(30);  // past the tick interval, so that idle frames run the timer tick as well
        desktop->Update();
    }
    // Runs the frame that delivers posted input, then the frame that shows its effect; answers the latter's work.
    GUIB_FrameStats Deliver() {
        desktop->Update();
        desktop->Update();
        return desktop->GetLastFrameStats();
    }
    c_GUIB_Button* button = nullptr;
    c_GUIB_CheckBox* check = nullptr;
};

TEST_F(FrameTest, IdleDesktopOfWidgetsPresentsNothing) {
    const plat::WindowStats before = plat::GetWindowStats();
    for (int i = 0; i < 10; ++i) {
        desktop->Update();
        const GUIB_FrameStats& frame = desktop->GetLastFrameStats();
        EXPECT_EQ(frame.rectangles, 0u);
        EXPECT_EQ(frame.repaints, 0u);
        EXPECT_EQ(frame.pixelsPresented, 0u);
    }
    EXPECT_EQ(plat::GetWindowStats().presents, before.presents);
}

TEST_F(FrameTest, HoverRepaintsOnlyTheWidgetsWhoseLookChanges) {
    PostMouseMove(60, 30);  // onto the button
    GUIB_FrameStats frame = Deliver();
    EXPECT_EQ(frame.repaints, 1u);
    EXPECT_EQ(frame.rectangles, 1u);
    EXPECT_EQ(frame.pixelsComposed, 80u * 20u);
    EXPECT_EQ(frame.pixelsPresented, 80u * 20u);
    GUIB_Rect rects[4];
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().rectangles, 0u);
    EXPECT_EQ(desktop->GetUpdateList(rects, 4), 0);

    PostMouseMove(70, 35);  // within the button: nothing changes
    frame = Deliver();
    EXPECT_EQ(frame.repaints, 0u);
    EXPECT_EQ(frame.rectangles, 0u);

    PostMouseMove(25, 65);  // from the button onto the check box: both change
    frame = Deliver();
    EXPECT_EQ(frame.repaints, 2u);
    EXPECT_EQ(frame.pixelsComposed, 80u * 20u + 120u * 20u);

    PostMouseMove(30, 110);  // onto a label, which has no hover look: only the check box changes back
    frame = Deliver();
    EXPECT_EQ(frame.repaints, 1u);
    EXPECT_EQ(frame.pixelsComposed, 120u * 20u);
}

}  // namespace
