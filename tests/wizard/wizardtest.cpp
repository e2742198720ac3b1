/*
 * A googletest fixture that runs the real setup wizard in the test process against media it makes
 * up. SetUp wipes the globals, registry keys and folders that outlive a test and fills `settings`.
 * A test may then change `settings`, `componentPresent` and `installedFolder` before Start turns
 * them into a data file, archives and registry entries and starts the wizard. Input goes either
 * straight to the wizard's handler (Press, NextAtOnce) or through SDL's event queue (ClickAt and
 * its callers). Texts and picture colours carry their string ids, so the reading methods show
 * which string is on screen.
 */
#include "wizard/wizardtest.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bigfile/cbfwriter.h"
#include "engine/engine.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/installer.h"
#include "shell/media/testmedia.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "support/testsupport.h"
#include "wizard/pagebody.h"
#include "wizard/wizard.h"

namespace fs = std::filesystem;

namespace wizardtest {
namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";

// Low byte first, the order TGA headers use: 4 is written as 04 00.
void Put16(std::string* out, int value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A 4 x 4 uncompressed 32-bit TGA of one colour.
std::string SolidTga(uint32_t colour) {
    // The explicit length 3 matters: the literal starts with a zero byte, so without it the string
    // would be empty. The five zeros stand for the unused colour map.
    std::string out = std::string("\0\0\2", 3) + std::string(5, '\0');
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 4);
    Put16(&out, 4);
    out.push_back(32);
    // Eight alpha bits and rows stored from the top.
    out.push_back(0x28);
    // Sixteen pixels, each lowest byte first, so 0xFF002735 is stored as 35 27 00 FF: blue, green,
    // red, alpha.
    for (int i = 0; i < 16; ++i)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((colour >> shift) & 0xFF));
    return out;
}

// A script that appends a line to a file beside itself.
std::string Recorder(const std::string& file) {
    // Each run adds one line with its working directory, so a test can see how often a program ran
    // and from which folder. The record lies beside the script, wherever that was copied.
    return "#!/bin/sh\nprintf 'ran in %s\\n' \"$(pwd)\" >> \"$(dirname \"$0\")/" + file + "\"\n";
}

// A text as a definition file writes it: backslashes doubled, and slashes escaped so that "//" starts no comment.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : c == '/' ? std::string("\\/") : std::string(1, c);
    return out;
}

// The first failure ends the loop and skips Finish. The error text is dropped, so the caller has
// to report the failure itself.
bool WriteArchive(const std::string& hostPath, const std::map<std::string, std::string>& members) {
    bf::ArchiveWriter writer;
    std::string error;
    bool ok = writer.Create(hostPath, 0, &error);
    for (auto it = members.begin(); ok && it != members.end(); ++it) {
        const auto member = bf::PrepareMember(it->first, reinterpret_cast<const uint8_t*>(it->second.data()),
                                              it->second.size(), bf::PackMethod::Lzw, bf::kDefaultChunkSize, 0);
        ok = writer.Add(member, &error);
    }
    return ok && writer.Finish(&error);
}

// Only queues the event, which SDL copies; nothing reacts until a later pass takes it from the
// queue.
void PostButton(plat::Window* window, bool down, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = plat::WindowSystemId(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PostMove(plat::Window* window, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = plat::WindowSystemId(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

}  // namespace

uint32_t PictureColour(int32_t id) {
    // Opaque, with the id from bit 8 up: id 300 (0x12C) gives 0xFF012C35. It is never 0, which
    // HeaderColour keeps for "no picture". Ids must stay below 65536 or they run into the alpha
    // byte.
    return 0xFF000000u | (uint32_t(id) << 8) | 0x35u;
}

std::string TextOf(int32_t id) {
    return "text " + std::to_string(id);
}

// Keeps the low 8 bits of each character, so it suits only texts within that range; null gives an
// empty string.
std::string Narrow(const WChar* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

std::string Host(const std::string& windowsPath) {
    std::string host;
    return plat::ResolvePath(windowsPath.c_str(), &host) ? host : std::string();
}

std::string WizardTest::DefaultFolder() {
    return plat::SpecialFolder(plat::Folder::ProgramFiles) + "\\Selvaran";
}

void WizardTest::SetUp() {
    // Has to be set before SDL's video starts; it lets the tests run without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // These globals live as long as the process, so what an earlier test left in them must go.
    g_Installer = {};
    g_Wizard = {};
    g_App.running = 0;
    // Start only ever adds this key, so one left by an aborted run would put a test of a fresh
    // installation into maintenance mode.
    RegDeleteTree(kUninstallKey);
    RegDeleteTree("SOFTWARE\\Quorvant");
    fs::remove_all(Host(DefaultFolder()));
    // Likewise, Start creates this library when asked but never removes it.
    fs::remove(Host(plat::SpecialFolder(plat::Folder::System) + "\\dpnhpast.dll"));
    // The Temp folder itself must exist, as this iterator throws when it cannot open it.
    for (const auto& entry : fs::directory_iterator(Host(plat::SpecialFolder(plat::Folder::Temp))))
        fs::remove_all(entry.path());
    // Replaces the whole map, so a test's changes belong after SetUp. An entry with an empty text
    // is not the same as no entry: Start writes the first as empty and gives the second a default
    // by its kind.
    settings = {
        {300, "Selvaran Setup"},
        {301, "Extras\\Register.exe"},
        {302, "Redist\\NatSetup.exe"},
        {303, "Redist"},
        {305, "http://selvaran.invalid/network"},
        {308, "0"},
        {309, "1"},
        {400, "Selvaran.exe"},
        {401, "Selvaran"},
        {402, "Quorvant Selvaran"},
        {404, "Selvaran"},
        {405, "Selvaran"},
        {407, "Setup.exe"},
        {408, "Uninstall Selvaran"},
        {409, "http://selvaran.invalid/"},
        {410, "Selvaran on the Web"},
        {411, "none"},
        {413, "InstallPath"},
        {414, ""},
        {417, ""},
        {420, "1.0"},
        {421, "0"},
        {422, "25.11.14"},
        {431, "http://community.selvaran.invalid/"},
        {433, ""},
        {33, ""},
    };
}

void WizardTest::TearDown() {
    // A non-empty `openerRecord_` doubles as the mark that UseFakeOpener replaced PATH.
    if (!openerRecord_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    openerRecord_.clear();
    // Taken out before INST_Exit, so an answerer that refers to the test body's locals, gone by
    // now, is not called during shut-down.
    plat::SetMessageBoxAnswerer(nullptr);
    INST_Exit();
    RegDeleteTree(kUninstallKey);
    RegDeleteTree("SOFTWARE\\Quorvant");
    fs::remove_all(Host(DefaultFolder()));
}

bool WizardTest::Start() {
    std::string data = "// Every string names its id\n";
    for (const MLStringInfo& info : ML_STRING_INFO) {
        // Stays empty for ML_FALLBACK_ID unless `settings` has an entry for it.
        std::string text;
        // A setting wins over the string's kind, whatever that is.
        if (settings.count(info.id))
            text = settings[info.id];
        else if (info.kind == ML_KIND_PICTURE)
            text = "Pictures\\p" + std::to_string(info.id) + ".tga";
        else if (info.kind == ML_KIND_NUMBER)
            text = "0";
        else if (info.kind == ML_KIND_FORMAT)
            text = TextOf(info.id) + " needs %d MB";
        else if (info.id != ML_FALLBACK_ID)
            text = TextOf(info.id);
        // String 39 without a setting becomes "#39:", then "#ENG text 39" on the next line.
        data.append(1, '#').append(std::to_string(info.id)).append(":\n#ENG ").append(Escaped(text)).append(1, '\n');
    }
    data += "#310:\n#ENG text 310\n";

    testmedia::Distribution media = testmedia::Demo({"ENG"});
    media.archive["Data.txt"] = data;
    media.archive["Languages\\ENG.txt"] = "// the data file has every text\n";
    for (const MLStringInfo& info : ML_STRING_INFO)
        if (info.kind == ML_KIND_PICTURE)
            media.archive["Pictures\\p" + std::to_string(info.id) + ".tga"] = SolidTga(PictureColour(info.id));
    // These member paths must agree with settings 301, 302 and 303.
    media.archive["Extras\\Register.exe"] = Recorder("registered.txt");
    media.archive["Redist\\NatSetup.exe"] = Recorder("natsetup.txt");
    media.archive["Redist\\NatSetup.inf"] = "[network component]\n";

    mediaFolder_ = testsupport::MakeTempDir() + "/media";
    std::string problem;
    if (testmedia::Write(media, mediaFolder_, &problem).empty()) {
        ADD_FAILURE() << problem;
        return false;
    }
    // Names start with the disk folder and have exactly one dot in the file name, the form
    // cbfpack's InstallProblem demands of files to be installed. The program's name matches
    // setting 400.
    if (!WriteArchive(mediaFolder_ + "/disk01.cbf", {{"disk01\\Selvaran.exe", Recorder("played.txt")},
                                                     {"disk01\\Data\\Level1.dat", std::string(70000, 'L')},
                                                     {"disk01\\readme.txt", "Read me.\n"}})) {
        ADD_FAILURE() << "cannot write disk01.cbf";
        return false;
    }
    if (componentPresent)
        testsupport::WriteFile(Host(plat::SpecialFolder(plat::Folder::System)) + "/dpnhpast.dll", "MZ");
    if (!installedFolder.empty()) {
        const SysHandle entry = RegCreate(kUninstallKey);
        RegSetString(entry, "UninstallString", (installedFolder + "\\Setup.exe").c_str());
        RegClose(entry);
    }
    // Quoted so that a blank in the temporary path does not split the argument.
    const std::string line = "\"" + plat::HostToWindowsPath(mediaFolder_) + "\\setup\"";
    APP_ParseCommandLine(line.c_str());
    // Unlike the media errors above, a failed start-up adds no test failure here, so callers must
    // check the result.
    if (INST_Init(nullptr) != 1) return false;
    if (INST_InitGUI() != 1) return false;
    INST_StartWizard();
    Frame();
    return true;
}

void WizardTest::Frame() {
    INST_DesktopUpdate();
}

// `done` is tested before the first pass, so a condition that already holds runs none. It is
// called once more at the end and must bear repeated calls. The time is checked only between
// passes, so a slow pass can overrun `ms`.
bool WizardTest::PumpUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

void WizardTest::Press(c_GUIB_Object* control) {
    // A failed assertion leaves only this method; the calling test goes on.
    ASSERT_NE(control, nullptr);
    // Goes directly to the handler, so no hit-testing takes part; ClickOn covers that path.
    INST_WizardEvent(control, 0, 257, 0, 0);
    Frame();
}

void WizardTest::Next() {
    Press(INST_GetWizardFrame().next);
}

void WizardTest::Previous() {
    Press(INST_GetWizardFrame().previous);
}

void WizardTest::ClickAt(int32_t x, int32_t y) {
    plat::Window* window = g_App.desktop->GetWindowHandle();
    // The pointer is moved there first, then pressed and released, as a real mouse would do.
    PostMove(window, x, y);
    PostButton(window, true, x, y);
    PostButton(window, false, x, y);
    Frame();
    Frame();
}

void WizardTest::ClickOn(c_GUIB_Object* object) {
    // The middle in the object's own coordinates, (50, 10) for one of 100 x 20, which ToRoot then
    // turns into window coordinates.
    GUIB_Point point{object->GetWidth() / 2, object->GetHeight() / 2};
    object->ToRoot(&point);
    ClickAt(point.x, point.y);
}

void WizardTest::ClickOption(int32_t page, uint32_t option) {
    // The cast is unchecked: `page` must be an index whose body is a c_INST_PageBody.
    auto* body = static_cast<c_INST_PageBody*>(g_Wizard.pages[page]);
    ASSERT_NE(body, nullptr);
    c_GUIB_CheckBox* box = body->GetOption(option);
    ASSERT_NE(box, nullptr);
    const GUIB_Rect& square = box->GetBoxRect();
    // The box's rectangle is relative to the check box, so its centre needs ToRoot as well.
    GUIB_Point point{(square.left + square.right) / 2, (square.top + square.bottom) / 2};
    box->ToRoot(&point);
    ClickAt(point.x, point.y);
}

void WizardTest::NextAtOnce() {
    INST_WizardEvent(INST_GetWizardFrame().next, 0, 257, 0, 0);
}

void WizardTest::UseFakeOpener() {
    const std::string bin = testsupport::MakeTempDir();
    openerRecord_ = bin + "/opened.txt";
    // One line per call, which is what Opened counts.
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openerRecord_ + "'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_exec, fs::perm_options::add);
    // Call this once a test: a second call would save the replaced PATH as the old one.
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
}

std::string WizardTest::Opened(size_t count) {
    auto lines = [&] {
        const std::string text = testsupport::ReadFile(openerRecord_);
        return size_t(std::count(text.begin(), text.end(), '\n'));
    };
    // The opener is a separate process, so its record can lag behind the click. After 3 seconds
    // whatever is there is returned, and the test's comparison shows what is missing. A `count` of
    // 0 does not wait at all.
    PumpUntil([&] { return lines() >= count; }, 3000);
    return testsupport::ReadFile(openerRecord_);
}

std::vector<std::string> WizardTest::BodyTexts(int32_t page) const {
    std::vector<std::string> texts;
    c_GUIB_Object* body = g_Wizard.pages[page];
    if (!body) return texts;
    // Child 0 is the newest, so counting down gives creation order.
    for (int32_t i = body->GetChildCount() - 1; i >= 0; --i) texts.push_back(Narrow(body->GetChildAt(i)->GetText()));
    return texts;
}

uint32_t WizardTest::HeaderColour() const {
    GUIB_PanelBackground background{};
    INST_GetWizardFrame().header->GetBackground(&background);
    // One pixel is enough, as each test picture has a single colour.
    return background.bitmap ? background.bitmap->GetPixel(0, 0) : 0;
}

std::string WizardTest::StatusText() const {
    return Narrow(INST_GetWizardFrame().status->GetText());
}

std::string WizardTest::ButtonState(c_GUIB_Object* button) {
    return button->IsVisible() ? Narrow(button->GetText()) : "hidden";
}

std::vector<std::string> WizardTest::OpenBoxes() const {
    std::vector<std::string> boxes;
    // Counts up from child 0, so unlike BodyTexts the newest box comes first; other children of
    // the desktop are skipped.
    for (int32_t i = 0; i < g_App.desktop->GetChildCount(); ++i)
        if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(g_App.desktop->GetChildAt(i)))
            boxes.push_back(Narrow(box->GetMessageLabel()->GetText()));
    return boxes;
}

}  // namespace wizardtest
