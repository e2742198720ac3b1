// Building media from a publisher's files: the payload over the disk archives, everything the setup reads by name
// into setup.cbf, the program beside them; then the whole is checked and takes its name.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/manifest.h"
#include "fonts.h"
#include "mkmedia.h"
#include "platform/platform.h"
#include "system/system.h"

namespace fs = std::filesystem;

namespace mkmedia {

namespace {

// The fonts the setup loads by name before and besides the language's own.
const char* const kSetupFonts[] = {"tahoma08.fnt", "tahoma15.fnt"};

// Collects the files of a folder as members below `prefix` (empty, or a folder name with its backslash).
bool Gather(const std::string& folder, const std::string& prefix, std::vector<cbfpack::InputFile>* members,
            std::string* error) {
    std::vector<cbfpack::InputFile> files;
    if (!cbfpack::Walk(folder, nullptr, &files, error)) return false;
    for (cbfpack::InputFile& file : files) {
        file.name = prefix + file.name;
        members->push_back(std::move(file));
    }
    return true;
}

bool WriteSetupArchive(const std::string& path, const std::vector<cbfpack::InputFile>& members, std::string* error) {
    bf::ArchiveWriter writer;
    if (!writer.Create(path, 1, error)) return false;
    cbfpack::Progress progress("setup.cbf");
    uint64_t bytes = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        std::vector<uint8_t> content;
        if (!cbfpack::ReadWhole(members[i].path, &content)) {
            *error = "cannot read '" + members[i].path.string() + "'";
            return false;
        }
        bf::PreparedMember member = bf::PrepareMember(members[i].name, content.data(), content.size(),
                                                      bf::PackMethod::Auto, bf::kDefaultChunkSize, 1);
        if (!writer.Add(member, error)) return false;
        bytes += content.size();
        progress.Update(i + 1, members.size(), bytes);
    }
    return writer.Finish(error);
}

std::string Megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / double(1 << 20));
    return text;
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

int Build(const Inputs& in, const std::string& out) {
    std::error_code ec;
    // The inputs, all named before anything is made.
    int missing = 0;
    auto need = [&](const std::string& path, bool folder, const char* what) {
        const bool ok = !path.empty() && (folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec));
        if (!ok) missing += Fail(std::string(what) + " '" + path + "' is not " + (folder ? "a folder" : "a file"));
    };
    need(in.program, false, "--program");
    need(in.payload, true, "--payload");
    need(in.data, false, "--data");
    need(in.languages, true, "--languages");
    need(in.icons, true, "--icons");
    if (!in.pictures.empty()) need(in.pictures, true, "--pictures");
    if (missing) return 1;
    const fs::path target = fs::weakly_canonical(fs::absolute(out, ec), ec);
    if (fs::exists(target, ec) && (!fs::is_directory(target, ec) || !fs::is_empty(target, ec)))
        return Fail("'" + out + "' already exists and is not an empty folder; give a new one");
    // The setup composes its folder and a file's name in 260 characters; the media are checked in a folder whose
    // name is 15 characters longer.
    const std::string windowsPath = plat::HostToWindowsPath(target.string());
    if (windowsPath.size() + 15 + kRoomForNames >= 260)
        return Fail("the path of the media folder ('" + windowsPath + "', " + std::to_string(windowsPath.size()) +
                    " characters) leaves too little room for file names below 260 characters; choose a shorter one");
    for (const std::string& input : {in.payload, in.languages, in.icons, in.pictures})
        if (!input.empty() && IsInside(target, fs::weakly_canonical(input, ec)))
            return Fail("the media folder '" + out + "' lies inside the input folder '" + input + "'");

    // The payload, refused whole when any file could not be installed.
    std::vector<cbfpack::InputFile> payload;
    std::string error;
    if (!cbfpack::Walk(in.payload, nullptr, &payload, &error)) return Fail(error);
    if (payload.empty()) return Fail("the payload '" + in.payload + "' holds no files");
    const std::vector<std::string> problems = cbfpack::PayloadProblems(payload);
    for (const std::string& problem : problems) Fail("payload " + problem);
    if (!problems.empty())
        return Fail(std::to_string(problems.size()) + " payload file" + (problems.size() == 1 ? "" : "s") +
                    " cannot be installed by the setup; nothing was made");
    for (const cbfpack::InputFile& file : payload)
        if (cbfpack::InstalledPath(file.name) == INST_MANIFEST_NAME)
            return Fail("the payload holds '" + file.name + "', the name of the manifest the setup installs beside "
                        "it; rename the file");
    uint64_t payloadBytes = 0;
    for (const cbfpack::InputFile& file : payload) payloadBytes += file.size;
    // The data file's own faults are found before the payload is packed, which may take long.
    if (!CheckDataFile(in.data, in.diskCount, payloadBytes + fs::file_size(in.program, ec)))
        return Fail("the data file '" + in.data + "' would not work; nothing was made");

    // Everything is made in a folder beside the target, which takes the target's name only at the end.
    fs::create_directories(target.parent_path(), ec);
    std::string work = target.string() + ".partial-XXXXXX";
    if (!mkdtemp(work.data())) return Fail("cannot make a folder beside '" + out + "'");
    // A scratch folder is private; the media are for everyone to read (the creation mask still applies).
    const mode_t mask = umask(0);
    umask(mask);
    fs::permissions(work, fs::perms(0777 & ~mask), ec);
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } cleanup{work};

    cbfpack::DiskOptions options;
    options.version = 0;
    options.diskSize = in.diskCount > 0 ? 0 : in.diskSize;
    options.diskCount = in.diskCount;
    options.methodFor = in.methodFor;
    std::vector<cbfpack::Digest> digests;
    options.digests = &digests;
    std::vector<cbfpack::DiskReport> disks;
    if (!cbfpack::WriteDisks(options, work + "/disk", payload, &disks, &error)) return Fail(error);
    // The manifest of the payload, taken from the bytes that were packed, goes into setup.cbf.
    const std::string manifest = cbfpack::ManifestText(payload, digests);
    const std::string manifestPath = work + "/manifest/" + INST_MANIFEST_NAME;
    if (!WriteFile(manifestPath, manifest, &error)) return Fail(error);

    // The setup archive.
    std::vector<cbfpack::InputFile> members;
    members.push_back({"Data.txt", in.data, fs::file_size(in.data, ec), ""});
    members.push_back({INST_MANIFEST_NAME, manifestPath, manifest.size(), ""});
    if (!Gather(in.languages, "Languages\\", &members, &error) || !Gather(in.icons, "Icons\\", &members, &error) ||
        (!in.pictures.empty() && !Gather(in.pictures, "", &members, &error)))
        return Fail(error);
    for (const char* font : kSetupFonts) {
        bool given = false;
        for (const cbfpack::InputFile& member : members)
            given = given || StrUpperCopy(member.name) == StrUpperCopy(font);
        if (given) continue;
        std::string bytes;
        const std::string path = work + "/fonts/" + font;
        const FontFace& face = std::string(font) == "tahoma08.fnt" ? kTextFace : kHeadingFace;
        if (!MakeFontFile(face, &bytes, &error) || !WriteFile(path, bytes, &error)) return Fail(error);
        std::printf("mkmedia: %s is not among the pictures: made from the system face \"%s\"\n", font, face.family);
        members.push_back({font, path, bytes.size(), ""});
    }
    const std::vector<std::string> clashes = cbfpack::MemberProblems(members);
    for (const std::string& clash : clashes) Fail("setup.cbf: " + clash);
    if (!clashes.empty()) return 1;
    if (!WriteSetupArchive(work + "/setup.cbf", members, &error)) return Fail(error);
    fs::remove_all(work + "/fonts", ec);
    fs::remove_all(work + "/manifest", ec);

    // The program, executable as it came; a Windows program keeps its extension, which Windows runs it by.
    std::string extension = fs::path(in.program).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string programName = extension == ".exe" ? "setup.exe" : "setup";
    const std::string program = work + "/" + programName;
    if (!fs::copy_file(in.program, program, fs::copy_options::overwrite_existing, ec))
        return Fail("cannot copy the setup program '" + in.program + "': " + ec.message());
    fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);

    const uint64_t setupBytes = fs::file_size(program, ec), archiveBytes = fs::file_size(work + "/setup.cbf", ec);
    if (!Check(work, disks, payloadBytes + setupBytes + archiveBytes))
        return Fail("the media would not work; nothing was made");

    if (fs::exists(target, ec)) fs::remove(target, ec);
    fs::rename(work, target, ec);
    if (ec) return Fail("cannot name the media '" + out + "': " + ec.message());
    cleanup.path.clear();

    std::printf("mkmedia: made %s\n", target.string().c_str());
    std::printf("  %-12s %12" PRIu64 " bytes  the setup program\n", programName.c_str(), setupBytes);
    std::printf("  %-12s %12" PRIu64 " bytes  %zu files: Data.txt, manifest, languages, skin images, fonts, pictures\n",
                "setup.cbf", archiveBytes, members.size());
    std::printf("  %-16s %8zu bytes  inside setup.cbf: the SHA-256 of every payload file\n", INST_MANIFEST_NAME,
                manifest.size());
    for (const cbfpack::DiskReport& disk : disks)
        std::printf("  %-12s %12" PRIu64 " bytes  %zu files, %s installed\n",
                    fs::path(disk.archive).filename().string().c_str(), disk.archiveBytes, disk.files,
                    Megabytes(disk.contentBytes).c_str());
    std::printf("  payload: %zu files, %s on %zu disk%s\n", payload.size(), Megabytes(payloadBytes).c_str(),
                disks.size(), disks.size() == 1 ? "" : "s");
    return 0;
}

}  // namespace mkmedia
