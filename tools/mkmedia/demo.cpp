// The demo distribution: "Selvaran" by "Quorvant". Its sources (payload, data file, languages, skin images,
// pictures, fonts and programs) are made in a scratch folder and then built into media like a publisher's own.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "art.h"
#include "demofiles.h"
#include "fonts.h"
#include "guib/bitmap.h"
#include "guib/font.h"
#include "imagefile.h"
#include "mkmedia.h"
#include "payload.h"

namespace fs = std::filesystem;

namespace mkmedia {

namespace {

// The demo always comes on three disks; its data file and language files ask for each by number.
constexpr int kDemoDisks = 3;

// The languages of the demo (the codes of the setup's language table).
const char* const kLanguages[] = {"ENG", "GER", "FRE"};

// The pictures the data file names, by file name.
struct Picture {
    // The extension matters as well as the name: EncodePicture chooses the format from it and
    // returns an empty string for any extension but bmp, tga and jpg.
    const char* file;
    Header header;
};
// All three extensions occur here, so one demo build runs each of EncodePicture's writers.
const Picture kHeaders[] = {
    {"Head_Start.tga", Header::Start},
    {"Head_Welcome.bmp", Header::Welcome},
    {"Head_Licence.jpg", Header::Licence},
    {"Head_Folder.tga", Header::Folder},
    {"Head_Shortcuts.bmp", Header::Shortcuts},
    {"Head_Register.jpg", Header::Register},
    {"Head_Network.tga", Header::Network},
    {"Head_Ready.bmp", Header::Ready},
    {"Head_Copying.jpg", Header::Copying},
    {"Head_Done.tga", Header::Done},
    {"Head_Done_Register.bmp", Header::DoneRegister},
    {"Head_Done_Network.jpg", Header::DoneNetwork},
    {"Head_Stop.tga", Header::Stop},
    {"Head_Removed.bmp", Header::Removed},
};

// Looks the name up by exact comparison, so it must be spelt as in the table, with forward
// slashes. The size is passed on explicitly because the programs may contain zero bytes. An
// unknown name ends the process, which is why callers check no result.
std::string Embedded(const std::string& name) {
    for (size_t i = 0; i < kDemoFileCount; ++i)
        if (name == kDemoFiles[i].name)
            return std::string(reinterpret_cast<const char*>(kDemoFiles[i].data), kDemoFiles[i].size);
    Fail("the demo file " + name + " is not built in");
    std::abort();
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: it would be found at every step
// and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Payload names may use backslashes as the setup does, while the files are written on a host that
// wants slashes: folder "p" and name "Data\a.bin" give "p/Data/a.bin".
std::string HostPath(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Adds the execute bits to whatever permissions the written file has. Only a failed write counts
// as failure; an error in setting the bits stays in ec and the result is still true.
bool WriteProgram(const std::string& path, const std::string& bytes, std::string* error) {
    if (!WriteFile(path, bytes, error)) return false;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                    ec);
    return true;
}

// Takes over the caller's reference and drops it whether or not the write succeeds, so the bitmap
// must not be used after the call. Callers can still encode it in the argument list, because
// arguments are evaluated before the release.
bool WriteBitmap(const std::string& path, c_GUIB_Bitmap* bitmap, const std::string& bytes, std::string* error) {
    bitmap->Release();
    return WriteFile(path, bytes, error);
}

}  // namespace

// Fills the paths of inputs first and then writes the files below them, stopping at the first
// failure with *error set. Files already written stay, so removing them is the caller's job. The
// program field is not touched; Demo sets it beforehand.
bool MakeDemoSources(const std::string& folder, bool small, Inputs* inputs, std::string* error) {
    inputs->payload = folder + "/payload";
    inputs->data = folder + "/Data.txt";
    inputs->languages = folder + "/Languages";
    inputs->icons = folder + "/Icons";
    inputs->pictures = folder + "/Setup";
    inputs->diskCount = kDemoDisks;
    inputs->methodFor = [](const cbfpack::InputFile& file) { return PayloadMethod(file.name); };

    // The game.
    uint64_t installed = 0;
    // The game program is not taken from DemoPayload, so it is written and counted into the
    // installed size separately.
    const std::string game = Embedded("programs/Selvaran.exe");
    if (!WriteProgram(HostPath(inputs->payload, "Selvaran.exe"), game, error)) return false;
    installed += game.size();
    for (const PayloadFile& file : DemoPayload(small)) {
        const std::string content = PayloadContent(file);
        if (!WriteFile(HostPath(inputs->payload, file.name), content, error)) return false;
        installed += content.size();
    }

    // The data file and the languages. Required space: the game and the setup's copies of itself and of its
    // archive, for which 10 MB are allowed, rounded up to 5 MB as a publisher would.
    constexpr uint64_t kSetupAllowance = 10;
    // The shift drops a started megabyte and the + 1 makes up for it; + 4 before dividing rounds
    // up to a multiple of 5. With 37.4 MB installed: 37 + 1 + 10 = 48, then 52 / 5 * 5 = 50.
    const uint64_t megabytes = ((installed >> 20) + 1 + kSetupAllowance + 4) / 5 * 5;
    // Used for the data file and for each language's .txt, so the numbers of disks and megabytes
    // agree wherever a text mentions them.
    auto fill = [&](const std::string& text) {
        return Utf8ToWestern(Replace(Replace(text, "@DISK_COUNT@", std::to_string(kDemoDisks)), "@REQUIRED_MB@",
                                     std::to_string(megabytes)));
    };
    if (!WriteFile(inputs->data, fill(Embedded("Data.txt")), error)) return false;
    std::string textFont;
    if (!MakeFontFile(kTextFace, &textFont, error)) return false;
    for (const char* code : kLanguages) {
        const std::string base = inputs->languages + "/" + code;
        // Each language gets the three files that Check looks for under its code. Only the .txt
        // goes through fill; a mark in a licence text would stay as it is.
        if (!WriteFile(base + ".txt", fill(Embedded(std::string("Languages/") + code + ".txt")), error) ||
            !WriteFile(base + ".la", Utf8ToWestern(Embedded(std::string("Languages/") + code + ".la")), error) ||
            !WriteFile(base + ".fnt", textFont, error))
            return false;
    }

    // Skin images.
    for (const std::string& name : SkinImageFiles()) {
        // Null means that SkinImageFiles lists a name for which no drawing exists; the two must be
        // kept in step.
        c_GUIB_Bitmap* image = DrawSkinImage(name);
        if (!image) {
            *error = "no drawing for the skin image " + name;
            return false;
        }
        // Skin images are written with their alpha channel, which the TGA writer behind
        // EncodePicture would drop.
        if (!WriteBitmap(inputs->icons + "/" + name, image, EncodeTga32(*image), error)) return false;
    }

    // The rest of the setup archive: fonts, pictures, the extra programs and the shortcuts' icons.
    std::string headingFont;
    if (!MakeFontFile(kHeadingFace, &headingFont, error)) return false;
    if (!WriteFile(inputs->pictures + "/tahoma08.fnt", textFont, error) ||
        !WriteFile(inputs->pictures + "/tahoma15.fnt", headingFont, error))
        return false;
    TitleFonts fonts;
    // All three fonts are tried even if one fails, and ok is formed afterwards. From here until
    // the fonts are released, failures are kept in ok instead of returning, so that the release
    // below is reached on every path.
    fonts.large = MakeFont({"Liberation Serif", -50, 700}, error);
    fonts.medium = MakeFont({"Liberation Serif", -34, 700}, error);
    fonts.small = MakeFont({"DejaVu Sans", -10, 700}, error);
    bool ok = fonts.large && fonts.medium && fonts.small;
    if (ok) {
        c_GUIB_Bitmap* background = DrawBackground(fonts);
        ok = WriteBitmap(inputs->pictures + "/Pictures/Background.jpg", background, EncodeJpeg(*background, 92), error);
    }
    for (const Picture& picture : kHeaders) {
        if (!ok) break;
        c_GUIB_Bitmap* header = DrawHeader(picture.header, fonts);
        ok = WriteBitmap(inputs->pictures + "/Pictures/" + picture.file, header, EncodePicture(*header, picture.file),
                         error);
    }
    // A font that could not be made is null here and is skipped.
    for (c_GUIB_Font* font : {fonts.large, fonts.medium, fonts.small})
        if (font) font->Release();
    if (!ok) return false;
    c_GUIB_Bitmap* web = DrawWebIcon();
    c_GUIB_Bitmap* community = DrawCommunityIcon();
    return WriteBitmap(inputs->pictures + "/Extras/Web.ico", web, EncodeIco(*web), error) &&
           WriteBitmap(inputs->pictures + "/Extras/Community.ico", community, EncodeIco(*community), error) &&
           WriteProgram(inputs->pictures + "/Extras/Register.exe", Embedded("programs/Register.exe"), error) &&
           WriteProgram(inputs->pictures + "/Redist/NatSetup.exe", Embedded("programs/NatSetup.exe"), error) &&
           WriteFile(inputs->pictures + "/Redist/NatSetup.inf", Embedded("programs/NatSetup.inf"), error);
}

int Sources(const std::string& folder, bool small) {
    std::error_code ec;
    // A path that does not exist yet passes, as does an empty folder. The order of the tests
    // matters: is_empty is asked only once the path is known to be a folder.
    if (fs::exists(folder, ec) && (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)))
        return Fail("'" + folder + "' already exists and is not an empty folder; give a new one");
    Inputs inputs;
    std::string error;
    if (!MakeDemoSources(folder, small, &inputs, &error)) return Fail(error);
    // The command carries the paths and the disk count, but not methodFor, which exists only in
    // the Inputs of this process.
    std::printf(
        "mkmedia: wrote the demo's sources to %s; make media of them with\n"
        "  mkmedia build --payload %s --data %s --languages %s --icons %s --pictures %s --disks %d OUT\n",
        folder.c_str(), inputs.payload.c_str(), inputs.data.c_str(), inputs.languages.c_str(), inputs.icons.c_str(),
        inputs.pictures.c_str(), inputs.diskCount);
    return 0;
}

int Demo(const std::string& program, const std::string& out, bool small) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "mkmedia-demo-XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the folder, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data()))
        return Fail("cannot make a scratch folder in " + fs::temp_directory_path(ec).string());
    const std::string scratch = pattern;
    Inputs inputs;
    inputs.program = program;
    std::string error;
    int result = 0;
    std::printf("mkmedia: making the demo's sources%s\n", small ? " (small payload)" : "");
    if (!MakeDemoSources(scratch, small, &inputs, &error))
        result = Fail(error);
    else
        result = Build(inputs, out);
    // Reached after success and failure alike, so the scratch folder does not outlive the run.
    // With the error code given, a failed removal neither throws nor changes the result.
    fs::remove_all(scratch, ec);
    return result;
}

}  // namespace mkmedia
