// The toolkit context and toolkit start-up and shut-down.
#include "guib/manager.h"

#include <cstring>

#include "guib/labels.h"
#include "guib/object.h"

namespace {

// Theme defaults by property id; the font properties (17 to 19) start empty.
constexpr uint32_t kDefaults[GUIB_PROPERTY_COUNT] = {
    0xFF000000u, 0xFF000000u, 0,           0xFF738447u, 0xFFE0E0E0u, 0xD8A3BA69u, 0xFFFFFFFFu, 0xFF000000u, 0xD8A3BA69u,
    0xD8434F25u, 0xD8A3BA69u, 0xD8C1E0A5u, 0xD8004000u, 0xD8434F25u, 0xD8434F25u, 0xFF000000u, 0xD8A3BA69u, 0,
    0,           0,           20,          10,          16,          24,          GUIB_FRAME,  5,           0,
    0,           0,           0,           0,           0,           0,           0,           250,         50,
};

bool IsFontProperty(uint32_t id) {
    return id >= GUIB_PROP_DEFAULT_FONT && id <= GUIB_PROP_FONT_3;
}
// Id 2 has a slot in the table but is refused, so it can be neither read nor set.
bool IsProperty(uint32_t id) {
    return id < GUIB_PROPERTY_COUNT && id != 2;
}

int ReleaseImage(uint32_t, void* data) {
    static_cast<c_GUIB_Bitmap*>(data)->Release();
    return 0;
}

bool g_Started = false;
c_GUIB_Manager* g_Manager = nullptr;

}  // namespace

c_GUIB_Manager::c_GUIB_Manager() {
    memcpy(m_Properties, kDefaults, sizeof(m_Properties));
    // The registry gets no release callback, because it holds no references; destroying it leaves
    // the objects themselves alone.
    m_Registry = KL_Create(nullptr, 0);
    m_Images = KL_Create(ReleaseImage, 0);
}

c_GUIB_Manager::~c_GUIB_Manager() {
    if (m_Registry) KL_Destroy(m_Registry, 1, 0);
    if (m_Images) KL_Destroy(m_Images, 1, 0);
    for (c_GUIB_Font*& font : m_Fonts) {
        if (font) font->Release();
        font = nullptr;
    }
}

int c_GUIB_Manager::GetProperty(uint32_t id, uint32_t* value) const {
    if (!IsProperty(id) || IsFontProperty(id)) return GUIB_ERR_RANGE;
    if (value) *value = m_Properties[id];
    return 0;
}

int c_GUIB_Manager::SetProperty(uint32_t id, uint32_t value) {
    if (!IsProperty(id) || IsFontProperty(id)) return GUIB_ERR_RANGE;
    m_Properties[id] = value;
    return 0;
}

int c_GUIB_Manager::GetProperty(uint32_t id, c_GUIB_Font** font) const {
    if (!IsFontProperty(id)) return GUIB_ERR_RANGE;
    c_GUIB_Font* stored = m_Fonts[id - GUIB_PROP_DEFAULT_FONT];
    if (!stored) return GUIB_ERR_NOTHING;
    stored->AddRef();
    // A null font pointer turns the call into a test for a stored font, so the new reference is
    // given back at once.
    if (font)
        *font = stored;
    else
        stored->Release();
    return 0;
}

int c_GUIB_Manager::SetProperty(uint32_t id, c_GUIB_Font* font) {
    if (!IsFontProperty(id)) return GUIB_ERR_RANGE;
    c_GUIB_Font*& slot = m_Fonts[id - GUIB_PROP_DEFAULT_FONT];
    if (id == GUIB_PROP_DEFAULT_FONT) {
        // The new reference comes before the release, so setting the font already stored does not
        // destroy it in between.
        if (font) font->AddRef();
        if (slot) slot->Release();
        slot = font;
        return 0;
    }
    // The other two keep a copy of their own.
    if (slot) slot->Release();
    // The slot gets a font object even when font is null, so GetProperty then answers 0 with an
    // empty font instead of GUIB_ERR_NOTHING.
    slot = new c_GUIB_Font();
    if (font) slot->CopyFrom(font);
    return 0;
}

int c_GUIB_Manager::SetImage(uint32_t id, const c_GUIB_Bitmap* bitmap) {
    if (!m_Images || !bitmap) return SYS_ERR_ARGUMENT;
    // The old image under this id goes first, so if KL_Add fails the id is left without an image
    // and the new copy is released.
    KL_Remove(m_Images, id, 0);
    auto* copy = new c_GUIB_Bitmap(*bitmap);
    const int result = KL_Add(m_Images, id, copy, KL_HEAD);
    if (result != 0) copy->Release();
    return result;
}

int c_GUIB_Manager::GetImage(uint32_t id, c_GUIB_Bitmap** bitmap) const {
    if (!m_Images) return SYS_ERR_FAILED;
    void* data = nullptr;
    const int result = KL_Get(m_Images, id, &data);
    if (result != 0) return result;
    auto* image = static_cast<c_GUIB_Bitmap*>(data);
    // The caller's reference is taken before KL_Release lets go of the entry, so the image cannot
    // vanish between the two calls.
    image->AddRef();
    KL_Release(m_Images, id);
    if (bitmap)
        *bitmap = image;
    else
        image->Release();
    return 0;
}

c_GUIB_Object* c_GUIB_Manager::GetObject(uint32_t id) const {
    if (!m_Registry) return nullptr;
    void* data = nullptr;
    if (KL_Get(m_Registry, id, &data) != 0) return nullptr;
    auto* object = static_cast<c_GUIB_Object*>(data);
    object->AddRef();
    KL_Release(m_Registry, id);
    return object;
}

int c_GUIB_Manager::iRegister(uint32_t id, c_GUIB_Object* object) {
    if (!m_Registry) return SYS_ERR_FAILED;
    // Passing null for the data only asks whether the id exists; no KL_Release follows such a
    // call.
    if (KL_Get(m_Registry, id, nullptr) == 0) return GUIB_ERR_DUPLICATE_ID;
    return KL_Add(m_Registry, id, object, KL_TAIL);
}

void c_GUIB_Manager::iUnregister(uint32_t id) {
    if (m_Registry) KL_Remove(m_Registry, id, 0);
}

int GUI_Init(const GUIB_InitOptions* options, c_GUIB_Manager** manager) {
    // A second call ignores its options, and starts are not counted: one GUI_Exit stops the
    // toolkit for all its users.
    if (g_Started) {
        if (manager) *manager = g_Manager;
        return 1;
    }
    GUI_StartLabels();
    g_Manager = new c_GUIB_Manager();
    if (!options || options->buildDefaultFont) {
        GUIB_LogFont description{};
        description.height = -11;
        description.weight = 400;
        description.outPrecision = 3;
        description.clipPrecision = 2;
        description.quality = 1;
        description.pitchAndFamily = 0x22;
        strcpy(description.faceName, "Verdana");
        auto* font = new c_GUIB_Font();
        // If the system font cannot be built, start-up still succeeds and the default font
        // property stays empty. SetProperty takes its own reference, so the local one is released
        // either way.
        if (font->BuildFromSystemFont(&description, 32, 96) == 0) g_Manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
        font->Release();
    }
    g_Started = true;
    if (manager) *manager = g_Manager;
    return 0;
}

void GUI_Exit() {
    if (!g_Started) return;
    // The manager's destructor releases its fonts and images; pointers to it that GUI_Init handed
    // out are dead from here on.
    delete g_Manager;
    g_Manager = nullptr;
    GUI_StopLabels();
    g_Started = false;
}
