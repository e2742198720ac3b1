// The wizard in this process: the frame and menu measures, the menu of each mode and language and its phases,
// every page of the table, where Next and Previous lead for each combination of the optional pages, the variants
// of the component and finished pages, the space check, cancelling while copying, removal, the copy outcome
// codes, the extra programs, play, and a data file whose texts try to be formats.
#include "wizard/wizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "support/testsupport.h"
#include "wizard/copyview.h"
#include "wizard/pagebody.h"
#include "wizard/wizardtest.h"

namespace fs = std::filesystem;
using namespace wizardtest;

namespace {

// The tables below name string ids, so the expected texts follow the loaded strings and are not
// copied into the tests.
std::string Text(int32_t id) {
    return TextOf(id);
}

// Position and size as one value, so that a single comparison covers all four numbers. The
// expected values rely on the order x, y, width, height.
struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};
Rect RectOf(c_GUIB_Object* object) {
    return Rect{object->GetX(), object->GetY(), object->GetWidth(), object->GetHeight()};
}
// Areas are kept as edges and not as sizes: left 250 and right 542 become x 250 and width 292.
Rect RectOf(const GUIB_Rect& r) {
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}
// Lets GoogleTest print both rectangles when a comparison fails; without it the report would show
// their raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Starts from 0, so a slot the object does not fill in reads as 0 and fails against the opaque
// colours expected here.
uint32_t TextColour(c_GUIB_Object* object, uint32_t slot) {
    uint32_t colour = 0;
    object->GetTextColor(slot, &colour);
    return colour;
}

using Wizard = WizardTest;

// Neighbouring areas share one row or column of pixels: the header ends at 250 + 292 = 542 and the
// column starts at 541, the header ends at 12 + 86 = 98 and the page area starts at 97, the page
// area ends at 97 + 160 = 257 and the status line starts at 256. A measure changed on its own
// breaks this overlap.
TEST_F(Wizard, BuildsTheFrameAndTheMenuToTheirMeasures) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    // The rectangle stands in parentheses because the commas within its braces would otherwise
    // split the macro's arguments.
    EXPECT_EQ(RectOf(frame.background), (Rect{0, 0, 640, 284}));
    EXPECT_EQ(RectOf(frame.column), (Rect{541, 12, 87, 260}));
    EXPECT_EQ(RectOf(frame.header), (Rect{250, 12, 292, 86}));
    EXPECT_EQ(RectOf(frame.status), (Rect{250, 256, 292, 16}));
    EXPECT_EQ(RectOf(frame.pageArea), (Rect{250, 97, 292, 160}));
    // Takes in the header and the page area: it starts at 12 like the one and ends at 12 + 245 =
    // 257 like the other.
    EXPECT_EQ(RectOf(frame.wideArea), (Rect{250, 12, 292, 245}));
    EXPECT_EQ(RectOf(frame.next), (Rect{7, 235, 75, 18}));
    EXPECT_EQ(RectOf(frame.previous), (Rect{7, 210, 75, 18}));
    EXPECT_EQ(frame.status->GetTextAlignment(), 48u);
    EXPECT_EQ(TextColour(frame.status, 0), 0xFFE7E3CEu);
    // The background picture stretched over the window.
    GUIB_PanelBackground background{};
    frame.background->GetBackground(&background);
    ASSERT_NE(background.bitmap, nullptr);
    EXPECT_EQ(background.bitmap->GetWidth(), 640);
    EXPECT_EQ(background.bitmap->GetPixel(320, 140), PictureColour(200));

    // Install mode, English: play, install, web, quit; the k-th button below the others at 4h + k(h + h/6).
    const int32_t h = g_Installer.largeFont->GetLineHeight();
    // From 7 on, h / 6 is at least 1, so there is a real gap between the buttons for the formula
    // to prove.
    ASSERT_GT(h, 6);
    const int32_t slots[] = {INST_MENU_PLAY, INST_MENU_INSTALL, INST_MENU_WEB};
    const int32_t labels[] = {1, 2, 4};
    for (int32_t k = 0; k < 3; ++k) {
        c_GUIB_Button* button = frame.menu[slots[k]];
        ASSERT_NE(button, nullptr) << k;
        EXPECT_EQ(Narrow(button->GetText()), Text(labels[k]));
        GUIB_Rect box{0, 0, 0, 0};
        g_Installer.largeFont->MeasureText(GUIB_TEXT_8BIT, Text(labels[k]).c_str(), &box, 5);
        // With a line height of 24, for example, the buttons would start at 96, 124 and 152. The
        // width is that of the measured label, with no padding added.
        EXPECT_EQ(RectOf(button), (Rect{35, 4 * h + k * (h + h / 6), box.right - box.left, h})) << k;
        EXPECT_EQ(button->GetFrameStyle(), 0u);
        EXPECT_EQ(TextColour(button, 0), 0xFFC0C090u);
        EXPECT_EQ(TextColour(button, 4), 0xFFF8F090u);
        EXPECT_EQ(TextColour(button, 7), 0xFFFFFFFFu);
        c_GUIB_Font* font = nullptr;
        ASSERT_EQ(button->GetFont(0, &font), 0);
        EXPECT_EQ(font, g_Installer.largeFont);
        font->Release();
    }
    EXPECT_EQ(frame.menu[INST_MENU_UNINSTALL], nullptr);
    EXPECT_EQ(frame.menu[INST_MENU_EXTRA_LINK], nullptr);
    ASSERT_NE(frame.menu[INST_MENU_QUIT], nullptr);
    // Quit is placed from the bottom of the window, two line heights up, and so does not depend on
    // how many buttons stand above it.
    EXPECT_EQ(frame.menu[INST_MENU_QUIT]->GetY(), 284 - 2 * h);
    EXPECT_EQ(Narrow(frame.menu[INST_MENU_QUIT]->GetText()), Text(5));

    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_IDLE);
    // The values in force before the user has touched a page. The component option is not among
    // them, because it is set when the component page is built.
    EXPECT_EQ(g_Wizard.desktopShortcut, 1);
    EXPECT_EQ(g_Wizard.programGroup, 1);
    EXPECT_EQ(g_Wizard.extraProgramEnabled, 1);
    EXPECT_EQ(g_Wizard.extraProgramOption, 1);
    EXPECT_EQ(g_Wizard.componentMissing, 1);
    EXPECT_EQ(g_Wizard.diskCount, 1);
}

TEST_F(Wizard, TheMenuOfMaintenanceModeHasUninstallInsteadOfInstall) {
    // Has to be set before Start, which looks for an earlier installation; finding one is what
    // makes this maintenance mode.
    installedFolder = "C:\\Games\\Selvaran";
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    EXPECT_EQ(frame.menu[INST_MENU_INSTALL], nullptr);
    ASSERT_NE(frame.menu[INST_MENU_UNINSTALL], nullptr);
    const int32_t h = g_Installer.largeFont->GetLineHeight();
    EXPECT_EQ(frame.menu[INST_MENU_UNINSTALL]->GetY(), 4 * h + (h + h / 6));  // the second button made
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START_MAINTENANCE);
    EXPECT_EQ(BodyTexts(INST_PAGE_START_MAINTENANCE), std::vector<std::string>{Text(22)});
    EXPECT_TRUE(frame.menu[INST_MENU_PLAY]->IsEnabled());
    EXPECT_TRUE(frame.menu[INST_MENU_UNINSTALL]->IsEnabled());
}

TEST_F(Wizard, PhasesEnableAndHighlightTheMenu) {
    // Install mode has its own test below: install and uninstall never exist together.
    installedFolder = "C:\\Games\\Selvaran";
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    struct Case {
        int32_t phase;
        int32_t installed;
        std::vector<bool> enabled;       // play, uninstall, web, quit
        uint32_t uninstallDisabledText;  // text colour slot 6 of uninstall
    };
    // While removing, uninstall is disabled but gets the highlight 0xFFF8F090 as its disabled
    // colour, so the action under way stands out from play, which is merely greyed. The installing
    // phase changes nothing here, as this mode has no install button to mark.
    const Case cases[] = {
        {INST_PHASE_IDLE, 1, {true, true, true, true}, 0xFF5A554A},
        {INST_PHASE_REMOVING, 1, {false, false, true, true}, 0xFFF8F090},
        {INST_PHASE_REMOVED, 0, {false, false, true, true}, 0xFF5A554A},
        {INST_PHASE_INSTALLING, 1, {true, true, true, true}, 0xFF5A554A},
    };
    for (const Case& c : cases) {
        // Set before the phase, because INST_SetMenuPhase works out the buttons from both values
        // when it is called. Set afterwards, it would leave the buttons as the previous case had
        // them.
        g_Installer.installed = c.installed;
        INST_SetMenuPhase(c.phase);
        // In the order of the enabled column of the table; a slot moved here has to move there
        // too.
        const int32_t slots[] = {INST_MENU_PLAY, INST_MENU_UNINSTALL, INST_MENU_WEB, INST_MENU_QUIT};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frame.menu[slots[i]]->IsEnabled(), c.enabled[size_t(i)]) << "phase " << c.phase << " slot " << i;
        EXPECT_EQ(TextColour(frame.menu[INST_MENU_UNINSTALL], 6), c.uninstallDisabledText) << c.phase;
        EXPECT_EQ(TextColour(frame.menu[INST_MENU_PLAY], 6), 0xFF5A554Au) << c.phase;
    }
}

TEST_F(Wizard, InstallModePhasesAndTheExtraLinkOfTheUsEdition) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    c_GUIB_Button* install = frame.menu[INST_MENU_INSTALL];
    // Nothing is installed yet, so there is no game to play.
    EXPECT_FALSE(frame.menu[INST_MENU_PLAY]->IsEnabled());
    EXPECT_TRUE(install->IsEnabled());
    Press(install);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_INSTALLING);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_WELCOME);
    // The button is disabled while its own action is under way, and its disabled colour in slot 6
    // turns into the highlight. The return to idle below undoes both.
    EXPECT_FALSE(install->IsEnabled());
    EXPECT_EQ(TextColour(install, 6), 0xFFF8F090u);
    INST_SetMenuPhase(INST_PHASE_IDLE);
    EXPECT_TRUE(install->IsEnabled());
    EXPECT_EQ(TextColour(install, 6), 0xFF5A554Au);

    // The extra link exists for language id 5 only, and works only while installed and idle.
    g_Installer.language.id = 5;
    INST_StartWizard();
    c_GUIB_Button* extra = INST_GetWizardFrame().menu[INST_MENU_EXTRA_LINK];
    ASSERT_NE(extra, nullptr);
    const int32_t h = g_Installer.largeFont->GetLineHeight();
    EXPECT_EQ(extra->GetY(), 4 * h + 3 * (h + h / 6));  // after play, install and web
    EXPECT_FALSE(extra->IsEnabled());
    g_Installer.installed = 1;
    // The installed flag changes no button by itself. The phase call applies it, even where the
    // menu is idle already.
    INST_SetMenuPhase(INST_PHASE_IDLE);
    EXPECT_TRUE(extra->IsEnabled());
    // Has to come before the press, or the click would go to the opener of the host.
    UseFakeOpener();
    Press(extra);
    EXPECT_EQ(Opened(1), "http://community.selvaran.invalid/\n");
    INST_SetMenuPhase(INST_PHASE_INSTALLING);
    EXPECT_FALSE(extra->IsEnabled());
}

// Every page as the table gives it: header picture, Next, Previous, status line, header shown, the body's texts.
TEST_F(Wizard, ShowsEveryPageAsTheTableGivesIt) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    const std::string hidden = "hidden";
    struct Case {
        int32_t page;
        int32_t header;
        std::string next, previous, status;
        std::vector<std::string> texts;  // empty: a body of its own
    };
    // "hidden" is what ButtonState gives for a button that is not shown. The copying and finished
    // pages are not in this table: they depend on a running copy or on the options chosen, and
    // tests below cover them.
    const Case cases[] = {
        {0, 201, hidden, hidden, Text(29), {Text(20)}},
        {1, 202, Text(13), hidden, Text(39), {Text(30), Text(31)}},
        {2, 203, Text(11), Text(14), Text(49), {}},
        {3, 204, Text(13), Text(14), Text(59), {}},
        {4, 205, Text(13), Text(14), Text(69), {Text(60), Text(61), Text(62)}},
        {6, 207, Text(13), Text(14), Text(129), {Text(125), Text(120), Text(121), Text(122), Text(123)}},
        {7, 208, Text(13), Text(14), Text(139), {Text(130), Text(131), Text(132)}},
        {8, 209, Text(10), Text(14), Text(89), {Text(80), Text(81)}},
        {11, 214, hidden, hidden, Text(199), {Text(190), ""}},
        {12, 214, Text(12), hidden, "", {Text(170)}},
        {13, 201, hidden, hidden, Text(29), {Text(21)}},
        {14, 201, hidden, hidden, Text(29), {Text(22)}},
        {15, 214, Text(13), hidden, "", {Text(140), Text(141)}},
        {17, 222, hidden, hidden, "", {Text(160), Text(161), Text(162)}},
    };
    for (const Case& c : cases) {
        INST_ShowPage(c.page);
        Frame();
        EXPECT_EQ(g_Wizard.currentPage, c.page);
        EXPECT_EQ(HeaderColour(), PictureColour(c.header)) << c.page;
        EXPECT_EQ(ButtonState(frame.next), c.next) << c.page;
        EXPECT_EQ(ButtonState(frame.previous), c.previous) << c.page;
        EXPECT_EQ(StatusText(), c.status) << c.page;
        EXPECT_EQ(frame.header->IsVisible(), c.page != 6) << c.page;
        ASSERT_NE(g_Wizard.pages[c.page], nullptr) << c.page;
        EXPECT_TRUE(g_Wizard.pages[c.page]->IsVisible()) << c.page;
        if (!c.texts.empty()) {
            EXPECT_EQ(BodyTexts(c.page), c.texts) << c.page;
        }
        // Only the current page's body shows.
        for (int32_t other = 0; other < INST_PAGE_SLOTS; ++other)
            if (other != c.page && g_Wizard.pages[other]) {
                EXPECT_FALSE(g_Wizard.pages[other]->IsVisible()) << c.page << " shows " << other;
            }
    }
    // The extra-program page takes the header's place too.
    EXPECT_EQ(RectOf(g_Wizard.pages[6]), (Rect{250, 12, 292, 245}));
    EXPECT_EQ(RectOf(g_Wizard.pages[4]), (Rect{250, 97, 292, 160}));

    // Page 5 only hides the body shown; 18 and 19 also show the header; 20 and more do nothing.
    INST_ShowPage(6);
    INST_ShowPage(5);
    EXPECT_EQ(g_Wizard.currentPage, 5);
    EXPECT_FALSE(g_Wizard.pages[6]->IsVisible());
    EXPECT_TRUE(frame.header->IsVisible());
    // Numbers beyond either end of the table must not be stored as the current page, so 5 has to
    // remain through both calls.
    INST_ShowPage(20);
    EXPECT_EQ(g_Wizard.currentPage, 5);
    INST_ShowPage(-1);
    EXPECT_EQ(g_Wizard.currentPage, 5);

    // Bodies are kept, except those of the finished, failed and cancelled pages.
    c_GUIB_Object* shortcuts = g_Wizard.pages[4];
    c_GUIB_Object* failed = g_Wizard.pages[11];
    INST_ShowPage(4);
    INST_ShowPage(11);
    EXPECT_EQ(g_Wizard.pages[4], shortcuts);
    EXPECT_NE(g_Wizard.pages[11], failed);
}

// Setting 301 decides on page 6 and the presence of the component on page 7; a page left out is
// skipped in both directions. With "none" and no component, Next leads from 4 to 7 and Previous
// from 7 back to 4.
TEST_F(Wizard, NextAndPreviousTakeTheOptionalPagesOnlyWhenTheyBelongToTheFlow) {
    struct Case {
        const char* what;
        const char* extraProgram;
        bool componentPresent;
        std::vector<int32_t> forward;   // from the welcome page up to the ready page
        std::vector<int32_t> backward;  // from the ready page back to the welcome page
    };
    // The comparison of setting 301 with "none" minds the case: "None" is taken for the name of a
    // program and keeps page 6 in the flow. Setting 302 is read less strictly, as the component
    // page test shows.
    const Case cases[] = {
        {"both", "Extras\\Register.exe", false, {1, 2, 3, 4, 6, 7, 8}, {8, 7, 6, 4, 3, 2, 1}},
        {"no extra program", "none", false, {1, 2, 3, 4, 7, 8}, {8, 7, 4, 3, 2, 1}},
        {"component present", "Extras\\Register.exe", true, {1, 2, 3, 4, 6, 8}, {8, 6, 4, 3, 2, 1}},
        {"neither", "none", true, {1, 2, 3, 4, 8}, {8, 4, 3, 2, 1}},
        {"an extra program named None is one", "None", true, {1, 2, 3, 4, 6, 8}, {8, 6, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        // Gives the case a fresh fixture. GoogleTest has called SetUp once before the test and
        // calls TearDown once more after it, so the fixture has to bear both being called again.
        SetUp();
        // Settings and the state of the component have to be in place before Start, which builds
        // the wizard from them.
        settings[301] = c.extraProgram;
        componentPresent = c.componentPresent;
        ASSERT_TRUE(Start()) << c.what;
        Press(INST_GetWizardFrame().menu[INST_MENU_INSTALL]);
        std::vector<int32_t> seen{g_Wizard.currentPage};
        // The longest way has 7 pages. The limit of 10 ends the loop if Next stays put or goes in
        // circles, and the comparison below then reports the pages seen.
        while (g_Wizard.currentPage != INST_PAGE_READY && seen.size() < 10) {
            Next();
            seen.push_back(g_Wizard.currentPage);
        }
        EXPECT_EQ(seen, c.forward) << c.what;
        seen = {g_Wizard.currentPage};
        while (g_Wizard.currentPage != INST_PAGE_WELCOME && seen.size() < 10) {
            Previous();
            seen.push_back(g_Wizard.currentPage);
        }
        EXPECT_EQ(seen, c.backward) << c.what;
        // Previous is hidden on the welcome page and does nothing there.
        Previous();
        EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_WELCOME) << c.what;
        TearDown();
    }
}

TEST_F(Wizard, NextDoesNothingOnTheStartPages) {
    installedFolder = "C:\\Games\\Selvaran";
    ASSERT_TRUE(Start());
    // The start pages and the failed page hide both buttons, but the presses are tried all the
    // same: the page itself has to stay, whatever the buttons look like.
    for (int32_t page : {int32_t(INST_PAGE_START), int32_t(INST_PAGE_START_INSTALLED),
                         int32_t(INST_PAGE_START_MAINTENANCE), 5, int32_t(INST_PAGE_FAILED)}) {
        INST_ShowPage(page);
        Next();
        Previous();
        EXPECT_EQ(g_Wizard.currentPage, page);
    }
}

TEST_F(Wizard, TheComponentPageOffersTheShippedProgramOrALinkToIt) {
    struct Case {
        const char* program;
        int32_t option;
        std::vector<std::string> texts;
    };
    // An empty setting 302 means no program, and so does "none" in any of the spellings tried
    // here.
    const Case cases[] = {
        {"Redist\\NatSetup.exe", 1, {Text(130), Text(131), Text(132)}},
        {"none", 0, {Text(135), Text(136), Text(304)}},
        {"", 0, {Text(135), Text(136), Text(304)}},
        {"NONE", 0, {Text(135), Text(136), Text(304)}},
    };
    for (const Case& c : cases) {
        SetUp();
        settings[302] = c.program;
        ASSERT_TRUE(Start()) << c.program;
        // Still 0 after Start. The option becomes 1 when the page is built with a program to
        // offer, so a flow that leaves the page out does not end with the component chosen.
        EXPECT_EQ(g_Wizard.componentOption, 0);
        INST_ShowPage(INST_PAGE_COMPONENT);
        EXPECT_EQ(g_Wizard.componentOption, c.option) << c.program;
        EXPECT_EQ(BodyTexts(INST_PAGE_COMPONENT), c.texts) << c.program;
        auto* body = static_cast<c_INST_PageBody*>(g_Wizard.pages[INST_PAGE_COMPONENT]);
        // Option and link exclude each other: either there is a shipped program to tick, or an
        // address to get it from.
        EXPECT_EQ(body->GetLinkCount(), c.option ? 0u : 1u);
        EXPECT_EQ(body->GetOptionCount(), c.option ? 1u : 0u);
        if (!c.option) {
            // The link opens the download address.
            UseFakeOpener();
            ClickOn(body->GetLink(0));
            EXPECT_EQ(Opened(1), "http://selvaran.invalid/network\n");
        } else {
            // Unticked by the user, it stays so: the page is built once.
            ClickOption(INST_PAGE_COMPONENT, 0);
            EXPECT_EQ(g_Wizard.componentOption, 0);
            INST_ShowPage(INST_PAGE_READY);
            // Building the page is what ticks the option, so a body built again on the way back
            // would undo the user's choice.
            INST_ShowPage(INST_PAGE_COMPONENT);
            EXPECT_EQ(g_Wizard.componentOption, 0);
        }
        TearDown();
    }
}

// The options are set by hand and the page is shown four times within one run. That works because
// the body of the finished page is built anew whenever it is shown.
TEST_F(Wizard, TheFinishedPageTellsWhatNextWillRun) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    struct Case {
        int32_t extra, component;
        int32_t header;
        std::vector<std::string> texts;
        std::string status, next;
    };
    // The extra program decides the header: with both options on, picture 212 appears just as for
    // the extra program alone, while the text has a version for both, 94. Next reads 12 when
    // nothing is left to run and 13 otherwise.
    const Case cases[] = {
        {0, 0, 211, {Text(90)}, Text(98), Text(12)},
        {1, 0, 212, {Text(90), Text(92)}, Text(99), Text(13)},
        {0, 1, 213, {Text(90), Text(93)}, Text(99), Text(13)},
        {1, 1, 212, {Text(90), Text(94)}, Text(99), Text(13)},
    };
    for (const Case& c : cases) {
        g_Wizard.extraProgramOption = c.extra;
        g_Wizard.componentOption = c.component;
        INST_ShowPage(INST_PAGE_FINISHED);
        EXPECT_EQ(HeaderColour(), PictureColour(c.header)) << c.extra << c.component;
        EXPECT_EQ(BodyTexts(INST_PAGE_FINISHED), c.texts) << c.extra << c.component;
        EXPECT_EQ(StatusText(), c.status);
        EXPECT_EQ(ButtonState(frame.next), c.next);
        EXPECT_EQ(ButtonState(frame.previous), "hidden");
    }
}

TEST_F(Wizard, TheSpaceCheckKeepsADestinationWithoutRoom) {
    settings[308] = "12";
    ASSERT_TRUE(Start());
    // Shows that the setting arrives as a number. From here on the test writes the field itself,
    // to sit exactly at the limit of the drive it runs on.
    EXPECT_EQ(g_Wizard.requiredSpace, 12u);
    INST_ShowPage(INST_PAGE_DESTINATION);
    const uint32_t free = DriveFreeMegabytes(DefaultFolder().c_str());
    ASSERT_GT(free, 0u);
    // With the largest value free + 1 would wrap round to 0, and a check meant to fail would pass.
    ASSERT_LT(free, 0xFFFFFFFFu);

    // One megabyte more than there is has to be refused, and exactly as much as there is has to be
    // enough. The two halves of the test pin the comparison to its limit.
    g_Wizard.requiredSpace = free + 1;
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_DESTINATION);
    EXPECT_EQ(std::string(g_Wizard.destinationFolder), DefaultFolder());
    EXPECT_EQ(OpenBoxes(),
              std::vector<std::string>{Text(55) + "\n" + Text(56) + " needs " + std::to_string(free + 1) + " MB"});
    // The game's path is filled in once the check has passed, so a refused destination leaves it
    // empty.
    EXPECT_STREQ(g_Installer.gameProgramPath, "");
    // The box is answered; then with room the shortcuts page follows and the game's path is known.
    for (int32_t i = 0; i < g_App.desktop->GetChildCount(); ++i)
        if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(g_App.desktop->GetChildAt(i))) ClickOn(box->GetButton(0));
    Frame();
    EXPECT_EQ(OpenBoxes(), std::vector<std::string>{});
    g_Wizard.requiredSpace = free;
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_SHORTCUTS);
    EXPECT_EQ(std::string(g_Installer.gameProgramPath), DefaultFolder() + "\\Selvaran.exe");
    // The install folder ends in a backslash, which the destination folder does not have.
    EXPECT_EQ(std::string(g_Installer.installFolder), DefaultFolder() + "\\");
}

// An installation path too long for the files the setup puts into it says so, instead of asking for free space.
TEST_F(Wizard, TheSpaceCheckNamesAPathThatIsTooLong) {
    // The texts have 300 and 240 + 4 = 244 characters. Both have to lead to message 58 and not to
    // the one about free space, made of 55 and 56.
    const std::pair<int32_t, std::string> cases[] = {{404, std::string(300, 'x')},
                                                     {400, std::string(240, 'g') + ".exe"}};
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(id);
        SetUp();
        settings[id] = text;
        ASSERT_TRUE(Start());
        INST_ShowPage(INST_PAGE_DESTINATION);
        Next();
        EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_DESTINATION);
        EXPECT_EQ(OpenBoxes(), std::vector<std::string>{Text(58)});
        // Stays empty, just as after a refusal for lack of room.
        EXPECT_STREQ(g_Installer.gameProgramPath, "");
        TearDown();
    }
}

// A required space that is no number needs none; a disk count that is not a positive number never gets this far.
TEST_F(Wizard, ReadsTheRequiredSpaceAndTheDiskCountSoberly) {
    struct Case {
        const char* space;
        const char* disks;
        bool starts;
        uint32_t requiredSpace;
        int32_t diskCount;
    };
    // "-5" has to become 0: taken over into an unsigned field it would wrap to 4294967291, more
    // megabytes than a drive offers, and no destination would do. The disk count is judged more
    // strictly, as an empty text, a word, 0 and -2 each keep the wizard from starting. The numbers
    // in those rows are not looked at.
    const Case cases[] = {
        {"650", "3", true, 650, 3}, {"", "1", true, 0, 1},     {"lots", "2", true, 0, 2}, {"-5", "1", true, 0, 1},
        {"0", "", false, 0, 0},     {"0", "two", false, 0, 0}, {"0", "0", false, 0, 0},   {"0", "-2", false, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        settings[308] = c.space;
        settings[309] = c.disks;
        ASSERT_EQ(Start(), c.starts) << c.disks;
        if (c.starts) {
            EXPECT_EQ(g_Wizard.requiredSpace, c.requiredSpace) << c.space;
            EXPECT_EQ(g_Wizard.diskCount, c.diskCount) << c.disks;
        }
        TearDown();
    }
}

// The format is a text from the data file, and a plain printf would fetch arguments for %s, %n or
// a second %d that nobody passed. So the first fitting integer conversion gets the number, and
// other conversions are copied as they stand. A doubled percent sign still becomes a single one.
TEST_F(Wizard, FillsOnlyOneIntegerIntoTheSpaceMessage) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // 650 is 2 * 256 + 8 * 16 + 10, so %x gives 28a. One l is accepted, two are not. A * would
    // take its width from a further argument, so such a conversion is copied and the number goes
    // to the next one that fits. A width of 999999999 is refused as well.
    const Case cases[] = {
        {"needs %d MB", "needs 650 MB"},
        {"%5d|%-5d|%05u", "  650|%-5d|%05u"},
        {"%s and %n and %p", "%s and %n and %p"},
        {"%x %d", "28a %d"},
        {"%lld %ld", "%lld 650"},
        {"100%% of %i", "100% of 650"},
        {"%*d %.*d %d", "%*d %.*d 650"},
        {"%999999999d", "%999999999d"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        INST_FormatNumber(out, sizeof out, c.format, 650);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the text is cut after "needs 6" and
    // still ends properly.
    INST_FormatNumber(small, sizeof small, "needs %d MB", 650);
    EXPECT_STREQ(small, "needs 6");
}

TEST_F(Wizard, InstallsEndsOnTheStartPageAndRunsTheExtraPrograms) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    Press(frame.menu[INST_MENU_INSTALL]);
    while (g_Wizard.currentPage != INST_PAGE_READY) {
        const int32_t before = g_Wizard.currentPage;
        Next();
        // Without this check a page that Next cannot leave would keep the loop going for ever.
        ASSERT_NE(g_Wizard.currentPage, before) << "stuck on page " << before;
    }
    Next();
    // The copy goes on while the wizard is pumped. The wait ends with whatever page follows, be it
    // finished, failed or cancelled, so the next line has to check which one it was.
    ASSERT_TRUE(PumpUntil([] { return g_Wizard.currentPage != INST_PAGE_COPYING; }));
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_FINISHED);
    EXPECT_EQ(g_Installer.installed, 1);
    // The copy is done, but the menu returns to idle only when the finished page is left, as the
    // checks after Next show.
    EXPECT_EQ(frame.menuPhase, INST_PHASE_INSTALLING);
    const std::string folder = Host(DefaultFolder());
    EXPECT_EQ(testsupport::ReadFile(folder + "/data/level1.dat"), std::string(70000, 'L'));
    EXPECT_TRUE(fs::exists(Host(DefaultFolder() + "\\setup.exe")));  // the uninstaller, whatever its case
    EXPECT_TRUE(fs::exists(Host(DefaultFolder() + "\\setup.cbf")));
    // The game (a script here) can be started from its folder like any program of this host.
    EXPECT_NE(fs::status(folder + "/selvaran.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

    // Runs the two programs and leads to the start page. Both are chosen without a click: the
    // extra program by default, the component because its page was built on the way.
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START_INSTALLED);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_IDLE);
    EXPECT_TRUE(frame.menu[INST_MENU_PLAY]->IsEnabled());
    // The game is installed now, so play and install have changed places: the one works, the other
    // no longer does.
    EXPECT_FALSE(frame.menu[INST_MENU_INSTALL]->IsEnabled());
    const std::string temp = Host(plat::SpecialFolder(plat::Folder::Temp));
    // Looked up without any further waiting, so both programs have to be through by the time Next
    // returns.
    EXPECT_TRUE(fs::exists(temp + "/registered.txt"));
    EXPECT_TRUE(fs::exists(temp + "/natsetup.txt"));
}

TEST_F(Wizard, TheCopyOutcomeDecidesTheFollowingPage) {
    ASSERT_TRUE(Start());
    c_GUIB_Object* source = INST_GetWizardFrame().background;
    // The outcome events are sent by hand with no copy running, which tests the step from event to
    // page on its own.
    INST_WizardEvent(source, 0, INST_EV_COPY_FAILED, 0, 0);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_FAILED);
    EXPECT_EQ(g_Installer.installed, 0);
    INST_WizardEvent(source, 0, INST_EV_COPY_CANCELLED, 0, 0);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
    // This event sets the installed flag and leads to the finished page even after a failure and a
    // cancel have been reported.
    INST_WizardEvent(source, 0, INST_EV_COPY_DONE, 0, 0);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_FINISHED);
    EXPECT_EQ(g_Installer.installed, 1);
    // Two codes the wizard does not act on; the page has to stay as it is.
    INST_WizardEvent(source, 0, 0x8000000F, 0, 0);
    INST_WizardEvent(source, 0, 258, 0, 0);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_FINISHED);
}

TEST_F(Wizard, CancellingWhileCopyingRemovesTheCopyButKeepsSavedGames) {
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    const std::string folder = Host(DefaultFolder());
    // Both files are there before the installation: one among the saved games, one loose in the
    // destination folder.
    testsupport::WriteFile(folder + "/SAVES/slot1.sav", "saved");
    testsupport::WriteFile(folder + "/old.txt", "old");
    Press(frame.menu[INST_MENU_INSTALL]);
    // Page 5 is not on the way. Both optional pages are, so the shortcuts page 4 leads to 6 and
    // then 7.
    for (int32_t page : {2, 3, 4, 6, 7, 8}) {
        Next();
        ASSERT_EQ(g_Wizard.currentPage, page);
    }
    // NextAtOnce and not Next, because the copy must not be over when the page is checked: the
    // same button has become the cancel button, with text 15, and is pressed again below.
    NextAtOnce();
    ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPYING);
    c_GUIB_Object* copying = g_Wizard.pages[INST_PAGE_COPYING];
    ASSERT_NE(copying, nullptr);
    EXPECT_EQ(ButtonState(frame.next), Text(15));
    NextAtOnce();  // cancel
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
    // The slot is emptied on cancelling, so the next installation has to make a new copying page;
    // the second round below checks that it does.
    EXPECT_EQ(g_Wizard.pages[INST_PAGE_COPYING], nullptr);
    EXPECT_EQ(testsupport::ReadFile(folder + "/SAVES/slot1.sav"), "saved");
    // A file that was there before the installation is not the installation's to remove.
    EXPECT_EQ(testsupport::ReadFile(folder + "/old.txt"), "old");
    EXPECT_EQ(g_Installer.installed, 0);
    // Kept to be compared with the page of the second cancel, which has to be another object.
    c_GUIB_Object* cancelled = g_Wizard.pages[INST_PAGE_CANCELLED];

    // OK leads to the start page; installing again copies anew and a second cancel builds its page anew.
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_IDLE);
    EXPECT_TRUE(frame.menu[INST_MENU_INSTALL]->IsEnabled());
    Press(frame.menu[INST_MENU_INSTALL]);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_WELCOME);
    // Six steps lead from the welcome page to the ready page: 2, 3, 4, 6, 7, 8.
    for (int i = 0; i < 6; ++i) Next();
    NextAtOnce();
    ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPYING);
    ASSERT_NE(g_Wizard.pages[INST_PAGE_COPYING], nullptr);
    NextAtOnce();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
    EXPECT_NE(g_Wizard.pages[INST_PAGE_CANCELLED], nullptr);
    EXPECT_NE(g_Wizard.pages[INST_PAGE_CANCELLED], cancelled);
    Frame();
}

TEST_F(Wizard, RemovesOnlyWithTheConfirmation) {
    const std::string folder = Host(DefaultFolder());
    testsupport::WriteFile(folder + "/selvaran.exe", "game");
    testsupport::WriteFile(folder + "/SAVES/slot1.sav", "saved");
    installedFolder = DefaultFolder();
    ASSERT_TRUE(Start());
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    Press(frame.menu[INST_MENU_UNINSTALL]);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_UNINSTALL);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_REMOVING);
    EXPECT_EQ(g_Wizard.uninstallConfirm, 0);
    Next();  // without the option
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START_MAINTENANCE);
    // The phase becomes REMOVED although nothing was removed. As the installed flag is still 1,
    // uninstall stays usable, and the test presses it again below.
    EXPECT_EQ(frame.menuPhase, INST_PHASE_REMOVED);
    EXPECT_TRUE(fs::exists(folder + "/selvaran.exe"));
    EXPECT_EQ(g_Installer.installed, 1);

    Press(frame.menu[INST_MENU_UNINSTALL]);
    // The option on this page is bound to uninstallConfirm, and Next removes the game only if it
    // is 1.
    ClickOption(INST_PAGE_UNINSTALL, 0);
    EXPECT_EQ(g_Wizard.uninstallConfirm, 1);
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_REMOVED);
    EXPECT_EQ(g_Installer.installed, 0);
    EXPECT_EQ(frame.menuPhase, INST_PHASE_REMOVED);
    // The whole folder goes, unlike after a cancelled installation, which leaves the saved games
    // where they are.
    EXPECT_FALSE(fs::exists(folder));  // saved games too
    EXPECT_FALSE(frame.menu[INST_MENU_PLAY]->IsEnabled());
    EXPECT_FALSE(frame.menu[INST_MENU_UNINSTALL]->IsEnabled());
    // 0 means that there is no such key: no entry in the list of installed programs is left
    // pointing at the removed folder.
    EXPECT_EQ(RegOpen("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran"), 0u);
}

// Two things have to be cleared when the page is shown again, the flag and the tick in the box.
// The body is kept between the two visits, so a reset of the flag alone would leave a ticked box
// over a confirmation that does not count.
TEST_F(Wizard, TheConfirmationShowsClearedWhenAskedAgain) {
    installedFolder = DefaultFolder();
    ASSERT_TRUE(Start());
    Press(INST_GetWizardFrame().menu[INST_MENU_UNINSTALL]);
    auto* body = static_cast<c_INST_PageBody*>(g_Wizard.pages[INST_PAGE_UNINSTALL]);
    ClickOption(INST_PAGE_UNINSTALL, 0);
    ASSERT_EQ(g_Wizard.uninstallConfirm, 1);
    INST_ShowPage(INST_PAGE_START_MAINTENANCE);
    INST_ShowPage(INST_PAGE_UNINSTALL);
    EXPECT_EQ(g_Wizard.uninstallConfirm, 0);
    EXPECT_EQ(body->GetOption(0)->GetCheckState(), 0u);
}

TEST_F(Wizard, PlayStartsTheGameInItsFolderAndEndsTheRun) {
    const std::string folder = Host(DefaultFolder());
    // The script takes the game's place and writes its working folder into a file beside itself,
    // so the test learns both that it ran and where.
    testsupport::WriteFile(folder + "/Selvaran.exe", "#!/bin/sh\npwd > \"$(dirname \"$0\")/played.txt\"\n");
    installedFolder = DefaultFolder();
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_App.running, 1);
    Press(INST_GetWizardFrame().menu[INST_MENU_PLAY]);
    // The run ends as soon as the game is started; it does not wait for the game to finish.
    EXPECT_EQ(g_App.running, 0);
    // Waits for content and not just for the file, since the shell creates played.txt before pwd
    // has written to it.
    EXPECT_TRUE(PumpUntil([&] { return !testsupport::ReadFile(folder + "/played.txt").empty(); }));
    // canonical resolves symbolic links in the path, as pwd in a newly started process may report
    // the resolved folder.
    EXPECT_EQ(testsupport::ReadFile(folder + "/played.txt"), fs::canonical(folder).string() + "\n");
}

TEST_F(Wizard, AGameThatNeedsWineSaysSoBeforeTheRunEnds) {
    const std::string folder = Host(DefaultFolder());
    // Windows programs begin with the letters MZ, which sets this file apart from the script in
    // the test before.
    testsupport::WriteFile(folder + "/Selvaran.exe", "MZ a Windows program");
    installedFolder = DefaultFolder();
    ASSERT_TRUE(Start());
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // A PATH of one empty folder hides a Wine that the host may have. It matters only while the
    // press is handled, so the old value returns right after it.
    setenv("PATH", testsupport::MakeTempDir().c_str(), 1);  // no wine
    Press(INST_GetWizardFrame().menu[INST_MENU_PLAY]);
    setenv("PATH", oldPath.c_str(), 1);
    const std::vector<std::string> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Selvaran.exe is a Windows program"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Wine"), std::string::npos) << boxes[0];
    // The run has to go on while the message is open, or the window would close before it could be
    // read. Answering the box is what ends the run.
    EXPECT_EQ(g_App.running, 1);
    for (int32_t i = 0; i < g_App.desktop->GetChildCount(); ++i)
        if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(g_App.desktop->GetChildAt(i))) ClickOn(box->GetButton(0));
    EXPECT_EQ(g_App.running, 0);
}

TEST_F(Wizard, QuitEndsTheRunAndWebOpensTheProductAddress) {
    ASSERT_TRUE(Start());
    UseFakeOpener();
    Press(INST_GetWizardFrame().menu[INST_MENU_WEB]);
    EXPECT_EQ(Opened(1), std::string(INST_PRODUCT_WEB_ADDRESS) + "\n");
    // Opening the address leaves the wizard running, unlike play and quit.
    EXPECT_EQ(g_App.running, 1);
    Press(INST_GetWizardFrame().menu[INST_MENU_QUIT]);
    EXPECT_EQ(g_App.running, 0);
}

TEST_F(Wizard, AMainVersionLineThatIsNoNumberLeavesTheWindowEmpty) {
    ASSERT_TRUE(Start());
    // Static, because a lambda without captures can still name it. It outlives a single run of the
    // test, so it is cleared first in case the test is repeated.
    static std::vector<std::string> boxes;
    boxes.clear();
    plat::SetMessageBoxAnswerer([](const char* text, const char* caption, plat::Buttons) {
        boxes.push_back(std::string("[") + caption + "] " + text);
        return plat::Answer::Ok;
    });
    // Start-up has read it already; the wizard reads it again.
    const int32_t before = g_App.desktop->GetChildCount();
    // Begins with a digit on purpose: a reader that stops at the first other character would take
    // it for 1, but the whole line has to be a number.
    ML_SetString(STR_VERSION_LINE, "1a");
    INST_StartWizard();
    EXPECT_EQ(boxes, std::vector<std::string>{"[Internal error] Cannot detect main version line (421)"});
    // The first start has already put children on the desktop, so the count is compared with the
    // one from before and not with 0. The frame, on the other hand, must not keep its buttons from
    // the first start.
    EXPECT_EQ(g_App.desktop->GetChildCount(), before);
    EXPECT_EQ(INST_GetWizardFrame().next, nullptr);
}

}  // namespace
