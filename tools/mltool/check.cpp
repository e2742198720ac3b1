// mltool check: a lint of a distribution's strings. Every language found in the language folder is loaded the way
// start-up loads it (the data file with ENG, then the language's file with its code) and the table it gives is
// held against the catalogue of string ids: settings that must be numbers, texts a language leaves empty, ids the
// setup never reads. The loads themselves are watched through the string database's load observer, which tells
// where each string was set, which defines went unused and which lines the loader passed over. With a media the
// files the strings name are looked up there through BigFile, the way the setup looks them up.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "mltool.h"
#include "platform/platform.h"
#include "strings/languages.h"
#include "strings/settings.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"

namespace mltool {

namespace {

// Ignored lines of one kind listed per file before the rest is only counted.
constexpr size_t kListedLines = 20;
// Characters of a string's text quoted in a finding.
constexpr size_t kQuoted = 80;
// Characters of a file name kept from a string: BigFile opens no name of ML_PATH_SIZE characters or more.
constexpr size_t kNameKept = ML_PATH_SIZE + 1;

// A text fit for one line of the report, cut after `limit` characters. Backslashes stay single: most texts
// quoted are file names.
std::string Printable(const std::string& text, size_t limit = kQuoted) {
    return Escape(text.data(), text.size(), false, limit);
}
std::string Quoted(const std::string& text) {
    return "\"" + Printable(text) + "\"";
}

// The report: one line per finding, each said once, in the order found.
class Report {
  public:
    void Error(const std::string& where, const std::string& text) {
        if (Add(where + ": error: " + text)) ++errors_;
    }
    void Warning(const std::string& where, const std::string& text) {
        if (Add(where + ": warning: " + text)) ++warnings_;
    }
    void Line(const std::string& line) { fprintf(stdout, "%s\n", line.c_str()); }
    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }

  private:
    bool Add(const std::string& line) {
        if (!seen_.insert(line).second) return false;
        Line(line);
        return true;
    }
    std::set<std::string> seen_;
    int errors_ = 0;
    int warnings_ = 0;
};

std::string At(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// Lines of one kind that a load passed over: the first few with their command, and how many in all.
struct PassedLines {
    size_t count = 0;
    std::vector<std::pair<int, std::string>> listed;
    void Add(int line, const char* command) {
        if (count++ < kListedLines) listed.emplace_back(line, Printable(command));
    }
};

// What one load of a definition file did, as its observer saw it.
class LoadRecord : public MLLoadObserver {
  public:
    LoadRecord(std::string name, std::string shown, std::string code)
        : name(std::move(name)), shown(std::move(shown)), code(std::move(code)), lineOf(ML_STRING_COUNT, 0) {}

    std::string name;   // as BigFile is given it
    std::string shown;  // as the report names it
    std::string code;   // the language code of the load
    int result = 0;
    bool notFound = false;
    int failLine = 0;
    std::string failMessage;
    std::vector<int> lineOf;  // per id, the line of the text line that set it last; 0 when none did
    int stored = 0;

    struct Define {
        std::string name;
        int line;
        bool used;
    };
    std::vector<Define> defines;                // by number - 1
    std::map<int, PassedLines> otherLanguages;  // by row of the language table
    PassedLines idsWithoutColon;
    PassedLines unknownCommands;

    void StringStored(int32_t id, int line) override {
        if (id >= 0 && id < ML_STRING_COUNT) lineOf[static_cast<size_t>(id)] = line;
        ++stored;
    }
    void DefineAdded(uint32_t number, const char* defineName, int line) override {
        if (number == defines.size() + 1) defines.push_back({defineName, line, false});
    }
    void DefineUsed(uint32_t number, int) override {
        if (number >= 1 && number <= defines.size()) defines[number - 1].used = true;
    }
    void CommandIgnored(const char* command, int line) override {
        const int row = ML_FindLanguage(command);
        int32_t id = 0;
        if (row >= 0)
            otherLanguages[row].Add(line, command);
        else if (StrToInt(&id, command) == SYS_OK)
            idsWithoutColon.Add(line, command);
        else
            unknownCommands.Add(line, command);
    }
    void LoadFailed(int line, const char* message) override {
        failLine = line;
        failMessage = message;
    }

    int LineOf(int32_t id) const { return id >= 0 && id < ML_STRING_COUNT ? lineOf[static_cast<size_t>(id)] : 0; }
};

// Runs one load with the record watching it.
void Observe(int (*load)(const char*, const char*), LoadRecord* record) {
    ClearBoxes();
    ML_SetLoadObserver(record);
    record->result = load(record->name.c_str(), record->code.c_str());
    ML_SetLoadObserver(nullptr);
    record->notFound = !RecordedBoxes().notFound.empty();
}

// The disk count the table gives (1 when unreadable, as the wizard reads it), bounded to the ids there are.
int32_t DiskCount() {
    int32_t count = 1;
    if (!ML_GetNumber(STR_DISK_COUNT, &count)) count = 1;
    return std::clamp<int32_t>(count, 0, ML_FALLBACK_ID - STR_DISK_REQUEST_BASE - 1);
}

// Catalogue ids whose texts a language shows; the fallback is not one.
std::vector<int32_t> ShownIds(int32_t diskCount) {
    std::vector<int32_t> ids;
    for (const MLStringInfo& info : ML_STRING_INFO)
        if (info.id != STR_FALLBACK) ids.push_back(info.id);
    for (int32_t disk = 1; disk <= diskCount; ++disk)
        if (!ML_FindStringInfo(STR_DiskRequest(disk), 0)) ids.push_back(STR_DiskRequest(disk));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// What a built table holds, kept after the next load replaces it: which ids show a text, and the texts of the
// strings that name files.
struct TableView {
    std::vector<bool> shows;  // per id: ML_GetString is not empty
    std::map<int32_t, std::string> names;
    int32_t diskCount = 1;

    const std::string& Name(int32_t id) const {
        static const std::string none;
        const auto it = names.find(id);
        return it == names.end() ? none : it->second;
    }
};

bool NamesFile(MLStringKind kind) {
    return kind == ML_KIND_PICTURE || kind == ML_KIND_PROGRAM || kind == ML_KIND_OPTIONAL_FILE || kind == ML_KIND_FILE;
}

TableView Snapshot() {
    TableView view;
    view.shows.resize(ML_STRING_COUNT);
    for (int32_t id = 0; id < ML_STRING_COUNT; ++id) view.shows[static_cast<size_t>(id)] = *ML_GetString(id) != 0;
    for (const MLStringInfo& info : ML_STRING_INFO) {
        if (!NamesFile(info.kind) && info.id != STR_COMPONENT_FOLDER && info.id != STR_LINK3_ICON_NAME) continue;
        const char* text = nullptr;
        const int32_t length = ML_GetStringLen(info.id, &text);
        view.names[info.id] = std::string(text, std::min(static_cast<size_t>(length), kNameKept));
    }
    view.diskCount = DiskCount();
    return view;
}

// Where a string of the current table got its text: the language file's line, else the data file's.
std::string Source(int32_t id, const LoadRecord* language, const LoadRecord& data) {
    if (language && language->LineOf(id)) return At(language->shown, language->LineOf(id));
    if (data.LineOf(id)) return At(data.shown, data.LineOf(id));
    return language ? language->shown : data.shown;
}

std::string Describe(int32_t id, const MLStringInfo* info) {
    return "id " + std::to_string(id) + (info ? " (" + std::string(info->use) + ")" : "");
}

// Why a format that the setup fills with one integer would go wrong; empty when it is sound. A format may leave
// the number out; it may not ask for anything else or for a second argument.
std::string FormatProblem(const char* text) {
    int conversions = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && strchr("-+ #0", *p)) ++p;
        if (*p == '*') return "a width taken from an argument (%*)";
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') return "a precision taken from an argument (%.*)";
            while (*p >= '0' && *p <= '9') ++p;
        }
        const char* length = p;
        while (*p && strchr("hlLqjzt", *p)) ++p;
        const std::string modifier(length, p);
        if (!*p) return "a % at its end";
        if (!strchr("diouxXc", *p) || !(modifier.empty() || modifier == "h" || modifier == "hh" || modifier == "l"))
            return "the conversion %" + modifier + std::string(1, *p) + ", which is no integer's";
        if (++conversions > 1) return "a second conversion";
    }
    return std::string();
}

class Checker {
  public:
    Checker(std::string dataFile, std::string languageFolder, const std::string* media)
        : data_(FileLayerName(dataFile), dataFile, ML_DATA_LANGUAGE),
          folderShown_(std::move(languageFolder)),
          haveMedia_(media != nullptr),
          mediaShown_(media ? *media : std::string()) {
        while (folderShown_.size() > 1 && (folderShown_.back() == '\\' || folderShown_.back() == '/'))
            folderShown_.pop_back();
        folder_ = FileLayerName(folderShown_);
        // In full, as the media folder is made current before it is searched.
        if (haveMedia_) mediaName_ = plat::FullPath(FileLayerName(mediaShown_).c_str());
    }

    int Run() {
        if (!StartLoading()) return 1;
        FindLanguages();
        LoadData();
        for (Language& language : languages_)
            if (!language.listed.empty()) LoadLanguage(language);
        if (!AnyLanguage()) {
            // The setup would stop before showing anything, but the data file's settings are still worth a look.
            ML_LoadDatabase(data_.name.c_str(), data_.code.c_str());
            CheckSettings(nullptr);
        }
        ML_FreeAll();
        StopFiles();
        FindUntranslated();
        if (haveMedia_) CheckMedia();
        Summarise();
        return report_.Errors() ? 1 : 0;
    }

  private:
    struct Language {
        int row = 0;
        std::vector<std::string> listed;  // listed names that give the language's code
        LoadRecord record{"", "", ""};
        TableView table;
    };

    bool AnyLanguage() const {
        return std::any_of(languages_.begin(), languages_.end(), [](const Language& l) { return !l.listed.empty(); });
    }

    // The file layer for loading: the current folder, and the media when one is given.
    bool StartLoading() {
        mediaIsFolder_ = haveMedia_ && plat::IsFolder(mediaName_.c_str());
        if (!StartFiles(mediaIsFolder_ ? mediaName_.c_str() : nullptr, 1)) return false;
        if (mediaIsFolder_) Mount((mediaName_ + "\\setup.cbf").c_str());
        if (haveMedia_ && !mediaIsFolder_) {
            const std::string problem = Mount(mediaName_.c_str());
            if (!problem.empty()) {
                report_.Error(mediaShown_, "cannot mount the archive (" + problem + ")");
                haveMedia_ = false;
            }
        }
        return true;
    }

    // The string files of the language folder, each given to the language its name gives, as start-up finds them.
    void FindLanguages() {
        // Files are shown under the folder as it was given, with the separator it was given with.
        const char separator =
            folderShown_.find('\\') == std::string::npos && folderShown_.find('/') != std::string::npos ? '/' : '\\';
        const auto shownInFolder = [&](const std::string& fileName) {
            return folderShown_ + separator + Printable(fileName, ML_PATH_SIZE);
        };
        languages_.resize(ML_LANGUAGE_COUNT);
        for (int row = 0; row < ML_LANGUAGE_COUNT; ++row) {
            Language& language = languages_[static_cast<size_t>(row)];
            language.row = row;
            const std::string fileName = std::string(ML_LANGUAGES[row].code) + "." + ML_EXT_STRINGS;
            language.record = LoadRecord(folder_ + "\\" + fileName, shownInFolder(fileName), ML_LANGUAGES[row].code);
        }
        std::string known;
        for (const MLLanguage& language : ML_LANGUAGES) known += std::string(known.empty() ? "" : ", ") + language.code;

        const std::string pattern = folder_ + "\\*." + ML_EXT_STRINGS;
        BF_FindList list{};
        bool any = false;
        for (const char* name = BF_FindFirst(pattern.c_str(), 0, &list); name; name = BF_FindNext(&list)) {
            any = true;
            const char* backslash = strrchr(name, '\\');
            const std::string fileName = backslash ? backslash + 1 : name;
            const int row = ML_LanguageOfFile(name);
            if (row < 0) {
                report_.Error(shownInFolder(fileName),
                              "named after no language code of the table (" + known + "): the setup never offers it");
                continue;
            }
            Language& language = languages_[static_cast<size_t>(row)];
            language.listed.push_back(name);
            if (StrUpperCopy(fileName) != StrUpperCopy(std::string(ML_LANGUAGES[row].code) + "." + ML_EXT_STRINGS)) {
                report_.Warning(shownInFolder(fileName), std::string("counts as the language ") +
                                                             ML_LANGUAGES[row].code +
                                                             ": the setup lists it in the language dialog and reads " +
                                                             language.record.shown + " for it");
            }
        }
        if (!any)
            report_.Error(folderShown_, "No language definition file found.");
        else if (!AnyLanguage())
            report_.Error(folderShown_, "No supported language definition file found.");
    }

    void LoadData() {
        Observe(ML_LoadDatabase, &data_);
        ReportLoad(data_, "the data file");
        dataTable_ = Snapshot();
        ReportFileFindings(data_, dataTable_.diskCount, "the data file");
    }

    void LoadLanguage(Language& language) {
        ML_LoadDatabase(data_.name.c_str(), data_.code.c_str());
        Observe(ML_LoadLanguage, &language.record);
        ReportLoad(language.record, std::string("the string file of ") + language.record.code);
        CheckSettings(&language.record);
        language.table = Snapshot();
        ReportFileFindings(language.record, language.table.diskCount, "it");
    }

    // A load that failed, found nothing or stored nothing.
    void ReportLoad(const LoadRecord& record, const std::string& what) {
        if (record.result) {
            if (record.stored == 0) {
                const BF_Handle file = BF_OpenEx(record.name.c_str(), BF_GENERIC_READ, 0);
                const bool empty = file && BF_GetSize(file) == 0;
                if (file) BF_Close(file);
                report_.Error(record.shown,
                              (empty ? "the file is empty: " : "sets no string: ") + what + " gives the setup nothing");
            }
            return;
        }
        if (!record.failMessage.empty())
            report_.Error(At(record.shown, record.failLine), Printable(record.failMessage, ML_ERROR_SIZE));
        else if (record.notFound)
            report_.Error(record.shown, "file not found");
        else
            report_.Error(record.shown, "cannot be read");
    }

    // Findings about one file on its own: ids the setup never reads, unused defines, lines passed over.
    void ReportFileFindings(const LoadRecord& record, int32_t diskCount, const std::string& readAs) {
        for (int32_t id = 0; id < ML_STRING_COUNT; ++id) {
            const int line = record.LineOf(id);
            if (!line || ML_FindStringInfo(id, diskCount)) continue;
            std::string text = "id " + std::to_string(id) + " is set but the setup never reads it";
            if (id > STR_DISK_REQUEST_BASE && id < STR_GAME_PROGRAM)
                text += " (disk requests go up to the disk count of id 309: " + std::to_string(diskCount) + ")";
            report_.Warning(At(record.shown, line), text);
        }
        // After a failure the rest of the file was never read, and may well use the defines.
        for (const LoadRecord::Define& define : record.defines)
            if (record.result && !define.used)
                report_.Warning(At(record.shown, define.line), "define " + Printable(define.name) + " is never used");
        for (const auto& [row, lines] : record.otherLanguages) {
            if (lines.listed.empty()) continue;
            report_.Warning(At(record.shown, lines.listed.front().first),
                            std::to_string(lines.count) + (lines.count == 1 ? " line" : " lines") + " for " +
                                ML_LANGUAGES[row].code + (lines.count == 1 ? " is" : " are") +
                                " never read: the setup reads " + readAs + " with " + record.code + " only");
        }
        ReportPassed(record, record.idsWithoutColon, [](const std::string& command) {
            return "#" + command + " is ignored: an id line needs its colon (#" + command + ":)";
        });
        ReportPassed(record, record.unknownCommands,
                     [](const std::string& command) { return "#" + command + " is no command: the line is ignored"; });
    }

    template <typename Say>
    void ReportPassed(const LoadRecord& record, const PassedLines& lines, Say say) {
        for (const auto& [line, command] : lines.listed) report_.Warning(At(record.shown, line), say(command));
        if (lines.count > lines.listed.size())
            report_.Warning(record.shown, "and " + std::to_string(lines.count - lines.listed.size()) +
                                              " more such lines after line " +
                                              std::to_string(lines.listed.back().first));
    }

    // Settings of the table just built (data file, then `language` over it) that the setup could not use.
    void CheckSettings(const LoadRecord* language) {
        for (const MLStringInfo& info : ML_STRING_INFO) {
            if (info.kind == ML_KIND_NUMBER) {
                int32_t value = 0;
                if (ML_GetNumber(info.id, &value)) continue;
                if (ML_HasText(info.id)) {
                    report_.Error(
                        Source(info.id, language, data_),
                        Describe(info.id, &info) + " must be a number, but reads " + Quoted(ML_GetString(info.id)));
                } else {
                    report_.Error(Source(STR_FALLBACK, language, data_),
                                  Describe(info.id, &info) + " has no text and reads the fallback (id 1000) " +
                                      Quoted(ML_GetString(info.id)) + ", which is not a number");
                }
            } else if (info.kind == ML_KIND_PROGRAM) {
                // Only the exact word leaves the program out; anything like it is taken for a program's name.
                const std::string text = ML_GetString(info.id);
                if (text != "none" && (text.empty() || StrUpperCopy(text) == "NONE"))
                    report_.Warning(Source(info.id, language, data_),
                                    Describe(info.id, &info) + (text.empty() ? " is empty" : " reads " + Quoted(text)) +
                                        ": only \"none\" in small letters leaves the program out, so the setup "
                                        "offers to run a program of that name");
            } else if (info.kind == ML_KIND_FORMAT && ML_HasText(info.id)) {
                const std::string problem = FormatProblem(ML_GetString(info.id));
                if (!problem.empty())
                    report_.Error(Source(info.id, language, data_), Describe(info.id, &info) +
                                                                        " is filled with one integer, but asks for " +
                                                                        problem + ": " + Quoted(ML_GetString(info.id)));
            }
        }
        // The settings start-up refuses: places outside the game's folder, no uninstall entry name, no disk count.
        MLSettingFault faults[ML_MAX_SETTING_FAULTS];
        const int32_t count = std::min(ML_CheckSettings(faults, ML_MAX_SETTING_FAULTS), ML_MAX_SETTING_FAULTS);
        for (int32_t i = 0; i < count; ++i) {
            char text[ML_ERROR_SIZE];
            ML_DescribeSettingFault(faults[i], text, sizeof text);
            const int32_t id = ML_HasText(faults[i].id) ? faults[i].id : STR_FALLBACK;
            report_.Error(Source(id, language, data_), std::string(text) + ": the setup refuses to start");
        }
    }

    // Catalogue strings that a language leaves empty while ENG shows them.
    void FindUntranslated() {
        const Language& english = languages_[static_cast<size_t>(ML_FindLanguage("ENG"))];
        const bool englishFile = !english.listed.empty();
        const TableView& reference = englishFile ? english.table : dataTable_;
        for (const Language& language : languages_) {
            if (language.listed.empty() || &language == &english) continue;
            for (int32_t id : ShownIds(std::min(language.table.diskCount, reference.diskCount))) {
                const auto index = static_cast<size_t>(id);
                if (!reference.shows[index] || language.table.shows[index]) continue;
                std::string text = Describe(id, ML_FindStringInfo(id, reference.diskCount)) + " stays empty in " +
                                   language.record.code + " while ENG has it";
                if (englishFile && english.record.LineOf(id))
                    text += " (" + At(english.record.shown, english.record.LineOf(id)) + ")";
                report_.Warning(language.record.shown, text);
            }
        }
    }

    // One file the media must hold, and who needs it.
    struct Need {
        std::string name;
        std::string where;  // file and line that named it, or the media
        std::string why;
        std::string folder;              // the folder whose listing must hold the name; empty: any file
        std::vector<std::string> codes;  // languages whose table names it
    };

    static void Require(std::vector<Need>& needs, const std::string& name, const std::string& where,
                        const std::string& why, const char* code, const std::string& folder = std::string()) {
        auto need = std::find_if(needs.begin(), needs.end(), [&](const Need& n) {
            return n.name == name && n.where == where && n.why == why && n.folder == folder;
        });
        if (need == needs.end()) need = needs.insert(needs.end(), {name, where, why, folder, {}});
        if (code) need->codes.push_back(code);
    }

    // The files a language's table names, with the rules by which the setup leaves each out.
    void NamedFiles(std::vector<Need>& needs, const TableView& table, const LoadRecord* language, int row) const {
        const char* code = row >= 0 ? ML_LANGUAGES[row].code : nullptr;
        for (const MLStringInfo& info : ML_STRING_INFO) {
            if (!NamesFile(info.kind)) continue;
            const char* name = ML_NamedFile(info.kind, table.Name(info.id).c_str());
            if (!name) continue;
            // Extra link 3 and its icon exist for the language id 5 only, and only with an icon name.
            if (info.id == STR_LINK3_ICON_FILE &&
                (row < 0 || ML_LANGUAGES[row].id != 5 || table.Name(STR_LINK3_ICON_NAME).empty()))
                continue;
            // The component program runs from the listing of its folder when it has one.
            const std::string folder = info.id == STR_COMPONENT_PROGRAM ? table.Name(STR_COMPONENT_FOLDER) : "";
            Require(needs, name, Source(info.id, language, data_), "id " + std::to_string(info.id) + ", " + info.use,
                    code, folder);
        }
    }

    // Whether the folder's listing (not recursive, as the setup lists it to run a program) holds the name.
    static bool Listed(const std::string& folder, const std::string& name) {
        const std::string pattern = folder + "\\*.*";
        if (pattern.size() >= size_t(ML_PATH_SIZE)) return false;
        BF_FindList list{};
        bool listed = false;
        for (const char* entry = BF_FindFirst(pattern.c_str(), 0, &list); entry; entry = BF_FindNext(&list))
            if (StrUpperCopy(entry) == StrUpperCopy(name)) listed = true;
        return listed;
    }

    // The file layer the setup would have over the media, and the files it would look for there.
    void CheckMedia() {
        const std::string saved = plat::CurrentDirectory();
        if (mediaIsFolder_) {
            // As the setup started from the media: its folder is current and the program's folder, setup.cbf mounted.
            if (!plat::SetCurrentDirectory(mediaName_.c_str()) || !StartFiles(mediaName_.c_str(), 1)) {
                report_.Error(mediaShown_, "cannot be entered");
                plat::SetCurrentDirectory(saved.c_str());
                return;
            }
            if (!Mount((mediaName_ + "\\setup.cbf").c_str()).empty())
                report_.Error(mediaShown_, "Cannot load installer data file (setup.cbf)");
        } else {
            if (!StartFiles(nullptr, 0)) return;
            Mount(mediaName_.c_str());
        }

        std::vector<Need> needs;
        Require(needs, ML_DATA_FILE, mediaShown_, "the data file", nullptr);
        bool any = false;
        for (const Language& language : languages_) {
            if (language.listed.empty()) continue;
            any = true;
            const char* code = ML_LANGUAGES[language.row].code;
            for (const auto& [extension, why] :
                 {std::pair{ML_EXT_STRINGS, "string file"}, std::pair{ML_EXT_LICENCE, "licence"},
                  std::pair{ML_EXT_FONT, "font"}}) {
                char path[ML_PATH_SIZE];
                if (ML_LanguageFile(path, code, extension))
                    Require(needs, path, mediaShown_, std::string(why) + " of " + code, nullptr);
            }
            NamedFiles(needs, language.table, &language.record, language.row);
        }
        if (!any) NamedFiles(needs, dataTable_, nullptr, -1);

        for (const Need& need : needs) {
            std::string text;
            if (need.folder.empty()) {
                if (need.name.size() < size_t(ML_PATH_SIZE) && BF_Exists(need.name.c_str())) continue;
                text = Quoted(need.name) + " (" + need.why + ") is not on the media " + mediaShown_;
            } else {
                if (Listed(need.folder, need.name)) continue;
                text = Quoted(need.name) + " (" + need.why + ") is not a file of its folder " + Quoted(need.folder) +
                       " (id 303) on the media " + mediaShown_ +
                       "; the setup runs the file of that folder whose name, folder included, equals it";
            }
            for (size_t i = 0; i < need.codes.size(); ++i)
                text += (i ? ", " : " (") + need.codes[i] + (i + 1 == need.codes.size() ? ")" : "");
            report_.Error(need.where, text);
        }
        StopFiles();
        plat::SetCurrentDirectory(saved.c_str());
    }

    void Summarise() {
        for (const Language& language : languages_) {
            if (language.listed.empty()) continue;
            int sets = 0, fallBack = 0;
            for (int32_t id : ShownIds(language.table.diskCount)) {
                if (language.record.LineOf(id))
                    ++sets;
                else if (data_.LineOf(id))
                    ++fallBack;
            }
            report_.Line(std::string(language.record.code) + ": " + language.record.shown + " sets " +
                         std::to_string(sets) + " catalogue strings, " + std::to_string(fallBack) +
                         " fall back to the data file");
        }
        report_.Line(std::to_string(report_.Errors()) + (report_.Errors() == 1 ? " error, " : " errors, ") +
                     std::to_string(report_.Warnings()) + (report_.Warnings() == 1 ? " warning" : " warnings"));
    }

    Report report_;
    LoadRecord data_;
    TableView dataTable_;
    std::vector<Language> languages_;
    std::string folder_;
    std::string folderShown_;
    bool haveMedia_;
    bool mediaIsFolder_ = false;
    std::string mediaShown_;
    std::string mediaName_;
};

}  // namespace

int Check(const std::string& dataFile, const std::string& languageFolder, const std::string* media) {
    Checker checker(dataFile, languageFolder, media);
    return checker.Run();
}

}  // namespace mltool
