// The desktop's frame update: the update list and its merging, composition into the window, expose, close and
// the timer tick.
#include "guitest.h"

using guitest::GuiTest;
using guitest::Joined;
using guitest::Log;
using guitest::Probe;

namespace {

// Reading leaves the pending list as it was, so a test can look at it and still let Update() draw
// from it. The buffer offers room for 64 rectangles, and the returned count cuts the vector down
// to the entries that were filled in.
std::vector<GUIB_Rect> UpdateList(const c_GUIB_MasterWindow* desktop) {
    std::vector<GUIB_Rect> rects(64);
    const int32_t count = desktop->GetUpdateList(rects.data(), int32_t(rects.size()));
    rects.resize(size_t(count));
    return rects;
}

// Entries follow one another without a separator, in list order. An empty list gives an empty
// string, and the expected texts therefore fix the order of the rectangles as well as their edges.
std::string Describe(const std::vector<GUIB_Rect>& rects) {
    std::string text;
    for (const GUIB_Rect& r : rects) {
        text.append(1, '(').append(std::to_string(r.left)).append(1, ',').append(std::to_string(r.top));
        text.append(1, ',').append(std::to_string(r.right)).append(1, ',').append(std::to_string(r.bottom));
        text.append(1, ')');
    }
    return text;
}

}  // namespace

// Two rectangles join when their bounding box covers no more than their areas added up.
// Neighbours: 100 + 100 against a box of 20 x 10 = 200, so they merge. Crosses: 300 + 300 against
// 30 x 30 = 900, so they stay apart, although they overlap. In the chain the first two entries
// cannot join (box 500 against 200) until the pieces between them have been taken in.
TEST_F(GuiTest, UpdateRectanglesMergeOnlyWhenTheBoxIsNoLarger) {
    struct Case {
        const char* what;
        std::vector<GUIB_Rect> added;
        const char* expected;
    } cases[] = {
        {"neighbours merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, "(0,0,20,10)"},
        {"distant ones stay apart", {{0, 0, 10, 10}, {20, 20, 30, 30}}, "(0,0,10,10)(20,20,30,30)"},
        {"the same twice is one", {{5, 5, 15, 15}, {5, 5, 15, 15}}, "(5,5,15,15)"},
        {"one inside another is not added", {{0, 0, 50, 50}, {10, 10, 20, 20}}, "(0,0,50,50)"},
        {"a chain merges over several passes",
         {{0, 0, 10, 10}, {40, 0, 50, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}, {30, 0, 40, 10}},
         "(0,0,50,10)"},
        {"overlapping crosses stay apart", {{0, 10, 30, 20}, {10, 0, 20, 30}}, "(0,10,30,20)(10,0,20,30)"},
    };
    for (const Case& c : cases) {
        // The message parameter carries the address of the rectangle, not its values.
        for (const GUIB_Rect& r : c.added) desktop->OnMessage(GUIM_ADDUPDATE, 0, GUIB_Param(&r));
        // Merging is called by hand here so that its result can be read before Update() consumes
        // it.
        desktop->iMergeUpdateList();
        EXPECT_EQ(Describe(UpdateList(desktop)), c.expected) << c.what;
        desktop->Update();  // draws and empties the list
        // All cases share one desktop, so a rectangle left behind would turn up in the next case's
        // list.
        EXPECT_TRUE(UpdateList(desktop).empty());
    }
}

TEST_F(GuiTest, InvalidationCollectsTheVisiblePartsOfObjects) {
    Probe* panel = MakeProbe(desktop, "panel", 100, 50, 200, 100);
    // This one covers the whole area under test. If hidden objects counted, the first list below
    // would be the full (0,0,150,80) and the second would not be empty.
    Probe* hidden = MakeProbe(desktop, "hidden", 0, 0, 640, 284);
    hidden->Show(false);
    // The creation and hiding of the objects must be worked off first, otherwise their own
    // rectangles would still be in the list.
    Settle();
    // Only the part covered by a visible object is queued, clipped to it.
    const GUIB_Rect area{0, 0, 150, 80};
    desktop->Post(GUIM_INVALIDATE, 0, GUIB_Param(&area));
    // The panel spans (100,50) to (300,150), and its overlap with the area is what remains.
    EXPECT_EQ(Describe(UpdateList(desktop)), "(100,50,150,80)");
    desktop->Update();
    // Nothing visible under the area: nothing is queued and nothing transferred.
    const GUIB_Rect bare{0, 0, 50, 40};
    desktop->Post(GUIM_INVALIDATE, 0, GUIB_Param(&bare));
    EXPECT_TRUE(UpdateList(desktop).empty());
    // The window counters keep running from frame to frame, so a test compares them before and
    // after rather than with zero.
    const uint64_t before = plat::GetWindowStats().pixels;
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().rectangles, 0u);
    EXPECT_EQ(plat::GetWindowStats().pixels, before);
    (void)panel;
}

TEST_F(GuiTest, FrameWithoutChangesComposesAndTransfersNothing) {
    // The objects overlap one another, so an idle frame that composed anything at all would show
    // in the counters.
    for (int i = 0; i < 20; ++i) MakeProbe(desktop, "p", i * 10, i * 5, 100, 100);
    Settle();
    const plat::WindowStats before = plat::GetWindowStats();
    for (int i = 0; i < 10; ++i) {
        // The answer 1 means the desktop is still open; it does not say that something was drawn.
        ASSERT_EQ(desktop->Update(), 1u);
        EXPECT_EQ(desktop->GetLastFrameStats().rectangles, 0u);
        EXPECT_EQ(desktop->GetLastFrameStats().repaints, 0u);
        EXPECT_EQ(desktop->GetLastFrameStats().pixelsPresented, 0u);
    }
    const plat::WindowStats after = plat::GetWindowStats();
    EXPECT_EQ(after.presents, before.presents);
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(GuiTest, ComposedFrameReachesTheWindow) {
    Probe* back = MakeProbe(desktop, "back", 10, 10, 100, 100);
    back->colour = 0xFFFF0000u;
    Probe* front = MakeProbe(desktop, "front", 60, 60, 100, 100);
    front->colour = 0x800000FFu;  // half-transparent blue over the red
    Settle();
    EXPECT_EQ(plat::WindowReadPixel(window, 5, 5), 0xFF000000u);  // bare desktop stays black
    // (20,20) lies in the red object only, since the front one starts at 60.
    EXPECT_EQ(plat::WindowReadPixel(window, 20, 20), 0xFFFF0000u);
    // Blend of blue (alpha 128) over red: blue (255 x 129) >> 8, red (255 x 128) >> 8.
    EXPECT_EQ(plat::WindowReadPixel(window, 70, 70), 0xFF7F0080u);
    // The red object ends at 110, so here the blue lies over black: (255 x 129) >> 8 = 128 = 0x80.
    // The alpha of the desktop pixel stays 0xFF.
    EXPECT_EQ(plat::WindowReadPixel(window, 150, 150), 0xFF000080u);  // over the black desktop
}

TEST_F(GuiTest, ChildrenAreClippedToTheirParent) {
    Probe* parent = MakeProbe(desktop, "parent", 100, 100, 50, 50);
    parent->colour = 0xFF00FF00u;
    // Child positions are relative to the parent: the child spans 90 to 190 in window coordinates
    // on both axes, and the parent 100 to 150. The probes at 95 and 150 lie inside the child but
    // outside the parent, so they must stay black; 100 and 149 are the outermost visible pixels.
    Probe* child = MakeProbe(parent, "child", -10, -10, 100, 100);
    child->colour = 0xFFFFFFFFu;
    Settle();
    EXPECT_EQ(plat::WindowReadPixel(window, 95, 95), 0xFF000000u);
    EXPECT_EQ(plat::WindowReadPixel(window, 100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(plat::WindowReadPixel(window, 149, 149), 0xFFFFFFFFu);
    EXPECT_EQ(plat::WindowReadPixel(window, 150, 120), 0xFF000000u);
}

TEST_F(GuiTest, HidingAnObjectRecomposesWhatLiesBelow) {
    Probe* back = MakeProbe(desktop, "back", 0, 0, 640, 284);
    back->colour = 0xFF102030u;
    Probe* front = MakeProbe(desktop, "front", 200, 100, 50, 50);
    front->colour = 0xFFFFFF00u;
    Settle();
    // Makes sure the front object really was on top, otherwise the check after hiding it would
    // prove nothing.
    ASSERT_EQ(plat::WindowReadPixel(window, 210, 110), 0xFFFFFF00u);
    front->Show(false);
    desktop->Update();
    // Only the 2500 pixels the front object gave up are composed, although the object behind it
    // fills 640 x 284.
    EXPECT_EQ(desktop->GetLastFrameStats().pixelsComposed, 50u * 50u);
    EXPECT_EQ(plat::WindowReadPixel(window, 210, 110), 0xFF102030u);
    front->Show(true);
    desktop->Update();
    EXPECT_EQ(plat::WindowReadPixel(window, 210, 110), 0xFFFFFF00u);
}

TEST_F(GuiTest, MovingAnObjectRecomposesBothPlaces) {
    Probe* back = MakeProbe(desktop, "back", 0, 0, 640, 284);
    back->colour = 0xFF102030u;
    Probe* front = MakeProbe(desktop, "front", 0, 0, 20, 20);
    front->colour = 0xFFFFFF00u;
    Settle();
    // Both the old place (0,0)-(20,20) and the new one (100,100)-(120,120) need composing. Without
    // the first, the yellow square would remain visible at its old position.
    front->SetPosition(100, 100);
    desktop->Update();
    EXPECT_EQ(plat::WindowReadPixel(window, 5, 5), 0xFF102030u);
    EXPECT_EQ(plat::WindowReadPixel(window, 105, 105), 0xFFFFFF00u);
    // Each object keeps its painted pixels in its own surface, so a move only composes them
    // somewhere else.
    EXPECT_EQ(front->paints, 1);  // moving does not repaint
}

// Where an object leaves the bare desktop (hidden, moved away, closed), the desktop's background comes back, in
// its composed surface and in the window; a frame after that transfers nothing.
TEST_F(GuiTest, AreasLeftOverTheBareDesktopGoBackToItsBackground) {
    GUIB_CreateInfo info = Info(desktop, 100, 50, 60, 40);
    auto* panel = new c_GUIB_Panel(&info);
    GUIB_PanelBackground background{0xFF3366CCu, nullptr, GUIB_BG_TOPLEFT};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    // Without a frame the panel shows its background colour right up to the edge, which the corner
    // check at (189,109) relies on.
    panel->SetFrameStyle(0);
    Settle();
    const c_GUIB_Bitmap* surface = desktop->GetSurface();
    // Checks the composed surface and the window separately: a pixel may be right in one and stale
    // in the other if composing and presenting cover different areas.
    const auto shows = [&](int32_t x, int32_t y, uint32_t colour) {
        EXPECT_EQ(surface->GetPixel(x, y), colour) << x << "," << y;
        EXPECT_EQ(plat::WindowReadPixel(window, x, y), colour) << x << "," << y;
    };
    shows(110, 60, 0xFF3366CCu);

    panel->Show(false);
    desktop->Update();
    // The panel covers x 100 to 159 and y 50 to 89, so these are its first and last pixels.
    shows(100, 50, 0xFF000000u);
    shows(159, 89, 0xFF000000u);

    panel->Show(true);
    desktop->Update();
    shows(110, 60, 0xFF3366CCu);
    // The panel now covers (130,70) to (190,110). (110,60) and (129,89) belong to the old place
    // only, (135,75) lies in both, and (189,109) is the last pixel of the new place.
    panel->SetPosition(130, 70);  // partly over its old place
    desktop->Update();
    shows(110, 60, 0xFF000000u);
    shows(129, 89, 0xFF000000u);
    shows(135, 75, 0xFF3366CCu);
    shows(189, 109, 0xFF3366CCu);
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().pixelsPresented, 0u);

    // The panel is not used again after this call; only the desktop's pixels are checked.
    panel->Close();
    desktop->Update();
    shows(135, 75, 0xFF000000u);
}

// A half-transparent object composed again over the bare desktop blends over the background each time, not over
// what it left there before.
TEST_F(GuiTest, RecomposingATranslucentObjectDoesNotDeepenIt) {
    Probe* glass = MakeProbe(desktop, "glass", 10, 10, 20, 20);
    glass->colour = 0x800000FFu;
    Settle();
    const uint32_t once = plat::WindowReadPixel(window, 15, 15);
    // If the blue were blended over its own earlier result, the next pass would give (255 x 129 +
    // 128 x 128) >> 8 = 192 = 0xC0 instead of 0x80. The loop would reveal that, so the background
    // has to be restored before each composition.
    EXPECT_EQ(once, 0xFF000080u);
    for (int i = 0; i < 3; ++i) {
        glass->Invalidate(nullptr);
        desktop->Update();
    }
    EXPECT_EQ(plat::WindowReadPixel(window, 15, 15), once);
    EXPECT_EQ(desktop->GetSurface()->GetPixel(15, 15), once);
}

TEST_F(GuiTest, ExposeShowsTheSurfaceAgainWithoutRepainting) {
    Probe* panel = MakeProbe(desktop, "panel", 0, 0, 640, 284);
    panel->colour = 0xFF336699u;
    Settle();
    // Something else drew over the window.
    std::vector<uint32_t> green(640 * 284, 0xFF00FF00u);
    // This writes straight to the window and bypasses the desktop, whose surface still holds the
    // panel's colour. That surface is the source the expose restores from.
    plat::WindowPresent(window, green.data(), 640, 0, 0, 640, 284);
    ASSERT_EQ(plat::WindowReadPixel(window, 300, 100), 0xFF00FF00u);
    PostWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    desktop->Update();
    EXPECT_EQ(plat::WindowReadPixel(window, 300, 100), 0xFF336699u);
    // The single paint is the one from Settle(); the expose event adds none.
    EXPECT_EQ(panel->paints, 1);
}

TEST_F(GuiTest, ClosingTheWindowEndsUpdateWithZero) {
    Probe* panel = MakeProbe(desktop, "panel", 0, 0, 640, 284);
    Settle();
    // Drops what the setup has logged, so the empty log at the end speaks for the time after the
    // close only.
    Log().clear();
    PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PostMouseMove(10, 10);  // after the close: never delivered
    // The pass that takes in the close event still answers 1, although the desktop is closed and
    // its window handle is null by the time it returns. Only later passes answer 0, so a caller
    // that needs to know at once has to ask IsClosed().
    EXPECT_EQ(desktop->Update(), 1u);
    EXPECT_TRUE(desktop->IsClosed());
    EXPECT_EQ(desktop->GetWindowHandle(), nullptr);
    // Gives the next Update() a reason to paint, so that the unchanged paint count means
    // something.
    panel->MarkDirty();
    EXPECT_EQ(desktop->Update(), 0u);
    EXPECT_EQ(desktop->Update(), 0u);
    EXPECT_EQ(panel->paints, 1);  // no drawing after the close
    EXPECT_EQ(Joined(), "");
}

TEST_F(GuiTest, TickIsBroadcastOnceTheIntervalHasPassed) {
    Probe* probe = MakeProbe(desktop, "probe", 0, 0, 10, 10);
    // An interval far longer than the test runs, so no tick may arrive.
    ASSERT_EQ(manager->SetProperty(GUIB_PROP_TICK_INTERVAL, 1000000u), 0);
    desktop->Update();
    EXPECT_EQ(probe->ticks, 0);
    ASSERT_EQ(manager->SetProperty(GUIB_PROP_TICK_INTERVAL, 0u), 0);
    // Lets the clock move on before the next pass. With an interval of 0 each of the two Update()
    // calls then sends one tick.
    SDL_Delay(2);
    desktop->Update();
    desktop->Update();
    EXPECT_EQ(probe->ticks, 2);
}

TEST_F(GuiTest, DesktopWithoutOutputComposesIntoItsSurface) {
    ASSERT_EQ(desktop->SetOutput(0, nullptr), 0);
    EXPECT_EQ(desktop->GetWindowHandle(), nullptr);
    // The refused call leaves the desktop without output, and composing goes on below.
    EXPECT_EQ(desktop->SetOutput(2, nullptr), GUIB_ERR_RANGE);
    Probe* panel = MakeProbe(desktop, "panel", 0, 0, 10, 10);
    panel->colour = 0xFF0000FFu;
    Settle();
    EXPECT_EQ(desktop->GetSurface()->GetPixel(5, 5), 0xFF0000FFu);
    // The total covers all frames of this desktop, including those run by Settle().
    EXPECT_EQ(desktop->GetTotalStats().pixelsPresented, 0u);
}

TEST_F(GuiTest, PanelPaintsColourImageAndFrame) {
    GUIB_CreateInfo info = Info(desktop, 0, 0, 20, 10);
    auto* panel = new c_GUIB_Panel(&info);
    c_GUIB_Bitmap image(4, 2);
    image.SetDrawColor(0xFFFF0000u);
    image.FillRect(0, 0, 4, 2);
    // The image takes up x 8 to 11 and y 4 to 5. The checks read its first and last pixel, then
    // the neighbours just outside.
    GUIB_PanelBackground background{0xFF0000FFu, &image, GUIB_BG_CENTRED};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    panel->SetFrameStyle(0);
    Settle();
    c_GUIB_Bitmap* surface = panel->GetSurface();
    // Centred at ((20 - 4) / 2, (10 - 2) / 2) = (8, 4); the rest is the background colour.
    EXPECT_EQ(surface->GetPixel(8, 4), 0xFFFF0000u);
    EXPECT_EQ(surface->GetPixel(11, 5), 0xFFFF0000u);
    EXPECT_EQ(surface->GetPixel(7, 4), 0xFF0000FFu);
    EXPECT_EQ(surface->GetPixel(12, 5), 0xFF0000FFu);
    EXPECT_EQ(surface->GetPixel(8, 3), 0xFF0000FFu);
    EXPECT_EQ(plat::WindowReadPixel(window, 9, 5), 0xFFFF0000u);

    background = GUIB_PanelBackground{0xFF00FF00u, &image, GUIB_BG_TILED};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    panel->SetFrameStyle(0x80000000u);
    // Colour slot 3 is the one the frame is drawn with, as the two corner pixels show.
    panel->SetColor(3, 0xFFFFFFFFu);
    Settle();
    EXPECT_EQ(surface->GetPixel(0, 0), 0xFFFFFFFFu);   // frame
    EXPECT_EQ(surface->GetPixel(19, 9), 0xFFFFFFFFu);  // frame
    EXPECT_EQ(surface->GetPixel(1, 1), 0xFFFF0000u);   // tiles start inside the frame
    // Inside the frame the interior runs from x 1 to 18 and y 1 to 8. (17,8) is the first column
    // of the fifth tile, which is cut off after two columns, so tiling has to continue with
    // partial tiles up to the frame.
    EXPECT_EQ(surface->GetPixel(17, 8), 0xFFFF0000u);

    // A background without a bitmap drops the earlier image and leaves the plain colour.
    background = GUIB_PanelBackground{0xFF00FF00u, nullptr, GUIB_BG_TOPLEFT};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    Settle();
    EXPECT_EQ(surface->GetPixel(5, 5), 0xFF00FF00u);
}

TEST_F(GuiTest, PanelRefusesUnknownPlacementsAndRepaintsANewColour) {
    GUIB_CreateInfo info = Info(desktop, 0, 0, 20, 10);
    auto* panel = new c_GUIB_Panel(&info);
    EXPECT_FALSE(panel->GetFlags() & GUIB_OF_FOCUSABLE);
    for (uint32_t placement : {3u, 5u, 6u, 7u}) {
        GUIB_PanelBackground background{0xFF123456u, nullptr, placement};
        EXPECT_EQ(panel->SetBackground(&background), GUIB_ERR_PLACEMENT) << placement;
    }
    Settle();
    GUIB_PanelBackground background{0xFF00FF00u, nullptr, 0};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    // The dirty flag is set at once by SetBackground(), while the painting waits for the next
    // frame.
    EXPECT_TRUE(panel->GetFlags() & GUIB_OF_DIRTY);
    Settle();
    EXPECT_EQ(plat::WindowReadPixel(window, 1, 1), 0xFF00FF00u);
    // The same background again changes nothing.
    ASSERT_EQ(panel->SetBackground(&background), 0);
    // Setting a background compares it with the stored one first. Otherwise a caller that sets the
    // same background repeatedly would cause a repaint each time.
    EXPECT_FALSE(panel->GetFlags() & GUIB_OF_DIRTY);
}

TEST_F(GuiTest, StretchedBackgroundIsScaledToThePanel) {
    GUIB_CreateInfo info = Info(desktop, 0, 0, 8, 8);
    auto* panel = new c_GUIB_Panel(&info);
    auto* image = new c_GUIB_Bitmap(2, 2);
    image->SetDrawColor(0xFF808080u);
    image->FillRect(0, 0, 2, 2);
    GUIB_PanelBackground background{0, image, GUIB_BG_STRETCHED | GUIB_BG_REFERENCE};
    ASSERT_EQ(panel->SetBackground(&background), 0);
    GUIB_PanelBackground stored{};
    panel->GetBackground(&stored);
    EXPECT_EQ(stored.bitmap, image);  // taken by reference
    // The reference flag only says how the bitmap is handed over and is stripped before the flags
    // are stored.
    EXPECT_EQ(stored.flags, uint32_t(GUIB_BG_STRETCHED));
    // Stretching changes the passed bitmap itself from 2 to 8 pixels wide, so anyone else holding
    // the same bitmap sees the new size as well.
    EXPECT_EQ(image->GetWidth(), 8);
    // Gives up the reference held since creation; the panel has its own and still paints from the
    // image below.
    image->Release();
    Settle();
    EXPECT_EQ(panel->GetSurface()->GetPixel(3, 3), 0xFF808080u);
}

TEST_F(GuiTest, MainLoopEndsOnceTheWindowIsClosed) {
    int passes = 0;
    bool running = true;
    // The upper limit keeps the test from hanging if the close is never noticed.
    while (running && passes < 500) {
        if (desktop->Update() == 0) running = false;
        plat::WaitForInput(10);
        if (++passes == 3) PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(passes, 5);  // posted after the third pass, taken in by the fourth; the fifth answers 0
}

TEST(SystemMessageBox, WithoutADisplayNobodyIsAskedAndTheSafeAnswerIsTaken) {
    // The tests run under the headless video driver: no box may wait for a person.
    plat::Answer answer = plat::Answer::Retry;
    EXPECT_FALSE(plat::DisplayMessageBox("File not found!", "Error", plat::Buttons::RetryCancel, &answer));
    // When no box can be shown, DisplayMessageBox() answers false and MessageBox() falls back to
    // Cancel, so a caller does not retry forever.
    EXPECT_EQ(plat::MessageBox("File not found!", "Error", plat::Buttons::RetryCancel), plat::Answer::Cancel);
}

TEST_F(GuiTest, GrowingAnObjectInvalidatesOnlyWhenItRepaints) {
    Probe* object = MakeProbe(desktop, "object", 10, 10, 20, 20);
    Settle();
    object->SetSize(40, 30);
    // Growing exposes nothing that was covered before, so the invalidation can wait for the
    // repaint. The surface already has its new size here, and Update() then composes 40 x 30
    // pixels.
    EXPECT_TRUE(UpdateList(desktop).empty());
    EXPECT_TRUE(object->GetFlags() & GUIB_OF_DIRTY);
    EXPECT_EQ(object->GetSurface()->GetWidth(), 40);
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().pixelsComposed, 40u * 30u);
    // Shrinking invalidates the old area at once.
    object->SetSize(5, 5);
    // The old area, 10 + 40 by 10 + 30, has to be queued whole, because the smaller object no
    // longer covers the strip it leaves behind.
    EXPECT_EQ(Describe(UpdateList(desktop)), "(10,10,50,40)");
}
