// mkmedia as the setup will meet its work: the demo media read back through the setup's own readers (BigFile, the
// string database, the image loaders, the fonts), and media built from a publisher's folders, including what the
// builder must refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "guib/font.h"
#include "guib/image.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Every id of the catalogue of strings the setup reads (the disk requests for three disks).
const int32_t kCatalogue[] = {1,   2,   3,   4,   9,   5,   10,  11,  12,  13,  14,  15,  20,  21,  22,  29,  39,
                              49,  59,  69,  89,  98,  99,  119, 129, 139, 199, 30,  31,  40,  50,  55,  56,  57,
                              60,  61,  62,  80,  81,  90,  92,  93,  94,  110, 111, 116, 120, 121, 122, 123, 125,
                              130, 131, 132, 135, 136, 140, 141, 160, 161, 162, 170, 190, 304, 310, 311, 312, 200,
                              201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214, 222, 300, 301, 302,
                              303, 305, 308, 309, 400, 401, 402, 404, 405, 407, 408, 409, 410, 411, 413, 414, 415,
                              416, 417, 420, 421, 422, 423, 424, 425, 426, 430, 431, 433, 33,  1000};

// The texts the wizard shows, which each language must translate.
const int32_t kShown[] = {1,  2,  3,  4,  5,   13,  14,  15,  20,  21,  22,  30,  31,  40,  50,  55,  56,  60,  61, 62,
                          80, 81, 90, 92, 110, 111, 120, 121, 123, 130, 131, 140, 141, 160, 170, 190, 310, 311, 312};

// Strings whose text is the path of a picture. String 200 is the large one at 640 by 284, the
// others are 292 by 86.
const int32_t kPictures[] = {200, 201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214, 222};

// File names without their folder; the size test puts Icons in front and expects 16 by 16 pixels
// with alpha.
const char* const kSkinImages[] = {"Icon_combo.tga",
                                   "Icon_combo_mo.tga",
                                   "Icon_scroll_up.tga",
                                   "Icon_scroll_up_mo.tga",
                                   "Icon_scroll_dn.tga",
                                   "Icon_scroll_dn_mo.tga",
                                   "Icon_scroll_lf.tga",
                                   "Icon_scroll_lf_mo.tga",
                                   "Icon_scroll_rg.tga",
                                   "Icon_scroll_rg_mo.tga",
                                   "Icon_slide.tga",
                                   "Icon_slide_mo.tga",
                                   "Icon_scrollbutton.tga",
                                   "Icon_scrollbutton_down.tga",
                                   "Icon_scrollbutton_up.tga",
                                   "Icon_scrollbutton_scroll.tga",
                                   "ft_file.tga",
                                   "ft_dir.tga",
                                   "ft_dir_o.tga"};

// Raises the ASCII letters only, whatever the locale, and leaves other bytes such as single-byte
// umlauts as they are.
std::string Upper(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return text;
}

// The answer is empty when the build folder is not set in the environment. The fixtures then skip
// their tests instead of failing them.
std::string Tool() {
    const char* build = std::getenv("SETUP_BUILD_DIR");
    return build ? std::string(build) + "/tools/mkmedia/mkmedia" : "";
}

// Runs mkmedia; answers its exit code, with what it printed in *out and *err.
int RunTool(const std::string& arguments, const std::string& scratch, std::string* out = nullptr,
            std::string* err = nullptr) {
    // The command goes through the shell unquoted, so paths in `arguments` must not contain
    // blanks. Both output files are overwritten by the next run in the same scratch folder, which
    // is why they are read right away. A tool ended by a signal gives -1, which no exit code
    // equals.
    const std::string o = scratch + "/stdout.txt", e = scratch + "/stderr.txt";
    const int status = std::system((Tool() + " " + arguments + " >" + o + " 2>" + e).c_str());
    if (out) *out = testsupport::ReadFile(o);
    if (err) *err = testsupport::ReadFile(e);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stands in for the setup program: the builder copies it and does not look inside.
std::string MakeProgram(const std::string& folder) {
    // The execute bit is set because the media test expects the copy of this file to have it too.
    const std::string path = folder + "/setup-program";
    testsupport::WriteFile(path, "#!/bin/sh\necho setup\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Message boxes of the readers: the string database's failures are kept, a missing file is never retried.
std::vector<std::string> g_boxes;
plat::Answer Answer(const char* text, const char* caption, plat::Buttons) {
    // Answering Cancel lets a reader give up at once instead of waiting for a disk. Tests clear
    // the list before a load and take an entry in it as a failure.
    g_boxes.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return plat::Answer::Cancel;
}

// A started BigFile over media: the media folder as source folder, setup.cbf and the disks mounted in the order
// the setup mounts them.
class MountedMedia {
  public:
    // The ASSERT macros return from the function they stand in, so this has to be void, and a
    // failure here ends Mount but not a test body that called it.
    void Mount(const std::string& media, int disks) {
        // Kept in a member so that the pointer handed to BF_Init stays valid as long as the
        // archives are mounted.
        folder_ = plat::HostToWindowsPath(media);
        BF_InitParams params{"*.cbf", folder_.c_str(), nullptr, 0, 0, 0, 0};
        ASSERT_EQ(BF_Init(&params), 1);
        // Set before the archives are added: if one of those fails, the destructor still shuts
        // BigFile down.
        started_ = true;
        g_boxes.clear();
        plat::SetMessageBoxAnswerer(Answer);
        ASSERT_EQ(BF_AddArchive((folder_ + "\\setup.cbf").c_str(), 0), BF_OK);
        // The number is padded to two digits, so 1 becomes \disk01.cbf. Disks are counted from 1.
        for (int n = 1; n <= disks; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "\\disk%02d.cbf", n);
            ASSERT_EQ(BF_AddArchive((folder_ + name).c_str(), 0), BF_OK) << name;
        }
    }
    ~MountedMedia() {
        // The strings go first, then the BigFile they were read through, and the answerer last, so
        // that a message box during shutdown still meets it. BigFile and the strings are global to
        // the process, so one test must let go of them before the next mounts its media.
        ML_FreeAll();
        if (started_) BF_Exit();
        plat::SetMessageBoxAnswerer(nullptr);
    }

  private:
    std::string folder_;
    bool started_ = false;
};

std::string ReadMember(const std::string& name, bool* ok) {
    *ok = false;
    // With no handle the answer is empty and *ok stays false. That flag is what tells a missing
    // member from one of length 0, for which the loop does not run and *ok becomes true.
    BF_Handle handle = BF_OpenEx(name.c_str(), 0, 0);
    if (!handle) return "";
    const uint64_t size = BF_GetSize(handle);
    std::string bytes(size_t(size), '\0');
    uint64_t at = 0;
    while (at < size) {
        // Reads at most 1 MiB at a time: a member of 2.5 MiB takes at least three reads. A read of
        // nothing ends the loop early; the rest of the string then stays zero and *ok false.
        const uint32_t got = BF_Read(handle, bytes.data() + at, uint32_t(std::min<uint64_t>(size - at, 1u << 20)));
        if (got == 0) break;
        at += got;
    }
    BF_Close(handle);
    *ok = at == size;
    return bytes;
}

std::vector<std::string> List(const std::string& pattern, int recurse) {
    std::vector<std::string> names;
    BF_FindList list;
    // The names are copied into strings as they come, so the result does not depend on `list`,
    // which ends with this function.
    for (const char* name = BF_FindFirst(pattern.c_str(), recurse, &list); name; name = BF_FindNext(&list))
        names.push_back(name);
    return names;
}

// The disk folder that holds a payload file, or empty.
std::string DiskOf(const std::string& name) {
    // Answers the first disk that has the file, with the backslash included, so that callers can
    // put the name straight behind it.
    for (const char* disk : {"DISK01\\", "DISK02\\", "DISK03\\"})
        if (BF_Exists((disk + name).c_str())) return disk;
    return "";
}

// ---------------------------------------------------------------------------------------------------------------
// The demo media, made once for all of its tests.

class DemoMediaTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, because making the media is the slow part. The
    // strings are pointers so that null can mean the tool is not there; the outcome is stored,
    // since a failure has to be reported by each test.
    static void SetUpTestSuite() {
        if (Tool().empty() || !fs::exists(Tool())) return;
        scratch_ = new std::string(testsupport::MakeTempDir());
        program_ = new std::string(MakeProgram(*scratch_));
        media_ = new std::string(*scratch_ + "/media");
        made_ = RunTool("demo --small --program " + *program_ + " " + *media_, *scratch_, nullptr, &errors_) == 0;
    }
    void SetUp() override {
        // The order matters: without the tool made_ is false as well, and the test would fail
        // where it should be skipped.
        if (!scratch_) GTEST_SKIP() << "mkmedia is not built";
        ASSERT_TRUE(made_) << errors_;
        // The fixture is built anew for each test, so mounting happens here and the destructor of
        // mounted_ undoes it.
        mounted_.Mount(*media_, 3);
    }
    static bool LoadLanguage(const std::string& code) {
        g_boxes.clear();
        // The data file is loaded first and the language file second, for English too. A load that
        // reports success but opened a message box on the way still counts as failed, which is why
        // the list is cleared just before.
        const bool ok = ML_LoadDatabase("Data.txt", "ENG") &&
                        ML_LoadLanguage(("Languages\\" + code + ".txt").c_str(), code.c_str());
        return ok && g_boxes.empty();
    }

    static inline std::string *scratch_ = nullptr, *program_ = nullptr, *media_ = nullptr;
    static inline bool made_ = false;
    static inline std::string errors_;
    MountedMedia mounted_;
};

TEST_F(DemoMediaTest, HoldsTheProgramBesideItsArchiveAndThreeDisks) {
    std::set<std::string> files;
    // The names are compared as a complete set, so a file left behind by the builder fails the
    // test just as a missing one does.
    for (const fs::directory_entry& entry : fs::directory_iterator(*media_)) files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"setup", "setup.cbf", "disk01.cbf", "disk02.cbf", "disk03.cbf"}));
    EXPECT_EQ(testsupport::ReadFile(*media_ + "/setup"), testsupport::ReadFile(*program_));
    EXPECT_TRUE((fs::status(*media_ + "/setup").permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Start-up reads everything but the disks from the setup archive, since the installed copy has only that.
    for (const char* name : {"DATA.TXT", "TAHOMA08.FNT", "TAHOMA15.FNT", "LANGUAGES\\GER.TXT", "ICONS\\FT_DIR.TGA"}) {
        // Looked up without a DISKnn folder in front, which is how these names differ from those
        // of the payload.
        BF_MemberInfo info;
        EXPECT_TRUE(BF_GetMemberInfo(name, &info)) << name;
    }
}

TEST_F(DemoMediaTest, EveryArchiveMemberReadsBackWholeAndThePayloadIsMixed) {
    std::set<uint32_t> methods;
    bool large = false, empty = false, saves = false, deep = false;
    uint32_t members = 0;
    // The index runs over the members of all four mounted archives until the name comes back null.
    for (uint32_t i = 0; const char* member = BF_MemberName(i); ++i, ++members) {
        const std::string name = member;
        bool ok = false;
        const std::string bytes = ReadMember(name, &ok);
        EXPECT_TRUE(ok) << name;
        BF_MemberInfo info;
        ASSERT_TRUE(BF_GetMemberInfo(name.c_str(), &info)) << name;
        EXPECT_EQ(bytes.size(), info.Size) << name;
        // Setup's own files are read back like the rest but do not count towards the mix that is
        // checked after the loop.
        if (name.rfind("DISK", 0) != 0) continue;
        methods.insert(info.Method);
        large = large || info.Size > 65536;
        empty = empty || info.Size == 0;
        // "DISK01" is six characters long, so position 6 means SAVES lies directly below the disk
        // folder and not somewhere deeper.
        saves = saves || name.find("\\SAVES\\") == 6;
        // The separator after the disk counts too: DISK01\A\B\C\D.DAT has four, so the file lies
        // three folders deep.
        deep = deep || std::count(name.begin(), name.end(), '\\') >= 4;
    }
    EXPECT_GT(members, 80u);
    // An exact comparison: each of the three methods must occur in the payload, and no other.
    EXPECT_EQ(methods, (std::set<uint32_t>{BF_METHOD_STORED, BF_METHOD_LZW, BF_METHOD_SCRAMBLED}));
    EXPECT_TRUE(large && empty && saves && deep) << large << empty << saves << deep;
}

TEST_F(DemoMediaTest, EachDiskListsAllItsFilesTheWayTheCopyListIsBuilt) {
    size_t listed = 0, payload = 0;
    for (const char* disk : {"DISK01", "DISK02", "DISK03"}) {
        // A file that this pattern passes over would be left out of the copy list. It shows here
        // as a difference between the listed files and the members counted by index.
        const std::vector<std::string> names = List(std::string(disk) + "\\*.*", 1);
        EXPECT_FALSE(names.empty()) << disk;
        listed += names.size();
    }
    // The comparison adds 1 for a name that begins with DISK and 0 otherwise.
    for (uint32_t i = 0; const char* member = BF_MemberName(i); ++i)
        payload += std::string(member).rfind("DISK", 0) == 0;
    EXPECT_EQ(listed, payload);
}

TEST_F(DemoMediaTest, DataFileSetsEveryStringOfTheCatalogue) {
    g_boxes.clear();
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1) << ML_GetErrorText();
    // The text after << is evaluated only if the check fails, that is, with at least one box in
    // the list, so front() is not called on an empty one.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    for (int32_t id : kCatalogue) EXPECT_TRUE(ML_HasText(id)) << "string " << id;
    int32_t number = -1;
    // These strings must also read as numbers, not merely exist.
    for (int32_t id : {308, 421, 423, 424, 425}) EXPECT_EQ(ML_GetNumber(id, &number), 1) << id;
    ASSERT_EQ(ML_GetNumber(309, &number), 1);
    // The number of disks, which must agree with the media; the builder refuses a different count.
    EXPECT_EQ(number, 3);
    // Web addresses survive the comment rule, paths their backslashes.
    EXPECT_EQ(std::string(ML_GetString(409)).rfind("http://", 0), 0u) << ML_GetString(409);
    // A plain backslash comes through unchanged and is not taken as the start of an escape.
    EXPECT_EQ(std::string(ML_GetString(200)), "Pictures\\Background.jpg");
}

TEST_F(DemoMediaTest, EachLanguageLoadsAndItsFontDrawsEveryCharacterOfItsTexts) {
    std::set<std::string> codes;
    // "Languages\" is ten characters long, so the three that follow are the language code.
    for (const std::string& name : List("Languages\\*.txt", 0)) codes.insert(name.substr(10, 3));
    ASSERT_EQ(codes, (std::set<std::string>{"ENG", "FRE", "GER"}));
    ASSERT_TRUE(LoadLanguage("ENG")) << ML_GetErrorText();
    std::vector<std::string> english;
    // Kept as copies, because the loads in the loop below replace the texts in the database. They
    // are the measure for what counts as translated.
    for (int32_t id : kShown) english.push_back(ML_GetString(id));
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(LoadLanguage(code)) << ML_GetErrorText();
        bool ok = false;
        // The licence is part of the check because it is drawn with the same font and is much
        // longer than the wizard's texts.
        const std::string licence = ReadMember("Languages\\" + code + ".la", &ok);
        ASSERT_TRUE(ok);
        EXPECT_GT(licence.size(), 1500u);
        // Made with new and given back through Release, not delete, here and for the other fonts
        // below.
        c_GUIB_Font* font = new c_GUIB_Font(("Languages\\" + code + ".fnt").c_str());
        std::string all = licence;
        size_t translated = 0;
        for (size_t i = 0; i < std::size(kShown); ++i) {
            const std::string text = ML_GetString(kShown[i]);
            EXPECT_FALSE(text.empty()) << kShown[i];
            translated += text != english[i];
            all += text;
        }
        if (code != "ENG") {
            // There are 39 texts, and 39 * 3 / 4 is 29, so at least 30 must differ from the
            // English. The margin leaves room for words that are the same in both languages.
            EXPECT_GT(translated, std::size(kShown) * 3 / 4);
        }
        // A set, so that a character without a glyph is reported once and not for each place where
        // it occurs.
        std::set<int> missing;
        // Holds the first suspicious spot, up to 20 bytes of it. In UTF-8 the letter u with umlaut
        // is C3 BC, and BC & C0 is 80, so the pair is caught; in the Windows code page it is the
        // single byte FC, which is none of the lead bytes looked for.
        std::string utf8;
        for (size_t i = 0; i < all.size(); ++i) {
            // Converted first, because char may be signed: FC would become a negative number and
            // the comparisons and the glyph lookup would go wrong.
            const uint8_t c = uint8_t(all[i]);
            if (c != '\n' && !font->GetGlyph(c)) missing.insert(c);
            // Texts are in the Windows Western code page, never UTF-8.
            if (utf8.empty() && i + 1 < all.size() && (c == 0xC3 || c == 0xC5 || c == 0xE2) &&
                (uint8_t(all[i + 1]) & 0xC0) == 0x80)
                utf8 = all.substr(i, 20);
        }
        // The first missing character is fetched only when the check fails, so the set is not
        // empty then.
        EXPECT_TRUE(missing.empty()) << "no glyph for " << missing.size() << " characters, the first "
                                     << *missing.begin();
        EXPECT_EQ(utf8, "");
        font->Release();
    }
    // The German texts have their umlauts as single bytes.
    ASSERT_TRUE(LoadLanguage("GER"));
    // The literal is split after \xFC because a hex escape takes as many hex digits as follow, and
    // the "c" of "ck" is one.
    EXPECT_EQ(std::string(ML_GetString(STR_PREVIOUS)),
              "Zur\xFC"
              "ck");
}

TEST_F(DemoMediaTest, SkinImagesAndPicturesLoadInTheirSizes) {
    for (const char* name : kSkinImages) {
        GUIB_Image image{};
        ASSERT_EQ(ImageLoad(("Icons\\" + std::string(name)).c_str(), &image), 1) << name;
        EXPECT_EQ(image.width, 16u) << name;
        EXPECT_EQ(image.height, 16u) << name;
        EXPECT_TRUE(image.flags & GUIB_IMAGE_ALPHA) << name;
        // One call for each successful load; the pixels are not to be used after it.
        ImageFree(&image);
    }
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    std::set<std::string> formats;
    for (int32_t id : kPictures) {
        // The path comes from the database and not from a list in the test, so a wrong path in the
        // data file is found as well.
        const std::string name = ML_GetString(id);
        GUIB_Image image{};
        ASSERT_EQ(ImageLoad(name.c_str(), &image), 1) << id << " " << name;
        EXPECT_EQ(image.width, id == 200 ? 640u : 292u) << name;
        EXPECT_EQ(image.height, id == 200 ? 284u : 86u) << name;
        // Designed, not flat: the picture has many colours.
        std::set<uint32_t> colours;
        // The pixels are stepped through as one run without gaps between the rows. Three bytes of
        // each make up the key; their order does not matter for counting, and a fourth byte, if
        // there is one, is left out so that transparency alone does not count as a colour.
        for (uint32_t p = 0; p < image.width * image.height; ++p) {
            const uint8_t* px = image.pixels + p * image.bytesPerPixel;
            colours.insert(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
        }
        EXPECT_GT(colours.size(), 200u) << name;
        ImageFree(&image);
        // Collected to make sure that the pictures between them use all three formats:
        // "Pictures\Background.jpg" adds JPG.
        formats.insert(Upper(name.substr(name.rfind('.') + 1)));
    }
    EXPECT_EQ(formats, (std::set<std::string>{"BMP", "JPG", "TGA"}));
    for (const char* font : {"tahoma08.fnt", "tahoma15.fnt"}) {
        c_GUIB_Font* loaded = new c_GUIB_Font(font);
        EXPECT_GT(loaded->GetGlyphCount(), 190) << font;
        loaded->Release();
    }
}

TEST_F(DemoMediaTest, StringsThatNameFilesFindThem) {
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    // These must be found without a disk folder in front, unlike the payload files further down.
    for (int32_t id : {301, 411, 33}) EXPECT_TRUE(BF_Exists(ML_GetString(id))) << id << " " << ML_GetString(id);
    const std::vector<std::string> component = List(std::string(ML_GetString(303)) + "\\*.*", 0);
    // The listing is searched for the exact spelling, so the name is raised to upper case first.
    EXPECT_NE(std::find(component.begin(), component.end(), Upper(ML_GetString(302))), component.end());
    EXPECT_GE(component.size(), 2u);  // the program and its companion file
    // It does not matter which disk holds the file, as long as one of them does.
    for (int32_t id : {400, 415}) EXPECT_NE(DiskOf(ML_GetString(id)), "") << id << " " << ML_GetString(id);
    EXPECT_NE(DiskOf("SAVES\\ReadMe.txt"), "");
}

TEST_F(DemoMediaTest, GameProgramRecordsThatItRan) {
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    const std::string game = ML_GetString(400);
    bool ok = false;
    // If no disk has the program, DiskOf adds nothing, the read fails and the next check stops the
    // test.
    const std::string bytes = ReadMember(DiskOf(game) + game, &ok);
    ASSERT_TRUE(ok);
    // Installed as the setup installs it: lower-case name, and the execute bit the platform gives a program it
    // starts.
    const std::string folder = testsupport::MakeTempDir();
    std::string installed = folder + "/" + game;
    // Only the part behind the folder is lowered. The temporary folder may have capitals in its
    // own name and would not be found again without them.
    std::transform(installed.begin() + long(folder.size()), installed.end(), installed.begin() + long(folder.size()),
                   [](char c) { return char(std::tolower(uint8_t(c))); });
    testsupport::WriteFile(installed, bytes);
    fs::permissions(installed, fs::perms::owner_all);
    // Started from within its folder, because the record it writes is looked for there.
    ASSERT_EQ(std::system(("cd " + folder + " && " + installed).c_str()), 0);
    EXPECT_NE(testsupport::ReadFile(folder + "/played.txt").find("Selvaran started"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Media from a publisher's folders: the demo's sources, changed as each test needs.

class BuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Tool().empty() || !fs::exists(Tool())) GTEST_SKIP() << "mkmedia is not built";
        // The sources are made once and copied for each test, which may change its copy.
        static const std::string sources = [] {
            // The function-local static runs this once for the process, so BuildTest and the
            // refusal tests share one set of sources. EXPECT is used because ASSERT cannot stand
            // in a function that returns a value.
            const std::string folder = testsupport::MakeTempDir();
            std::string err;
            EXPECT_EQ(RunTool("sources --small " + folder + "/src", folder, nullptr, &err), 0) << err;
            return folder + "/src";
        }();
        dir = testsupport::MakeTempDir();
        program = MakeProgram(dir);
        // The change commands edit and delete files, so they must work on a copy and not on the
        // shared folder.
        fs::copy(sources, dir + "/src", fs::copy_options::recursive);
    }
    int Build(const std::string& extra, const std::string& out) {
        // The output folder comes last, behind the further options. `program` is read at each
        // call, so a test may point it elsewhere beforehand; `output` and `errors` hold the
        // messages of the latest build.
        const std::string s = dir + "/src";
        return RunTool("build --payload " + s + "/payload --data " + s + "/Data.txt --languages " + s +
                           "/Languages --icons " + s + "/Icons --pictures " + s + "/Setup --program " + program + " " +
                           extra + " " + out,
                       dir, &output, &errors);
    }
    std::string dir, program, output, errors;
};

// The publisher's lint of the strings finds nothing to say about the demo: no error, no warning, every file a
// string names present in the media made from the same sources.
TEST_F(BuildTest, StringCheckPassesOnTheDemo) {
    ASSERT_EQ(Build("--disks 3", dir + "/media"), 0) << errors;
    // The variable is known to be set here, since SetUp skips the test when Tool() is empty.
    const std::string mltool = std::string(std::getenv("SETUP_BUILD_DIR")) + "/tools/mltool/mltool";
    if (!fs::exists(mltool)) GTEST_SKIP() << "mltool is not built";
    const std::string s = dir + "/src", report = dir + "/check.txt";
    // Standard error is redirected after standard output, so both end up in the report; the other
    // way round the errors would go to the terminal.
    const int status = std::system(
        (mltool + " check " + s + "/Data.txt " + s + "/Languages --media " + dir + "/media >" + report + " 2>&1")
            .c_str());
    const std::string text = testsupport::ReadFile(report);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // Checked besides the exit status, so that warnings do not go unnoticed when the tool ends
    // with 0.
    EXPECT_NE(text.find("0 errors, 0 warnings"), std::string::npos) << text;
}

TEST_F(BuildTest, SplitsAPayloadOverDisksOfTheGivenSize) {
    // A payload of its own: three files of 40,000 bytes that do not compress, on disks of 60,000 bytes.
    fs::remove_all(dir + "/src/payload");
    // Empty content marks the files to be filled below. Two of 40,000 bytes exceed 60,000, so each
    // needs a disk of its own, and the small files fit beside them: three disks in all.
    std::vector<std::pair<std::string, std::string>> files = {{"Data/A.dat", ""},
                                                              {"Data/B.dat", ""},
                                                              {"Data/Sub/C.dat", ""},
                                                              {"Selvaran.exe", "#!/bin/sh\n"},
                                                              {"readme.txt", "read me"}};
    uint32_t seed = 1;
    for (auto& [name, content] : files) {
        if (!content.empty()) continue;
        for (int i = 0; i < 40000; ++i) {
            // The seed runs on from file to file, so the three contents differ, and being noise
            // they do not shrink under compression. The same bytes come out in each run.
            seed = seed * 1103515245 + 12345;
            content += char(seed >> 16);
        }
    }
    for (const auto& [name, content] : files) testsupport::WriteFile(dir + "/src/payload/" + name, content);
    const std::string out = dir + "/media";
    ASSERT_EQ(Build("--disk-size 60000", out), 0) << errors;
    for (const char* disk : {"disk01.cbf", "disk02.cbf", "disk03.cbf"}) {
        ASSERT_TRUE(fs::exists(out + "/" + disk)) << disk;
        // The limit applies to the whole archive file, including what it holds besides the data.
        EXPECT_LE(fs::file_size(out + "/" + disk), 60000u) << disk;
        EXPECT_NE(output.find(disk), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(out + "/disk04.cbf"));
    MountedMedia mounted;
    mounted.Mount(out, 3);
    std::set<std::string> disks;
    for (const auto& [name, content] : files) {
        std::string member = name;
        // The file system's slashes become the backslashes that BigFile member names use.
        std::replace(member.begin(), member.end(), '/', '\\');
        const std::string disk = DiskOf(member);
        ASSERT_NE(disk, "") << name;
        disks.insert(disk);
        bool ok = false;
        EXPECT_EQ(ReadMember(disk + member, &ok), content) << name;
        EXPECT_TRUE(ok);
    }
    // With three disks and three large files, this shows that no disk was left without a file.
    EXPECT_EQ(disks.size(), 3u);
    // Media are never made over something that is there.
    EXPECT_NE(Build("--disk-size 60000", out), 0);
    EXPECT_NE(errors.find("already exists"), std::string::npos) << errors;
}

// A Windows program keeps its extension on the media, in lower case as the setup names its own copies.
TEST_F(BuildTest, AWindowsProgramLandsAsSetupExe) {
    const std::string windowsProgram = dir + "/Setup-x64.EXE";
    // The content stays the same script: the extension in the name is what decides how the copy is
    // called.
    fs::rename(program, windowsProgram);
    program = windowsProgram;
    ASSERT_EQ(Build("--disks 3", dir + "/media"), 0) << errors;
    EXPECT_EQ(testsupport::ReadFile(dir + "/media/setup.exe"), "#!/bin/sh\necho setup\n");
    // The copy must not lie there a second time under the name without an extension.
    EXPECT_FALSE(fs::exists(dir + "/media/setup"));
    EXPECT_NE(output.find("setup.exe"), std::string::npos) << output;
}

// One case of the refusal test: a single change or option that the builder must reject, on sources
// that are otherwise complete.
struct Refusal {
    const char* name;
    const char* change;    // shell command run in the sources' folder before building
    const char* extra;     // further build options
    const char* expected;  // in the messages
};

// Found by GoogleTest through the type's namespace. Without it the parameter would be shown as raw
// bytes in the test listing.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

// Takes over the prepared sources and Build, and adds the Refusal that the test is run with.
class BuildRefusalTest : public BuildTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BuildRefusalTest, SaysWhyAndMakesNothing) {
    const Refusal& refusal = GetParam();
    // A case that needs no change runs "true", which does nothing and succeeds. A command that
    // fails ends the test here, so that the builder is not judged on sources in the wrong state.
    ASSERT_EQ(std::system(("cd " + dir + "/src && " + refusal.change).c_str()), 0);
    const std::string out = dir + "/media";
    EXPECT_NE(Build(refusal.extra, out), 0);
    // The reason is checked as well as the failure, since a build might also fail for something
    // other than the fault under test.
    EXPECT_NE(errors.find(refusal.expected), std::string::npos) << errors;
    // The archive is looked for and not the folder, because one case creates the output folder
    // itself before building.
    EXPECT_FALSE(fs::exists(out + "/setup.cbf"));
    // Nothing is left beside the media either.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("media.partial"), std::string::npos) << entry.path();
}

// In the sed commands, n moves from the line with the string's number to the one after it, which
// is then replaced as a whole; "+1d" deletes both. Four backslashes here are two for sed and one
// in the data file. The disk size of 650,000,000 puts the small demo on one disk while its data
// file says three. The case names become test names, so they consist of letters only.
INSTANTIATE_TEST_SUITE_P(
    Faults, BuildRefusalTest,
    ::testing::Values(
        Refusal{"NameWithoutADot", "touch payload/Data/README", "--disks 3", "'Data\\README': the file name needs"},
        Refusal{"NameWithTwoDots", "touch payload/Data/map.old.dat", "--disks 3", "'Data\\map.old.dat'"},
        Refusal{"DeviceName", "touch payload/aux.txt", "--disks 3", "'aux.txt' is a device name"},
        Refusal{"MissingInputFolder", "rm -r Icons", "--disks 3", "--icons"},
        Refusal{"PayloadFileNamedAsTheManifest", "touch payload/Checksums.SHA256", "--disks 3",
                "the name of the manifest"},
        Refusal{"DiskCountOtherThanTheDataFileSays", "true", "--disks 2", "string 309"},
        Refusal{"DiskSizeGivingOtherDiskCount", "true", "--disk-size 650000000", "is on 1 disk"},
        Refusal{"EmptyGameFolder", "sed -i '/^#404:/{n;s/.*/#ENG /}' Data.txt", "--disks 3", "string 404"},
        Refusal{"GameFolderLeadingElsewhere", "sed -i '/^#404:/{n;s/.*/#ENG ..\\\\Windows/}' Data.txt", "--disks 3",
                "string 404"},
        Refusal{
            "GameProgramLeadingElsewhere", "sed -i '/^#400:/{n;s/.*/#ENG ..\\\\..\\\\users\\\\Selvaran.exe/}' Data.txt",
            "--disks 3",
            "string 400 (game program in the installation folder) reads \"..\\..\\users\\Selvaran.exe\" and leads out"},
        Refusal{"UninstallerOnAnotherDrive", "sed -i '/^#407:/{n;s/.*/#ENG D:\\\\Setup.exe/}' Data.txt", "--disks 3",
                "string 407 (file name of the setup's copy in the installation folder) reads \"D:\\Setup.exe\" and "
                "names a drive"},
        Refusal{"NoUninstallName", "sed -i '/^#401:/,+1d' Data.txt", "--disks 3",
                "string 401 (name of the uninstall entry and the main link) is missing"},
        Refusal{"FaultyDataFile", "printf 'oops\\n' >> Data.txt", "--disks 3", "\"oops\"is not a command"},
        Refusal{"MissingPicture", "rm Setup/Pictures/Head_Stop.tga", "--disks 3", "picture of string 214"},
        Refusal{"LanguageFileChangesTheUninstallName", "printf '#401:\\n#GER Anders\\n' >> Languages/GER.txt",
                "--disks 3", "GER.txt sets string 401"},
        Refusal{"MissingLanguageFont", "rm Languages/FRE.fnt", "--disks 3", "Languages\\FRE.fnt"},
        Refusal{"OutputNotEmpty", "mkdir ../media && touch ../media/keep.txt", "--disks 3", "already exists"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace

// The manifest made with the demo names every payload file as installed, and mkmedia verify checks the media with
// it: clean media pass; a flipped byte names the damaged file and its disk; a disk archive cut short is named and
// its files are missing; each ends with exit status 1.
TEST_F(DemoMediaTest, VerifyFindsAFlippedByteAndADiskCutShort) {
    bool ok = false;
    // The manifest is a member without a disk folder, so it is not counted among the payload
    // below.
    const std::string manifest = ReadMember("CHECKSUMS.SHA256", &ok);
    ASSERT_TRUE(ok);
    size_t payload = 0;
    for (const char* disk : {"disk01\\*.*", "disk02\\*.*", "disk03\\*.*"}) {
        BF_FindList list;
        for (const char* name = BF_FindFirst(disk, 1, &list); name; name = BF_FindNext(&list)) ++payload;
    }
    // One line for each file, with the last one ended as well, so counting line ends gives the
    // number of files.
    EXPECT_EQ(size_t(std::count(manifest.begin(), manifest.end(), '\n')), payload);
    // Two spaces separate the checksum from the name, so the match covers a whole name and not the
    // end of a longer path.
    EXPECT_NE(manifest.find("  selvaran.exe\n"), std::string::npos);

    std::string out, err;
    // The undamaged media are checked first, so that the failure further down can be put down to
    // the damage.
    EXPECT_EQ(RunTool("verify " + *media_, *scratch_, &out, &err), 0) << err;
    const std::string copy = *scratch_ + "/damaged";
    // The copy would refuse to overwrite files that are there already. Without the recursive
    // option it takes the files directly in the folder, which is enough because the media have no
    // subfolders.
    fs::remove_all(copy);
    fs::copy(*media_, copy);
    // A byte in the middle of the first disk's data, a few bytes before its directory.
    std::string disk = testsupport::ReadFile(copy + "/disk01.cbf");
    // Flips one bit at a third of the file's length. An exclusive or with a value other than 0
    // changes the byte whatever it was, and the length stays the same, so the archive can still be
    // mounted.
    disk[disk.size() / 3] = char(disk[disk.size() / 3] ^ 0x20);
    testsupport::WriteFile(copy + "/disk01.cbf", disk);
    fs::resize_file(copy + "/disk03.cbf", fs::file_size(copy + "/disk03.cbf") / 2);
    // Exactly 1 is expected, which sets a reported fault apart from the -1 that RunTool gives for
    // a crash.
    EXPECT_EQ(RunTool("verify " + copy, *scratch_, &out, &err), 1);
    // Both kinds of damage must be reported in the same run, so the check may not stop at the
    // first one.
    EXPECT_NE(err.find("on disk 1"), std::string::npos) << err;
    EXPECT_NE(err.find("disk03.cbf cannot be mounted"), std::string::npos) << err;
    // The program counts as missing because the cut archive is not mounted, so this relies on the
    // demo having put it on the third disk.
    EXPECT_NE(err.find("selvaran.exe' of checksums.sha256 is on no disk"), std::string::npos) << err;
}
