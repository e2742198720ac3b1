// The settings of a distribution's strings that decide where the setup writes, what it records and what it later
// removes. Start-up refuses media whose settings fail here, and the tools that make and check media report the
// same faults, so that a distribution that passes them cannot lead the setup outside the game's own folder.
#pragma once

#include <cstdint>

// One setting of the current table the setup cannot work with.
struct MLSettingFault {
    int32_t id;          // the string
    const char* reason;  // why, in English: "is missing", "leads out of its folder with \"..\"" ...
};

// Why a text is not a name inside a folder (a relative path of plain names: no drive, no leading backslash, no
// component of dots alone such as "." or ".."); null when it is one.
const char* ML_InsideNameFault(const char* text);

// Checks the current table: the game program (400), the game folder (404) and the uninstaller's file name (407) must
// be names inside the installation folder; the uninstall entry's name (401) a plain name of its own; the disk count
// (309), when the data gives one, a positive number. Writes up to `max` faults and answers how many there are.
int32_t ML_CheckSettings(MLSettingFault* faults, int32_t max);

// The most faults ML_CheckSettings finds: one per setting it checks.
constexpr int32_t ML_MAX_SETTING_FAULTS = 5;

// "string 404 (game folder appended to the chosen folder) reads "..\x" and leads out of its folder with ".."": a
// fault said in one line, the string's text quoted (cut when long), composed into `text` of `size` bytes.
void ML_DescribeSettingFault(const MLSettingFault& fault, char* text, int32_t size);
