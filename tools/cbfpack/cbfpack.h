// The publisher's side of the archives, shared by cbftool and mkmedia: collecting the files of a folder as
// archive members, the rules a name must follow to be stored or to be installed by the setup, and the splitting
// of a payload over the disk archives disk01.cbf, disk02.cbf, ... with each disk's files under its folder diskNN\.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"
#include "platform/sha256.h"

namespace cbfpack {

// Longest member name the archive directory holds, and longest name a listing can record. The setup finds a
// disk's files by listing its folder, so a payload name longer than the second is packed and never installed.
constexpr size_t kMaxMemberName = 259;
constexpr size_t kMaxListedName = 255;

// One file to be packed.
struct InputFile {
    std::string name;  // member name: the path relative to the folder, backslash-separated
    std::filesystem::path path;
    uint64_t size = 0;
    std::string problem;  // set by Walk when the path cannot become a member name (reported by MemberProblems)
};

// Every regular file below `folder`, sorted by name, except those `isOutput` claims (the tool's own output lying
// inside the folder). False with *error set when the folder cannot be walked.
bool Walk(const std::string& folder, const std::function<bool(const std::string&)>& isOutput,
          std::vector<InputFile>* files, std::string* error);

// What keeps the files from being archive members: a backslash inside a file or folder name, a name longer than
// the directory holds, two names that differ only in case (the archive compares names in capitals). One message
// per fault; empty when all can be stored.
std::vector<std::string> MemberProblems(const std::vector<InputFile>& files);

// What keeps one payload file (its name relative to the disk folder) from being installed by the setup; empty
// when it can be. The setup lists a disk folder with the pattern "*.*", which in an archive matches only file
// names with exactly one dot; the name with its folder "diskNN\" must fit a listing record; and the installed
// file gets the name on a Windows drive, which refuses some characters and names.
std::string InstallProblem(const std::string& name);

// MemberProblems and InstallProblem of every file, one message each, naming the file.
std::vector<std::string> PayloadProblems(const std::vector<InputFile>& files);

// The folder inside the disk archives that holds disk n's files ("disk01\" for 1), and the archive's file name
// (prefix + "01.cbf").
std::string DiskFolder(int disk);
std::string DiskArchiveName(const std::string& prefix, int disk);

// The stored size of each member and its directory entry, for planning.
struct Planned {
    uint64_t stored = 0;
    uint64_t entry = 0;
};

// Places members in order on disks, starting a new disk when the next member would take the archive past
// `limit` bytes; a member larger than a disk gets a disk of its own. Answers the disk of each member, from 1.
std::vector<int> PlanDisks(const std::vector<Planned>& members, uint64_t limit);

// The `isOutput` of Walk for a payload folder that holds the disk archives of an earlier run: prefixNN.cbf and its
// partial form are not payload.
std::function<bool(const std::string&)> DiskArchivesOf(const std::string& prefix);

// Reads a file whole; false when it cannot be read.
bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>* bytes);

// A progress line on standard error, shown only when it is a terminal.
class Progress {
  public:
    explicit Progress(std::string what);
    ~Progress();
    void Update(uint64_t done, uint64_t total, uint64_t bytes);
    // Ends the line, so that what is printed next starts on a clean one.
    void Clear();

  private:
    std::string what_;
    bool shown_ = false;
    bool terminal_ = false;
    uint64_t lastMs_ = 0;
    uint64_t startMs_ = 0;
};

using Digest = std::array<uint8_t, plat::kSha256Bytes>;

struct DiskOptions {
    int version = 0;
    uint32_t chunk = bf::kDefaultChunkSize;
    // Exactly one of the two: the largest archive in bytes, or the number of disks to spread the payload over
    // evenly (every member is then prepared before the first disk is written).
    uint64_t diskSize = 0;
    int diskCount = 0;
    // How each file is stored; null: the same method for all.
    std::function<bf::PackMethod(const InputFile&)> methodFor;
    bf::PackMethod method = bf::PackMethod::Auto;
    // Threads that compress members (0: one per core). The archives are the same whatever the number.
    int jobs = 0;
    // When set: receives the SHA-256 of each file's content, in file order, taken as the file is read.
    std::vector<Digest>* digests = nullptr;
};

// The number of threads `jobs` asks for: itself when positive, else one per core.
int JobCount(int jobs);

// Reads and prepares every file's member on the option's threads and hands the members to `take` in file order,
// each once, as soon as it and all before it are ready. With more than one job a reader thread reads ahead of
// `take` by at most 32 MB per job (64 MB at least, or one file larger than that), and the jobs code the LZW chunks
// of whichever members are read, the earliest first. False with *error set when a file cannot be read or `take`
// answers false (the threads are stopped first).
bool PrepareInOrder(const DiskOptions& options, const std::vector<InputFile>& files,
                    const std::function<bool(size_t index, bf::PreparedMember&& member, std::string* error)>& take,
                    std::string* error);

// What one disk archive received.
struct DiskReport {
    std::string archive;  // host path
    uint64_t archiveBytes = 0;
    uint64_t contentBytes = 0;
    size_t files = 0;
};

// Writes the files over prefix01.cbf, prefix02.cbf, ... Each archive is written beside its final name and takes it
// only when complete. The names must have passed PayloadProblems. False with *error set on any fault.
bool WriteDisks(const DiskOptions& options, const std::string& prefix, const std::vector<InputFile>& files,
                std::vector<DiskReport>* disks, std::string* error);

// The path a payload file (its name relative to the disk folder) is installed under below the game folder, as the
// manifest names it: lower case, '/' between folders.
std::string InstalledPath(const std::string& name);

// The manifest "checksums.sha256" of a payload: one sha256sum line per file, in file order.
std::string ManifestText(const std::vector<InputFile>& files, const std::vector<Digest>& digests);

}  // namespace cbfpack
