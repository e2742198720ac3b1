// The wizard in this process over a small distribution whose data file gives every string of the catalogue a text
// that names its id ("text 39"), every picture a tiny image of a colour that names its id, and a payload of one
// disk with a game program and the two extra programs (scripts that record that they ran). Start-up and
// shut-down are the real ones; tests set the settings the case needs before starting.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/state.h"
#include "guib/object.h"

namespace wizardtest {

// The colour of the picture of a string id.
uint32_t PictureColour(int32_t id);
// The text the data file gives a text string.
std::string TextOf(int32_t id);
// A wide text as 8-bit text.
std::string Narrow(const WChar* text);
// Host path of a Windows path of the prefix, or "".
std::string Host(const std::string& windowsPath);

class WizardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Settings of the data file by id, changed by a test before Start.
    std::map<int32_t, std::string> settings;
    // Whether the system library that decides the component page is present.
    bool componentPresent = false;
    // Whether an installation is registered (maintenance mode), with the game's folder.
    std::string installedFolder;

    // Writes the media, starts up (INST_Init, INST_InitGUI) and starts the wizard. False when start-up failed.
    bool Start();
    // One desktop pass.
    void Frame();
    // Runs passes until `done` holds or `ms` have passed; answers `done()`.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000);

    // Clicks a control as the wizard's handler receives it.
    void Press(c_GUIB_Object* control);
    void Next();
    void Previous();
    // A click at a point of the window, through the desktop's input dispatch.
    void ClickAt(int32_t x, int32_t y);
    // A click in the middle of an object.
    void ClickOn(c_GUIB_Object* object);
    // A click on the box of a page body's option.
    void ClickOption(int32_t page, uint32_t option);
    // Next as the handler receives it, with no frame after it (the copying page does not start copying then).
    void NextAtOnce();

    // The page's body and its children's texts in creation order (labels, check box captions, link labels).
    std::vector<std::string> BodyTexts(int32_t page) const;
    // The colour of the header's picture (0 when it has none).
    uint32_t HeaderColour() const;
    std::string StatusText() const;
    // The text of Next or Previous, or "hidden".
    static std::string ButtonState(c_GUIB_Object* button);
    // The message boxes open on the desktop, by their message texts.
    std::vector<std::string> OpenBoxes() const;

    // Puts a stand-in for the desktop's opener first on PATH (until the test ends); it records what it is given.
    void UseFakeOpener();
    // What the opener was given, one target a line; waits a moment for `count` of them.
    std::string Opened(size_t count);

    // The installation folder the wizard offers and the game program in it.
    static std::string DefaultFolder();

    std::string mediaFolder_;
    std::string openerRecord_;
    std::string oldPath_;
};

}  // namespace wizardtest
