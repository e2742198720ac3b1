// The body of the licence page: a heading and the licence text of the selected language ("Languages\XXX.la"),
// laid out and drawn once into a bitmap and scrolled with a scroll bar when it is taller than the page. Accepting
// the licence is pressing Next; the view itself has no other controls. With the keyboard's focus the arrows,
// Page Up, Page Down, Home and End move the text as the scroll bar would.
#pragma once

#include <cstdint>

#include "guib/object.h"
#include "wizard/keyfocus.h"

class c_GUIB_Bitmap;
class c_GUIB_Label;
class c_GUIB_Panel;
class c_GUIB_ScrollBar;

// Shown instead of the licence when its file cannot be read.
constexpr const char* INST_LICENCE_MISSING = "Cannot show license agreement. la.txt file missing!";
// The most of a licence file that is read: far beyond any real licence, and beyond what the text bitmap shows.
constexpr uint32_t INST_LICENCE_MAX_BYTES = 1u << 20;
// The tallest text bitmap, in rows (a licence taller than this ends in "..."): it bounds the memory a hostile
// licence file can make the page take.
constexpr int32_t INST_LICENCE_MAX_ROWS = 32768;

class c_INST_LicenceView : public c_GUIB_Object, public INST_KeyView {
  public:
    // Builds the heading, reads and renders the licence, and adds the scroll bar when the text does not fit. The
    // record is the page's; the view has no surface of its own.
    explicit c_INST_LicenceView(const GUIB_CreateInfo* info);
    ~c_INST_LicenceView() override;

    void Paint() override;

    // The frame around the text and its bar; Up and Down move a line, Page Up and Page Down a page, Home and End
    // to the ends, and the bar follows. Left and Right mean nothing here.
    void ShowKeyFocus(bool focused) override;
    void NavigationKey(uint32_t key) override;

    // Parts, without new references (the scroll bar is null when the text fits).
    c_GUIB_Label* GetHeading() const { return m_Heading; }
    c_GUIB_ScrollBar* GetScrollBar() const { return m_ScrollBar; }
    c_GUIB_Panel* GetTextPanel() const { return m_TextPanel; }
    c_GUIB_Bitmap* GetTextBitmap() const { return m_TextBitmap; }
    // The first row of the text bitmap the panel shows.
    int32_t GetScrollPosition() const { return m_Position; }

  private:
    explicit c_INST_LicenceView(const GUIB_CreateInfo& info);  // the record with GUIB_OF_NOSURFACE
    static uint32_t iEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    // Shows the rows of the text bitmap from `row` on in the panel.
    void iScrollTo(int32_t row);

    c_GUIB_Label* m_Heading = nullptr;
    c_GUIB_ScrollBar* m_ScrollBar = nullptr;
    c_GUIB_Bitmap* m_TextBitmap = nullptr;  // one reference owned
    c_GUIB_Panel* m_TextPanel = nullptr;
    c_INST_FocusFrame* m_FocusFrame = nullptr;
    int32_t m_Position = 0;
};
