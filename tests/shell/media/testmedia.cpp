/*
 * Builds small Selvaran installation media in memory, writes them to a host folder with the setup
 * program beside them, and prepares or inspects the prefix that a run uses. Demo fills a
 * Distribution with texts, fonts and generated images, a test may then change single entries, and
 * Write turns the result into setup.cbf, loose files and a program to start. The text table feeds
 * both the generated language files and the functions that tell a test which title or label to
 * expect, so the two cannot drift apart. MkmediaDemo gets its media from the separate mkmedia tool
 * instead. The built fonts are the only state kept between calls.
 */
#include "shell/media/testmedia.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bigfile/cbfwriter.h"
#include "guib/font.h"
#include "guib/recordstore.h"

namespace fs = std::filesystem;

// Hands this process's environment on to the mkmedia child in MkmediaDemo.
extern char** environ;

namespace testmedia {
namespace {

struct LanguageTexts {
    const char* code;
    const char* title;
    const char* start;
    const char* ok;
    const char* cancel;
    const char* free;
};
const LanguageTexts kTexts[] = {
    {"ENG", "Selvaran Setup", "Welcome to Selvaran. Choose Install to copy the game to your computer.", "Ok", "Cancel",
     "free"},
    {"AME", "Selvaran Setup (US)", "Welcome to Selvaran. Choose Install to copy the game to your computer.", "OK",
     "Cancel", "free"},
    {"GER", "Selvaran Installation", "Willkommen bei Selvaran. Installieren kopiert das Spiel auf Ihren Rechner.", "OK",
     "Abbrechen", "frei"},
    {"ITA", "Installazione di Selvaran", "Benvenuti in Selvaran. Installa copia il gioco sul computer.", "OK",
     "Annulla", "libero"},
    {"FRE", "Installation de Selvaran", "Bienvenue dans Selvaran. Installer copie le jeu sur votre ordinateur.",
     "Valider", "Annuler", "libre"},
    {"SPA", "Instalacion de Selvaran", "Bienvenido a Selvaran. Instalar copia el juego en su ordenador.", "Aceptar",
     "Cancelar", "libre"},
    {"CZE", "Instalace Selvaran", "Vitejte v Selvaran. Instalovat zkopiruje hru do pocitace.", "OK", "Zrusit", "volne"},
    {"RUS", "Selvaran Ustanovka", "Dobro pozhalovat v Selvaran.", "OK", "Otmena", "svobodno"},
};

// A code that is not in the table gets the first entry, so the English row has to stay first.
// LanguageFile still tags such texts with the code it was given.
const LanguageTexts& Texts(const std::string& code) {
    for (const LanguageTexts& texts : kTexts)
        if (code == texts.code) return texts;
    return kTexts[0];
}

// A font file built from a system face.
std::string BuildFont(int32_t height, int32_t weight) {
    GUIB_LogFont description{};
    description.height = height;
    description.weight = weight;
    description.outPrecision = 3;
    description.clipPrecision = 2;
    description.quality = 1;
    description.pitchAndFamily = 0x22;
    // The copy is unchecked: the face name and its terminator must fit into faceName.
    std::strcpy(description.faceName, "DejaVu Sans");
    auto* font = new c_GUIB_Font();
    std::string bytes;
    if (font->BuildFromSystemFont(&description, 32, 224) == 0) {
        auto* store = new c_GUIB_Store();
        // The bytes are copied out while the store is still held, because the image pointer is not
        // to be used after Release.
        if (font->SaveToStore(store, 0) == 0)
            bytes.assign(reinterpret_cast<const char*>(store->GetImage()), store->GetUsed());
        store->Release();
    }
    font->Release();
    return bytes;
}

// The function-local static builds the font on the first call and keeps it for the whole process,
// so the reference stays valid and later calls to Demo cost no new build. A failed build is kept
// as well and is not tried again.
const std::string& SmallFont() {
    static const std::string bytes = BuildFont(-11, 400);
    return bytes;
}
const std::string& LargeFont() {
    static const std::string bytes = BuildFont(-19, 700);
    return bytes;
}

// Low byte first, as TGA headers want it: a width of 320 (0x0140) becomes 0x40, 0x01.
void Put16(std::string* out, int value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// An uncompressed 32-bit TGA, top row first, its pixels from `colour(x, y)` as 0xAARRGGBB.
template <typename Colour>
std::string Tga(int width, int height, Colour colour) {
    std::string out;
    // The explicit length 3 is needed because the literal starts with null bytes and would
    // otherwise give an empty string. Type 2 is uncompressed true colour. These 3 bytes, 5 for the
    // unused colour map, 8 for origin and size, and 2 for depth and descriptor make the 18-byte
    // header.
    out += std::string("\0\0\2", 3) + std::string(5, '\0');
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(32);
    out.push_back(0x28);  // top-left origin, 8 alpha bits
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            // Shifting from the low end writes blue, green, red, alpha, the order TGA stores:
            // 0xFF406080 becomes 80 60 40 FF.
            for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    return out;
}

const char* const kSkinFiles[] = {
    "Icon_combo",
    "Icon_combo_mo",
    "Icon_scroll_up",
    "Icon_scroll_up_mo",
    "Icon_scroll_dn",
    "Icon_scroll_dn_mo",
    "Icon_scroll_lf",
    "Icon_scroll_lf_mo",
    "Icon_scroll_rg",
    "Icon_scroll_rg_mo",
    "Icon_slide",
    "Icon_slide_mo",
    "Icon_scrollbutton",
    "Icon_scrollbutton_down",
    "Icon_scrollbutton_up",
    "Icon_scrollbutton_scroll",
    "ft_file",
    "ft_dir",
    "ft_dir_o",
};

bool WriteFile(const std::string& hostPath, const std::string& bytes) {
    std::error_code error;
    // An error here is not examined, since without the folder the open below fails and the stream
    // state answers false.
    fs::create_directories(fs::path(hostPath).parent_path(), error);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Turns a distribution name into a relative host path: "Languages\GER.txt" becomes
// "Languages/GER.txt".
std::string HostName(const std::string& windowsName) {
    std::string name = windowsName;
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

}  // namespace

std::string Title(const std::string& code) {
    return Texts(code).title;
}

std::string StartText(const std::string& code) {
    return Texts(code).start;
}

std::string LanguageFile(const std::string& code) {
    const LanguageTexts& texts = Texts(code);
    std::string file = "// Selvaran setup: texts of " + code + "\n";
    const std::pair<int, const char*> lines[] = {
        {300, texts.title}, {20, texts.start},  {22, "Selvaran is installed."},
        {12, texts.ok},     {15, texts.cancel}, {57, texts.free},
    };
    for (const auto& [id, text] : lines)
        file.append(1, '#')
            .append(std::to_string(id))
            .append(":\n#")
            .append(code)
            .append(1, ' ')
            .append(text)
            .append(1, '\n');
    return file;
}

std::vector<std::string> Labels(const std::string& code) {
    const LanguageTexts& texts = Texts(code);
    return {texts.ok, texts.cancel, texts.free};
}

std::string DataFile(const std::string& versionLine) {
    return "// Selvaran setup: settings and English texts\n"
           "#DEFINE GAME Selvaran\n"
           "#300:\n#ENG $GAME$ Setup\n"
           "#200:\n#ENG Pictures\\back.tga\n"
           "#400:\n#ENG $GAME$.exe\n"
           "#401:\n#ENG $GAME$\n"
           "#402:\n#ENG $GAME$ (remove only)\n"
           "#404:\n#ENG $GAME$\n"
           "#407:\n#ENG Uninst.exe\n"
           "#421:\n#ENG " +
           versionLine +
           "\n"
           "#20:\n#ENG Welcome to $GAME$.\n"
           "#22:\n#ENG $GAME$ is installed.\n";
}

Distribution Demo(const std::vector<std::string>& languages) {
    Distribution media;
    media.archive["Data.txt"] = DataFile();
    media.archive["tahoma08.fnt"] = SmallFont();
    media.archive["tahoma15.fnt"] = LargeFont();
    uint32_t shade = 0;
    for (const char* name : kSkinFiles) {
        // Moves on for each icon, so no two skin images are alike and the order of kSkinFiles
        // decides the colours. In the first icon the checkerboard alternates between 0xFF4B6987
        // and, where x + y is odd, 0xFF6B89A7.
        shade += 0x0B0907;
        media.archive[std::string("Icons\\") + name + ".tga"] =
            Tga(16, 16, [shade](int x, int y) { return 0xFF406080u + shade + uint32_t((x ^ y) & 1) * 0x202020u; });
    }
    // A dark blue to green gradient with a lighter band where the menu would be.
    media.archive["Pictures\\back.tga"] = Tga(320, 142, [](int x, int y) {
        const uint32_t band = x < 110 ? 0x101010u : 0;
        // The divisors keep each channel within its byte over 320 x 142 pixels: red ends at 0x21,
        // green at 0x65 and blue at 0x7F, so nothing spills into the neighbouring channel.
        return 0xFF000000u | (uint32_t(0x10 + y / 8) << 16) | (uint32_t(0x30 + x / 6) << 8) | uint32_t(0x50 + y / 3) |
               band;
    });
    // The files go into the archive map, which sorts by name: ENG, GER, FRE given here are stored
    // as ENG, FRE, GER, the order the language dialog test relies on.
    for (const std::string& code : languages) {
        media.archive["Languages\\" + code + ".txt"] = LanguageFile(code);
        media.archive["Languages\\" + code + ".la"] = "Licence agreement of Selvaran (" + code + ").\n";
        media.archive["Languages\\" + code + ".fnt"] = SmallFont();
    }
    return media;
}

// The steps run in order and the first failure stops the rest through `ok`, so the program is
// placed only beside complete media.
std::string Write(const Distribution& distribution, const std::string& hostFolder, std::string* problem) {
    std::string error;
    fs::create_directories(hostFolder);
    const std::string archive = hostFolder + "/setup.cbf";
    bool ok = true;
    // Raw bytes take precedence over both the member map and withArchive.
    if (!distribution.archiveBytes.empty()) {
        ok = WriteFile(archive, distribution.archiveBytes);
    } else if (distribution.withArchive) {
        bf::ArchiveWriter writer;
        ok = writer.Create(archive, 0, &error);
        for (auto it = distribution.archive.begin(); ok && it != distribution.archive.end(); ++it) {
            const auto member = bf::PrepareMember(it->first, reinterpret_cast<const uint8_t*>(it->second.data()),
                                                  it->second.size(), bf::PackMethod::Lzw, bf::kDefaultChunkSize, 0);
            ok = writer.Add(member, &error);
        }
        // Finish runs only after every member was added; otherwise the first error text is kept
        // for the report.
        ok = ok && writer.Finish(&error);
    }
    for (auto it = distribution.plain.begin(); ok && it != distribution.plain.end(); ++it)
        ok = WriteFile(hostFolder + "/" + HostName(it->first), it->second);
    // WriteFile gives no reason of its own, so a general one is filled in.
    if (!ok && error.empty()) error = "cannot write the files";
    // The program beside its media: a link to the built one where the file system allows it.
    const std::string program = hostFolder + "/setup";
    std::error_code linkError;
    if (ok) {
        // A hard link shares its contents with the built program, so a test must not write to the
        // placed file. When linking fails, for example across file systems, copy_file sets
        // linkError anew and its result alone decides.
        fs::create_hard_link(SetupProgram(), program, linkError);
        if (linkError) fs::copy_file(SetupProgram(), program, fs::copy_options::overwrite_existing, linkError);
        if (linkError) error = "cannot place " + SetupProgram() + ": " + linkError.message();
        ok = !linkError;
    }
    if (problem) *problem = ok ? "" : hostFolder + ": " + error;
    return ok ? program : "";
}

std::string SetupProgram() {
    if (const char* build = std::getenv("SETUP_BUILD_DIR")) return std::string(build) + "/src/shell/setup";
    // Otherwise the build folder that holds the running test or benchmark program.
    std::error_code error;
    // If the link cannot be read the path is empty and the loop is skipped.
    fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    // Looks in at most four folders, beginning with the one that holds the running program. For
    // /b/tests/shell/app_test these are /b/tests/shell, /b/tests and then /b, where
    // /b/src/shell/setup is found.
    for (int up = 0; up < 4 && !folder.empty(); ++up, folder = folder.parent_path())
        if (fs::exists(folder / "src/shell/setup", error)) return (folder / "src/shell/setup").string();
    return "setup";
}

std::string MkmediaDemo(const std::string& hostFolder, std::string* problem) {
    // Three steps up undo "src/shell/setup": /b/src/shell/setup leads to /b.
    const fs::path build = fs::path(SetupProgram()).parent_path().parent_path().parent_path();
    const std::string tool = (build / "tools/mkmedia/mkmedia").string();
    std::error_code error;
    if (!fs::exists(tool, error)) {
        if (problem) *problem = tool + " is not built";
        return "";
    }
    std::string program = SetupProgram();
    std::vector<std::string> args = {tool, "demo", "--small", "--program", program, hostFolder};
    std::vector<char*> argv;
    // The pointers refer into the strings of `args`, which must stay unchanged until the spawn is
    // done.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; what mkmedia writes to standard error still shows in the
    // test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // With -1 WIFEXITED is false, so a spawn that never happened counts as a failure below.
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(hostFolder + "/setup", error);
    if (problem) *problem = made ? "" : "mkmedia demo --small " + hostFolder + " failed";
    return made ? hostFolder + "/setup" : "";
}

void WriteInstalledHive(const std::string& prefixHostPath, const std::string& uninstaller, int languageId) {
    std::string escaped;
    // Backslashes are doubled inside quoted values of the hive: C:\Games is written as C:\\Games.
    // Nothing else is escaped, so the path must not hold a double quote.
    for (char c : uninstaller) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string hive =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Selvaran] 1700000000\n"
        "\"DisplayName\"=\"Selvaran (remove only)\"\n"
        "\"UninstallString\"=\"" +
        escaped + "\"\n";
    if (languageId != 0) {
        char language[16];
        // Eight hex digits, as a dword is written in the hive: language 2 becomes 00000002.
        std::snprintf(language, sizeof language, "%08x", languageId);
        hive += "\n[SOFTWARE\\\\Quorvant\\\\Selvaran\\\\Version Info] 1700000000\n\"Language\"=dword:" +
                std::string(language) + "\n\"Distribution\"=dword:00000317\n";
    }
    // WriteFile creates the prefix folder when needed, so this can be called before the first run
    // in that prefix. An existing hive is replaced, not extended.
    WriteFile(prefixHostPath + "/system.reg", hive);
}

// Gathers the Temp folders of all users in the prefix. A missing prefix or Temp folder gives no
// names rather than an error, so an empty list does not prove that a run took place. The order is
// whatever the file system yields; sort before comparing several names.
std::vector<std::string> TempFolderEntries(const std::string& prefixHostPath) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& user : fs::directory_iterator(prefixHostPath + "/drive_c/users", error))
        for (const auto& entry : fs::directory_iterator(user.path() / "Temp", error))
            names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace testmedia
