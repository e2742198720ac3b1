// Mouse dispatch through the object tree, and the key code word with its US-layout character translation.
#include <vector>

#include "guib/masterwindow.h"
#include "platform/window.h"

// Sends a mouse event down the object tree and packs key and wheel input into 32-bit words.
// DispatchMouse calls itself for the children from the head of the list on, with point and clip
// shifted to local coordinates: a point (50, 40) over an object at (30, 10) becomes (20, 30). The
// first child that answers 1 ends the search; otherwise the object itself is hit-tested. An object
// with the captured flag skips both steps. KeyCode joins a virtual key with the modifier flags,
// and CharFromKey takes such a word apart again.
uint32_t DispatchMouse(c_GUIB_Object* object, uint32_t kind, const GUIB_Point* point, uint32_t state,
                       const GUIB_Rect* clip) {
    if (!object || !point || !clip) return 0;
    if ((object->m_Flags & GUIB_OF_DISABLED) || !(object->m_Flags & GUIB_OF_VISIBLE)) return 0;
    // A handler reached from here may drop the last reference to the object; it stays valid until we are done.
    object->AddRef();
    const GUIB_Point local{point->x - object->m_X, point->y - object->m_Y};
    GUIB_Rect localClip{clip->left - object->m_X, clip->top - object->m_Y, clip->right - object->m_X,
                        clip->bottom - object->m_Y};
    // With no overlap the clip becomes empty, so no point in this object or its children passes
    // PtInRect; a modal object still answers 1 below.
    if (!IntersectRect(&localClip, &object->m_Local)) localClip = GUIB_Rect{0, 0, 0, 0};
    bool taken = false;

    if (!(object->m_Flags & GUIB_OF_CAPTURED)) {
        // The topmost child under the mouse takes the event first.
        std::vector<uint32_t> keys;
        if (object->m_Children)
            for (const KeyedListItem* item = object->m_Children->head; item; item = item->next)
                keys.push_back(item->id);
        // Ids are collected first and looked up again one by one, because a handler may change the
        // child list; a child removed meanwhile is not found and is skipped.
        for (uint32_t key : keys) {
            c_GUIB_Object* child = object->iFindChild(key);
            if (child && DispatchMouse(child, kind, &local, state, &localClip)) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            const bool hit = PtInRect(&localClip, local.x, local.y) && object->HitTest(local.x, local.y);
            if (!hit) {
                uint32_t answer = 0;
                if (object->m_Flags & GUIB_OF_MODAL) {
                    // A modal object swallows everything; presses outside it are reported as such.
                    if (kind == GUIM_LBUTTONDOWN || kind == GUIM_LBUTTONDBLCLK || kind == GUIM_RBUTTONDOWN ||
                        kind == GUIM_MBUTTONDOWN)
                        object->OnInput(GUIM_CLICKOUTSIDE, &local, state, clip);
                    answer = 1;
                }
                object->Release();
                return answer;
            }
        }
    }
    if (!taken) {
        const uint32_t flags = object->m_Flags;
        if ((flags & GUIB_OF_VISIBLE) && !(flags & GUIB_OF_DISABLED) && !(flags & GUIB_OF_HOVER))
            object->SendToParent(GUIM_MOUSEENTER, GUIB_Param(object), 0);
        object->OnInput(kind, &local, state, clip);
    }
    // This also runs when a child took the press, so activatable ancestors are activated after the
    // child, on the way back up.
    if ((object->m_Flags & GUIB_OF_ACTIVATABLE) &&
        (kind == GUIM_LBUTTONDOWN || kind == GUIM_RBUTTONDOWN || kind == GUIM_MBUTTONDOWN))
        object->Activate();
    object->Release();
    return 1;
}

uint32_t KeyStateFromModifiers(uint32_t modifiers) {
    uint32_t word = 0;
    if (modifiers & plat::kKeyLeftShift) word |= GUIB_KEY_LSHIFT;
    if (modifiers & plat::kKeyRightShift) word |= GUIB_KEY_RSHIFT;
    if (modifiers & plat::kKeyLeftCtrl) word |= GUIB_KEY_LCTRL;
    if (modifiers & plat::kKeyRightCtrl) word |= GUIB_KEY_RCTRL;
    if (modifiers & plat::kKeyLeftAlt) word |= GUIB_KEY_LALT;
    if (modifiers & plat::kKeyRightAlt) word |= GUIB_KEY_RALT;
    if (modifiers & plat::kKeyCapsLock) word |= GUIB_KEY_CAPSLOCK;
    if (modifiers & plat::kKeyNumLock) word |= GUIB_KEY_NUMLOCK;
    if (modifiers & plat::kKeyScrollLock) word |= GUIB_KEY_SCROLLLOCK;
    // The side-neutral flags are derived from the side flags, so they must follow the tests above;
    // left Shift alone sets both GUIB_KEY_LSHIFT and GUIB_KEY_SHIFT.
    if (word & (GUIB_KEY_LSHIFT | GUIB_KEY_RSHIFT)) word |= GUIB_KEY_SHIFT;
    if (word & (GUIB_KEY_LCTRL | GUIB_KEY_RCTRL)) word |= GUIB_KEY_CTRL;
    if (word & (GUIB_KEY_LALT | GUIB_KEY_RALT)) word |= GUIB_KEY_ALT;
    return word;
}

uint32_t CurrentKeyState() {
    return KeyStateFromModifiers(plat::KeyModifierState());
}

uint32_t KeyCode(uint32_t virtualKey) {
    // The state flags must stay above the low 16 bits, since CharFromKey reads the key back with
    // the mask 0xFFFF.
    return (virtualKey & 0xFFFF) | CurrentKeyState();
}

uint32_t CharFromKey(uint32_t word) {
    // Only the side flags count here; a word carrying GUIB_KEY_SHIFT alone is treated as
    // unshifted.
    const bool shift = (word & (GUIB_KEY_LSHIFT | GUIB_KEY_RSHIFT)) != 0;
    const bool caps = (word & GUIB_KEY_CAPSLOCK) != 0;
    const bool numLock = (word & GUIB_KEY_NUMLOCK) != 0;
    const uint32_t key = word & 0xFFFF;
    uint32_t character = 0;

    static const char kShiftedDigits[] = ")!@#$%^&*(";
    static const struct {
        uint32_t key;
        char plain;
        char shifted;
    } kPunctuation[] = {
        {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'},  {0xBF, '/', '?'},
        {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
    };

    if (key >= '0' && key <= '9') {
        character = shift ? uint32_t(uint8_t(kShiftedDigits[key - '0'])) : key;
    } else if (key >= 'A' && key <= 'Z') {
        // Shift and Caps Lock cancel each other: with both or neither, 'A' (0x41) becomes 'a'
        // (0x61).
        character = (shift != caps) ? key : key + 0x20;
    } else if (key >= 0x60 && key <= 0x69) {
        if (!numLock) return word;
        character = '0' + (key - 0x60);
    } else if (key == 0x6E) {
        // The keypad's decimal key is Delete while Num Lock is off.
        if (!numLock) return (word & ~0xFFFFu) | 0x2E;
        // 0x2E is the code of '.' as well as of the Delete key above; GUIB_KEY_CHAR, added at the
        // end, tells the two apart.
        character = '.';
    } else if (key == 0x20) {
        character = ' ';
    } else if (key == 0x6A) {
        character = '*';
    } else if (key == 0x6B) {
        character = '+';
    } else if (key == 0x6D) {
        character = '-';
    } else if (key == 0x6F) {
        character = '/';
    } else {
        for (const auto& entry : kPunctuation)
            if (entry.key == key) character = uint8_t(shift ? entry.shifted : entry.plain);
    }
    if (!character) return word;
    return (word & ~0xFFFFu) | character | GUIB_KEY_CHAR;
}

// The top byte holds a sign bit and a 7-bit magnitude, hence the limit of 127: -3 notches become
// 0x83, which UnpackWheel turns back into -3. The byte replaces the earlier count, and the lower
// 24 bits of the state are kept.
uint32_t PackWheel(uint32_t state, int32_t notches) {
    if (notches > 127) notches = 127;
    if (notches < -127) notches = -127;
    const uint32_t byte = notches < 0 ? (0x80u | uint32_t(-notches)) : uint32_t(notches);
    return (state & 0x00FFFFFFu) | (byte << 24);
}

int32_t UnpackWheel(uint32_t state) {
    const int32_t magnitude = int32_t((state >> 24) & 0x7F);
    return (state & 0x80000000u) ? -magnitude : magnitude;
}
