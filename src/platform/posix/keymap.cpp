// Host keys to Windows virtual-key codes. One table keyed by SDL scancode (the key's place on the keyboard);
// letters follow the active layout through the key code, as Windows' own letter codes do.
#include <SDL2/SDL.h>

#include "platform/window.h"

namespace plat {

namespace {

// One row serves both directions: VirtualKeyFromHost searches by scancode,
// HostScancodeFromVirtualKey by virtualKey. A key added here is therefore known to both at once.
struct KeyEntry {
    SDL_Scancode scancode;
    // Not unique across rows: both Shift keys carry 0x10, and Return and keypad Enter both carry
    // 0x0D.
    uint8_t virtualKey;
    uint8_t withoutNumLock;  // the code of a keypad key while Num Lock is off; 0 = the same as virtualKey
};

// Each scancode appears once, so row order does not affect the search by scancode. The search by
// virtual key takes the first match, so where rows share a code the preferred key must stand
// first: Return before keypad Enter, the left modifiers before the right ones.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0},
    {SDL_SCANCODE_B, 'B', 0},
    {SDL_SCANCODE_C, 'C', 0},
    {SDL_SCANCODE_D, 'D', 0},
    {SDL_SCANCODE_E, 'E', 0},
    {SDL_SCANCODE_F, 'F', 0},
    {SDL_SCANCODE_G, 'G', 0},
    {SDL_SCANCODE_H, 'H', 0},
    {SDL_SCANCODE_I, 'I', 0},
    {SDL_SCANCODE_J, 'J', 0},
    {SDL_SCANCODE_K, 'K', 0},
    {SDL_SCANCODE_L, 'L', 0},
    {SDL_SCANCODE_M, 'M', 0},
    {SDL_SCANCODE_N, 'N', 0},
    {SDL_SCANCODE_O, 'O', 0},
    {SDL_SCANCODE_P, 'P', 0},
    {SDL_SCANCODE_Q, 'Q', 0},
    {SDL_SCANCODE_R, 'R', 0},
    {SDL_SCANCODE_S, 'S', 0},
    {SDL_SCANCODE_T, 'T', 0},
    {SDL_SCANCODE_U, 'U', 0},
    {SDL_SCANCODE_V, 'V', 0},
    {SDL_SCANCODE_W, 'W', 0},
    {SDL_SCANCODE_X, 'X', 0},
    {SDL_SCANCODE_Y, 'Y', 0},
    {SDL_SCANCODE_Z, 'Z', 0},
    {SDL_SCANCODE_1, '1', 0},
    {SDL_SCANCODE_2, '2', 0},
    {SDL_SCANCODE_3, '3', 0},
    {SDL_SCANCODE_4, '4', 0},
    {SDL_SCANCODE_5, '5', 0},
    {SDL_SCANCODE_6, '6', 0},
    {SDL_SCANCODE_7, '7', 0},
    {SDL_SCANCODE_8, '8', 0},
    {SDL_SCANCODE_9, '9', 0},
    {SDL_SCANCODE_0, '0', 0},
    {SDL_SCANCODE_RETURN, 0x0D, 0},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0},
    {SDL_SCANCODE_TAB, 0x09, 0},
    {SDL_SCANCODE_SPACE, 0x20, 0},
    {SDL_SCANCODE_MINUS, 0xBD, 0},
    {SDL_SCANCODE_EQUALS, 0xBB, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0},
    {SDL_SCANCODE_GRAVE, 0xC0, 0},
    {SDL_SCANCODE_COMMA, 0xBC, 0},
    {SDL_SCANCODE_PERIOD, 0xBE, 0},
    {SDL_SCANCODE_SLASH, 0xBF, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0},
    {SDL_SCANCODE_F1, 0x70, 0},
    {SDL_SCANCODE_F2, 0x71, 0},
    {SDL_SCANCODE_F3, 0x72, 0},
    {SDL_SCANCODE_F4, 0x73, 0},
    {SDL_SCANCODE_F5, 0x74, 0},
    {SDL_SCANCODE_F6, 0x75, 0},
    {SDL_SCANCODE_F7, 0x76, 0},
    {SDL_SCANCODE_F8, 0x77, 0},
    {SDL_SCANCODE_F9, 0x78, 0},
    {SDL_SCANCODE_F10, 0x79, 0},
    {SDL_SCANCODE_F11, 0x7A, 0},
    {SDL_SCANCODE_F12, 0x7B, 0},
    {SDL_SCANCODE_F13, 0x7C, 0},
    {SDL_SCANCODE_F14, 0x7D, 0},
    {SDL_SCANCODE_F15, 0x7E, 0},
    {SDL_SCANCODE_F16, 0x7F, 0},
    {SDL_SCANCODE_F17, 0x80, 0},
    {SDL_SCANCODE_F18, 0x81, 0},
    {SDL_SCANCODE_F19, 0x82, 0},
    {SDL_SCANCODE_F20, 0x83, 0},
    {SDL_SCANCODE_F21, 0x84, 0},
    {SDL_SCANCODE_F22, 0x85, 0},
    {SDL_SCANCODE_F23, 0x86, 0},
    {SDL_SCANCODE_F24, 0x87, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0},
    {SDL_SCANCODE_PAUSE, 0x13, 0},
    {SDL_SCANCODE_INSERT, 0x2D, 0},
    {SDL_SCANCODE_HOME, 0x24, 0},
    {SDL_SCANCODE_PAGEUP, 0x21, 0},
    {SDL_SCANCODE_DELETE, 0x2E, 0},
    {SDL_SCANCODE_END, 0x23, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0},
    {SDL_SCANCODE_RIGHT, 0x27, 0},
    {SDL_SCANCODE_LEFT, 0x25, 0},
    {SDL_SCANCODE_DOWN, 0x28, 0},
    {SDL_SCANCODE_UP, 0x26, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0},
    // Keypad digits and the decimal key act as the navigation keys printed on them while Num Lock is off.
    {SDL_SCANCODE_KP_1, 0x61, 0x23},
    {SDL_SCANCODE_KP_2, 0x62, 0x28},
    {SDL_SCANCODE_KP_3, 0x63, 0x22},
    {SDL_SCANCODE_KP_4, 0x64, 0x25},
    {SDL_SCANCODE_KP_5, 0x65, 0x0C},
    {SDL_SCANCODE_KP_6, 0x66, 0x27},
    {SDL_SCANCODE_KP_7, 0x67, 0x24},
    {SDL_SCANCODE_KP_8, 0x68, 0x26},
    {SDL_SCANCODE_KP_9, 0x69, 0x21},
    {SDL_SCANCODE_KP_0, 0x60, 0x2D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
    {SDL_SCANCODE_KP_COMMA, 0x6C, 0},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0},
    {SDL_SCANCODE_HELP, 0x2F, 0},
    {SDL_SCANCODE_CLEAR, 0x0C, 0},
    {SDL_SCANCODE_LCTRL, 0x11, 0},
    {SDL_SCANCODE_RCTRL, 0x11, 0},
    {SDL_SCANCODE_LSHIFT, 0x10, 0},
    {SDL_SCANCODE_RSHIFT, 0x10, 0},
    {SDL_SCANCODE_LALT, 0x12, 0},
    {SDL_SCANCODE_RALT, 0x12, 0},
    {SDL_SCANCODE_LGUI, 0x5B, 0},
    {SDL_SCANCODE_RGUI, 0x5C, 0},
};

}  // namespace

// The key code decides for the letters a to z, the scancode for everything else. On a French
// layout the key at SDL_SCANCODE_Q arrives with key code 'a' and gives 'A' (0x41), while the
// top-row key at SDL_SCANCODE_1 arrives with '&' and still gives '1' from the table.
uint32_t VirtualKeyFromHost(int32_t scancode, int32_t keycode, bool numLock) {
    // SDL key codes for Latin letters are the lowercase characters, whatever Shift does. A layout
    // with other letters, such as Cyrillic, falls through to the table and gets the letter of the
    // key's place.
    if (keycode >= 'a' && keycode <= 'z') return static_cast<uint32_t>(keycode - 'a' + 'A');
    for (const KeyEntry& entry : kKeys) {
        if (entry.scancode != scancode) continue;
        // Keypad 7 gives 0x24 with Num Lock off, the same code as Home, and 0x67 with it on.
        // Keypad divide has 0 here and stays 0x6F either way.
        if (!numLock && entry.withoutNumLock) return entry.withoutNumLock;
        return entry.virtualKey;
    }
    // No row has the code 0, so 0 can only mean that the key is not in the table.
    return 0;
}

// Looks at virtualKey alone, never at withoutNumLock, so 0x24 leads to Home and not to keypad 7.
// The active layout plays no part: a letter gives the scancode of its row.
int32_t HostScancodeFromVirtualKey(uint32_t virtualKey) {
    for (const KeyEntry& entry : kKeys)
        if (entry.virtualKey == virtualKey) return entry.scancode;
    // This is also the value of SDL_SCANCODE_UNKNOWN. An argument of 0 or one above 0xFF ends here
    // too, as it is compared at full width and equals no row's code.
    return 0;
}

}  // namespace plat
