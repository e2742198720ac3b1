// The multi-language string database: a table of 1001 numbered strings (ids 0 to 1000) filled from definition
// files ("Data.txt" and one file per language) and read by number as text or as a decimal number. Entry 1000 is
// the fallback every lookup of a missing or out-of-range id yields. The ids the setup reads are in stringids.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Number of table entries and the id of the fallback entry.
constexpr int32_t ML_STRING_COUNT = 1001;
constexpr int32_t ML_FALLBACK_ID = 1000;

// Size of the buffer in which the message of a failed load is composed (terminator included).
constexpr int ML_ERROR_SIZE = 512;

// Caption of the system message box that reports a failed load.
constexpr const char* ML_ERROR_CAPTION = "Error loading multi-language database";

// The entry's text; for an id outside 0..1000 or an entry without text, the text of entry 1000 (the empty text
// when even that has none). Never null.
const char* ML_GetString(int32_t id);

// As ML_GetString, answering the text's length and giving the text through `text` (when not null).
int32_t ML_GetStringLen(int32_t id, const char** text);

// Reads the entry (or the fallback) as a decimal number: 1 and the number, or 0 with `number` unchanged. An id
// outside 0..1000 fails at once without consulting the fallback.
int ML_GetNumber(int32_t id, int32_t* number);

// 1 when the entry holds a text of its own (the empty text included), 0 when it has none or the id lies outside
// 0..1000. Lets tools tell a stored text from the fallback.
int ML_HasText(int32_t id);

// The entry's own text, or `english` when the table has none: the texts added to the setup after distributions
// were made keep an English text built in for the media that lack them.
const char* ML_GetTextOr(int32_t id, const char* english);

// Copies `text` into `out` (at most `size` bytes, always ended) with its "%s" marks filled by `values` in turn
// and "%%" as a percent sign; every other mark stays as it is, so a translation can never make the text read
// more than it is given.
void ML_FillText(char* out, size_t size, const char* text, std::initializer_list<const char*> values);

// Replaces the entry's text with a copy of `text`, or leaves it without text when `text` is null. Ids outside
// 0..1000 are ignored.
void ML_SetString(int32_t id, const char* text);

// Leaves every entry without text.
void ML_FreeAll();

// Clears the table, sets entry 1000 to the empty text, then loads the file. 1 if the whole file was read.
int ML_LoadDatabase(const char* fileName, const char* languageCode);

// Loads a file over the current table. 1 if the whole file was read.
int ML_LoadLanguage(const char* fileName, const char* languageCode);

// Reads a definition file through BigFile, storing the text lines of `languageCode`. 1 if the whole file was read;
// 0 when it cannot be opened or read (no message), or at the first faulty line, whose message is shown in a system
// message box under ML_ERROR_CAPTION. Strings stored before the faulty line stay.
int ML_LoadDefinition(const char* fileName, const char* languageCode);

// The message of the last failed load as the message box showed it (with its line suffix); empty before any.
const char* ML_GetErrorText();

// Told what a load does, for tools that examine definition files (which strings a file sets and where, which
// defines it never uses, which lines the load passes over). The setup installs none; a load then pays one test of
// a null pointer per event. Lines are numbered from 1.
class MLLoadObserver {
  public:
    virtual ~MLLoadObserver() = default;
    // A text line stored a text for `id`.
    virtual void StringStored(int32_t /*id*/, int /*line*/) {}
    // A define got its number (1, 2, 3 ...). `name` is valid during the call only.
    virtual void DefineAdded(uint32_t /*number*/, const char* /*name*/, int /*line*/) {}
    // A text or a define's value refers to the define.
    virtual void DefineUsed(uint32_t /*number*/, int /*line*/) {}
    // A line whose command the load passes over: another language's text, an id without its colon, an unknown
    // command. `command` is in capitals, without its "#", valid during the call only.
    virtual void CommandIgnored(const char* /*command*/, int /*line*/) {}
    // The load stopped at `line` with `message` (the text its message box shows).
    virtual void LoadFailed(int /*line*/, const char* /*message*/) {}
};

// Installs the observer of the loads that follow; null removes it. The caller keeps it alive while installed.
void ML_SetLoadObserver(MLLoadObserver* observer);
