// mkmedia: makes the setup's distribution media. See kUsage for the commands, mkmedia.h for the layout made.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mkmedia.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Turns the command line into one call of Verify, Sources, Demo or Build and passes that call's
// result on as the exit status. Verify is settled first, since it takes a single folder and no
// options; the other commands share one loop that fills Inputs and collects the folder operand.
// Mistakes in the arguments end in Usage with status 2, before a scratch folder is made. A
// PrivatePrefix has to exist before the command is called and lives in main until it has returned.
const char kUsage[] =
    "usage:\n"
    "  mkmedia demo [--small] [--program FILE] OUT\n"
    "  mkmedia build --payload FOLDER --data DATAFILE --languages FOLDER --icons FOLDER\n"
    "                [--pictures FOLDER] [--disk-size BYTES | --disks N] [--program FILE] OUT\n"
    "  mkmedia sources [--small] FOLDER\n"
    "  mkmedia verify MEDIA\n"
    "\n"
    "Makes the folder OUT holding the setup program, setup.cbf and the disk archives disk01.cbf, disk02.cbf, ...\n"
    "OUT must not exist yet or be empty; it appears only once everything is made and has been read back the way\n"
    "the setup reads it.\n"
    "\n"
    "demo   the demo distribution of \"Selvaran\" by \"Quorvant\": tens of megabytes of game on three disks,\n"
    "       texts in English, German and French, pictures, skin images and fonts drawn and built here;\n"
    "       --small makes a payload of a few hundred kilobytes (for tests)\n"
    "build  a publisher's own files: the payload folder is installed as it is (file names need exactly one dot,\n"
    "       as the setup lists disks with *.*); DATAFILE becomes Data.txt; the languages folder holds\n"
    "       XXX.txt, XXX.la and XXX.fnt per language code; the icons folder the skin images; the pictures\n"
    "       folder any further file the data file names (pictures, tahoma08.fnt and tahoma15.fnt, which are\n"
    "       made from system faces when absent, extra programs), under its path in that folder.\n"
    "       Disks hold at most BYTES (default 650 MB), or the payload is spread evenly over N disks.\n"
    "       String 309 of the data file must give the number of disks made.\n"
    "sources  writes the demo's sources into FOLDER, ready for build: a starting point for your own media\n"
    "verify   checks the media folder MEDIA against the manifest checksums.sha256 in its setup.cbf (written by\n"
    "         demo and build): every file of every disk archive is decoded and hashed; each damaged, unreadable,\n"
    "         missing or unlisted file is named with its disk, and the exit status is 1\n"
    "\n"
    "--program  the setup program to ship (default: src/shell/setup of the build mkmedia belongs to); a\n"
    "           Windows program (FILE.exe) is shipped as setup.exe\n";

// Answers 2 so that main can write "return Usage(...)"; Fail answers 1, so a script can tell a
// wrong call from a failed run.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "mkmedia: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

// The setup of the build this mkmedia comes from: build/src/shell/setup beside build/tools/mkmedia/mkmedia.
std::string DefaultProgram(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe the path comes from argv[0], made absolute against the
    // current folder.
    if (ec) self = fs::absolute(argv0, ec);
    // From build/tools/mkmedia/mkmedia the parent is build/tools/mkmedia and two steps up lead to
    // build. lexically_normal works on the text alone, so the program need not exist yet at this
    // point.
    return (self.parent_path() / ".." / ".." / "src" / "shell" / "setup").lexically_normal().string();
}

// Accepts a decimal number from 1 to the 64-bit limit and leaves *value untouched on failure. A
// leading minus is refused up front because strtoull would take "-1" and wrap it to a huge
// positive number.
bool ParseNumber(const char* text, uint64_t* value) {
    if (!text || !*text || text[0] == '-') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // refuse a good number.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // *end must be the terminating zero: "650MB" stops at the M and is refused. Refusing 0 lets
    // main read a disk count of 0 as "not given".
    if (errno || *end || parsed == 0) return false;
    *value = parsed;
    return true;
}

// The file layer shows the machine as a Windows prefix; mkmedia reads its media through it, in a prefix of its
// own that it removes again, never in the user's.
class PrivatePrefix {
  public:
    PrivatePrefix() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "mkmedia-prefix-XXXXXX").string();
        // mkdtemp writes the unique name over the six X in the buffer itself. path_ is filled on
        // success alone, and both Ok and the destructor go by it.
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            setenv("WINEPREFIX", path_.c_str(), 1);
        }
    }
    ~PrivatePrefix() {
        std::error_code ec;
        // The error_code form does not throw, which a destructor must not do.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    bool Ok() const { return !path_.empty(); }

  private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    plat::SetArguments(argc, argv);
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "verify") {
        if (argc != 3 || argv[2][0] == '-') return Usage("verify takes exactly one media folder");
        PrivatePrefix prefix;
        if (!prefix.Ok()) return mkmedia::Fail("cannot make a scratch folder in the temporary folder");
        return mkmedia::Verify(argv[2]);
    }
    if (command != "demo" && command != "build" && command != "sources")
        return Usage("unknown command '" + command + "'");

    mkmedia::Inputs inputs;
    inputs.program = DefaultProgram(argv[0]);
    // diskSize records that the option was given; inputs.diskSize cannot tell, as it starts with a
    // nonzero default.
    bool small = false, diskSize = false;
    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool demoOption = arg == "--small";
        const bool buildOption = arg == "--payload" || arg == "--data" || arg == "--languages" || arg == "--icons" ||
                                 arg == "--pictures" || arg == "--disk-size" || arg == "--disks";
        if (demoOption) {
            if (command == "build") return Usage(arg + " belongs to demo and sources");
            small = true;
            continue;
        }
        if (arg == "--program" || buildOption) {
            if (buildOption && command != "build") return Usage(arg + " belongs to build");
            if (arg == "--program" && command == "sources") return Usage(arg + " belongs to demo and build");
            if (i + 1 >= argc || !*argv[i + 1]) return Usage(arg + " needs a value");
            // Advancing i consumes the value, so the loop does not meet it again as an operand. A
            // repeated option replaces the earlier value.
            const char* value = argv[++i];
            if (arg == "--program") inputs.program = value;
            if (arg == "--payload") inputs.payload = value;
            if (arg == "--data") inputs.data = value;
            if (arg == "--languages") inputs.languages = value;
            if (arg == "--icons") inputs.icons = value;
            if (arg == "--pictures") inputs.pictures = value;
            if (arg == "--disk-size") {
                if (!ParseNumber(value, &inputs.diskSize))
                    return Usage("--disk-size takes a positive number of bytes, not '" + std::string(value) + "'");
                diskSize = true;
            }
            if (arg == "--disks") {
                uint64_t count = 0;
                // The range is checked in 64 bits, before the cast to int could cut a large number
                // down to a valid one.
                if (!ParseNumber(value, &count) || count > 99)
                    return Usage("--disks takes a number of disks from 1 to 99, not '" + std::string(value) + "'");
                inputs.diskCount = int(count);
            }
            continue;
        }
        // A lone "-" passes as an operand; anything longer that starts with a dash is an unknown
        // option here.
        if (arg.size() > 1 && arg[0] == '-') return Usage("unknown option '" + arg + "'");
        operands.push_back(arg);
    }
    if (operands.size() != 1)
        return Usage("give exactly one folder for the " + std::string(command == "sources" ? "sources" : "media"));
    if (diskSize && inputs.diskCount) return Usage("--disk-size and --disks exclude each other");
    if (command == "build") {
        // Pointers to the fields are paired with their option names, so the first one left empty
        // is named in the message. The pictures folder is optional and therefore not in the list.
        for (auto [value, option] : {std::pair{&inputs.payload, "--payload"},
                                     {&inputs.data, "--data"},
                                     {&inputs.languages, "--languages"},
                                     {&inputs.icons, "--icons"}})
            if (value->empty()) return Usage(std::string("build needs ") + option);
    }

    // Made after the last argument check and destroyed after the command's result is known, so the
    // folder outlasts all reading done by the command.
    PrivatePrefix prefix;
    if (!prefix.Ok()) return mkmedia::Fail("cannot make a scratch folder in the temporary folder");
    if (command == "sources") return mkmedia::Sources(operands[0], small);
    if (command == "demo") return mkmedia::Demo(inputs.program, operands[0], small);
    return mkmedia::Build(inputs, operands[0]);
}
