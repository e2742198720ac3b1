// The file layer as mltool runs it, with every message box answered by the tool instead of a person.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bigfile/bigfile.h"
#include "mltool.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "system/system.h"

namespace mltool {

namespace {

constexpr const char* kFileNotFoundCaption = "File not found!";

Boxes g_boxes;

// Nobody sits at the tool's message boxes: a missing file is not retried, and the loader's failure message is
// kept for the report.
plat::Answer ToolAnswerer(const char* text, const char* caption, plat::Buttons buttons) {
    const std::string message = text ? text : "";
    if (caption && strcmp(caption, ML_ERROR_CAPTION) == 0) {
        g_boxes.errors.push_back(message);
    } else if (caption && strcmp(caption, kFileNotFoundCaption) == 0) {
        if (!message.empty()) g_boxes.notFound.push_back(message);
        return plat::Answer::Cancel;
    }
    return buttons == plat::Buttons::Ok ? plat::Answer::Ok : plat::Answer::Cancel;
}

}  // namespace

bool StartFiles(const char* folder1, int searchCurrentDir) {
    SysInitParams sys{12, "inst.log", nullptr};
    SysInit(&sys);
    BF_InitParams params{.ArchiveMask = "*.cbf", .Folder1 = folder1, .SearchCurrentDir = searchCurrentDir};
    if (!BF_Init(&params)) {
        fprintf(stderr, "mltool: the file layer cannot start%s%s\n", folder1 ? " over " : "", folder1 ? folder1 : "");
        SysExit();
        return false;
    }
    plat::SetMessageBoxAnswerer(ToolAnswerer);
    ClearBoxes();
    return true;
}

void StopFiles() {
    plat::SetMessageBoxAnswerer(nullptr);
    BF_Exit();
    SysExit();
}

Boxes& RecordedBoxes() {
    return g_boxes;
}

void ClearBoxes() {
    g_boxes = Boxes{};
}

std::string Mount(const char* archive) {
    const int32_t result = BF_AddArchive(archive, 0);
    if (result == BF_OK) return std::string();
    return result == BF_ERR_OPEN ? "cannot be opened" : "not a valid archive";
}

std::string FileLayerName(const std::string& argument) {
    if (!argument.empty() && argument[0] == '/') return plat::HostToWindowsPath(argument);
    // Archive members are named with backslashes only; plain files take either separator.
    std::string name = argument;
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

std::string Escape(const char* text, size_t length, bool doubleBackslashes, size_t limit) {
    std::string line;
    line.reserve(std::min(length, limit) + 8);
    for (size_t i = 0; i < length && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            line += doubleBackslashes ? "\\\\" : "\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 32 || c > 126) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            line += hex;
        } else {
            line += static_cast<char>(c);
        }
    }
    return length > limit ? line + "..." : line;
}

}  // namespace mltool
