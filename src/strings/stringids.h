// The catalogue of string ids the setup reads. The data file and the language files must use these numbers; the
// program names them here and never writes a bare id. One list gives both the names the program uses and the
// table that tells, for each id, how the setup reads it (a text, a number, a file name), so tools that check a
// distribution's strings read the same knowledge as the setup instead of a copy of it.
#pragma once

#include <cstdint>

// How the setup reads a string of the catalogue.
enum MLStringKind : uint8_t {
    ML_KIND_TEXT,           // shown to the user
    ML_KIND_FORMAT,         // shown to the user, used as a format with one integer argument
    ML_KIND_PICTURE,        // image file opened through BigFile; empty: no picture
    ML_KIND_PROGRAM,        // program file in BigFile; exactly "none" (small letters only): no program
    ML_KIND_OPTIONAL_FILE,  // file in BigFile; "NONE" in any case, or empty: no file
    ML_KIND_FILE,           // file in BigFile; empty: no file
    ML_KIND_SETTING,        // a text the setup uses (names, folders, registry values, link targets)
    ML_KIND_NUMBER,         // read with ML_GetNumber: an optional minus sign and digits only
};

// clang-format off
// X(name, id, kind, what the setup does with it). Grouped as the wizard meets them.
#define ML_STRING_CATALOGUE(X) \
    /* Menu buttons. */ \
    X(STR_MENU_PLAY, 1, ML_KIND_TEXT, "label of the menu button play") \
    X(STR_MENU_INSTALL, 2, ML_KIND_TEXT, "label of the menu button install") \
    X(STR_MENU_UNINSTALL, 3, ML_KIND_TEXT, "label of the menu button uninstall") \
    X(STR_MENU_WEB, 4, ML_KIND_TEXT, "label of the menu button web") \
    X(STR_MENU_QUIT, 5, ML_KIND_TEXT, "label of the menu button quit") \
    X(STR_MENU_EXTRA_LINK, 9, ML_KIND_TEXT, "label of the menu button extra link") \
    /* Labels of Next and Previous. */ \
    X(STR_NEXT_START_COPY, 10, ML_KIND_TEXT, "label of Next on the ready page") \
    X(STR_NEXT_ACCEPT, 11, ML_KIND_TEXT, "label of Next on the licence page") \
    X(STR_NEXT_OK, 12, ML_KIND_TEXT, "label of Next on the finished and cancelled pages; the toolkit's Ok") \
    X(STR_NEXT, 13, ML_KIND_TEXT, "label of Next on the ordinary pages") \
    X(STR_PREVIOUS, 14, ML_KIND_TEXT, "label of Previous") \
    X(STR_NEXT_CANCEL_COPY, 15, ML_KIND_TEXT, "label of Next on the copying page; the toolkit's Cancel") \
    /* Start pages. */ \
    X(STR_START_INSTALL, 20, ML_KIND_TEXT, "start page text in install mode") \
    X(STR_START_AFTER_INSTALL, 21, ML_KIND_TEXT, "start page text after installing") \
    X(STR_START_MAINTENANCE, 22, ML_KIND_TEXT, "start page text in maintenance mode") \
    /* Status line texts of the pages. */ \
    X(STR_STATUS_START, 29, ML_KIND_TEXT, "status line of the start page") \
    X(STR_STATUS_WELCOME, 39, ML_KIND_TEXT, "status line of the welcome page") \
    X(STR_STATUS_LICENCE, 49, ML_KIND_TEXT, "status line of the licence page") \
    X(STR_STATUS_DESTINATION, 59, ML_KIND_TEXT, "status line of the destination page") \
    X(STR_STATUS_SHORTCUTS, 69, ML_KIND_TEXT, "status line of the shortcut page") \
    X(STR_STATUS_READY, 89, ML_KIND_TEXT, "status line of the ready page") \
    X(STR_STATUS_FINISHED, 98, ML_KIND_TEXT, "status line of the finished page without extra programs") \
    X(STR_STATUS_FINISHED_EXTRAS, 99, ML_KIND_TEXT, "status line of the finished page with extra programs") \
    X(STR_STATUS_COPYING, 119, ML_KIND_TEXT, "status line of the copying page") \
    X(STR_STATUS_EXTRA_PROGRAM, 129, ML_KIND_TEXT, "status line of the extra-program page") \
    X(STR_STATUS_COMPONENT, 139, ML_KIND_TEXT, "status line of the component page") \
    X(STR_STATUS_FAILED, 199, ML_KIND_TEXT, "status line of the failed page") \
    /* Page texts. */ \
    X(STR_WELCOME_TEXT, 30, ML_KIND_TEXT, "welcome page text") \
    X(STR_WELCOME_TEXT2, 31, ML_KIND_TEXT, "second welcome page text") \
    X(STR_LICENCE_HEADING, 40, ML_KIND_TEXT, "licence page heading") \
    X(STR_DESTINATION_HEADING, 50, ML_KIND_TEXT, "destination page heading") \
    X(STR_NO_SPACE, 55, ML_KIND_TEXT, "first line of the not-enough-space message") \
    X(STR_NO_SPACE_FORMAT, 56, ML_KIND_FORMAT, "second line of the not-enough-space message") \
    X(STR_FREE, 57, ML_KIND_TEXT, "word after a drive's free megabytes; the toolkit's free") \
    X(STR_PATH_TOO_LONG, 58, ML_KIND_TEXT, "message of an installation folder whose path is too long") \
    X(STR_SHORTCUTS_TEXT, 60, ML_KIND_TEXT, "shortcut page text") \
    X(STR_SHORTCUTS_DESKTOP, 61, ML_KIND_TEXT, "desktop link option") \
    X(STR_SHORTCUTS_GROUP, 62, ML_KIND_TEXT, "program group option") \
    X(STR_READY_TEXT, 80, ML_KIND_TEXT, "ready page text") \
    X(STR_READY_TEXT2, 81, ML_KIND_TEXT, "second ready page text") \
    X(STR_FINISHED_TEXT, 90, ML_KIND_TEXT, "finished page text") \
    X(STR_FINISHED_EXTRA_PROGRAM, 92, ML_KIND_TEXT, "finished page text with the extra program only") \
    X(STR_FINISHED_COMPONENT, 93, ML_KIND_TEXT, "finished page text with the component only") \
    X(STR_FINISHED_BOTH, 94, ML_KIND_TEXT, "finished page text with both extra programs") \
    X(STR_COPY_FILE_CAPTION, 110, ML_KIND_TEXT, "caption above the file bar") \
    X(STR_COPY_TOTAL_CAPTION, 111, ML_KIND_TEXT, "caption above the total bar") \
    X(STR_DISK_REQUEST_TITLE, 116, ML_KIND_TEXT, "title of the disk request") \
    X(STR_DISK_DAMAGED, 117, ML_KIND_FORMAT, "message of a damaged disk archive, with the disk's number") \
    X(STR_EXTRA_TEXT, 120, ML_KIND_TEXT, "extra-program page text") \
    X(STR_EXTRA_TEXT2, 121, ML_KIND_TEXT, "second extra-program page text") \
    X(STR_EXTRA_TEXT3, 122, ML_KIND_TEXT, "third extra-program page text") \
    X(STR_EXTRA_OPTION, 123, ML_KIND_TEXT, "extra-program option") \
    X(STR_EXTRA_HEADING, 125, ML_KIND_TEXT, "extra-program page heading") \
    X(STR_COMPONENT_TEXT, 130, ML_KIND_TEXT, "component page text") \
    X(STR_COMPONENT_OPTION, 131, ML_KIND_TEXT, "component option") \
    X(STR_COMPONENT_TEXT2, 132, ML_KIND_TEXT, "second component page text") \
    X(STR_NO_COMPONENT_TEXT, 135, ML_KIND_TEXT, "component page text when none is shipped") \
    X(STR_NO_COMPONENT_TEXT2, 136, ML_KIND_TEXT, "second component page text when none is shipped") \
    X(STR_UNINSTALL_TEXT, 140, ML_KIND_TEXT, "uninstall confirmation text") \
    X(STR_UNINSTALL_OPTION, 141, ML_KIND_TEXT, "uninstall confirmation option") \
    X(STR_REMOVED_TEXT, 160, ML_KIND_TEXT, "removed page text") \
    X(STR_REMOVED_TEXT2, 161, ML_KIND_TEXT, "second removed page text") \
    X(STR_REMOVED_TEXT3, 162, ML_KIND_TEXT, "third removed page text") \
    X(STR_CANCELLED_TEXT, 170, ML_KIND_TEXT, "cancelled page text") \
    X(STR_FAILED_TEXT, 190, ML_KIND_TEXT, "failed page text") \
    X(STR_FAILED_WRITE, 191, ML_KIND_TEXT, "failed page reason: a file or record not written (%s path, %s system message)") \
    X(STR_FAILED_READ, 192, ML_KIND_TEXT, "failed page reason: a file not read from its disk (%s its name)") \
    X(STR_FAILED_NAME, 193, ML_KIND_TEXT, "failed page reason: a file name that cannot be installed (%s the name)") \
    X(STR_FAILED_DAMAGED, 194, ML_KIND_TEXT, "failed page reason: a damaged file on its disk (%s its name)") \
    X(STR_NO_COMPONENT_LINK, 304, ML_KIND_TEXT, "label of the component page's link when none is shipped") \
    /* Picture file names. */ \
    X(STR_PICTURE_BACKGROUND, 200, ML_KIND_PICTURE, "background picture and first header picture") \
    X(STR_HEADER_START, 201, ML_KIND_PICTURE, "header picture of the start pages") \
    X(STR_HEADER_WELCOME, 202, ML_KIND_PICTURE, "header picture of the welcome page") \
    X(STR_HEADER_LICENCE, 203, ML_KIND_PICTURE, "header picture of the licence page") \
    X(STR_HEADER_DESTINATION, 204, ML_KIND_PICTURE, "header picture of the destination page") \
    X(STR_HEADER_SHORTCUTS, 205, ML_KIND_PICTURE, "header picture of the shortcut page") \
    X(STR_HEADER_EXTRA_PROGRAM, 207, ML_KIND_PICTURE, "header picture of the extra-program page") \
    X(STR_HEADER_COMPONENT, 208, ML_KIND_PICTURE, "header picture of the component page") \
    X(STR_HEADER_READY, 209, ML_KIND_PICTURE, "header picture of the ready page") \
    X(STR_HEADER_COPYING, 210, ML_KIND_PICTURE, "header picture of the copying page") \
    X(STR_HEADER_FINISHED, 211, ML_KIND_PICTURE, "header picture of the finished page, no extra program") \
    X(STR_HEADER_FINISHED_EXTRA_PROGRAM, 212, ML_KIND_PICTURE, "header picture of the finished page, extra program") \
    X(STR_HEADER_FINISHED_COMPONENT, 213, ML_KIND_PICTURE, "header picture of the finished page, component only") \
    X(STR_HEADER_STOPPED, 214, ML_KIND_PICTURE, "header picture of the failed, cancelled and uninstall pages") \
    X(STR_HEADER_REMOVED, 222, ML_KIND_PICTURE, "header picture of the removed page") \
    /* Start-up after an interrupted installation or removal (system message boxes). */ \
    X(STR_RECOVERY_INSTALL, 240, ML_KIND_TEXT, "question after an interrupted installation: Yes finish, No remove, Cancel quit") \
    X(STR_RECOVERY_REMOVAL, 241, ML_KIND_TEXT, "question after an interrupted removal: OK finish, Cancel quit") \
    X(STR_RECOVERY_FAILED, 242, ML_KIND_TEXT, "message when an interrupted installation could not be finished or removed") \
    X(STR_NO_OPENER, 243, ML_KIND_TEXT, "message when nothing opens web addresses (%s the address)") \
    X(STR_FILE_DAMAGED, 244, ML_KIND_TEXT, "disk request of a damaged file: OK reads again (%s the file, %s the disk's number)") \
    /* Settings. */ \
    X(STR_WINDOW_TITLE, 300, ML_KIND_SETTING, "window title") \
    X(STR_EXTRA_PROGRAM, 301, ML_KIND_PROGRAM, "extra program run after installing") \
    X(STR_COMPONENT_PROGRAM, 302, ML_KIND_OPTIONAL_FILE, "component program") \
    X(STR_COMPONENT_FOLDER, 303, ML_KIND_SETTING, "folder of the component program and its files") \
    X(STR_COMPONENT_LINK_TARGET, 305, ML_KIND_SETTING, "target of the component page's link") \
    X(STR_REQUIRED_SPACE, 308, ML_KIND_NUMBER, "required free space in megabytes") \
    X(STR_DISK_COUNT, 309, ML_KIND_NUMBER, "count of disk archives") \
    X(STR_GAME_PROGRAM, 400, ML_KIND_SETTING, "game program in the installation folder") \
    X(STR_UNINSTALL_NAME, 401, ML_KIND_SETTING, "name of the uninstall entry and the main link") \
    X(STR_DISPLAY_NAME, 402, ML_KIND_SETTING, "display name of the uninstall entry") \
    X(STR_GAME_FOLDER, 404, ML_KIND_SETTING, "game folder appended to the chosen folder") \
    X(STR_PROGRAM_GROUP, 405, ML_KIND_SETTING, "name of the program group") \
    X(STR_UNINSTALLER_FILE, 407, ML_KIND_SETTING, "file name of the setup's copy in the installation folder") \
    X(STR_UNINSTALL_LINK, 408, ML_KIND_SETTING, "name of the uninstall link") \
    X(STR_LINK1_TARGET, 409, ML_KIND_SETTING, "target of extra link 1") \
    X(STR_LINK1_NAME, 410, ML_KIND_SETTING, "name of extra link 1") \
    X(STR_LINK1_ICON_FILE, 411, ML_KIND_OPTIONAL_FILE, "icon file of extra link 1") \
    X(STR_INSTALL_PATH_VALUE, 413, ML_KIND_SETTING, "product key value holding the installation folder") \
    X(STR_LINK2_NAME, 414, ML_KIND_SETTING, "name of extra link 2; empty: no link") \
    X(STR_LINK2_TARGET, 415, ML_KIND_SETTING, "target of extra link 2 in the installation folder") \
    X(STR_LINK2_ARGUMENTS, 416, ML_KIND_SETTING, "arguments of extra link 2") \
    X(STR_LINK2_ICON_FILE, 417, ML_KIND_FILE, "icon file of extra link 2") \
    X(STR_VERSION_NAME, 420, ML_KIND_SETTING, "main version name") \
    X(STR_VERSION_LINE, 421, ML_KIND_NUMBER, "main version line") \
    X(STR_VERSION_DATE, 422, ML_KIND_SETTING, "main version date") \
    X(STR_MARKETING_LINE, 423, ML_KIND_NUMBER, "marketing line") \
    X(STR_DISTRIBUTION, 424, ML_KIND_NUMBER, "distribution") \
    X(STR_PATCH_VERSION, 425, ML_KIND_NUMBER, "patch version") \
    X(STR_PATCH_NAME, 426, ML_KIND_SETTING, "patch version name") \
    X(STR_LINK3_NAME, 430, ML_KIND_SETTING, "name of extra link 3") \
    X(STR_LINK3_TARGET, 431, ML_KIND_SETTING, "target of extra link 3 and of the extra-link menu button") \
    X(STR_LINK3_ICON_NAME, 433, ML_KIND_SETTING, "icon name of extra link 3 in the installation folder") \
    X(STR_LINK3_ICON_FILE, 33, ML_KIND_FILE, "icon file of extra link 3") \
    /* The fallback of every id without text. */ \
    X(STR_FALLBACK, 1000, ML_KIND_TEXT, "fallback text of every id without text")
// clang-format on

enum MLStringId : int32_t {
#define ML_STRING_ID(name, id, kind, use) name = id,
    ML_STRING_CATALOGUE(ML_STRING_ID)
#undef ML_STRING_ID
};

// One string of the catalogue.
struct MLStringInfo {
    int32_t id;
    MLStringKind kind;
    const char* use;  // what the setup does with it, for messages about it
};

inline constexpr MLStringInfo ML_STRING_INFO[] = {
#define ML_STRING_INFO_ROW(name, id, kind, use) {id, kind, use},
    ML_STRING_CATALOGUE(ML_STRING_INFO_ROW)
#undef ML_STRING_INFO_ROW
};
constexpr int ML_STRING_INFO_COUNT = static_cast<int>(sizeof ML_STRING_INFO / sizeof ML_STRING_INFO[0]);

// The message of the disk request for disk `disk` (1, 2, 3 ...): ids 310, 311, 312 ...
constexpr int32_t STR_DISK_REQUEST_BASE = 309;
constexpr int32_t STR_DiskRequest(int32_t disk) {
    return STR_DISK_REQUEST_BASE + disk;
}

// The catalogue's entry of an id. The messages of the disk requests belong to it for the disks 1 to `diskCount`
// (the count string 309 gives), all answered by one entry that carries the first one's id; any other id the
// setup never reads answers null.
const MLStringInfo* ML_FindStringInfo(int32_t id, int32_t diskCount);

// The BigFile name a string of a file kind names, given its text; null when the text says "no file" or the kind
// names no file. A program kind names a file whatever else it holds: only "none" leaves the program out.
const char* ML_NamedFile(MLStringKind kind, const char* text);
