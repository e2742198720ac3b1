// Reference-counted base of the toolkit's shared resources (bitmaps, fonts, record stores, GUI objects).
// An object starts with one reference; the last Release destroys it through the virtual destructor.
#pragma once

#include <cstdint>

class c_GUIB_BasicObject {
  public:
    c_GUIB_BasicObject() = default;
    // A copy is a new object with its own single reference.
    c_GUIB_BasicObject(const c_GUIB_BasicObject&) : m_RefCount(1) {}
    c_GUIB_BasicObject& operator=(const c_GUIB_BasicObject&) { return *this; }
    // The destroy operation; reports (on the debug trace channel) an object destroyed while still referenced.
    virtual ~c_GUIB_BasicObject();

    // Both answer the count after the change; Release destroys the object when it reaches 0.
    uint32_t AddRef();
    uint32_t Release();
    uint32_t GetRefCount() const { return m_RefCount; }

  protected:
    uint32_t m_RefCount = 1;
};
