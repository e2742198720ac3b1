// Scroll bars driven through the desktop's dispatch: arrows and their auto-repeat, the thumb dragged off the bar
// and back, page jumps on the track, the wheel, the clamping of the value, the layout and the look of each state,
// the arrow images of the manager, and bars closed by their own handlers.
#include "guib/widgets/scrollbar.h"

#include "guib/widgets/button.h"
#include "widgettest.h"

using widgettest::Event;
using widgettest::GestureTest;

namespace {

Event Changed(int32_t value) {
    return Event{GUIB_EV_SCROLL_CHANGED, GUIB_Param(value), 0};
}
Event Tracked(int32_t value) {
    return Event{GUIB_EV_SCROLL_TRACK, GUIB_Param(value), 0};
}

// The bar at (100, 20) of the desktop; the default one is vertical, 16 x 192: arrows of 16 at both ends and a
// track of 160 pixels from local y 16. With min 0, max 100 and page 20 the thumb is 32 long and moves over 128
// pixels for the 80 units of the position: 1.6 pixels a unit.
class ScrollBarTest : public GestureTest {
  protected:
    static constexpr int32_t kX = 100, kY = 20;

    c_GUIB_ScrollBar* MakeBar(int32_t width = 16, int32_t height = 192) {
        GUIB_CreateInfo info = Info(desktop, kX, kY, width, height);
        auto* bar = new c_GUIB_ScrollBar(&info);
        Record(bar);
        Settle();
        return bar;
    }
    static int Set(c_GUIB_ScrollBarBase* bar, float min, float max, float value, float page, float step = 1.0f,
                   uint32_t orientation = 0) {
        const ScrollParams params{min, max, value, page, step, orientation};
        return bar->SetParams(&params);
    }
    static ScrollParams Params(const c_GUIB_ScrollBarBase* bar) {
        ScrollParams params{};
        bar->GetParams(&params);
        return params;
    }
    // Desktop point of a local point of the bar.
    void ClickLocal(int32_t x, int32_t y) { Click(kX + x, kY + y); }
};

TEST_F(ScrollBarTest, LayoutOfArrowsTrackAndThumb) {
    struct Case {
        const char* name;
        int32_t width, height;
        float min, max, value, page;
        int32_t arrow, trackLength, thumbLength, thumbOffset;
    };
    const Case cases[] = {
        {"vertical", 16, 192, 0, 100, 0, 20, 16, 160, 32, 0},
        {"vertical, scrolled", 16, 192, 0, 100, 40, 20, 16, 160, 32, 64},
        {"horizontal", 192, 16, 0, 100, 80, 20, 16, 160, 32, 128},
        {"thin bar: arrows as long as the bar is thick", 10, 192, 0, 100, 0, 20, 10, 172, 34, 0},
        {"short bar: arrows take half each", 16, 20, 0, 100, 0, 20, 10, 0, 0, 0},
        {"thumb of 2.5 rounds to 2", 16, 192, 0, 64, 0, 1, 16, 160, 2, 0},
        {"thumb of 3.5 rounds to 4", 16, 192, 0, 320, 0, 7, 16, 160, 4, 0},
        {"offset of 0.5 rounds to 0", 16, 192, 0, 80, 0.25f, 16, 16, 160, 32, 0},
        {"offset of 1.5 rounds to 2", 16, 192, 0, 80, 0.75f, 16, 16, 160, 32, 2},
        {"page as large as the range", 16, 192, 0, 100, 0, 100, 16, 160, 0, 0},
        {"page larger than the range", 16, 192, 0, 50, 0, 100, 16, 160, 0, 160},
        {"negative page", 16, 192, 0, 100, 0, -10, 16, 160, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c_GUIB_ScrollBar* bar = MakeBar(c.width, c.height);
        ASSERT_EQ(Set(bar, c.min, c.max, c.value, c.page), 0);
        EXPECT_EQ(bar->GetArrowSize(), c.arrow);
        EXPECT_EQ(bar->GetTrackStart(), c.arrow);
        EXPECT_EQ(bar->GetTrackLength(), c.trackLength);
        EXPECT_EQ(bar->GetThumbLength(), c.thumbLength);
        EXPECT_EQ(bar->GetThumbOffset(), c.thumbOffset);
        const bool horizontal = c.width > c.height;
        for (int second = 0; second < 2; ++second) {
            c_GUIB_Button* arrow = bar->GetArrow(second);
            ASSERT_NE(arrow, nullptr);
            EXPECT_EQ(arrow->GetX(), horizontal && second ? c.width - c.arrow : 0);
            EXPECT_EQ(arrow->GetY(), !horizontal && second ? c.height - c.arrow : 0);
            EXPECT_EQ(arrow->GetWidth(), horizontal ? c.arrow : c.width);
            EXPECT_EQ(arrow->GetHeight(), horizontal ? c.height : c.arrow);
        }
        bar->Release();
    }
}

TEST_F(ScrollBarTest, SetParamsKeepsTheValueInsideTheRangeAndRefusesAnInvertedOne) {
    c_GUIB_ScrollBar* bar = MakeBar();
    struct Case {
        const char* name;
        float min, max, value, page, expected;
    };
    const Case cases[] = {
        {"inside", 0, 100, 30, 20, 30},
        {"below the minimum", 10, 100, 5, 20, 10},
        {"past the last position", 0, 100, 95, 20, 80},
        {"page larger than the range: the last position wins over the minimum", 0, 5, -3, 10, -5},
        {"empty range", 5, 5, 7, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Set(bar, c.min, c.max, c.value, c.page, 2.0f), 0);
        EXPECT_EQ(Params(bar).value, c.expected);
    }

    ASSERT_EQ(Set(bar, 0, 100, 40, 20, 3.0f), 0);
    EXPECT_EQ(Set(bar, 50, 10, 20, 5), SYS_ERR_ARGUMENT);
    EXPECT_EQ(bar->SetParams(nullptr), SYS_ERR_ARGUMENT);
    const ScrollParams kept = Params(bar);
    EXPECT_EQ(kept.min, 0.0f);
    EXPECT_EQ(kept.max, 100.0f);
    EXPECT_EQ(kept.value, 40.0f);
    EXPECT_EQ(kept.page, 20.0f);
    EXPECT_EQ(kept.step, 3.0f);
    EXPECT_EQ(bar->GetThumbOffset(), 64);
    EXPECT_TRUE(events.empty());  // setting the state is not a change by the user
}

TEST_F(ScrollBarTest, ArrowsStepWithinTheRange) {
    c_GUIB_ScrollBar* bar = MakeBar();
    Set(bar, 0, 100, 0, 20, 5);
    ClickLocal(8, 8);  // up, already at the top
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 3; ++i) ClickLocal(8, 184);
    EXPECT_EQ(events, (std::vector<Event>{Changed(5), Changed(10), Changed(15)}));
    EXPECT_EQ(bar->GetThumbOffset(), 24);

    events.clear();
    Set(bar, 0, 100, 78, 20, 5);
    ClickLocal(8, 184);  // to the last position, not past it
    ClickLocal(8, 184);
    ClickLocal(8, 8);
    EXPECT_EQ(events, (std::vector<Event>{Changed(80), Changed(75)}));
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnTheTickAndStepsOnceMoreAtRelease) {
    c_GUIB_ScrollBar* bar = MakeBar();
    Set(bar, 0, 100, 0, 20, 1);
    Press(kX + 8, kY + 184);
    const uint32_t pressed = GetTicks();
    for (uint32_t t = 20; t <= 1000; t += 20) Tick(pressed + t);
    // The first repeat after 250 ms, then every 60 ms at a tick of 20 ms: 13 steps in one second.
    std::vector<Event> expected;
    for (int32_t v = 1; v <= 13; ++v) expected.push_back(Changed(v));
    EXPECT_EQ(events, expected);

    ReleaseAt(kX + 8, kY + 184);  // the click of the release is one more step
    for (uint32_t t = 1020; t <= 1500; t += 20) Tick(pressed + t);
    expected.push_back(Changed(14));
    EXPECT_EQ(events, expected);
    EXPECT_EQ(Params(bar).value, 14.0f);
}

TEST_F(ScrollBarTest, ThumbDragFollowsThePointerOffTheBarAndBack) {
    c_GUIB_ScrollBar* bar = MakeBar();
    Set(bar, 0, 100, 0, 20, 1);
    Press(kX + 8, kY + 32);  // 16 pixels into the thumb
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_EQ(desktop->GetCaptureObject(), bar);
    MoveTo(kX + 8, kY + 96);    // thumb at 64: value 40
    MoveTo(kX + 300, kY + 96);  // off the bar sideways: only the position along the bar counts
    MoveTo(kX + 300, kY + 128);
    MoveTo(700, 400);         // below the bar and outside the window: the last position
    MoveTo(kX + 8, 0);        // above the bar: the first position
    MoveTo(kX + 8, kY + 64);  // back on the bar
    EXPECT_EQ(events, (std::vector<Event>{Tracked(40), Tracked(60), Tracked(80), Tracked(0), Tracked(20)}));
    EXPECT_EQ(bar->GetThumbOffset(), 32);

    events.clear();
    ReleaseAt(kX + 8, kY + 64);
    EXPECT_EQ(events, std::vector<Event>{Changed(20)});
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);

    events.clear();  // a drag that goes nowhere still ends with the value
    Press(kX + 8, kY + 64);
    ReleaseAt(kX + 8, kY + 64);
    EXPECT_EQ(events, std::vector<Event>{Changed(20)});
}

TEST_F(ScrollBarTest, TrackClickCentresTheThumbOnThePointer) {
    c_GUIB_ScrollBar* bar = MakeBar();
    Set(bar, 0, 100, 0, 20, 1);
    ClickLocal(8, 116);  // thumb from 100 - 16 = 84: value 52.5, reported truncated
    EXPECT_EQ(bar->GetThumbOffset(), 84);
    EXPECT_EQ(Params(bar).value, 52.5f);
    ClickLocal(8, 170);  // past the end of the track
    ClickLocal(8, 20);   // before its start
    EXPECT_EQ(events, (std::vector<Event>{Changed(52), Changed(80), Changed(0)}));
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(ScrollBarTest, WheelMovesByStepsAndStopsAtTheEnds) {
    c_GUIB_ScrollBar* bar = MakeBar();
    Set(bar, 0, 100, 0, 20, 5);
    Wheel(1, kX + 8, kY + 100);  // away from the user at the first position
    EXPECT_TRUE(events.empty());
    Wheel(-2, kX + 8, kY + 100);
    Wheel(-100, kX + 8, kY + 100);
    Wheel(-1, kX + 8, kY + 100);
    Wheel(3, kX + 8, kY + 100);
    EXPECT_EQ(events, (std::vector<Event>{Changed(10), Changed(80), Changed(65)}));
    EXPECT_EQ(bar->GetThumbOffset(), 104);
}

// Nothing to scroll: with the page as large as the range or larger, or an empty range, the thumb is gone and
// arrows, track and drags do nothing; the wheel only brings a value below the minimum back to it.
TEST_F(ScrollBarTest, RangeNoLargerThanThePageIsInert) {
    struct Case {
        const char* name;
        float min, max, value, page;
        float expected;  // after the gestures
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"page larger than the range", 0, 5, 3, 10, 0, {Changed(0)}},
        {"page equal to the range", 0, 10, 0, 10, 0, {}},
        {"empty range", 5, 5, 5, 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c_GUIB_ScrollBar* bar = MakeBar();
        ASSERT_EQ(Set(bar, c.min, c.max, c.value, c.page, 1), 0);
        EXPECT_EQ(bar->GetThumbLength(), 0);
        ClickLocal(8, 184);
        ClickLocal(8, 8);
        ClickLocal(8, 100);
        Press(kX + 8, kY + 20);
        MoveTo(kX + 8, kY + 150);
        ReleaseAt(kX + 8, kY + 150);
        Wheel(-1, kX + 8, kY + 100);
        Wheel(1, kX + 8, kY + 100);
        EXPECT_EQ(Params(bar).value, c.expected);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
        bar->Release();
        events.clear();
    }
}

// A thumb as long as its track leaves no room to move it: a drag keeps the value instead of dividing by zero.
TEST_F(ScrollBarTest, ThumbAsLongAsItsTrackKeepsTheValue) {
    c_GUIB_ScrollBar* bar = MakeBar(16, 42);  // arrows of 16, a track of 10
    Set(bar, 0, 100, 0, 99, 1);               // thumb 9.9, rounded to 10
    ASSERT_EQ(bar->GetTrackLength(), 10);
    ASSERT_EQ(bar->GetThumbLength(), 10);
    Press(kX + 8, kY + 20);
    EXPECT_TRUE(bar->IsDragging());
    MoveTo(kX + 8, kY + 30);
    MoveTo(kX + 8, kY + 200);
    ReleaseAt(kX + 8, kY + 200);
    EXPECT_EQ(events, std::vector<Event>{Changed(0)});
    EXPECT_EQ(Params(bar).value, 0.0f);
    EXPECT_EQ(bar->GetThumbOffset(), 0);
}

TEST_F(ScrollBarTest, HorizontalBarWorksAlongX) {
    c_GUIB_ScrollBar* bar = MakeBar(192, 16);
    Set(bar, 0, 100, 0, 20, 5);
    EXPECT_EQ(Params(bar).orientation & 3, uint32_t(GUIB_SB_HORIZONTAL));
    ClickLocal(184, 8);       // right arrow
    ClickLocal(8, 8);         // left arrow
    ClickLocal(116, 8);       // track
    Press(kX + 100, kY + 8);  // the thumb, now at 84..116
    MoveTo(kX + 84, kY + 300);
    ReleaseAt(kX + 84, kY + 300);
    Wheel(-1, kX + 50, kY + 8);
    EXPECT_EQ(events, (std::vector<Event>{Changed(5), Changed(0), Changed(52), Tracked(42), Changed(42), Changed(47)}));
}

TEST_F(ScrollBarTest, PaintsTrackThumbAndFrameInTheColoursOfEachState) {
    c_GUIB_ScrollBar* bar = MakeBar();
    const uint32_t fill[GUIB_SLOTS] = {0x40000010, 0, 0xFF000012, 0xFF000013, 0xFF000014, 0, 0xFF000016, 0xFF000017, 0};
    for (uint32_t slot = 0; slot < GUIB_SLOTS; ++slot) bar->SetColor(slot, fill[slot]);
    bar->SetFrameStyle(0x80000000u);
    Set(bar, 0, 100, 40, 20, 1);  // thumb from local y 16 + 64 = 80 to 112
    struct Case {
        const char* look;
        uint32_t track, thumb;
    };
    auto check = [&](const Case& c) {
        Settle();
        SCOPED_TRACE(c.look);
        EXPECT_EQ(Pixel(bar, 0, 60), 0xFF000013u);  // frame of the bar
        EXPECT_EQ(Pixel(bar, 8, 60), c.track);
        EXPECT_EQ(Pixel(bar, 8, 79), c.track);
        EXPECT_EQ(Pixel(bar, 8, 80), 0xFF000013u);  // outline of the thumb
        EXPECT_EQ(Pixel(bar, 8, 81), c.thumb);
        EXPECT_EQ(Pixel(bar, 8, 110), c.thumb);
        EXPECT_EQ(Pixel(bar, 8, 111), 0xFF000013u);
        EXPECT_EQ(Pixel(bar, 8, 112), c.track);
    };
    check({"resting: the thumb is opaque", 0xFF000012, 0xFF000010});
    MoveTo(kX + 8, kY + 96);
    check({"pointer over the thumb", 0xFF000012, 0xFF000014});
    PostButton(true, SDL_BUTTON_LEFT, kX + 8, kY + 96);
    desktop->Update();
    check({"dragged", 0xFF000012, 0xFF000017});
    ReleaseAt(kX + 8, kY + 96);
    MoveTo(kX + 8, kY + 130);
    check({"pointer on the track", 0xFF000012, 0xFF000010});
    bar->Enable(false);
    check({"disabled", 0xFF000016, 0xFF000016});

    // Horizontal: the thumb runs along x over the whole height.
    c_GUIB_ScrollBar* wide = MakeBar(192, 16);
    wide->SetColor(0, 0xFF0000A0);
    wide->SetColor(2, 0xFF0000A2);
    Set(wide, 0, 100, 40, 20, 1);
    Settle();
    EXPECT_EQ(Pixel(wide, 96, 8), 0xFF0000A0u);
    EXPECT_EQ(Pixel(wide, 78, 8), 0xFF0000A2u);
    EXPECT_EQ(Pixel(wide, 114, 8), 0xFF0000A2u);
}

// Arrow images of the manager: ids 1 to 4 for a vertical bar, 5 to 8 for a horizontal one, the plain image for
// the normal look and the other under the pointer.
class ScrollBarImageTest : public ScrollBarTest {
  protected:
    static uint32_t Colour(uint32_t id) { return 0xFF100000u | id; }
    void Register(uint32_t first, uint32_t last) {
        for (uint32_t id = first; id <= last; ++id) {
            c_GUIB_Bitmap image(6, 6);
            image.SetDrawColor(Colour(id));
            image.FillRect(0, 0, 6, 6);
            ASSERT_EQ(manager->SetImage(id, &image), 0);
        }
    }
    // The pixel at the middle of an arrow, where its icon sits.
    static uint32_t Middle(c_GUIB_Button* arrow) { return Pixel(arrow, arrow->GetWidth() / 2, arrow->GetHeight() / 2); }
};

TEST_F(ScrollBarImageTest, ArrowsShowTheImagesOfTheirDirectionAndLook) {
    Register(1, 8);
    c_GUIB_ScrollBar* bar = MakeBar();
    EXPECT_EQ(Middle(bar->GetArrow(0)), Colour(GUIB_IMAGE_SCROLL_UP));
    EXPECT_EQ(Middle(bar->GetArrow(1)), Colour(GUIB_IMAGE_SCROLL_DOWN));
    MoveTo(kX + 8, kY + 8);
    Settle();
    EXPECT_EQ(Middle(bar->GetArrow(0)), Colour(GUIB_IMAGE_SCROLL_UP_HOVER));
    MoveTo(kX + 8, kY + 184);
    Settle();
    EXPECT_EQ(Middle(bar->GetArrow(0)), Colour(GUIB_IMAGE_SCROLL_UP));
    EXPECT_EQ(Middle(bar->GetArrow(1)), Colour(GUIB_IMAGE_SCROLL_DOWN_HOVER));

    c_GUIB_ScrollBar* wide = MakeBar(192, 16);
    EXPECT_EQ(Middle(wide->GetArrow(0)), Colour(GUIB_IMAGE_SCROLL_LEFT));
    EXPECT_EQ(Middle(wide->GetArrow(1)), Colour(GUIB_IMAGE_SCROLL_RIGHT));

    // Turning the bar takes the images of the new direction.
    MoveTo(400, 250);
    Set(bar, 0, 100, 0, 20, 1, GUIB_SB_HORIZONTAL);
    Settle();
    EXPECT_EQ(Middle(bar->GetArrow(0)), Colour(GUIB_IMAGE_SCROLL_LEFT));
    EXPECT_EQ(Middle(bar->GetArrow(1)), Colour(GUIB_IMAGE_SCROLL_RIGHT));
}

TEST_F(ScrollBarImageTest, MissingImagesLeaveArrowsPlainButWorking) {
    c_GUIB_ScrollBar* bare = MakeBar();
    const uint32_t face = 0xFF0000F0;
    bare->GetArrow(1)->SetColor(0, face);
    Settle();
    EXPECT_EQ(Middle(bare->GetArrow(1)), face);
    Set(bare, 0, 100, 0, 20, 1);
    ClickLocal(8, 184);
    EXPECT_EQ(events, std::vector<Event>{Changed(1)});
    bare->Release();

    // Only the vertical images: a bar turned horizontal loses its up and down icons instead of keeping them.
    Register(1, 4);
    c_GUIB_ScrollBar* bar = MakeBar();
    bar->GetArrow(0)->SetColor(0, face);
    Set(bar, 0, 100, 0, 20, 1, GUIB_SB_HORIZONTAL);
    Settle();
    EXPECT_EQ(Middle(bar->GetArrow(0)), face);
}

TEST_F(ScrollBarTest, BarClosedByItsOwnHandlerGoesAtTheNextFrame) {
    struct Closer {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_SCROLL_CHANGED || code == GUIB_EV_SCROLL_TRACK) object->Close();
            return 0;
        }
    };
    // During a drag: the capture goes with the bar, and the rest of the drag reaches nothing.
    c_GUIB_ScrollBar* dragged = MakeBar();
    Set(dragged, 0, 100, 0, 20, 1);
    dragged->AddHandler(Closer::OnEvent, 0);
    const uint32_t draggedId = dragged->GetId();
    Press(kX + 8, kY + 32);
    MoveTo(kX + 8, kY + 96);
    EXPECT_EQ(events, std::vector<Event>{Tracked(40)});
    desktop->Update();
    EXPECT_EQ(manager->GetObject(draggedId), nullptr);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
    MoveTo(kX + 8, kY + 120);
    ReleaseAt(kX + 8, kY + 120);
    EXPECT_EQ(events.size(), 1u);

    // From an arrow click: the bar goes with its arrows.
    events.clear();
    c_GUIB_ScrollBar* clicked = MakeBar();
    Set(clicked, 0, 100, 0, 20, 1);
    clicked->AddHandler(Closer::OnEvent, 0);
    const uint32_t clickedId = clicked->GetId(), arrowId = clicked->GetArrow(1)->GetId();
    ClickLocal(8, 184);
    EXPECT_EQ(events, std::vector<Event>{Changed(1)});
    desktop->Update();
    EXPECT_EQ(manager->GetObject(clickedId), nullptr);
    EXPECT_EQ(manager->GetObject(arrowId), nullptr);
    ClickLocal(8, 184);
    EXPECT_EQ(events.size(), 1u);
}

// The base class without arrows: the track is the whole bar.
class BareBar : public c_GUIB_ScrollBarBase {
  public:
    explicit BareBar(const GUIB_CreateInfo* info) : c_GUIB_ScrollBarBase(info) {
        m_Mode = kModeProportional;
        iLayout();
    }
};

TEST_F(ScrollBarTest, BarWithoutArrowsUsesItsWholeLengthAsTrack) {
    GUIB_CreateInfo info = Info(desktop, kX, kY, 16, 160);
    auto* bar = new BareBar(&info);
    Record(bar);
    EXPECT_EQ(Params(bar).orientation, uint32_t(GUIB_SB_VERTICAL | GUIB_SB_NOARROWS));
    Set(bar, 0, 100, 0, 20, 1, GUIB_SB_VERTICAL);
    EXPECT_EQ(bar->GetArrow(0), nullptr);
    EXPECT_EQ(bar->GetChildCount(), 0);
    EXPECT_EQ(bar->GetTrackStart(), 0);
    EXPECT_EQ(bar->GetTrackLength(), 160);
    EXPECT_EQ(bar->GetThumbLength(), 32);
    EXPECT_EQ(Params(bar).orientation & GUIB_SB_NOARROWS, uint32_t(GUIB_SB_NOARROWS));
    ClickLocal(8, 100);  // thumb from 84 of 128: 52.5
    EXPECT_EQ(events, std::vector<Event>{Changed(52)});
}

}  // namespace
