// The toolkit context: theme properties that new objects copy, the skin image table, the registry of live objects
// by id and the source of automatic ids. One manager exists between GUI_Init and GUI_Exit.
#pragma once

#include <cstdint>

#include "guib/bitmap.h"
#include "guib/font.h"
#include "system/system.h"

class c_GUIB_Object;

constexpr uint32_t GUIB_PROPERTY_COUNT = 36;

// clang-format off
// The theme properties the toolkit and the setup read by name: X(name, id, what it holds). The colours are those
// a new object copies into its visual-state slots; ids not listed are kept and answered but nothing reads them.
#define GUIB_PROPERTY_LIST(X) \
    X(GUIB_PROP_TEXT_NORMAL, 0, "text colour at rest") \
    X(GUIB_PROP_TEXT_HOVER, 1, "text colour under the pointer") \
    X(GUIB_PROP_TEXT_DISABLED, 3, "text colour when disabled") \
    X(GUIB_PROP_TEXT_PRESSED, 4, "text colour while pressed") \
    X(GUIB_PROP_TEXT_SPARE, 5, "text colour of the spare slot") \
    X(GUIB_PROP_TEXT_BACKGROUND, 6, "text colour of the background slot") \
    X(GUIB_PROP_TEXT_FIELD, 7, "text colour of the field slot") \
    X(GUIB_PROP_FILL_NORMAL, 8, "fill colour at rest") \
    X(GUIB_PROP_FILL_BACKGROUND, 9, "colour behind an object") \
    X(GUIB_PROP_FILL_FIELD, 10, "colour of a field inside an object (list, track, paper)") \
    X(GUIB_PROP_FILL_HOVER, 11, "fill colour under the pointer or selected") \
    X(GUIB_PROP_FILL_DISABLED, 13, "fill colour when disabled") \
    X(GUIB_PROP_FILL_PRESSED, 14, "fill colour while pressed") \
    X(GUIB_PROP_FILL_FRAME, 15, "colour of the frame") \
    X(GUIB_PROP_FILL_SPARE, 16, "fill colour of the spare slot") \
    X(GUIB_PROP_DEFAULT_FONT, 17, "font of new objects (a reference is kept)") \
    X(GUIB_PROP_FONT_2, 18, "second font (a copy is kept)") \
    X(GUIB_PROP_FONT_3, 19, "third font (a copy is kept)") \
    X(GUIB_PROP_TICK_INTERVAL, 20, "milliseconds between timer ticks") \
    X(GUIB_PROP_BOX_SIZE, 21, "side of a check box's square and of a missing row icon's stand-in") \
    X(GUIB_PROP_BAR_SIZE, 22, "line height: thickness of scroll bars and title bars; list rows are one less") \
    X(GUIB_PROP_FRAME_STYLE, 24, "frame style of new objects (GUIB_FRAME)") \
    X(GUIB_PROP_TEXT_ALIGNMENT, 25, "text alignment of new objects") \
    X(GUIB_PROP_REPEAT_DELAY, 34, "milliseconds before a held button repeats") \
    X(GUIB_PROP_REPEAT_PERIOD, 35, "milliseconds between repeats")
// clang-format on

enum : uint32_t {
#define GUIB_PROPERTY_ID(name, id, what) name = id,
    GUIB_PROPERTY_LIST(GUIB_PROPERTY_ID)
#undef GUIB_PROPERTY_ID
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
