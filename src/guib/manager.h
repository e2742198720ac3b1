// The toolkit context: theme properties that new objects copy, the skin image table, the registry of live objects
// by id and the source of automatic ids. One manager exists between GUI_Init and GUI_Exit.
#pragma once

#include <cstdint>

#include "guib/bitmap.h"
#include "guib/font.h"
#include "system/system.h"

class c_GUIB_Object;

constexpr uint32_t GUIB_PROPERTY_COUNT = 36;

// Theme property ids with a meaning of their own (the others are colours and numbers copied into new objects).
enum : uint32_t {
    GUIB_PROP_DEFAULT_FONT = 17,
    GUIB_PROP_FONT_2 = 18,
    GUIB_PROP_FONT_3 = 19,
    GUIB_PROP_TICK_INTERVAL = 20,
    GUIB_PROP_FRAME_STYLE = 24,
    GUIB_PROP_TEXT_ALIGNMENT = 25,
    GUIB_PROP_REPEAT_DELAY = 34,
    GUIB_PROP_REPEAT_PERIOD = 35,
};

class c_GUIB_Manager {
  public:
    c_GUIB_Manager();
    ~c_GUIB_Manager();
    c_GUIB_Manager(const c_GUIB_Manager&) = delete;
    c_GUIB_Manager& operator=(const c_GUIB_Manager&) = delete;

    // Colour and number properties: 0, or 7 for ids above 35, id 2 and the font ids 17 to 19.
    int GetProperty(uint32_t id, uint32_t* value) const;
    int SetProperty(uint32_t id, uint32_t value);
    // Font properties (17 to 19): 0 with a new reference; 9 when the property is empty; 7 for other ids.
    int GetProperty(uint32_t id, c_GUIB_Font** font) const;
    // 17 keeps a reference to the font; 18 and 19 keep a copy of it. 7 for other ids.
    int SetProperty(uint32_t id, c_GUIB_Font* font);

    // Skin images: SetImage stores a copy (the caller keeps its bitmap); GetImage answers a new reference.
    int SetImage(uint32_t id, const c_GUIB_Bitmap* bitmap);
    int GetImage(uint32_t id, c_GUIB_Bitmap** bitmap) const;

    // The registered object with that id with a new reference, or null.
    c_GUIB_Object* GetObject(uint32_t id) const;
    uint32_t NewId() { return ++m_NextId; }

    // Object registration, used by object construction and destruction. 18 when the id is taken.
    int iRegister(uint32_t id, c_GUIB_Object* object);
    void iUnregister(uint32_t id);

  private:
    KeyedList* m_Registry = nullptr;  // key = object id, data = the object (no reference held)
    uint32_t m_NextId = 0x80000000u;
    uint32_t m_Properties[GUIB_PROPERTY_COUNT] = {};
    c_GUIB_Font* m_Fonts[3] = {};   // properties 17, 18, 19
    KeyedList* m_Images = nullptr;  // key = image id, data = c_GUIB_Bitmap (one reference held)
};

// Start-up options: buildDefaultFont nonzero builds the default font from a system font.
struct GUIB_InitOptions {
    uint32_t buildDefaultFont;
};

// 0 and a new manager, or 1 and the running one when the toolkit is already started.
int GUI_Init(const GUIB_InitOptions* options, c_GUIB_Manager** manager);
void GUI_Exit();
