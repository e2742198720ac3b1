// Keeps a widget alive while its handlers run: a handler may drop the last reference its owner held (or close a
// dialog that holds it), and the widget still has work to finish after the call.
#pragma once

#include "guib/basicobject.h"

class GUIB_KeepAlive {
  public:
    explicit GUIB_KeepAlive(c_GUIB_BasicObject* object) : m_Object(object) { m_Object->AddRef(); }
    ~GUIB_KeepAlive() { m_Object->Release(); }
    GUIB_KeepAlive(const GUIB_KeepAlive&) = delete;
    GUIB_KeepAlive& operator=(const GUIB_KeepAlive&) = delete;

  private:
    c_GUIB_BasicObject* m_Object;
};
