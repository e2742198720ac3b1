// mltool's shared pieces: the file layer started the way the commands need it, loads run without a person at the
// message boxes, and the escaping of texts for a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mltool {

// What the message boxes of one load said: the loader's failure messages and the names the file layer could not
// find (the tool answers its "File not found!" with Cancel, so a missing file never waits for a person).
struct Boxes {
    std::vector<std::string> errors;
    std::vector<std::string> notFound;
};

// Starts the system services and BigFile; from then on every message box is answered by the tool and recorded in
// Boxes(). `folder1` is BigFile's program folder (null for none), `searchCurrentDir` as in BF_InitParams. False
// (after saying why on standard error) when the file layer cannot start.
bool StartFiles(const char* folder1, int searchCurrentDir);
void StopFiles();

// The boxes shown since the last ClearBoxes().
Boxes& RecordedBoxes();
void ClearBoxes();

// Mounts an archive; an empty text when it worked, otherwise why not.
std::string Mount(const char* archive);

// A name given on the command line as BigFile should see it: host paths that begin with "/" become the Windows
// path of that host file; anything else is a name relative to the current folder (or inside a mounted archive),
// with its slashes turned into backslashes as archive members are named.
std::string FileLayerName(const std::string& argument);

// A text fit for one line: bytes outside 32..126 as \xHH, line feed, carriage return and tab as \n, \r and \t,
// and with `doubleBackslashes` a backslash as \\, so the text can be read back. At most `limit` characters of the
// text, then "...".
std::string Escape(const char* text, size_t length, bool doubleBackslashes = true, size_t limit = SIZE_MAX);
inline std::string Escape(const std::string& text) {
    return Escape(text.data(), text.size());
}

// Language codes are taken in capitals, as the loader compares them.

int Dump(const std::string& dataCode, const std::string& languageCode, const std::vector<std::string>& archives,
         const std::string& dataFile, const std::string* languageFile);

int Check(const std::string& dataFile, const std::string& languageFolder, const std::string* media);

}  // namespace mltool
