// pack and disks: walk the input folder, make each file's stored form and write the archives.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <system_error>

#include "cbftool.h"

namespace fs = std::filesystem;

namespace cbftool {

namespace {

// A path in single quotes for messages.
std::string Quoted(const fs::path& path) {
    std::string text(1, '\'');
    text.append(path.string()).append(1, '\'');
    return text;
}

struct InputFile {
    std::string name;  // relative path with backslashes
    fs::path path;
    uint64_t size;
};

// Every regular file below `folder` except the tool's own output, by member name; false with a message when a
// name cannot be a member.
bool Walk(const std::string& folder, const std::function<bool(const std::string&)>& isOutput,
          std::vector<InputFile>* files) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        Fail("'" + folder + "' is not a folder");
        return false;
    }
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    std::map<std::string, std::string> byUpper;  // upper-case name -> name, to catch names that differ in case
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (isOutput(fs::weakly_canonical(it->path(), typeError).string())) continue;
        fs::path relative = it->path().lexically_relative(folder);
        std::string name;
        for (const fs::path& part : relative) {
            std::string component = part.string();
            if (component.find('\\') != std::string::npos) {
                Fail(Quoted(it->path()) + ": a backslash in a file name cannot be stored in an archive");
                return false;
            }
            if (!name.empty()) name += '\\';
            name += component;
        }
        if (name.size() > 259) {
            Fail(Quoted(it->path()) + ": member name longer than 259 characters");
            return false;
        }
        std::string upper = name;
        for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        auto [at, inserted] = byUpper.emplace(upper, name);
        if (!inserted) {
            Fail("'" + name + "' and '" + at->second + "' differ only in case; archive names do not");
            return false;
        }
        uint64_t size = it->file_size(typeError);
        if (typeError) {
            Fail("cannot read the size of '" + it->path().string() + "': " + typeError.message());
            return false;
        }
        files->push_back({name, it->path(), size});
    }
    if (ec) {
        Fail("cannot walk '" + folder + "': " + ec.message());
        return false;
    }
    std::sort(files->begin(), files->end(), [](const InputFile& a, const InputFile& b) { return a.name < b.name; });
    return true;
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

bool Prepare(const PackOptions& options, const InputFile& file, const std::string& name, bf::PreparedMember* out) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file.path, &bytes)) {
        Fail("cannot read '" + file.path.string() + "'");
        return false;
    }
    *out = bf::PrepareMember(name, bytes.data(), bytes.size(), options.method, options.chunk, options.version);
    return true;
}

}  // namespace

int Pack(const PackOptions& options, const std::string& archive, const std::string& folder) {
    std::vector<InputFile> files;
    std::error_code ec;
    const std::string output = fs::weakly_canonical(archive, ec).string();
    auto isOutput = [&](const std::string& path) { return path == output || path == output + ".partial"; };
    if (!Walk(folder, isOutput, &files)) return 1;
    bf::ArchiveWriter writer;
    std::string error;
    if (!writer.Create(archive, options.version, &error)) return Fail(error);
    Progress progress("pack");
    uint64_t bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        bf::PreparedMember member;
        if (!Prepare(options, files[i], files[i].name, &member)) return 1;
        if (!writer.Add(member, &error)) return Fail(error);
        bytes += files[i].size;
        progress.Update(i + 1, files.size(), bytes);
    }
    if (!writer.Finish(&error)) return Fail(error);
    return 0;
}

int Disks(const PackOptions& options, const std::string& prefix, const std::string& folder) {
    std::vector<InputFile> files;
    std::error_code ec;
    const std::string output = fs::weakly_canonical(prefix, ec).string();
    // PREFIXnn.cbf (and its partial form) from an earlier run inside the payload folder is not payload.
    auto isOutput = [&](const std::string& path) {
        if (path.compare(0, output.size(), output) != 0) return false;
        size_t at = output.size();
        while (at < path.size() && path[at] >= '0' && path[at] <= '9') ++at;
        std::string rest = path.substr(at);
        return at > output.size() && (rest == ".cbf" || rest == ".cbf.partial");
    };
    if (!Walk(folder, isOutput, &files)) return 1;
    if (files.empty()) return Fail("'" + folder + "' holds no files");
    // The setup finds a disk's files by listing its folder, and a listing skips names over 255 characters: such a
    // file would be packed but never installed.
    constexpr size_t kListedName = 255;
    for (const InputFile& file : files) {
        if (std::strlen("disk00\\") + file.name.size() > kListedName)
            return Fail("'" + file.name + "': with its disk folder the member name is longer than " +
                        std::to_string(kListedName) + " characters, which the setup cannot list and so never installs");
    }
    Progress progress("disks");
    std::string error;
    int disk = 0;
    bf::ArchiveWriter* writer = nullptr;
    std::vector<std::unique_ptr<bf::ArchiveWriter>> writers;
    auto diskName = [](int n) {
        char text[32];
        std::snprintf(text, sizeof(text), "disk%02d\\", n);
        return std::string(text);
    };
    auto startDisk = [&]() -> bool {
        if (writer && !writer->Finish(&error)) return false;
        ++disk;
        char number[16];
        std::snprintf(number, sizeof(number), "%02d", disk);
        writers.push_back(std::make_unique<bf::ArchiveWriter>());
        writer = writers.back().get();
        return writer->Create(prefix + number + ".cbf", options.version, &error);
    };
    if (!startDisk()) return Fail(error);
    uint64_t bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        bf::PreparedMember member;
        if (!Prepare(options, files[i], diskName(disk) + files[i].name, &member)) return 1;
        uint64_t grown =
            writer->SizeSoFar() + member.stored.size() + bf::DirectoryEntryBytes(member.name, options.version);
        if (grown > options.diskSize && writer->Count() > 0) {
            if (!startDisk()) return Fail(error);
            member.name = diskName(disk) + files[i].name;
        }
        if (member.name.size() > kListedName)
            return Fail("'" + member.name + "': member name longer than " + std::to_string(kListedName) +
                        " characters, which the setup cannot list");
        if (!writer->Add(member, &error)) return Fail(error);
        bytes += files[i].size;
        progress.Update(i + 1, files.size(), bytes);
    }
    if (!writer->Finish(&error)) return Fail(error);
    std::printf("%d disk archive%s\n", disk, disk == 1 ? "" : "s");
    return 0;
}

}  // namespace cbftool
