// Collecting, checking and splitting files for the archives (see cbfpack.h).
#include "cbfpack/cbfpack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#define CBFPACK_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define CBFPACK_ISATTY(fd) isatty(fd)
#endif

namespace fs = std::filesystem;

namespace cbfpack {

namespace {

constexpr uint64_t kHeaderBytes = 52;

std::string Upper(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return text;
}

std::vector<std::string> Split(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('\\', start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Why one file or folder name cannot stand on a Windows drive; empty when it can.
std::string WindowsNameProblem(const std::string& part) {
    if (part.empty()) return "an empty file or folder name";
    for (char c : part) {
        if (uint8_t(c) < 32) return "a control character cannot stand in a Windows file name";
        if (std::strchr("<>:\"/|?*", c))
            return std::string("the character '") + c + "' cannot stand in a Windows file name";
    }
    if (part.back() == '.' || part.back() == ' ')
        return "'" + part + "' ends in a " + (part.back() == '.' ? "dot" : "blank") +
               ", which Windows drops from file names";
    // Device names are reserved with any extension.
    std::string base = Upper(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
        base[3] <= '9')
        device = true;
    if (device) return "'" + part + "' is a device name on Windows and cannot be a file or folder";
    return "";
}

bool StartsNewDisk(uint64_t sizeSoFar, size_t count, const Planned& next, uint64_t limit) {
    return count > 0 && sizeSoFar + next.stored + next.entry > limit;
}

uint64_t NowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

bool Walk(const std::string& folder, const std::function<bool(const std::string&)>& isOutput,
          std::vector<InputFile>* files, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = "'" + folder + "' is not a folder";
        return false;
    }
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (isOutput && isOutput(fs::weakly_canonical(it->path(), typeError).string())) continue;
        InputFile file;
        file.path = it->path();
        for (const fs::path& part : it->path().lexically_relative(folder)) {
            std::string component = part.string();
            if (component.find('\\') != std::string::npos)
                file.problem = "a backslash in a file or folder name cannot be stored in an archive";
            if (!file.name.empty()) file.name += '\\';
            file.name += component;
        }
        file.size = it->file_size(typeError);
        if (typeError) {
            *error = "cannot read the size of '" + it->path().string() + "': " + typeError.message();
            return false;
        }
        files->push_back(std::move(file));
    }
    if (ec) {
        *error = "cannot walk '" + folder + "': " + ec.message();
        return false;
    }
    std::sort(files->begin(), files->end(), [](const InputFile& a, const InputFile& b) { return a.name < b.name; });
    return true;
}

std::vector<std::string> MemberProblems(const std::vector<InputFile>& files) {
    std::vector<std::string> problems;
    std::map<std::string, std::string> byUpper;  // upper-case name -> name, to catch names that differ in case
    for (const InputFile& file : files) {
        if (!file.problem.empty()) {
            problems.push_back("'" + file.path.string() + "': " + file.problem);
            continue;
        }
        if (file.name.size() > kMaxMemberName) {
            problems.push_back("'" + file.name + "': member name longer than " + std::to_string(kMaxMemberName) +
                               " characters");
            continue;
        }
        auto [at, inserted] = byUpper.emplace(Upper(file.name), file.name);
        if (!inserted)
            problems.push_back("'" + file.name + "' and '" + at->second +
                               "' differ only in case; archive names do not");
    }
    return problems;
}

std::string InstallProblem(const std::string& name) {
    if (DiskFolder(1).size() + name.size() > kMaxListedName)
        return "with its disk folder the name is longer than " + std::to_string(kMaxListedName) +
               " characters, which the setup cannot list and so never installs";
    const std::vector<std::string> parts = Split(name);
    for (const std::string& part : parts) {
        std::string problem = WindowsNameProblem(part);
        if (!problem.empty()) return problem;
    }
    if (std::count(parts.back().begin(), parts.back().end(), '.') != 1)
        return "the file name needs exactly one dot (name.ext): the setup finds a disk's files with the pattern "
               "*.*, which in an archive matches no name without a dot or with more than one";
    return "";
}

std::vector<std::string> PayloadProblems(const std::vector<InputFile>& files) {
    std::vector<std::string> problems = MemberProblems(files);
    for (const InputFile& file : files) {
        if (!file.problem.empty()) continue;
        std::string problem = InstallProblem(file.name);
        if (!problem.empty()) problems.push_back("'" + file.name + "': " + problem);
    }
    return problems;
}

std::string DiskFolder(int disk) {
    char text[32];
    std::snprintf(text, sizeof(text), "disk%02d\\", disk);
    return text;
}

std::string DiskArchiveName(const std::string& prefix, int disk) {
    char number[16];
    std::snprintf(number, sizeof(number), "%02d", disk);
    return prefix + number + ".cbf";
}

std::function<bool(const std::string&)> DiskArchivesOf(const std::string& prefix) {
    std::error_code ec;
    const std::string output = fs::weakly_canonical(prefix, ec).string();
    return [output](const std::string& path) {
        if (path.compare(0, output.size(), output) != 0) return false;
        size_t at = output.size();
        while (at < path.size() && path[at] >= '0' && path[at] <= '9') ++at;
        std::string rest = path.substr(at);
        return at > output.size() && (rest == ".cbf" || rest == ".cbf.partial");
    };
}

std::vector<int> PlanDisks(const std::vector<Planned>& members, uint64_t limit) {
    std::vector<int> disks;
    disks.reserve(members.size());
    int disk = 1;
    uint64_t size = kHeaderBytes;
    size_t count = 0;
    for (const Planned& member : members) {
        if (StartsNewDisk(size, count, member, limit)) {
            ++disk;
            size = kHeaderBytes;
            count = 0;
        }
        size += member.stored + member.entry;
        ++count;
        disks.push_back(disk);
    }
    return disks;
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0);
    bytes->resize(size_t(size));
    return size == 0 || bool(in.read(reinterpret_cast<char*>(bytes->data()), size));
}

Progress::Progress(std::string what) : what_(std::move(what)), terminal_(CBFPACK_ISATTY(2) != 0) {}

Progress::~Progress() {
    Clear();
}

void Progress::Clear() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
    shown_ = false;
}

void Progress::Update(uint64_t done, uint64_t total, uint64_t bytes) {
    if (!terminal_) return;
    uint64_t now = NowMs();
    if (shown_ && now - lastMs_ < 100 && done < total) return;
    lastMs_ = now;
    shown_ = true;
    std::fprintf(stderr, "\r\033[K%s: %llu/%llu files, %.1f MB", what_.c_str(), (unsigned long long)done,
                 (unsigned long long)total, double(bytes) / 1e6);
    std::fflush(stderr);
}

namespace {

// The archives of a disk set being written, one after the other.
class DiskSet {
  public:
    DiskSet(const DiskOptions& options, const std::string& prefix, std::vector<DiskReport>* reports)
        : options_(options), prefix_(prefix), reports_(reports) {}

    // Adds a member (its name relative to the disk folder) to disk `disk`, or, with 0, to the current disk or the
    // next one when it would take the current past the disk size.
    bool Add(bf::PreparedMember member, int disk, std::string* error) {
        const std::string relative = member.name;
        if (!writer_ && !Start(error)) return false;
        if (disk == 0) {
            Planned next{member.stored.size(), bf::DirectoryEntryBytes(DiskFolder(disk_) + relative, options_.version)};
            if (StartsNewDisk(writer_->SizeSoFar(), writer_->Count(), next, options_.diskSize) && !Start(error))
                return false;
        } else {
            while (disk_ < disk)
                if (!Start(error)) return false;
        }
        member.name = DiskFolder(disk_) + relative;
        if (member.name.size() > kMaxListedName) {
            *error = "'" + member.name + "': member name longer than " + std::to_string(kMaxListedName) +
                     " characters, which the setup cannot list";
            return false;
        }
        DiskReport& report = reports_->back();
        report.contentBytes += member.size;
        ++report.files;
        return writer_->Add(member, error);
    }

    bool Finish(std::string* error) { return !writer_ || End(error); }

  private:
    bool End(std::string* error) {
        if (!writer_->Finish(error)) return false;
        reports_->back().archiveBytes = writer_->SizeSoFar();
        return true;
    }
    bool Start(std::string* error) {
        if (writer_ && !End(error)) return false;
        ++disk_;
        writers_.push_back(std::make_unique<bf::ArchiveWriter>());
        writer_ = writers_.back().get();
        reports_->push_back(DiskReport{DiskArchiveName(prefix_, disk_), 0, 0, 0});
        return writer_->Create(reports_->back().archive, options_.version, error);
    }

    const DiskOptions& options_;
    std::string prefix_;
    std::vector<DiskReport>* reports_;
    int disk_ = 0;
    bf::ArchiveWriter* writer_ = nullptr;
    std::vector<std::unique_ptr<bf::ArchiveWriter>> writers_;  // kept until the end: a failure removes partials
};

bool Prepare(const DiskOptions& options, const InputFile& file, bf::PreparedMember* out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file.path, &bytes)) {
        *error = "cannot read '" + file.path.string() + "'";
        return false;
    }
    const bf::PackMethod method = options.methodFor ? options.methodFor(file) : options.method;
    *out = bf::PrepareMember(file.name, bytes.data(), bytes.size(), method, options.chunk, options.version);
    return true;
}

}  // namespace

bool WriteDisks(const DiskOptions& options, const std::string& prefix, const std::vector<InputFile>& files,
                std::vector<DiskReport>* disks, std::string* error) {
    if ((options.diskSize == 0) == (options.diskCount <= 0)) {
        *error = "a disk size or a disk count is needed (one of the two)";
        return false;
    }
    if (files.empty()) {
        *error = "there are no files to put on disks";
        return false;
    }
    disks->clear();
    DiskSet set(options, prefix, disks);
    uint64_t bytes = 0;
    if (options.diskSize) {
        Progress progress("disks");
        for (size_t i = 0; i < files.size(); ++i) {
            bf::PreparedMember member;
            if (!Prepare(options, files[i], &member, error) || !set.Add(std::move(member), 0, error)) return false;
            bytes += files[i].size;
            progress.Update(i + 1, files.size(), bytes);
        }
        return set.Finish(error);
    }

    // Even spread: every member's stored size is known before the first disk is written; the smallest disk size
    // that needs no more than the wanted number of disks then places them.
    std::vector<bf::PreparedMember> members(files.size());
    std::vector<Planned> plan(files.size());
    uint64_t low = 0, high = kHeaderBytes;
    {
        Progress progress("packing");
        for (size_t i = 0; i < files.size(); ++i) {
            if (!Prepare(options, files[i], &members[i], error)) return false;
            plan[i] = {members[i].stored.size(),
                       bf::DirectoryEntryBytes(DiskFolder(1) + files[i].name, options.version)};
            low = std::max(low, kHeaderBytes + plan[i].stored + plan[i].entry);
            high += plan[i].stored + plan[i].entry;
            bytes += files[i].size;
            progress.Update(i + 1, files.size(), bytes);
        }
    }
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        std::vector<int> placed = PlanDisks(plan, middle);
        if (placed.back() <= options.diskCount)
            high = middle;
        else
            low = middle + 1;
    }
    const std::vector<int> placed = PlanDisks(plan, low);
    Progress progress("disks");
    bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!set.Add(std::move(members[i]), placed[i], error)) return false;
        members[i] = bf::PreparedMember{};
        bytes += files[i].size;
        progress.Update(i + 1, files.size(), bytes);
    }
    return set.Finish(error);
}

}  // namespace cbfpack
