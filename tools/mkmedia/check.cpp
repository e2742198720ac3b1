// The check of finished media: everything is read back through the setup's own readers from the setup's own
// point of view (the media folder as source folder, setup.cbf mounted first, then the disk archives), so what
// passes here is what the setup will find.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

#include "art.h"
#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "engine/manifest.h"
#include "guib/font.h"
#include "guib/image.h"
#include "mkmedia.h"
#include "platform/platform.h"
#include "strings/settings.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"

namespace fs = std::filesystem;

namespace mkmedia {

namespace {

// The language codes of the setup's language table.
const char* const kLanguageCodes[] = {"ENG", "AME", "GER", "ITA", "FRE", "SPA", "CZE", "RUS"};

// The picture strings: every one names an image the wizard loads.
const int32_t kPictureIds[] = {200, 201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214, 222};

// Strings start-up reads before any language file is loaded: a language file must leave them alone.
const int32_t kLanguageNeutral[] = {STR_GAME_PROGRAM, STR_UNINSTALL_NAME, STR_VERSION_LINE};

std::vector<std::string> g_boxes;  // messages of the string database's failed loads

// Nobody answers the readers' message boxes: a missing file is not retried.
plat::Answer Answerer(const char* text, const char* caption, plat::Buttons) {
    if (caption && std::strcmp(caption, ML_ERROR_CAPTION) == 0) g_boxes.push_back(text ? text : "");
    return plat::Answer::Cancel;
}

std::string Text(int32_t id) {
    return ML_GetString(id);
}

class Checker {
  public:
    explicit Checker(std::vector<cbfpack::DiskReport> disks) : disks_(std::move(disks)) {}

    void Fault(const std::string& message) {
        if (faults_.insert(message).second) Fail(message);
    }
    bool Clean() const { return faults_.empty(); }

    // Loads a definition file; false with the loader's message reported.
    bool Load(bool database, const std::string& file, const char* code, const std::string& label = "") {
        g_boxes.clear();
        const int ok = database ? ML_LoadDatabase(file.c_str(), code) : ML_LoadLanguage(file.c_str(), code);
        if (!ok)
            Fault((label.empty() ? file : label) + ": " +
                  (g_boxes.empty() ? std::string("cannot be read") : g_boxes.front()));
        return ok != 0;
    }

    void Image(const std::string& name, const std::string& what) {
        GUIB_Image image{};
        if (!ImageLoad(name.c_str(), &image) || image.width == 0 || image.height == 0)
            Fault(what + " '" + name + "' is missing or cannot be read as a picture");
        ImageFree(&image);
    }

    void Font(const std::string& name, const std::string& what) {
        c_GUIB_Font* font = new c_GUIB_Font(name.c_str());
        if (font->GetGlyphCount() == 0) Fault(what + " '" + name + "' is missing or is not a font");
        font->Release();
    }

    void Exists(const std::string& name, const std::string& what) {
        if (name.empty() || !BF_Exists(name.c_str()))
            Fault(what + " '" + name + "' is neither in setup.cbf nor beside it");
    }

    // A file the installation puts into the game folder: on one of the disks.
    void Installed(const std::string& name, const std::string& what) {
        for (size_t n = 1; n <= disks_.size(); ++n)
            if (BF_Exists((cbfpack::DiskFolder(int(n)) + name).c_str())) return;
        Fault(what + " '" + name + "' is not part of the payload on the disks");
    }

    // The settings of the data file in the table: the version line start-up needs, the disk count (when known)
    // and the required space (when known).
    void Settings(const std::string& file, size_t disks, uint64_t installedBytes) {
        int32_t number = 0;
        if (!ML_GetNumber(STR_VERSION_LINE, &number))
            Fault(file + ": string 421 (main version line) is not a number, so the setup would not start");
        if (disks && (!ML_GetNumber(STR_DISK_COUNT, &number) || number != int32_t(disks)))
            Fault(file + ": string 309 (disk count) reads '" + Text(STR_DISK_COUNT) + "', but the payload is on " +
                  std::to_string(disks) + " disk" + (disks == 1 ? "" : "s") +
                  "; set it to that, or choose the disks with --disks or --disk-size");
        // The settings start-up refuses: the places the setup writes, records and removes must stay inside the
        // game's own folder, which it makes below the folder the user picks and deletes whole with the game.
        MLSettingFault faults[ML_MAX_SETTING_FAULTS];
        const int32_t count = std::min(ML_CheckSettings(faults, ML_MAX_SETTING_FAULTS), ML_MAX_SETTING_FAULTS);
        for (int32_t i = 0; i < count; ++i) {
            char text[1024];
            ML_DescribeSettingFault(faults[i], text, sizeof text);
            Fault(file + ": " + text + ", so the setup would not start");
        }
        const uint64_t needed = (installedBytes + (1u << 20) - 1) >> 20;
        if (installedBytes && (!ML_GetNumber(STR_REQUIRED_SPACE, &number) || number < 0 || uint64_t(number) < needed))
            Fault(file + ": string 308 (required megabytes) reads '" + Text(STR_REQUIRED_SPACE) +
                  "', but the installation takes " + std::to_string(needed) + " MB");
    }

    // Every string of the current table that names a file, and the texts the setup cannot do without.
    void NamedFiles(const std::string& where) {
        for (int32_t id : kPictureIds) Image(Text(id), where + "picture of string " + std::to_string(id));
        if (Text(STR_EXTRA_PROGRAM) != "none") Exists(Text(STR_EXTRA_PROGRAM), where + "extra program (string 301)");
        const std::string component = Text(STR_COMPONENT_PROGRAM);
        if (!component.empty() && StrUpperCopy(component) != "NONE") {
            // The component is found in a listing of its folder, under the name as the listing gives it.
            bool listed = false;
            BF_FindList list;
            const std::string pattern = Text(STR_COMPONENT_FOLDER) + "\\*.*";
            for (const char* name = BF_FindFirst(pattern.c_str(), 0, &list); name; name = BF_FindNext(&list))
                listed = listed || StrUpperCopy(component) == name;
            if (!listed)
                Fault(where + "component program '" + component + "' (string 302) is not listed in its folder '" +
                      Text(STR_COMPONENT_FOLDER) + "' (string 303); give it with the folder, as in Redist\\Setup.exe");
        }
        const std::string icon1 = Text(STR_LINK1_ICON_FILE);
        if (!icon1.empty() && StrUpperCopy(icon1) != "NONE") Exists(icon1, where + "icon of shortcut 1 (string 411)");
        if (!Text(STR_LINK2_NAME).empty()) {
            Installed(Text(STR_LINK2_TARGET), where + "target of shortcut 2 (string 415)");
            if (!Text(STR_LINK2_ICON_FILE).empty())
                Exists(Text(STR_LINK2_ICON_FILE), where + "icon of shortcut 2 (string 417)");
        }
        if (!Text(STR_LINK3_ICON_NAME).empty())
            Exists(Text(STR_LINK3_ICON_FILE), where + "icon of shortcut 3 (string 33)");
        Installed(Text(STR_GAME_PROGRAM), where + "game program (string 400)");
        for (int32_t n = 1; n <= int32_t(disks_.size()); ++n)
            if (Text(STR_DiskRequest(n)).empty())
                Fault(where + "string " + std::to_string(STR_DiskRequest(n)) + ", the request for disk " +
                      std::to_string(n) + ", is empty");
    }

  private:
    std::vector<cbfpack::DiskReport> disks_;
    std::set<std::string> faults_;
};

// The readers started for one check: system services, BigFile over `folder` (or over plain names only), and
// nobody at the message boxes.
class Session {
  public:
    explicit Session(const std::string& folder) : folder_(folder) {
        SysInitParams sys{12, "inst.log", nullptr};
        SysInit(&sys);
        BF_InitParams params{.ArchiveMask = "*.cbf",
                             .Folder1 = folder_.empty() ? nullptr : folder_.c_str(),
                             .SearchCurrentDir = folder_.empty() ? 1 : 0};
        started_ = BF_Init(&params) != 0;
        plat::SetMessageBoxAnswerer(Answerer);
    }
    ~Session() {
        ML_FreeAll();
        plat::SetMessageBoxAnswerer(nullptr);
        if (started_) BF_Exit();
        SysExit();
    }
    bool Started() const { return started_; }

  private:
    std::string folder_;
    bool started_ = false;
};

// Reads a member whole without prompting; false when it cannot be.
bool ReadMember(const char* name, std::string* text) {
    const BF_Handle handle = BF_OpenEx(name, 0, 0);
    if (!handle) return false;
    const uint64_t size = BF_GetSize(handle);
    bool ok = size < (64u << 20);
    if (ok) text->resize(size_t(size));
    if (ok && size > 0) ok = BF_Read(handle, text->data(), uint32_t(size)) == size;
    BF_Close(handle);
    return ok;
}

// Hashes every file of the mounted disks 1..`disks` as the setup lists it and compares it with the manifest of
// setup.cbf; each fault goes to `fault`, naming the file and its disk. `progress` follows the files hashed.
void CheckPayload(size_t disks, const std::function<void(const std::string&)>& fault, cbfpack::Progress* progress) {
    std::string text;
    if (!ReadMember(INST_MANIFEST_NAME, &text)) {
        fault(std::string("setup.cbf holds no ") + INST_MANIFEST_NAME + ": the payload cannot be checked");
        return;
    }
    Manifest manifest;
    std::string error;
    if (!manifest.Parse(text.data(), text.size(), &error)) {
        fault(error);
        return;
    }
    struct Listed {
        size_t disk;
        std::string source, destination;
        uint64_t size;
    };
    std::vector<Listed> files;
    for (size_t n = 1; n <= disks; ++n) {
        KeyedList* list = nullptr;
        const std::string folder = "disk" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        if (!BuildFileList(folder.c_str(), &list, nullptr) || !list) continue;
        int32_t count = 0;
        KL_GetCount(list, &count);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            void* data = nullptr;
            if (KL_GetAt(list, i, &id, &data) != SYS_OK) continue;
            const auto* item = static_cast<const FileItem*>(data);
            files.push_back({n, item->source, item->destination, item->size});
            KL_Release(list, id);
        }
        KL_Destroy(list, 1, 0);
    }
    std::vector<uint8_t> block(INST_COPY_BLOCK);
    uint64_t bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const Listed& file = files[i];
        const std::string where = "'" + file.destination + "' on disk " + std::to_string(file.disk);
        ManifestEntry* entry = manifest.Find(file.destination.c_str());
        if (!entry) {
            fault(where + " has no line in " + INST_MANIFEST_NAME);
            continue;
        }
        if (entry->claimed) fault(where + " is on more than one disk");
        entry->claimed = true;
        plat::Sha256 hash;
        const BF_Handle handle = BF_OpenEx(file.source.c_str(), 0, 0);
        uint64_t left = handle ? BF_GetSize(handle) : 0;
        bool read = handle != 0;
        while (read && left > 0) {
            const uint32_t got = BF_Read(handle, block.data(), uint32_t(std::min<uint64_t>(left, block.size())));
            read = got != 0;
            hash.Update(block.data(), got);
            left -= got;
            if (progress) progress->Update(i, files.size(), bytes + file.size - left);
        }
        if (handle) BF_Close(handle);
        bytes += file.size;
        uint8_t digest[plat::kSha256Bytes];
        if (!read)
            fault(where + " cannot be read: the disk archive is damaged");
        else if (!hash.Final(digest))
            fault(where + ": the SHA-256 cannot be computed");
        else if (std::memcmp(digest, entry->digest, sizeof digest) != 0)
            fault(where + " is damaged: its SHA-256 differs from " + INST_MANIFEST_NAME);
        if (progress) progress->Update(i + 1, files.size(), bytes);
    }
    for (size_t i = 0; i < manifest.Count(); ++i) {
        const ManifestEntry* missing = manifest.FirstUnclaimed();
        if (!missing) break;
        fault("'" + missing->destination + "' of " + INST_MANIFEST_NAME + " is on no disk");
        manifest.Find(missing->destination.c_str())->claimed = true;
    }
}

}  // namespace

int Verify(const std::string& media) {
    std::error_code ec;
    const std::string folder = plat::HostToWindowsPath(fs::absolute(media, ec).string());
    if (!fs::is_regular_file(fs::path(media) / "setup.cbf", ec))
        return Fail("'" + media + "' holds no setup.cbf: it is no media folder");
    Session session(folder);
    if (!session.Started()) return Fail("the file layer cannot start on '" + media + "'");
    size_t faults = 0;
    auto fault = [&](const std::string& message) {
        ++faults;
        Fail(message);
    };
    if (BF_AddArchive((folder + "\\setup.cbf").c_str(), 0) != BF_OK) return Fail("setup.cbf cannot be mounted");
    // The disks present, in order; one missing before a later one is named, and its files count as missing.
    size_t disks = 0;
    for (int n = 1; n <= 99; ++n)
        if (fs::exists(fs::path(media) / cbfpack::DiskArchiveName("disk", n), ec)) disks = size_t(n);
    for (size_t n = 1; n <= disks; ++n) {
        const std::string archive = cbfpack::DiskArchiveName("disk", int(n));
        if (!fs::exists(fs::path(media) / archive, ec))
            fault(archive + " is missing");
        else if (BF_AddArchive((folder + "\\" + archive).c_str(), 0) != BF_OK)
            fault(archive + " cannot be mounted: it is damaged or cut short");
    }
    {
        cbfpack::Progress progress("verify");
        CheckPayload(disks, fault, &progress);
    }
    if (faults > 0) {
        std::fprintf(stderr, "mkmedia: %s: %zu fault%s\n", media.c_str(), faults, faults == 1 ? "" : "s");
        return 1;
    }
    std::printf("mkmedia: %s: every payload file matches %s\n", media.c_str(), INST_MANIFEST_NAME);
    return 0;
}

bool CheckDataFile(const std::string& path, int disks, uint64_t installedBytes) {
    std::error_code ec;
    const std::string name = plat::HostToWindowsPath(fs::absolute(path, ec).string());
    Session session("");
    if (!session.Started()) return Fail("the file layer cannot start"), false;
    Checker check({});
    if (check.Load(true, name, "ENG", path)) check.Settings(path, size_t(std::max(disks, 0)), installedBytes);
    return check.Clean();
}

bool Check(const std::string& media, const std::vector<cbfpack::DiskReport>& disks, uint64_t installedBytes) {
    Checker check(disks);
    std::error_code ec;
    const std::string folder = plat::HostToWindowsPath(fs::absolute(media, ec).string());
    // The setup composes its source folder and a file's name in 260 characters, and so does this check.
    if (folder.size() + kRoomForNames >= 260)
        return Fail("the path of the media folder ('" + folder + "', " + std::to_string(folder.size()) +
                    " characters) leaves too little room for file names below 260 characters; choose a shorter one"),
               false;
    Session session(folder);
    if (!session.Started()) return Fail("the file layer cannot start on '" + media + "'"), false;

    // The archives, mounted as the setup mounts them, and every member read whole.
    std::vector<std::string> archives = {"setup.cbf"};
    for (const cbfpack::DiskReport& disk : disks) archives.push_back(fs::path(disk.archive).filename().string());
    bool mounted = true;
    for (const std::string& archive : archives)
        if (BF_AddArchive((folder + "\\" + archive).c_str(), 0) != BF_OK) {
            check.Fault(archive + " cannot be mounted");
            mounted = false;
        }
    std::vector<uint8_t> block(1 << 20);
    for (uint32_t i = 0; mounted && BF_MemberName(i); ++i) {
        const std::string name = BF_MemberName(i);
        BF_Handle handle = BF_OpenEx(name.c_str(), 0, 0);
        uint64_t left = handle ? BF_GetSize(handle) : 0;
        bool ok = handle != 0;
        while (ok && left) {
            const uint32_t got = BF_Read(handle, block.data(), uint32_t(std::min<uint64_t>(left, block.size())));
            ok = got != 0;
            left -= got;
        }
        if (handle) BF_Close(handle);
        if (!ok) check.Fault("member '" + name + "' cannot be read back");
    }
    // The payload against the manifest made with it.
    if (mounted) CheckPayload(disks.size(), [&](const std::string& message) { check.Fault(message); }, nullptr);
    // What the copy list of each disk will hold.
    for (size_t n = 1; n <= disks.size(); ++n) {
        size_t listed = 0;
        BF_FindList list;
        const std::string pattern = cbfpack::DiskFolder(int(n)) + "*.*";
        for (const char* name = BF_FindFirst(pattern.c_str(), 1, &list); name; name = BF_FindNext(&list)) ++listed;
        if (listed != disks[n - 1].files)
            check.Fault("disk " + std::to_string(n) + " holds " + std::to_string(disks[n - 1].files) +
                        " files, of which the setup lists " + std::to_string(listed));
    }

    // The data file and its settings.
    if (check.Load(true, "Data.txt", "ENG")) {
        check.Settings("Data.txt", disks.size(), installedBytes);
        check.NamedFiles("");
    }
    std::vector<std::string> neutral;
    for (int32_t id : kLanguageNeutral) neutral.push_back(Text(id));

    // The languages, found as start-up finds them.
    std::vector<std::string> codes;
    bool anyFile = false;
    BF_FindList list;
    for (const char* name = BF_FindFirst("Languages\\*.txt", 0, &list); name; name = BF_FindNext(&list)) {
        anyFile = true;
        std::string file = name;
        file = file.substr(file.rfind('\\') + 1);
        const std::string code = StrUpperCopy(file.substr(0, file.find('.')));
        for (const char* known : kLanguageCodes)
            if (code == known) codes.push_back(code);
    }
    if (!anyFile) check.Fault("there is no language file Languages\\XXX.txt");
    if (anyFile && codes.empty())
        check.Fault("no language file is named after a language of the setup (ENG, AME, GER, ITA, FRE, SPA, CZE, RUS)");
    for (const std::string& code : codes) {
        const std::string base = "Languages\\" + code;
        if (!check.Load(true, "Data.txt", "ENG") || !check.Load(false, base + ".txt", code.c_str())) continue;
        for (size_t i = 0; i < std::size(kLanguageNeutral); ++i)
            if (Text(kLanguageNeutral[i]) != neutral[i])
                check.Fault(base + ".txt sets string " + std::to_string(kLanguageNeutral[i]) +
                            ", which start-up reads before the language is loaded: leave it to Data.txt");
        check.Exists(base + ".la", "licence");
        check.Font(base + ".fnt", "font");
        check.NamedFiles("with " + code + ": ");
    }
    check.Font("tahoma08.fnt", "font");
    check.Font("tahoma15.fnt", "font");
    for (const std::string& name : SkinImageFiles()) check.Image("Icons\\" + name, "skin image");
    return check.Clean();
}

}  // namespace mkmedia
