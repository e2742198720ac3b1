// Whole-program runs of the wizard: the real `setup` (or the Windows `setup.exe` under Wine) started from media of
// mkmedia in a prefix of its own, on a virtual X server, driven only by clicks and keys sent with xdotool to its
// window. The state of the wizard is read off the screen: every page shows the header picture its row names (read from
// the media and compared pixel by pixel), and a page shown again looks exactly as it did. Screenshots of every page are
// kept under the build folder. Afterwards the tests read the installed files, the hive (also with Wine's reg tool) and
// the links.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/programs.h"

namespace e2e {

// A window's pixels as the X server shows them.
struct Screen {
    int32_t width = 0;
    int32_t height = 0;
    std::string rgb;  // 3 bytes a pixel, rows top first
    bool Empty() const { return rgb.empty(); }
    uint32_t At(int32_t x, int32_t y) const;  // 0xRRGGBB
    bool operator==(const Screen& other) const { return width == other.width && rgb == other.rgb; }
};

// Whether two screens show the same page in the same state. The destination page's drive list shows the drives'
// free space, which other programs change at any time, so that part is left out there.
bool SamePage(const Screen& a, const Screen& b);

// Media the tests start from, made once per test program.
struct Media {
    std::string folder;             // host folder holding setup, setup.cbf and the disks
    std::string payload;            // host folder of the payload it installs
    std::string program = "setup";  // the setup program's name in the folder
};
// The demo of `mkmedia demo --small` (English, German and French; an extra program and the component shipped).
const Media& DemoMedia();
// The demo's sources with changed settings (string id to its new text) and replaced files (path in the sources
// folder to its bytes), built with `mkmedia build`; the required space allows for a setup larger than the demo's
// own unless the changes set it.
Media VariantMedia(const std::string& name, const std::map<int32_t, std::string>& settings,
                   const std::map<std::string, std::string>& files = {});
// The demo of `mkmedia demo --small` with a Windows setup program (`setup.exe`) in place of the Linux one.
Media WindowsMedia(const std::string& program);

// Wine's 64-bit loader, which runs a Windows program on this host.
constexpr const char* kWineLoader = "/usr/lib/wine/wine64";

// What the layout of a language is made of, read from the media as the setup reads it: its texts, its font and
// the large font. Tells where things are on the screen and which picture each string names.
class Layout {
  public:
    Layout(const Media& media, const std::string& languageCode);
    const std::string& Text(int32_t id) const;
    // Centre of a menu button; `maintenance` decides which of install and uninstall exists.
    void MenuPoint(int32_t slot, bool maintenance, int32_t* x, int32_t* y) const;
    // A point on the caption of an option of a page body (by its index among the page's options).
    void OptionPoint(int32_t page, int32_t option, int32_t* x, int32_t* y) const;
    // Centre of the OK button of a disk request (a message box of one line over the window, in the language's font).
    void RequestOkPoint(int32_t* x, int32_t* y) const;
    // The string id of the header picture the screen shows (0: none of them).
    int32_t Header(const Screen& screen) const;

  private:
    std::map<int32_t, std::string> texts_;
    int32_t largeHeight_ = 0;
    int32_t lineHeight_ = 0;                  // of the language's font
    std::map<int32_t, int32_t> labelWidths_;  // menu label string id -> width in the large font
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> options_;  // page -> option centres
    std::map<int32_t, std::vector<uint32_t>> headers_;                     // picture string id -> 292 x 86 pixels
};

// Pixel positions of the frame.
constexpr int32_t kNextX = 585, kNextY = 256;
constexpr int32_t kPreviousX = 585, kPreviousY = 231;

// The number of lines of page text the page area shows (runs of rows holding the page's text colour).
int32_t PageTextLines(const Screen& screen);

// Whether the copying page's total bar on the screen is filled past `percent` (0 to 99).
bool TotalBarPast(const Screen& screen, int32_t percent);

// The media with one of its files left out, in a fresh folder of that name under the scratch folder (a test may
// put the file in place later, as a user inserts a disk).
Media MediaWithout(const Media& media, const std::string& file, const std::string& name);

class WizardRun : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a program (a setup) with the test's prefix and display.
    void Start(const std::string& program);
    // From here on, programs start under Wine in a Wine prefix made for the test (its own home folder too, which
    // Wine links the user's folders to); false with the reason when the prefix cannot be made.
    bool UseWine(std::string* reason);
    // Chooses a language in the language dialog by its row (the demo lists ENG, FRE, GER).
    void ChooseLanguage(int32_t row);
    // Waits for the wizard's window of that title and for its first page to settle.
    Screen WaitForWizard(const std::string& title);
    // The wizard's window as shown now.
    Screen Grab() const;
    // Waits until the window differs from `before` and then holds still; empty after `seconds`.
    Screen WaitForChange(const Screen& before, double seconds = 15) const;
    // Waits until the header shows the picture of `id` (0: none of the pages' pictures) on a screen other than
    // `before`, and the window holds still.
    Screen WaitForHeader(const Layout& layout, int32_t id, double seconds = 30, const Screen& before = Screen{}) const;
    // Clicks and waits for the page with that header: a click that starts work (copying, removing) can keep the
    // window from changing for a while, so a still window alone does not tell that the page is there.
    Screen Turn(int32_t x, int32_t y, const Screen& before, const Layout& layout, int32_t header) const;
    // Clicks a point of the window, then moves the pointer to a place where it touches nothing. A click where the
    // last one was waits out the double-click time first, as a person clicking twice means two clicks.
    void Click(int32_t x, int32_t y) const;
    // Clicks and waits for the window to change.
    Screen ClickAndWait(int32_t x, int32_t y, const Screen& before) const;
    Screen Next(const Screen& before) const;
    Screen Next(const Screen& before, const Layout& layout, int32_t header) const {
        return Turn(kNextX, kNextY, before, layout, header);
    }
    Screen Previous(const Screen& before, const Layout& layout, int32_t header) const {
        return Turn(kPreviousX, kPreviousY, before, layout, header);
    }
    // Presses Escape until the page with that header shows (a box that answers Escape may not be up yet), then
    // waits for the page to hold still; empty when it never shows.
    Screen EscapeTo(const Layout& layout, int32_t header) const;
    // Presses a key on the window.
    void Key(const std::string& key) const;
    // Sends input while the setup is held (stopped), so that it reads all of it in one pass, as it does input that
    // comes quicker than its frames: a quick double click, or a key and a click at once.
    void AllAtOnce(const std::function<void()>& input) const;
    // Moves the pointer a little, as a person's hand does: hover follows the pointer only when it moves.
    void Wiggle() const;
    // Keeps a screenshot of the window under the build folder.
    void Keep(const std::string& name) const;
    // Waits for the setup to end; its exit code (-1 when it still ran after `seconds`).
    int WaitForExit(double seconds = 15);

    // Host paths in the prefix.
    std::string Drive() const { return prefix_ + "/drive_c"; }
    std::string InstallFolder() const { return Drive() + "/Program Files/Selvaran"; }
    std::string UserFolder() const;  // drive_c/users/<user>
    std::string TempFolder() const { return UserFolder() + "/Temp"; }
    std::string DesktopFolder() const { return UserFolder() + "/Desktop"; }
    std::string GroupFolder() const;
    // The values of a key of the prefix's hive ("name" -> the text after the '='); empty when the key is absent.
    std::map<std::string, std::string> HiveKey(const std::string& key) const;
    // Every key of the hive.
    std::vector<std::string> HiveKeys() const;
    // Wine's own `reg query` of a key below HKEY_LOCAL_MACHINE; false with the reason when Wine cannot be run.
    bool WineRegQuery(const std::string& key, std::string* output, std::string* reason) const;
    // lnkinfo's fields of a link.
    static std::map<std::string, std::string> LinkFields(const std::string& link);

    // Checks that the installation folder holds exactly the payload (names in lower case) and the setup's copies,
    // with the program group also the icon of its web link.
    void ExpectInstalledPayload(const Media& media, bool withGroup) const;

    // What a test that waited in vain should know: whether the setup still runs, where the pointer is, and which
    // windows the display shows.
    std::string Situation() const;

    std::string folder_;
    std::string prefix_;
    std::vector<std::string> launcher_;     // what programs are started with (Wine's loader), before their path
    std::vector<std::string> environment_;  // further environment of the programs started
    std::unique_ptr<testsupport::VirtualDisplay> display_;
    testsupport::Child child_;
    std::string window_;
    // The factor the setup enlarges its windows by (SETUP_SCALE); clicks are placed and grabs read back in the
    // program's own pixels, and a grab counts only when it is an exact enlargement.
    int32_t scale_ = 1;
    // The last click, so that the next one on the same place is not taken for the second press of a double-click.
    mutable std::chrono::steady_clock::time_point lastClickTime_{};
    mutable int32_t lastClickX_ = -100, lastClickY_ = -100;
};

}  // namespace e2e
