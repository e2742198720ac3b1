// cbftool: the archive builder a publisher uses to make "setup.cbf" and the disk archives, and the tool to look
// into them. See Usage() for the commands.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cbftool.h"

namespace cbftool {

// Turns a command line into one call of Pack, Disks, List, Extract or Verify and hands that call's
// result back as the exit code. The first argument names the command. The rest is read in a single
// pass that sorts it into a PackOptions and a list of operands, and only then is the command
// looked at. A command line refused here ends with 2, after a message on standard error.
int Fail(const std::string& message) {
    std::fprintf(stderr, "cbftool: %s\n", message.c_str());
    return 1;
}

}  // namespace cbftool

namespace {

// The text is itself the printf format, so a literal percent sign added to it must be doubled. The
// caller picks the stream.
void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage:\n"
        "  cbftool pack [--version 0|1] [--method store|lzw|scramble|auto] [--chunk BYTES] [--jobs N]\n"
        "               ARCHIVE FOLDER\n"
        "  cbftool list ARCHIVE\n"
        "  cbftool extract ARCHIVE FOLDER\n"
        "  cbftool verify ARCHIVE\n"
        "  cbftool disks --size BYTES [--version 0|1] [--method ...] [--chunk BYTES] [--jobs N] PREFIX FOLDER\n"
        "\n"
        "pack     every file under FOLDER becomes a member named by its path relative to FOLDER\n"
        "         (auto: LZW only where it makes the member smaller; default chunk %u bytes)\n"
        "list     each member's name, size, method and stored size, and the totals\n"
        "extract  every member below FOLDER, through the setup's own reader\n"
        "verify   reads every member whole; nonzero exit naming the first bad member\n"
        "disks    splits FOLDER over PREFIX01.cbf, PREFIX02.cbf, ... of at most BYTES each, the\n"
        "         files of disk n under the folder diskNN\\ of its archive; refuses names the setup\n"
        "         cannot install (a file name needs exactly one dot; no Windows device names or\n"
        "         characters Windows forbids); writes beside them checksums.sha256, the SHA-256\n"
        "         of every file as installed, which belongs into the setup.cbf of the media\n"
        "\n"
        "pack and disks compress on N threads (default: one per core); the archives are the same\n"
        "whatever N is. On a terminal they show their progress on standard error.\n",
        unsigned(bf::kDefaultChunkSize));
}

// Accepts decimal digits through to the end of the text, so "64k" is refused because parsing stops
// at the k. On false, *value is left untouched.
bool ParseNumber(const char* text, uint64_t* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise be
    // taken for one of this number.
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // The minus sign needs its own test because strtoull accepts it and wraps: "-1" would become
    // 18446744073709551615.
    if (errno || *end || text[0] == '-') return false;
    *value = parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cbftool;
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    std::string command = argv[1];
    // Help is recognised only as the first argument. Asked for, it goes to standard output with 0;
    // an empty command line gets the same text on standard error with 2.
    if (command == "--help" || command == "-h" || command == "help") {
        Usage(stdout);
        return 0;
    }
    PackOptions options;
    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own i, so the value is not read again as an option or operand. It
        // takes whatever follows, even a word starting with a dash. On null the message is already
        // printed, and the caller only has to return.
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) {
                Fail(std::string(option) + " needs a value");
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--version") {
            const char* v = value("--version");
            if (!v) return 2;
            // Fail answers 1; the comma operator drops that and returns 2 instead. The other
            // option errors do the same.
            if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return Fail("--version must be 0 or 1"), 2;
            options.version = v[0] - '0';
        } else if (arg == "--method") {
            const char* v = value("--method");
            if (!v) return 2;
            std::string m = v;
            if (m == "store")
                options.method = bf::PackMethod::Store;
            else if (m == "lzw")
                options.method = bf::PackMethod::Lzw;
            else if (m == "scramble")
                options.method = bf::PackMethod::Scramble;
            else if (m == "auto")
                options.method = bf::PackMethod::Auto;
            else
                return Fail("--method must be store, lzw, scramble or auto, not '" + m + "'"), 2;
        } else if (arg == "--chunk") {
            uint64_t chunk;
            const char* v = value("--chunk");
            if (!v) return 2;
            // The range is tested on the 64-bit number, before the cast below: 4294967297 cast
            // first would become 1 and pass.
            if (!ParseNumber(v, &chunk) || chunk == 0 || chunk > bf::kMaxChunkSize)
                return Fail("--chunk must be a number of bytes from 1 to " + std::to_string(bf::kMaxChunkSize)), 2;
            options.chunk = uint32_t(chunk);
        } else if (arg == "--jobs") {
            uint64_t jobs;
            const char* v = value("--jobs");
            if (!v) return 2;
            if (!ParseNumber(v, &jobs) || jobs == 0 || jobs > 256)
                return Fail("--jobs must be a number of threads from 1 to 256"), 2;
            options.jobs = int(jobs);
        } else if (arg == "--size") {
            const char* v = value("--size");
            if (!v) return 2;
            // Zero is refused because diskSize 0 stands for "not given" in the checks after the
            // loop.
            if (!ParseNumber(v, &options.diskSize) || options.diskSize == 0)
                return Fail("--size must be a positive number of bytes"), 2;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to land here and counts as an operand.
            return Fail("unknown option '" + arg + "' (see cbftool --help)"), 2;
        } else {
            // Options may stand before, between or after operands; only the operands' own order
            // matters.
            operands.push_back(arg);
        }
    }

    // The count must match exactly, so surplus operands are refused as well as missing ones.
    auto want = [&](size_t n, const char* shape) {
        if (operands.size() == n) return true;
        Fail(std::string("usage: cbftool ") + shape);
        return false;
    };
    bool packing = command == "pack" || command == "disks";
    // Compares values with the defaults rather than noting which options were given, so "list
    // --version 0 ARCHIVE" passes.
    if (!packing && (options.version || options.method != bf::PackMethod::Auto ||
                     options.chunk != bf::kDefaultChunkSize || options.diskSize || options.jobs))
        return Fail("options --version, --method, --chunk, --size and --jobs belong to pack and disks"), 2;
    if (command == "pack") {
        if (options.diskSize) return Fail("--size belongs to disks"), 2;
        if (!want(2, "pack [--version 0|1] [--method store|lzw|scramble|auto] [--chunk BYTES] ARCHIVE FOLDER"))
            return 2;
        return Pack(options, operands[0], operands[1]);
    }
    if (command == "disks") {
        if (!options.diskSize) return Fail("disks needs --size BYTES"), 2;
        if (!want(2, "disks --size BYTES [--version 0|1] [--method ...] [--chunk BYTES] PREFIX FOLDER")) return 2;
        return Disks(options, operands[0], operands[1]);
    }
    if (command == "list") return want(1, "list ARCHIVE") ? List(operands[0]) : 2;
    if (command == "extract") return want(2, "extract ARCHIVE FOLDER") ? Extract(operands[0], operands[1]) : 2;
    if (command == "verify") return want(1, "verify ARCHIVE") ? Verify(operands[0]) : 2;
    // Reached only when the options parsed, so a bad option is reported before an unknown command.
    Fail("unknown command '" + command + "'");
    Usage(stderr);
    return 2;
}
