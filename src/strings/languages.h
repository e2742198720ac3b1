// The languages the setup knows and the files that make up each one. A distribution holds the data file
// "Data.txt", always read with the code ENG, and in the folder "Languages" a string file (txt), a licence text (la)
// and a font (fnt) per language, each named by the language's code. Start-up reads the data file and the chosen
// language's string file through these names; tools that check a distribution look for the same files.
#pragma once

#include <cstdint>

// One row of the language table.
struct MLLanguage {
    int32_t id;            // stored as "Language" in the version information
    int32_t distribution;  // stored as "Distribution"
    const char* name;      // shown by the language dialog; single-byte Windows Western text
    const char* code;      // three capitals; names the language's files
};

constexpr int ML_LANGUAGE_COUNT = 8;

// Searched in this order: a file name that several rows could match takes the first.
// clang-format off
inline constexpr MLLanguage ML_LANGUAGES[ML_LANGUAGE_COUNT] = {
    {1, 0x315, "English mature", "ENG"},
    {5, 0x316, "US teen", "AME"},
    {2, 0x317, "Deutch", "GER"},
    {3, 0x318, "Italiano", "ITA"},
    {7, 0x315, "Fran\347ais", "FRE"},  // c cedilla
    {8, 0x315, "Espa\361ol", "SPA"},   // n tilde
    {6, 0x324, "Czech", "CZE"},
    {4, 0x325, "Russian", "RUS"},
};
// clang-format on

// The data file, and the language code it is always read with whatever language the user picks.
constexpr const char* ML_DATA_FILE = "Data.txt";
constexpr const char* ML_DATA_LANGUAGE = "ENG";

// The folder of the language files and the extensions of a language's three files.
constexpr const char* ML_LANGUAGE_FOLDER = "Languages";
constexpr const char* ML_EXT_STRINGS = "txt";
constexpr const char* ML_EXT_LICENCE = "la";
constexpr const char* ML_EXT_FONT = "fnt";

// Size of a path buffer, terminator included.
constexpr int ML_PATH_SIZE = 260;

// Builds "Languages\CODE.ext" into `path` (ML_PATH_SIZE characters); 1, or 0 when it does not fit.
int ML_LanguageFile(char* path, const char* code, const char* extension);

// The row whose code a listed string file gives: its file name without the folder, cut at the first full stop and
// taken in capitals ("ger.old.txt" gives GER). -1 when it names no language of the table.
int ML_LanguageOfFile(const char* listedName);

// The row of a code (three letters, any case); -1 when the table has none.
int ML_FindLanguage(const char* code);
