// The catalogue of string ids the setup reads. The data file and the language files must use these numbers; the
// program names them here and never writes a bare id. Texts are read with ML_GetString, the ids marked "number"
// with ML_GetNumber.
#pragma once

#include <cstdint>

enum MLStringId : int32_t {
    // Menu buttons.
    STR_MENU_PLAY = 1,
    STR_MENU_INSTALL = 2,
    STR_MENU_UNINSTALL = 3,
    STR_MENU_WEB = 4,
    STR_MENU_QUIT = 5,
    STR_MENU_EXTRA_LINK = 9,

    // Labels of Next and Previous.
    STR_NEXT_START_COPY = 10,   // Next on the ready page
    STR_NEXT_ACCEPT = 11,       // Next on the licence page
    STR_NEXT_OK = 12,           // finished page without extras, cancelled page; the toolkit's label 1 "Ok"
    STR_NEXT = 13,              // Next on the ordinary pages
    STR_PREVIOUS = 14,          // Previous
    STR_NEXT_CANCEL_COPY = 15,  // Next on the copying page; the toolkit's label 2 "Cancel"

    // Start pages.
    STR_START_INSTALL = 20,
    STR_START_AFTER_INSTALL = 21,
    STR_START_MAINTENANCE = 22,

    // Status line texts of the pages.
    STR_STATUS_START = 29,
    STR_STATUS_WELCOME = 39,
    STR_STATUS_LICENCE = 49,
    STR_STATUS_DESTINATION = 59,
    STR_STATUS_SHORTCUTS = 69,
    STR_STATUS_READY = 89,
    STR_STATUS_FINISHED = 98,         // finished without extra programs
    STR_STATUS_FINISHED_EXTRAS = 99,  // finished with the extra program, the component or both
    STR_STATUS_COPYING = 119,
    STR_STATUS_EXTRA_PROGRAM = 129,
    STR_STATUS_COMPONENT = 139,
    STR_STATUS_FAILED = 199,

    // Page texts.
    STR_WELCOME_TEXT = 30,
    STR_WELCOME_TEXT2 = 31,
    STR_LICENCE_HEADING = 40,
    STR_DESTINATION_HEADING = 50,
    STR_NO_SPACE = 55,         // first line of the not-enough-space message
    STR_NO_SPACE_FORMAT = 56,  // second line: a format with one integer, the required megabytes
    STR_FREE = 57,             // the word after a drive's free megabytes; the toolkit's label 256 "free"
    STR_SHORTCUTS_TEXT = 60,
    STR_SHORTCUTS_DESKTOP = 61,
    STR_SHORTCUTS_GROUP = 62,
    STR_READY_TEXT = 80,
    STR_READY_TEXT2 = 81,
    STR_FINISHED_TEXT = 90,
    STR_FINISHED_EXTRA_PROGRAM = 92,  // second text with the extra program only
    STR_FINISHED_COMPONENT = 93,      // second text with the component only
    STR_FINISHED_BOTH = 94,           // second text with both
    STR_COPY_FILE_CAPTION = 110,
    STR_COPY_TOTAL_CAPTION = 111,
    STR_DISK_REQUEST_TITLE = 116,
    STR_EXTRA_TEXT = 120,
    STR_EXTRA_TEXT2 = 121,
    STR_EXTRA_TEXT3 = 122,
    STR_EXTRA_OPTION = 123,
    STR_EXTRA_HEADING = 125,
    STR_COMPONENT_TEXT = 130,
    STR_COMPONENT_OPTION = 131,
    STR_COMPONENT_TEXT2 = 132,
    STR_NO_COMPONENT_TEXT = 135,
    STR_NO_COMPONENT_TEXT2 = 136,
    STR_UNINSTALL_TEXT = 140,
    STR_UNINSTALL_OPTION = 141,
    STR_REMOVED_TEXT = 160,
    STR_REMOVED_TEXT2 = 161,
    STR_REMOVED_TEXT3 = 162,
    STR_CANCELLED_TEXT = 170,
    STR_FAILED_TEXT = 190,
    STR_NO_COMPONENT_LINK = 304,  // label of the link on the component page when no component is shipped

    // Picture file names (opened through BigFile).
    STR_PICTURE_BACKGROUND = 200,  // the window's background and the first header picture
    STR_HEADER_START = 201,        // pages 0, 13 and 14
    STR_HEADER_WELCOME = 202,
    STR_HEADER_LICENCE = 203,
    STR_HEADER_DESTINATION = 204,
    STR_HEADER_SHORTCUTS = 205,
    STR_HEADER_EXTRA_PROGRAM = 207,
    STR_HEADER_COMPONENT = 208,
    STR_HEADER_READY = 209,
    STR_HEADER_COPYING = 210,
    STR_HEADER_FINISHED = 211,                // no extra program
    STR_HEADER_FINISHED_EXTRA_PROGRAM = 212,  // extra program only
    STR_HEADER_FINISHED_COMPONENT = 213,      // component only
    STR_HEADER_STOPPED = 214,                 // failed, cancelled and uninstall confirmation pages
    STR_HEADER_REMOVED = 222,

    // Settings.
    STR_WINDOW_TITLE = 300,
    STR_EXTRA_PROGRAM = 301,          // file name in BigFile; exactly "none" disables the extra-program page
    STR_COMPONENT_PROGRAM = 302,      // file name; "NONE" in any case or empty: none is shipped
    STR_COMPONENT_FOLDER = 303,       // folder in BigFile that holds the component program and its files
    STR_COMPONENT_LINK_TARGET = 305,  // opened by the component page's link
    STR_REQUIRED_SPACE = 308,         // number: required free megabytes on the destination drive
    STR_DISK_COUNT = 309,             // number: count of disk archives
    STR_GAME_PROGRAM = 400,           // file name of the game program in the installation folder
    STR_UNINSTALL_NAME = 401,         // name of the uninstall entry and of the main link
    STR_DISPLAY_NAME = 402,           // display name of the uninstall entry; description of the main links
    STR_GAME_FOLDER = 404,            // appended to the folder the user picks
    STR_PROGRAM_GROUP = 405,
    STR_UNINSTALLER_FILE = 407,  // file name of the setup's copy in the installation folder
    STR_UNINSTALL_LINK = 408,    // name of the uninstall link in the group
    STR_LINK1_TARGET = 409,
    STR_LINK1_NAME = 410,
    STR_LINK1_ICON_FILE = 411,     // file in BigFile placed in the folder for the icon; "NONE" or empty: no link
    STR_INSTALL_PATH_VALUE = 413,  // name of the product key's value that holds the installation folder
    STR_LINK2_NAME = 414,          // empty: no link
    STR_LINK2_TARGET = 415,        // file in the installation folder
    STR_LINK2_ARGUMENTS = 416,
    STR_LINK2_ICON_FILE = 417,  // file in BigFile placed in the folder for the icon; empty: 415 is the icon
    STR_VERSION_NAME = 420,
    STR_VERSION_LINE = 421,    // number: main version line; selects the product key
    STR_VERSION_DATE = 422,    // three numbers separated by full stops
    STR_MARKETING_LINE = 423,  // number
    STR_DISTRIBUTION = 424,    // number: used when the language table gives none
    STR_PATCH_VERSION = 425,   // number
    STR_PATCH_NAME = 426,
    STR_LINK3_NAME = 430,       // extra link 3: language id 5 only
    STR_LINK3_TARGET = 431,     // also the target of the extra-link menu button
    STR_LINK3_ICON_NAME = 433,  // file name of its icon in the installation folder
    STR_LINK3_ICON_FILE = 33,   // file in BigFile copied under the name of 433

    // The fallback text of every id without text.
    STR_FALLBACK = 1000,
};

// The message of the disk request for disk `disk` (1, 2, 3 ...): ids 310, 311, 312 ...
constexpr int32_t STR_DISK_REQUEST_BASE = 309;
constexpr int32_t STR_DiskRequest(int32_t disk) {
    return STR_DISK_REQUEST_BASE + disk;
}
