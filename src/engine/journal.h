// The installation journal: a file in the prefix that names, before each is made, everything an installation
// creates (folders, files, links, registry keys), and the settings a second start needs to finish or remove an
// installation that was cut short (kill, power loss). A removal keeps one too, so that a removal cut short is
// finished. The file is removed once the run is complete; one that is still there at start-up was interrupted.
//
// Format: text lines "<kind> <text>\n" in the Western code page. The reader takes the file as hostile: it stops at
// the first line that is cut short or malformed, and every name it gives back has been checked to stay below the
// game folder or the link folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class JournalMode : char { Install = 'I', Removal = 'R' };

// What a second start needs to finish or undo the run.
struct JournalSettings {
    JournalMode mode = JournalMode::Install;
    std::string gameFolder;  // the installation folder, full path without trailing backslash
    std::string language;    // the language code ("ENG")
    int32_t desktopShortcut = 0;
    int32_t programGroup = 0;
    int32_t diskCount = 0;
    int32_t keepSaves = 0;  // removal only
    int32_t keepConfiguration = 0;
};

enum class JournalKind : char {
    Ancestor = 'A',       // a folder made above the game folder (full path)
    Folder = 'D',         // a folder made, below the game folder ("" is the game folder itself)
    File = 'F',           // a file about to be written, below the game folder
    Registry = 'K',       // a registry key about to be written (full key below HKEY_LOCAL_MACHINE)
    DesktopLink = 'S',    // a link about to be written, below the desktop folder
    ProgramsLink = 'P',   // a link about to be written, below the programs folder
    ProgramsFolder = 'Q', // a folder made below the programs folder
};

struct JournalEntry {
    JournalKind kind;
    std::string name;
};

// A journal being written. Notes may come from the copy worker's writer thread and from the main thread.
class InstallJournal {
  public:
    // Files noted between two flushes to the disk. A folder note is flushed at once.
    static constexpr uint32_t kFilesPerFlush = 64;

    InstallJournal() = default;
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Creates the journal file at `path` with the settings and the entries a journal starts with (those of an
    // interrupted run being finished). A journal already there is replaced only once the new one is whole on the
    // disk. False when it cannot be written; the notes are still kept in memory then.
    bool Begin(const char* path, const JournalSettings& settings, const std::vector<JournalEntry>& entries = {});
    // Appends a note; false when the name cannot be journaled (a line break in it, or the file failed).
    bool Note(JournalKind kind, const std::string& name);
    // Puts everything noted on the disk.
    void Flush();
    // The run is complete: the journal is marked so, flushed and deleted.
    void Complete();
    // The run is undone: the journal goes.
    void Discard();

    const JournalSettings& Settings() const { return settings_; }
    std::vector<JournalEntry> Entries() const;
    bool Open() const { return file_ != plat::kNoHandle; }

  private:
    bool Append(const std::string& line, bool flush);
    void Close();

    mutable std::mutex mutex_;
    plat::Handle file_ = plat::kNoHandle;
    std::string path_;
    JournalSettings settings_;
    std::vector<JournalEntry> entries_;
    uint32_t unflushed_ = 0;
};

// What a journal file holds.
struct JournalContents {
    bool valid = false;  // the header was read in full: the settings are usable
    bool complete = false;
    JournalSettings settings;
    std::vector<JournalEntry> entries;
};

// Reads a journal's bytes. Lines after the first one cut short or malformed are ignored, and so are entries whose
// names would leave their folder. Never fails: a hopeless journal gives no entries.
JournalContents JournalParse(const char* data, size_t size);

// Reads the journal file; false when there is none.
bool JournalLoad(const char* path, JournalContents* contents);

// Removes what the entries name and nothing else: files and links, then the folders they made that are now
// empty, deepest first; registry keys only when they are one of the installation's own (`allowedKeys`). A path
// through a symbolic link below the game folder is left alone. True when everything named is gone.
bool JournalUndo(const JournalSettings& settings, const std::vector<JournalEntry>& entries,
                 const std::vector<std::string>& allowedKeys);

// True when `name` is a relative path that stays below its folder: no drive, no leading separator, no empty, "."
// or ".." component.
bool JournalIsBelow(const std::string& name);
