// The licence page's body: the licence file read whole, laid out once into a bitmap as tall as the text, and a
// panel that shows the part of it the scroll bar points at.
#include "wizard/licenceview.h"

#include <algorithm>

#include "bigfile/bigfile.h"
#include "engine/state.h"
#include "guib/font.h"
#include "guib/panel.h"
#include "guib/widgets/label.h"
#include "guib/widgets/scrollbar.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/bodyparts.h"

namespace {

constexpr uint32_t kInkColour = 0xFF000000u;
constexpr uint32_t kPanelPlacement = GUIB_BG_TOPLEFT | GUIB_BG_REFERENCE;
// Room around the text inside the bitmap: it starts at (3, 2) and keeps 2 pixels free at the right and below.
constexpr int32_t kTextLeft = 3;
constexpr int32_t kTextTop = 2;
constexpr int32_t kTextRight = 2;

// The panel that shows the text. The wheel over the text turns the scroll bar beside it, as it would over the
// bar itself.
class LicenceTextPanel : public c_GUIB_Panel {
  public:
    LicenceTextPanel(const GUIB_CreateInfo* info, c_GUIB_ScrollBar* bar) : c_GUIB_Panel(info), m_Bar(bar) {}

    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override {
        if (kind == GUIM_MOUSEWHEEL && m_Bar) m_Bar->OnInput(kind, point, state, clip);
    }

  private:
    c_GUIB_ScrollBar* m_Bar;  // a sibling, or null; both go with the view
};

// The licence of the selected language as a zero-terminated text of its own ("LA text"), or the text that says it
// is missing. A missing file asks "File not found!" first. Only the first INST_LICENCE_MAX_BYTES are read.
char* ReadLicence() {
    char path[INST_PATH_SIZE];
    StrFormatN(path, sizeof path, "%s\\%s.%s", "Languages", g_Installer.language.code, "la");
    const BF_Handle file = BF_Open(path, BF_GENERIC_READ);
    if (file) {
        const uint64_t size = BF_GetSize(file);
        const uint32_t wanted = uint32_t(std::min<uint64_t>(size, INST_LICENCE_MAX_BYTES));
        auto* text = static_cast<char*>(MemAllocTagged(size_t(wanted) + 1, "LA text", TAG_MAIN));
        if (text) {
            uint32_t got = 0;
            while (got < wanted) {
                const uint32_t read = BF_Read(file, text + got, wanted - got);
                if (read == 0) break;
                got += read;
            }
            text[got] = 0;
        }
        BF_Close(file);
        if (text) return text;
    }
    const size_t length = size_t(StrLength(INST_LICENCE_MISSING));
    auto* text = static_cast<char*>(MemAllocTagged(std::max<size_t>(length + 1, INST_PATH_SIZE), "LA text", TAG_MAIN));
    if (text) StrCopy(text, INST_LICENCE_MISSING);
    return text;
}

}  // namespace

c_INST_LicenceView::c_INST_LicenceView(const GUIB_CreateInfo* info) : c_INST_LicenceView(INST_WithoutSurface(info)) {}

c_INST_LicenceView::c_INST_LicenceView(const GUIB_CreateInfo& info) : c_GUIB_Object(&info) {
    const int32_t width = m_Local.right, height = m_Local.bottom;
    const int32_t lineHeight = INST_LineHeight(m_Manager);
    m_Heading = INST_AddHeading(this, STR_LICENCE_HEADING, iEvent);

    // The text area lies under the heading, overlapping its last row.
    const int32_t area = std::max(height - lineHeight + 1, 0);
    const int32_t areaTop = lineHeight - 1;
    char* text = ReadLicence();
    c_GUIB_Font* font = nullptr;
    GetFont(GUIB_SLOT_NORMAL, &font);
    auto measure = [&](int32_t textWidth) {
        const int32_t wrapped = font && text ? font->MeasureWrappedHeight(GUIB_TEXT_8BIT, text, textWidth) : 0;
        return std::min(wrapped, INST_LICENCE_MAX_ROWS - kTextTop * 2) + kTextTop * 2;
    };
    int32_t textHeight = measure(width - 6);
    int32_t panelWidth = width;
    if (textHeight > area) {
        // The bar takes a column at the right; the text is laid out again for the narrower panel, keeping the
        // same room above and below it, so that the last line shows whole at the end of the range.
        textHeight = measure(width - lineHeight - kTextLeft - kTextRight);
        const GUIB_CreateInfo bar{.x = width - lineHeight,
                                  .y = areaTop,
                                  .width = lineHeight,
                                  .height = area,
                                  .parent = this,
                                  .manager = m_Manager,
                                  .handler = iEvent,
                                  .user = GUIB_Param(this)};
        m_ScrollBar = new c_GUIB_ScrollBar(&bar);
        ScrollParams params{};
        m_ScrollBar->GetParams(&params);
        params.min = 0.0f;
        params.max = float(textHeight);
        params.value = 0.0f;
        params.page = float(area);
        params.step = float(font ? font->GetLineHeight() : lineHeight);
        m_ScrollBar->SetParams(&params);
        panelWidth = width - lineHeight;
    }

    const GUIB_CreateInfo panel{.y = areaTop,
                                .width = panelWidth,
                                .height = area,
                                .parent = this,
                                .manager = m_Manager,
                                .handler = iEvent,
                                .user = GUIB_Param(this)};
    m_TextPanel = new LicenceTextPanel(&panel, m_ScrollBar);

    uint32_t paper = 0;
    GetColor(GUIB_SLOT_FIELD, &paper);
    const int32_t bitmapHeight = std::max(textHeight, area);
    m_TextBitmap = new c_GUIB_Bitmap(panelWidth, bitmapHeight);
    m_TextBitmap->SetDrawColor(paper);
    m_TextBitmap->FillRect(0, 0, panelWidth, bitmapHeight);
    if (font && text)
        font->iOutTextRect(m_TextBitmap, kInkColour, text,
                           GUIB_Rect{kTextLeft, kTextTop, panelWidth - kTextRight, bitmapHeight});
    const GUIB_PanelBackground background{paper, m_TextBitmap, kPanelPlacement};
    m_TextPanel->SetBackground(&background);

    m_FocusFrame = new c_INST_FocusFrame(this, areaTop);

    MemFree(text);
    if (font) font->Release();
}

c_INST_LicenceView::~c_INST_LicenceView() {
    if (m_TextBitmap) m_TextBitmap->Release();
    m_TextBitmap = nullptr;
}

void c_INST_LicenceView::Paint() {}

void c_INST_LicenceView::ShowKeyFocus(bool focused) {
    if (m_FocusFrame) m_FocusFrame->Show(focused);
}

void c_INST_LicenceView::NavigationKey(uint32_t key) {
    if (!m_ScrollBar) return;
    ScrollParams params{};
    m_ScrollBar->GetParams(&params);
    const float last = params.max - params.page;
    float value = params.value;
    switch (key) {
        case INST_KEY_UP:
            value -= params.step;
            break;
        case INST_KEY_DOWN:
            value += params.step;
            break;
        case INST_KEY_PAGE_UP:
            value -= params.page;
            break;
        case INST_KEY_PAGE_DOWN:
            value += params.page;
            break;
        case INST_KEY_HOME:
            value = params.min;
            break;
        case INST_KEY_END:
            value = last;
            break;
        default:
            return;
    }
    value = std::max(std::min(value, last), params.min);
    if (value == params.value) return;
    params.value = value;
    m_ScrollBar->SetParams(&params);
    m_ScrollBar->GetParams(&params);
    iScrollTo(int32_t(params.value));
}

void c_INST_LicenceView::iScrollTo(int32_t row) {
    const int32_t width = m_TextPanel->GetWidth(), height = m_TextPanel->GetHeight();
    row = std::clamp(row, 0, std::max(m_TextBitmap->GetHeight() - height, 0));
    c_GUIB_Bitmap* visible = new c_GUIB_Bitmap(width, height);
    m_TextBitmap->CopyRect(visible, 0, 0, 0, row, width, height);
    uint32_t paper = 0;
    GetColor(GUIB_SLOT_FIELD, &paper);
    const GUIB_PanelBackground background{paper, visible, kPanelPlacement};
    m_TextPanel->SetBackground(&background);
    visible->Release();
    m_Position = row;
}

uint32_t c_INST_LicenceView::iEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    auto* view = reinterpret_cast<c_INST_LicenceView*>(user);
    if (code != GUIB_EV_SCROLL_CHANGED && code != GUIB_EV_SCROLL_TRACK) return 0;
    if (!view || !view->m_ScrollBar || object != view->m_ScrollBar) return 0;
    view->iScrollTo(int32_t(uint32_t(a)));
    return 1;
}
