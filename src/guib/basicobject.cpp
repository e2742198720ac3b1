// Reference counting of the toolkit's shared resources.
#include "guib/basicobject.h"

#include "system/system.h"

c_GUIB_BasicObject::~c_GUIB_BasicObject() {
    // An object destroyed directly, without Release, still holds its initial 1 and gets reported.
    if (m_RefCount != 0) DebugTrace(TAG_GUIB, 1, "c_GUIB_BasicObject error: Reference count is not 0!");
}

uint32_t c_GUIB_BasicObject::AddRef() {
    return ++m_RefCount;
}

uint32_t c_GUIB_BasicObject::Release() {
    if (m_RefCount == 0) return 0;
    // Kept in a local because m_RefCount is gone after delete this.
    uint32_t count = --m_RefCount;
    if (count == 0) delete this;
    return count;
}
