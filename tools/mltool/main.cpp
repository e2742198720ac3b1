// mltool: a look into the string database for the people who write and translate definition files. "dump" loads
// a data file and a language file exactly as the setup's start-up does and prints every stored string; "check"
// lints a distribution's strings: load failures, settings that must be numbers, files of unknown languages,
// untranslated and unknown ids, unused defines, and the files the strings name that the media lacks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mltool.h"
#include "platform/platform.h"
#include "strings/languages.h"

namespace {

const char* const kUsage =
    "usage: mltool dump --lang CODE [--data-lang CODE] [--archive CBF]... DATAFILE [LANGFILE]\n"
    "       mltool check DATAFILE LANGFOLDER [--media FOLDER|ARCHIVE]\n"
    "\n"
    "dump   Builds the string table the setup shows in the language CODE, as its start-up builds it: DATAFILE\n"
    "       is read with the code ENG (the setup always reads its data file with ENG), then LANGFILE, when\n"
    "       given, over it with the code CODE. --data-lang CODE reads DATAFILE with CODE instead, to look\n"
    "       at a data file's lines of one language on purpose. Letters of codes are taken in capitals.\n"
    "       Names are resolved like the setup resolves them: through BigFile, relative to the current folder,\n"
    "       and inside every archive mounted with --archive (the archive mounted first wins).\n"
    "       Prints every id from 0 to 1000 that holds a text as the id, a tab and the text, with \\\\, \\n, \\r,\n"
    "       \\t and \\xHH for other bytes outside 32..126. Load failures go to standard error, one line each.\n"
    "       Exit status: 0 when every load succeeded, 1 when one failed.\n"
    "\n"
    "check  Lints a distribution's strings: DATAFILE and every string file in LANGFOLDER, each language loaded\n"
    "       over the data file as the setup loads it. One line per finding, \"FILE[:LINE]: error|warning: ...\":\n"
    "       errors for a file that fails to load, a setting that must be a number and is not, a format the\n"
    "       setup fills with one integer that asks for something else, and a string file named after no\n"
    "       language code; warnings for ids a language leaves empty while ENG has them, ids the setup never\n"
    "       reads, defines never used and lines the setup passes over. With --media (a distribution folder,\n"
    "       whose setup.cbf is mounted as the setup mounts it, or one archive) the files the strings name\n"
    "       (pictures, programs, icons, each language's licence and font) are looked up there as the setup\n"
    "       looks them up; each one missing is an error. DATAFILE and LANGFOLDER are found through BigFile\n"
    "       over the current folder and the media. Ends with a summary line per language.\n"
    "       Exit status: 0 without errors, 1 when an error was found.\n"
    "\n"
    "Exit status 2: a wrong command line.\n";

int UsageError(const std::string& problem) {
    fprintf(stderr, "mltool: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

bool IsHelp(const char* arg) {
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "help") == 0;
}

// An option with its value, given as "--name VALUE" or "--name=VALUE"; true when `argv[*i]` is that option.
// `problem` is set when the value is missing.
bool TakeOption(const char* name, int argc, char** argv, int* i, std::string* value, std::string* problem) {
    const char* arg = argv[*i];
    const size_t length = strlen(name);
    if (strncmp(arg, name, length) != 0) return false;
    if (arg[length] == '=') {
        *value = arg + length + 1;
        return true;
    }
    if (arg[length] != 0) return false;
    if (*i + 1 >= argc) {
        *problem = std::string(name) + " needs a value";
        return true;
    }
    *value = argv[++*i];
    return true;
}

bool CheckNameLength(const std::vector<std::string>& names, std::string* problem) {
    for (const std::string& name : names) {
        if (name.size() >= size_t(ML_PATH_SIZE)) {
            *problem = "file names must be shorter than 260 characters";
            return false;
        }
    }
    return true;
}

int RunDump(int argc, char** argv) {
    std::string code, dataCode, problem;
    bool haveCode = false, haveDataCode = false;
    std::vector<std::string> files, archives;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        if (TakeOption("--lang", argc, argv, &i, &value, &problem)) {
            code = value;
            haveCode = true;
        } else if (TakeOption("--data-lang", argc, argv, &i, &value, &problem)) {
            dataCode = value;
            haveDataCode = true;
        } else if (TakeOption("--archive", argc, argv, &i, &value, &problem)) {
            archives.push_back(value);
        } else if (IsHelp(arg)) {
            fputs(kUsage, stdout);
            return 0;
        } else if (strcmp(arg, "--") == 0) {
            for (++i; i < argc; ++i) files.push_back(argv[i]);
        } else if (arg[0] == '-' && arg[1] != 0) {
            return UsageError(std::string("unknown option \"") + arg + "\"");
        } else {
            files.push_back(arg);
        }
        if (!problem.empty()) return UsageError(problem);
    }
    if (haveCode && code.empty()) return UsageError("--lang needs a language code");
    if (haveDataCode && dataCode.empty()) return UsageError("--data-lang needs a language code");
    // Without a language file the language code has nothing to choose, but --data-lang alone says what is meant.
    if (!haveCode && !(haveDataCode && files.size() == 1)) return UsageError("dump needs --lang CODE");
    if (files.empty()) return UsageError("dump needs a DATAFILE");
    if (files.size() > 2) return UsageError("dump takes at most DATAFILE and LANGFILE");
    if (!CheckNameLength(files, &problem)) return UsageError(problem);
    return mltool::Dump(mltool::UpperCode(haveDataCode ? dataCode : ML_DATA_LANGUAGE), mltool::UpperCode(code),
                        archives, files[0], files.size() > 1 ? &files[1] : nullptr);
}

int RunCheck(int argc, char** argv) {
    std::string media, problem;
    bool haveMedia = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        if (TakeOption("--media", argc, argv, &i, &value, &problem)) {
            media = value;
            haveMedia = true;
        } else if (IsHelp(arg)) {
            fputs(kUsage, stdout);
            return 0;
        } else if (strcmp(arg, "--") == 0) {
            for (++i; i < argc; ++i) files.push_back(argv[i]);
        } else if (arg[0] == '-' && arg[1] != 0) {
            return UsageError(std::string("unknown option \"") + arg + "\"");
        } else {
            files.push_back(arg);
        }
        if (!problem.empty()) return UsageError(problem);
    }
    if (haveMedia && media.empty()) return UsageError("--media needs a folder or an archive");
    if (files.size() != 2) return UsageError("check needs DATAFILE and LANGFOLDER");
    if (!CheckNameLength(files, &problem)) return UsageError(problem);
    return mltool::Check(files[0], files[1], haveMedia ? &media : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    plat::SetArguments(argc, argv);
    if (argc >= 2 && IsHelp(argv[1])) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) return UsageError("no command given");
    if (strcmp(argv[1], "dump") == 0) return RunDump(argc, argv);
    if (strcmp(argv[1], "check") == 0) return RunCheck(argc, argv);
    return UsageError(std::string("unknown command \"") + argv[1] + "\"");
}
