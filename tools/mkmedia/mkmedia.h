// mkmedia: builds the distribution media of the setup: the program, its archive setup.cbf and the disk archives
// disk01.cbf, disk02.cbf, ... in one folder, from a publisher's files ("build") or from the demo's own ("demo").
//
// Layout of the media folder, fixed by what the setup reads at start-up:
//   setup               the setup program; its folder is the source folder
//   setup.cbf           copied to the temporary folder and mounted first. It holds everything start-up and the
//                       wizard read by name: Data.txt, Languages\XXX.txt/.la/.fnt, Icons\*.tga, tahoma08.fnt,
//                       tahoma15.fnt, the pictures and the extra programs. The installation keeps a copy of the
//                       setup and of setup.cbf only, and a later start from there must find all of it again.
//   diskNN.cbf          the payload of disk NN below the folder diskNN\ of its archive; mounted from the source
//                       folder while copying.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"
#include "cbfpack/cbfpack.h"

namespace mkmedia {

// Prints "mkmedia: <message>" on standard error; answers 1 for use as an exit code.
int Fail(const std::string& message);
// Prints "mkmedia: warning: <message>" on standard error.
void Warn(const std::string& message);

// Characters a media folder's path leaves at least for the names below it (the setup composes both in 260).
constexpr size_t kRoomForNames = 60;

// The default size of a disk archive: a CD of 650 MB.
constexpr uint64_t kDefaultDiskSize = 650ull * 1024 * 1024;

// Everything a distribution is made of (host paths).
struct Inputs {
    std::string program;    // the setup program
    std::string payload;    // the game's files, as they are to be installed
    std::string data;       // Data.txt
    std::string languages;  // XXX.txt, XXX.la, XXX.fnt per language
    std::string icons;      // the skin images
    std::string pictures;   // optional: further files of setup.cbf (pictures, fonts, extra programs), by their path
    uint64_t diskSize = kDefaultDiskSize;
    int diskCount = 0;  // instead of diskSize: spread the payload evenly over this many disks
    // How the payload's files are stored; null: each compressed where that makes it smaller.
    std::function<bf::PackMethod(const cbfpack::InputFile&)> methodFor;
};

// Makes the media in `out`, which must not exist yet or be empty: everything is written into a folder beside it
// first and takes the name `out` only when complete and checked. Prints what it wrote. 0, or 1 after messages.
int Build(const Inputs& inputs, const std::string& out);

// Reads the finished media the way the setup does and reports everything that would fail: every archive member,
// the data file and each language file through the string database, every image, font and file a string names
// through the toolkit's and BigFile's own readers. `installedBytes` is what the installation writes. True when
// nothing is wrong; each fault is printed.
bool Check(const std::string& media, const std::vector<cbfpack::DiskReport>& disks, uint64_t installedBytes);

// Checks media against the manifest in their setup.cbf: every file of every disk archive decoded and hashed as the
// setup lists it; each damaged, unreadable, missing or unlisted file is named with its disk. Progress on a terminal.
// 0 when every file matches, 1 after messages.
int Verify(const std::string& media);

// Loads a data file (host path) alone, before anything is built from it: its faults, and the settings that can
// be judged already (string 421; 309 when `disks` is not 0; 308 when `installedBytes` is not 0). True when
// nothing is wrong; each fault is printed.
bool CheckDataFile(const std::string& path, int disks, uint64_t installedBytes);

// Makes the demo distribution ("Selvaran" by "Quorvant"). `small` makes a payload of a few hundred kilobytes
// instead of tens of megabytes, for tests.
int Demo(const std::string& program, const std::string& out, bool small);

// Writes the demo's sources into `folder` (which must not exist or be empty) for "mkmedia build": a starting
// point for a publisher's own media, and what the tests build from.
int Sources(const std::string& folder, bool small);

// The demo's sources written into `folder`: payload\, Data.txt, Languages\, Icons\, Pictures\ (pictures, fonts and
// extra programs). Fills `inputs` with their places, the disk count and the method each payload file is stored
// with; the program is left as it was.
bool MakeDemoSources(const std::string& folder, bool small, Inputs* inputs, std::string* error);

// Text conversions: the definition files and licences are in the Windows Western code page.
std::string Utf8ToWestern(const std::string& text);

// Writes bytes to a host file (creating its folders); false with *error set.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace mkmedia
