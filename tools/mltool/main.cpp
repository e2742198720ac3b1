// mltool: a look into the string database for the people who write and translate definition files. "dump" loads
// a data file and a language file exactly as the setup's start-up does and prints every stored string; "check"
// lints a distribution's strings: load failures, settings that must be numbers, files of unknown languages,
// untranslated and unknown ids, unused defines, and the files the strings name that the media lacks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "mltool.h"
#include "platform/platform.h"
#include "strings/languages.h"
#include "system/system.h"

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
    "       reads, defines never used, lines the setup passes over and an extra program left out with\n"
    "       another word than \"none\". With --media (a distribution folder, whose setup.cbf is mounted as\n"
    "       the setup mounts it, or one archive) the files the strings name (pictures, programs, icons, each\n"
    "       language's licence and font) are looked up there as the setup looks them up; each one missing is\n"
    "       an error. DATAFILE and LANGFOLDER are found through BigFile over the current folder and the\n"
    "       media. Ends with a summary line per language.\n"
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

// The command line of one command: the values of its options, each given as "--name VALUE" or "--name=VALUE",
// and its file names.
struct CommandLine {
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> files;

    bool Has(const char* name) const { return options.count(name) != 0; }
    std::string Last(const char* name) const { return Has(name) ? options.at(name).back() : std::string(); }
};

// Reads argv[2...] with the options `names`; -1 when it was read, otherwise the exit status to end with (after the
// help or the usage error has been shown).
int ReadCommand(int argc, char** argv, std::initializer_list<const char*> names, CommandLine* line) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsHelp(arg.c_str())) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--") {
            for (++i; i < argc; ++i) line->files.push_back(argv[i]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            line->files.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; }) == names.end())
            return UsageError("unknown option \"" + arg + "\"");
        if (equals == std::string::npos && i + 1 >= argc) return UsageError(name + " needs a value");
        line->options[name].push_back(equals == std::string::npos ? argv[++i] : arg.substr(equals + 1));
        if (line->options[name].back().empty()) return UsageError(name + " needs a value");
    }
    for (const std::string& name : line->files)
        if (name.size() >= size_t(ML_PATH_SIZE)) return UsageError("file names must be shorter than 260 characters");
    return -1;
}

int RunDump(int argc, char** argv) {
    CommandLine line;
    const int status = ReadCommand(argc, argv, {"--lang", "--data-lang", "--archive"}, &line);
    if (status >= 0) return status;
    const std::vector<std::string>& files = line.files;
    // Without a language file the language code has nothing to choose, but --data-lang alone says what is meant.
    if (!line.Has("--lang") && !(line.Has("--data-lang") && files.size() == 1))
        return UsageError("dump needs --lang CODE");
    if (files.empty()) return UsageError("dump needs a DATAFILE");
    if (files.size() > 2) return UsageError("dump takes at most DATAFILE and LANGFILE");
    const std::string dataCode = line.Has("--data-lang") ? line.Last("--data-lang") : ML_DATA_LANGUAGE;
    return mltool::Dump(StrUpperCopy(dataCode), StrUpperCopy(line.Last("--lang")),
                        line.Has("--archive") ? line.options["--archive"] : std::vector<std::string>(), files[0],
                        files.size() > 1 ? &files[1] : nullptr);
}

int RunCheck(int argc, char** argv) {
    CommandLine line;
    const int status = ReadCommand(argc, argv, {"--media"}, &line);
    if (status >= 0) return status;
    if (line.files.size() != 2) return UsageError("check needs DATAFILE and LANGFOLDER");
    const std::string media = line.Last("--media");
    return mltool::Check(line.files[0], line.files[1], line.Has("--media") ? &media : nullptr);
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
