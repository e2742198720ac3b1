// pack and disks: walk the input folder, make each file's stored form and write the archives.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cbftool.h"

namespace fs = std::filesystem;

namespace cbftool {

namespace {

// Walks the folder and reports every name that cannot be packed; false when anything is wrong.
bool Collect(const std::string& folder, const std::function<bool(const std::string&)>& isOutput, bool payload,
             std::vector<cbfpack::InputFile>* files) {
    std::string error;
    if (!cbfpack::Walk(folder, isOutput, files, &error)) {
        Fail(error);
        return false;
    }
    std::vector<std::string> problems = payload ? cbfpack::PayloadProblems(*files) : cbfpack::MemberProblems(*files);
    for (const std::string& problem : problems) Fail(problem);
    return problems.empty();
}

}  // namespace

int Pack(const PackOptions& options, const std::string& archive, const std::string& folder) {
    std::vector<cbfpack::InputFile> files;
    std::error_code ec;
    const std::string output = fs::weakly_canonical(archive, ec).string();
    auto isOutput = [&](const std::string& path) { return path == output || path == output + ".partial"; };
    if (!Collect(folder, isOutput, false, &files)) return 1;
    bf::ArchiveWriter writer;
    std::string error;
    if (!writer.Create(archive, options.version, &error)) return Fail(error);
    cbfpack::Progress progress("pack");
    uint64_t bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<uint8_t> content;
        if (!cbfpack::ReadWhole(files[i].path, &content)) return Fail("cannot read '" + files[i].path.string() + "'");
        bf::PreparedMember member = bf::PrepareMember(files[i].name, content.data(), content.size(), options.method,
                                                      options.chunk, options.version);
        if (!writer.Add(member, &error)) return Fail(error);
        bytes += files[i].size;
        progress.Update(i + 1, files.size(), bytes);
    }
    if (!writer.Finish(&error)) return Fail(error);
    return 0;
}

int Disks(const PackOptions& options, const std::string& prefix, const std::string& folder) {
    std::vector<cbfpack::InputFile> files;
    // PREFIXnn.cbf (and its partial form) from an earlier run inside the payload folder is not payload; every
    // other file must be one the setup can install.
    if (!Collect(folder, cbfpack::DiskArchivesOf(prefix), true, &files)) return 1;
    if (files.empty()) return Fail("'" + folder + "' holds no files");
    cbfpack::DiskOptions disks;
    disks.version = options.version;
    disks.chunk = options.chunk;
    disks.diskSize = options.diskSize;
    disks.method = options.method;
    std::vector<cbfpack::DiskReport> written;
    std::string error;
    if (!cbfpack::WriteDisks(disks, prefix, files, &written, &error)) return Fail(error);
    std::printf("%zu disk archive%s\n", written.size(), written.size() == 1 ? "" : "s");
    return 0;
}

}  // namespace cbftool
