// Small distributions of the setup for whole-program tests: a setup archive with the data file, fonts, skin
// images and a background picture, the language files of the languages asked for, and a copy of `setup` beside
// them. Tests change single files to make the faulty media of each start-up failure.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testmedia {

// A distribution before it is written: relative Windows-style names ("Languages\\GER.txt") and their bytes.
struct Distribution {
    std::map<std::string, std::string> archive;  // members of setup.cbf
    std::map<std::string, std::string> plain;    // files beside the program
    bool withArchive = true;                     // false: no setup.cbf at all
    std::string archiveBytes;                    // when not empty: written as setup.cbf instead of an archive
};

// The window title the demo's data gives a language (string 300 of its language file).
std::string Title(const std::string& code);
// The start page text of install mode in a language (string 20).
std::string StartText(const std::string& code);
// The toolkit labels a language sets: Ok (string 12), Cancel (15) and the word "free" (57).
std::vector<std::string> Labels(const std::string& code);
// A language's string file as the demo writes it.
std::string LanguageFile(const std::string& code);
// The demo's data file: the settings and English texts, with the main version line given.
std::string DataFile(const std::string& versionLine = "0");

// A working distribution with the string file, licence and font of each language code given; the language files
// lie in the setup archive. Fonts are built from a system face once per process (empty when there is none).
Distribution Demo(const std::vector<std::string>& languages);

// Writes the distribution into a host folder (created) with the setup program beside it, and answers the host
// path of that program; "" and the reason in *problem when something could not be written.
std::string Write(const Distribution& distribution, const std::string& hostFolder, std::string* problem = nullptr);

// Host path of the `setup` built with the tests.
std::string SetupProgram();

// The demo distribution as `mkmedia demo --small` makes it (English, German and French), written into `hostFolder`
// (which must not exist yet) with the setup built with the tests. Answers the host path of its program, or "" with
// the reason in *problem when mkmedia is not built or fails.
std::string MkmediaDemo(const std::string& hostFolder, std::string* problem = nullptr);

// A registry hive with an installation of the demo: its uninstall entry (with `uninstaller` as "UninstallString")
// and, when `languageId` is not 0, the version information with that language. Written as the prefix's hive file.
void WriteInstalledHive(const std::string& prefixHostPath, const std::string& uninstaller, int languageId);

// The names in the temporary folder of a prefix.
std::vector<std::string> TempFolderEntries(const std::string& prefixHostPath);

}  // namespace testmedia
