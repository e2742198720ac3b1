// mltool: a look into the string database for the people who write and translate definition files. "dump" loads
// a data file (and optionally a language file) exactly as the setup does and prints every stored string, so a
// file can be checked without running the setup.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "system/system.h"

namespace {

constexpr const char* kFileNotFoundCaption = "File not found!";

const char* const kUsage =
    "usage: mltool dump --lang CODE [--archive CBF]... DATAFILE [LANGFILE]\n"
    "\n"
    "Loads DATAFILE as the setup's data file and, when given, LANGFILE as its language file, keeping the lines\n"
    "of the language CODE (for example ENG; letters are taken in capitals). Names are resolved like the setup\n"
    "resolves them: through BigFile, relative to the current folder, and inside every archive mounted with\n"
    "--archive (the archive mounted first wins, as in the setup).\n"
    "\n"
    "Prints every id from 0 to 1000 that holds a text as the id, a tab and the text, with \\\\, \\n, \\r, \\t\n"
    "and \\xHH for other bytes outside 32..126. Load failures go to standard error, one line each.\n"
    "Exit status: 0 when every load succeeded, 1 when one failed, 2 for a wrong command line.\n";

// What the message boxes of one load said.
struct Boxes {
    std::vector<std::string> errors;    // the database's failure messages
    std::vector<std::string> notFound;  // names the file layer could not find
};
Boxes g_boxes;

// Nobody sits at the tool's message boxes: a missing file is not retried, and the database's failure message is
// kept for standard error.
plat::Answer ToolAnswerer(const char* text, const char* caption, plat::Buttons buttons) {
    const std::string message = text ? text : "";
    if (caption && strcmp(caption, ML_ERROR_CAPTION) == 0) {
        g_boxes.errors.push_back(message);
    } else if (caption && strcmp(caption, kFileNotFoundCaption) == 0) {
        if (!message.empty()) g_boxes.notFound.push_back(message);
        return plat::Answer::Cancel;
    }
    return buttons == plat::Buttons::Ok ? plat::Answer::Ok : plat::Answer::Cancel;
}

// Runs one load and reports its failure; true when it succeeded.
bool Load(int (*load)(const char*, const char*), const char* name, const char* code) {
    g_boxes = Boxes{};
    const int ok = load(name, code);
    for (const std::string& error : g_boxes.errors) fprintf(stderr, "%s\n", error.c_str());
    if (!ok && g_boxes.errors.empty()) {
        if (!g_boxes.notFound.empty())
            fprintf(stderr, "mltool: file not found: %s\n", name);
        else
            fprintf(stderr, "mltool: cannot read %s\n", name);
    }
    return ok != 0;
}

void PrintEscaped(FILE* out, const char* text, int32_t length) {
    std::string line;
    line.reserve(static_cast<size_t>(length) + 8);
    for (int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            default:
                if (c < 32 || c > 126) {
                    char hex[5];
                    snprintf(hex, sizeof hex, "\\x%02x", c);
                    line += hex;
                } else {
                    line += static_cast<char>(c);
                }
        }
    }
    fwrite(line.data(), 1, line.size(), out);
}

int Dump(const std::string& code, const std::vector<const char*>& archives, const char* dataFile,
         const char* languageFile) {
    SysInitParams sys{12, "inst.log", nullptr};
    SysInit(&sys);
    BF_InitParams params{"*.cbf", nullptr, nullptr, 1, 0, 0, 0};
    if (!BF_Init(&params)) {
        fprintf(stderr, "mltool: the file layer cannot start\n");
        SysExit();
        return 1;
    }
    plat::SetMessageBoxAnswerer(ToolAnswerer);
    for (const char* archive : archives) {
        const int32_t result = BF_AddArchive(archive, 0);
        if (result != BF_OK) {
            fprintf(stderr, "mltool: cannot mount %s (%s)\n", archive,
                    result == BF_ERR_OPEN ? "cannot be opened" : "not a valid archive");
            plat::SetMessageBoxAnswerer(nullptr);
            BF_Exit();
            SysExit();
            return 1;
        }
    }
    bool ok = Load(ML_LoadDatabase, dataFile, code.c_str());
    if (languageFile) ok = Load(ML_LoadLanguage, languageFile, code.c_str()) && ok;
    plat::SetMessageBoxAnswerer(nullptr);

    for (int32_t id = 0; id < ML_STRING_COUNT; ++id) {
        if (!ML_HasText(id)) continue;
        const char* text = nullptr;
        const int32_t length = ML_GetStringLen(id, &text);
        fprintf(stdout, "%d\t", id);
        PrintEscaped(stdout, text, length);
        fputc('\n', stdout);
    }
    fflush(stdout);
    ML_FreeAll();
    BF_Exit();
    SysExit();
    return ok ? 0 : 1;
}

int UsageError(const char* problem) {
    fprintf(stderr, "mltool: %s\n\n%s", problem, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    plat::SetArguments(argc, argv);
    if (argc >= 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "help") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) return UsageError("no command given");
    if (strcmp(argv[1], "dump") != 0) return UsageError((std::string("unknown command \"") + argv[1] + "\"").c_str());

    std::string code;
    bool haveCode = false;
    std::vector<const char*> files;
    std::vector<const char*> archives;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--lang") == 0) {
            if (i + 1 >= argc) return UsageError("--lang needs a language code");
            code = argv[++i];
            haveCode = true;
        } else if (strncmp(arg, "--lang=", 7) == 0) {
            code = arg + 7;
            haveCode = true;
        } else if (strcmp(arg, "--archive") == 0) {
            if (i + 1 >= argc) return UsageError("--archive needs an archive file");
            archives.push_back(argv[++i]);
        } else if (strncmp(arg, "--archive=", 10) == 0) {
            archives.push_back(arg + 10);
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        } else if (strcmp(arg, "--") == 0) {
            for (++i; i < argc; ++i) files.push_back(argv[i]);
        } else if (arg[0] == '-' && arg[1] != 0) {
            return UsageError((std::string("unknown option \"") + arg + "\"").c_str());
        } else {
            files.push_back(arg);
        }
    }
    if (!haveCode || code.empty()) return UsageError("dump needs --lang CODE");
    if (files.empty()) return UsageError("dump needs a DATAFILE");
    if (files.size() > 2) return UsageError("dump takes at most DATAFILE and LANGFILE");
    for (const char* name : files)
        if (strlen(name) >= 260) return UsageError("file names must be shorter than 260 characters");
    // Commands are compared in capitals, so a code given in small letters is meant the same.
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Dump(code, archives, files[0], files.size() > 1 ? files[1] : nullptr);
}
