// pack and disks: walk the input folder, make each file's stored form and write the archives.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cbftool.h"
#include "engine/manifest.h"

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

// How members are prepared, as the disk writer takes it.
cbfpack::DiskOptions Settings(const PackOptions& options) {
    cbfpack::DiskOptions settings;
    settings.version = options.version;
    settings.chunk = options.chunk;
    settings.method = options.method;
    settings.jobs = options.jobs;
    return settings;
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
    const bool added = cbfpack::PrepareInOrder(
        Settings(options), files,
        [&](size_t i, bf::PreparedMember&& member, std::string* e) {
            if (!writer.Add(member, e)) return false;
            bytes += files[i].size;
            progress.Update(i + 1, files.size(), bytes);
            return true;
        },
        &error);
    if (!added || !writer.Finish(&error)) return Fail(error);
    return 0;
}

int Disks(const PackOptions& options, const std::string& prefix, const std::string& folder) {
    std::vector<cbfpack::InputFile> files;
    // PREFIXnn.cbf (and its partial form) from an earlier run inside the payload folder is not payload; every
    // other file must be one the setup can install.
    // So is the manifest of an earlier run, written beside the archives.
    std::error_code ec;
    const fs::path manifest = fs::weakly_canonical(prefix, ec).parent_path() / INST_MANIFEST_NAME;
    const auto archives = cbfpack::DiskArchivesOf(prefix);
    auto isOutput = [&](const std::string& path) { return archives(path) || path == manifest.string(); };
    if (!Collect(folder, isOutput, true, &files)) return 1;
    if (files.empty()) return Fail("'" + folder + "' holds no files");
    for (const cbfpack::InputFile& file : files)
        if (cbfpack::InstalledPath(file.name) == INST_MANIFEST_NAME)
            return Fail("'" + file.name + "' has the name of the manifest the setup installs beside the payload");
    cbfpack::DiskOptions disks = Settings(options);
    disks.diskSize = options.diskSize;
    std::vector<cbfpack::Digest> digests;
    disks.digests = &digests;
    std::vector<cbfpack::DiskReport> written;
    std::string error;
    if (!cbfpack::WriteDisks(disks, prefix, files, &written, &error)) return Fail(error);
    // The manifest lies beside the archives, for the publisher's setup.cbf.
    std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
    out << cbfpack::ManifestText(files, digests);
    if (!out.flush()) return Fail("cannot write '" + manifest.string() + "'");
    std::printf("%zu disk archive%s; %s for setup.cbf\n", written.size(), written.size() == 1 ? "" : "s",
                manifest.string().c_str());
    return 0;
}

}  // namespace cbftool
