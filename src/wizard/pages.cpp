// The page table: one row per page, read by INST_ShowPage, INST_PageNext and INST_PagePrevious. A row gives what
// the frame shows (header picture, Next and Previous labels or hidden, status line), how the body is built (a page
// body of items, or one of the bodies of their own: licence, destination, copying) and what Next and Previous do
// there. The component and finished pages have variants; the finished, failed and cancelled pages are built anew
// on every show, the others once.
#include <span>

#include "engine/engine.h"
#include "engine/state.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/label.h"
#include "platform/process.h"
#include "platform/window.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"
#include "wizard/copyview.h"
#include "wizard/folderchooser.h"
#include "wizard/launch.h"
#include "wizard/licenceview.h"
#include "wizard/pagebody.h"
#include "wizard/wizard.h"

namespace {

constexpr int32_t kHidden = -1;       // Next or Previous: not shown
constexpr int32_t kEmpty = -1;        // status line: no text
constexpr int32_t kKeepHeader = -1;   // header: the picture shown before stays
constexpr int32_t kFailureText = -1;  // item text: the wizard's failure text

// How a body is made.
enum class Body : uint8_t {
    Nothing,      // the page only hides the body shown before
    Items,        // a page body of the variant's items
    Licence,      // the licence view
    Destination,  // the destination chooser
    Copying,      // the copy view
};

enum class Area : uint8_t { Page, Wide };

// One item as the table writes it: strings by id, an option's flag as a member of the wizard state.
struct ItemSpec {
    uint32_t kind;
    int32_t text;  // string id, or kFailureText
    uint32_t pin = 0;
    int32_t INST_WizardState::*flag = nullptr;  // option
    int32_t target = 0;                         // link: string id of what it opens
    int32_t margin = 0;
};

constexpr ItemSpec Text(int32_t id, uint32_t pin = 0, int32_t margin = 0) {
    return ItemSpec{INST_ITEM_TEXT, id, pin, nullptr, 0, margin};
}
constexpr ItemSpec LargeText(int32_t id, int32_t margin) {
    return ItemSpec{INST_ITEM_LARGE_TEXT, id, 0, nullptr, 0, margin};
}
constexpr ItemSpec Option(int32_t id, int32_t INST_WizardState::*flag) {
    return ItemSpec{INST_ITEM_OPTION, id, 0, flag, 0, 0};
}
constexpr ItemSpec Link(int32_t id, int32_t target) {
    return ItemSpec{INST_ITEM_LINK, id, 0, nullptr, target, 0};
}
constexpr ItemSpec Empty() {
    return ItemSpec{0, 0, 0, nullptr, 0, 0};
}

struct Variant {
    int32_t header;  // picture string, or kKeepHeader
    int32_t next;    // label string, or kHidden
    int32_t previous;
    int32_t status;  // string, or kEmpty
    std::span<const ItemSpec> items;
    void (*onBuild)();  // runs just before the body is built
};

using Action = void (*)();

struct PageRow {
    int32_t page;  // INST_PAGE_...
    Body body = Body::Nothing;
    Area area = Area::Page;
    bool fresh = false;         // built anew on every show
    Action onShow = nullptr;    // runs first on every show
    int (*choose)() = nullptr;  // the variant shown; null: the first
    std::span<const Variant> variants = {};
    Action next = nullptr;      // what Next does; null: nothing
    Action previous = nullptr;  // what Previous does; null: nothing
};

// ---------------------------------------------------------------------------------------------------------------
// What the rows do besides showing

// A component program is shipped unless string 302 is empty or "NONE" in any case.
int iComponentShipped() {
    char name[INST_PATH_SIZE];
    StrFormatN(name, sizeof name, "%s", ML_GetString(STR_COMPONENT_PROGRAM));
    StrUpper(name);
    return name[0] && StrCompare(name, "NONE") != 0;
}
int iChooseComponent() {
    return iComponentShipped() ? 0 : 1;
}
void iOfferComponent() {
    g_Wizard.componentOption = 1;
}
void iNoComponent() {
    g_Wizard.componentOption = 0;
}

int iChooseFinished() {
    return (g_Wizard.extraProgramOption ? 1 : 0) + (g_Wizard.componentOption ? 2 : 0);
}

// The copy view of the copying page goes (at the next frame) and is forgotten, so installing again copies anew.
void iForgetCopying() {
    c_GUIB_Object*& view = g_Wizard.pages[INST_PAGE_COPYING];
    if (!view) return;
    view->Show(false);
    view->Close();
    view = nullptr;
}

void iAskConfirmation() {
    g_Wizard.uninstallConfirm = 0;
    // The body is kept: its option must show the cleared flag.
    if (auto* body = static_cast<c_INST_PageBody*>(g_Wizard.pages[INST_PAGE_UNINSTALL])) body->RefreshOptions();
}

void iRemoved() {
    g_Installer.installed = 0;
    INST_SetMenuPhase(INST_PHASE_REMOVED);
}

// ---------------------------------------------------------------------------------------------------------------
// What Next and Previous do

void iShow(int32_t page) {
    INST_ShowPage(page);
}
int32_t iAfterShortcuts() {
    if (g_Wizard.extraProgramEnabled) return INST_PAGE_EXTRA_PROGRAM;
    return g_Wizard.componentMissing ? INST_PAGE_COMPONENT : INST_PAGE_READY;
}
int32_t iAfterExtraProgram() {
    return g_Wizard.componentMissing ? INST_PAGE_COMPONENT : INST_PAGE_READY;
}
int32_t iBeforeComponent() {
    return g_Wizard.extraProgramEnabled ? INST_PAGE_EXTRA_PROGRAM : INST_PAGE_SHORTCUTS;
}
int32_t iBeforeReady() {
    return g_Wizard.componentMissing ? INST_PAGE_COMPONENT : iBeforeComponent();
}

// Next on the destination page goes on only to a folder that fits.
void iCheckDestination() {
    if (INST_CheckSpace()) iShow(INST_PAGE_SHORTCUTS);
}

// Cancel while copying: the view stops its worker after the current block, removes what this installation made
// and reports the cancel, which shows the cancelled page.
void iCancelCopying() {
    if (auto* view = static_cast<c_INST_CopyView*>(g_Wizard.pages[INST_PAGE_COPYING])) {
        view->Cancel();
        return;
    }
    g_CopyAbort.store(1);
    INST_UndoInstallation();
    iShow(INST_PAGE_CANCELLED);
}

// The extra programs run one after the other with the window disabled, which comes back on top afterwards.
// Meanwhile the desktop keeps being updated: it repaints what is uncovered and drops the input of the disabled
// window, so nothing clicked meanwhile is acted on later.
void iRunExtraPrograms() {
    if (!g_Wizard.extraProgramOption && !g_Wizard.componentOption) return;
    auto window = [] { return g_App.desktop ? g_App.desktop->GetWindowHandle() : nullptr; };
    if (plat::Window* shown = window()) plat::WindowEnable(shown, false);
    const auto keepServed = [] {
        if (g_App.desktop) g_App.desktop->Update();
    };
    const char* needsWine = nullptr;
    if (g_Wizard.extraProgramOption && !RunFromArchive(ML_GetString(STR_EXTRA_PROGRAM), nullptr, keepServed) &&
        plat::LastRunFailure() == plat::RunFailure::NeedsWine)
        needsWine = ML_GetString(STR_EXTRA_PROGRAM);
    if (g_Wizard.componentOption &&
        !RunFromArchive(ML_GetString(STR_COMPONENT_PROGRAM), ML_GetString(STR_COMPONENT_FOLDER), keepServed) &&
        plat::LastRunFailure() == plat::RunFailure::NeedsWine && !needsWine)
        needsWine = ML_GetString(STR_COMPONENT_PROGRAM);
    // The window may have been closed meanwhile (a termination request): it is looked up again.
    if (plat::Window* shown = window()) {
        plat::WindowEnable(shown, true);
        plat::WindowRaise(shown);
    }
    if (needsWine) INST_ExplainStartFailure(INST_GetWizardFrame().background, needsWine);
}

void iFinish() {
    iRunExtraPrograms();
    g_Installer.installed = 1;
    INST_SetMenuPhase(INST_PHASE_IDLE);
    iShow(INST_PAGE_START_INSTALLED);
}

void iAfterCancelled() {
    iShow(INST_PAGE_START);
    INST_SetMenuPhase(INST_PHASE_IDLE);
}

void iConfirmRemoval() {
    if (g_Wizard.uninstallConfirm == 1) {
        INST_RemoveJournaled(0, 0);
        iShow(INST_PAGE_REMOVED);
    } else {
        INST_SetMenuPhase(INST_PHASE_REMOVED);
        iShow(INST_PAGE_START_MAINTENANCE);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The table

constexpr ItemSpec kStartItems[] = {Text(STR_START_INSTALL)};
constexpr ItemSpec kWelcomeItems[] = {Text(STR_WELCOME_TEXT), Text(STR_WELCOME_TEXT2)};
constexpr ItemSpec kShortcutItems[] = {Text(STR_SHORTCUTS_TEXT, INST_PIN_TOP),
                                       Option(STR_SHORTCUTS_DESKTOP, &INST_WizardState::desktopShortcut),
                                       Option(STR_SHORTCUTS_GROUP, &INST_WizardState::programGroup), Empty()};
constexpr ItemSpec kExtraProgramItems[] = {LargeText(STR_EXTRA_HEADING, 65), Text(STR_EXTRA_TEXT, 0, 15),
                                           Text(STR_EXTRA_TEXT2, 0, 3), Text(STR_EXTRA_TEXT3),
                                           Option(STR_EXTRA_OPTION, &INST_WizardState::extraProgramOption)};
constexpr ItemSpec kComponentItems[] = {Text(STR_COMPONENT_TEXT, INST_PIN_TOP),
                                        Option(STR_COMPONENT_OPTION, &INST_WizardState::componentOption),
                                        Text(STR_COMPONENT_TEXT2, INST_PIN_BOTTOM)};
constexpr ItemSpec kNoComponentItems[] = {Text(STR_NO_COMPONENT_TEXT, INST_PIN_TOP), Text(STR_NO_COMPONENT_TEXT2),
                                          Link(STR_NO_COMPONENT_LINK, STR_COMPONENT_LINK_TARGET)};
constexpr ItemSpec kReadyItems[] = {Text(STR_READY_TEXT, INST_PIN_TOP), Text(STR_READY_TEXT2)};
constexpr ItemSpec kFinishedItems[] = {Text(STR_FINISHED_TEXT)};
constexpr ItemSpec kFinishedExtraItems[] = {Text(STR_FINISHED_TEXT), Text(STR_FINISHED_EXTRA_PROGRAM)};
constexpr ItemSpec kFinishedComponentItems[] = {Text(STR_FINISHED_TEXT), Text(STR_FINISHED_COMPONENT)};
constexpr ItemSpec kFinishedBothItems[] = {Text(STR_FINISHED_TEXT), Text(STR_FINISHED_BOTH)};
constexpr ItemSpec kFailedItems[] = {Text(STR_FAILED_TEXT, INST_PIN_TOP), Text(kFailureText)};
constexpr ItemSpec kCancelledItems[] = {Text(STR_CANCELLED_TEXT)};
constexpr ItemSpec kInstalledItems[] = {Text(STR_START_AFTER_INSTALL)};
constexpr ItemSpec kMaintenanceItems[] = {Text(STR_START_MAINTENANCE)};
constexpr ItemSpec kUninstallItems[] = {Text(STR_UNINSTALL_TEXT, INST_PIN_TOP),
                                        Option(STR_UNINSTALL_OPTION, &INST_WizardState::uninstallConfirm)};
constexpr ItemSpec kRemovedItems[] = {Text(STR_REMOVED_TEXT, INST_PIN_TOP), Text(STR_REMOVED_TEXT2),
                                      Text(STR_REMOVED_TEXT3)};

// header, Next, Previous, status, items, on build
constexpr Variant kStart[] = {{STR_HEADER_START, kHidden, kHidden, STR_STATUS_START, kStartItems, nullptr}};
constexpr Variant kWelcome[] = {{STR_HEADER_WELCOME, STR_NEXT, kHidden, STR_STATUS_WELCOME, kWelcomeItems, nullptr}};
constexpr Variant kLicence[] = {{STR_HEADER_LICENCE, STR_NEXT_ACCEPT, STR_PREVIOUS, STR_STATUS_LICENCE, {}, nullptr}};
constexpr Variant kDestination[] = {
    {STR_HEADER_DESTINATION, STR_NEXT, STR_PREVIOUS, STR_STATUS_DESTINATION, {}, nullptr}};
constexpr Variant kShortcuts[] = {
    {STR_HEADER_SHORTCUTS, STR_NEXT, STR_PREVIOUS, STR_STATUS_SHORTCUTS, kShortcutItems, nullptr}};
constexpr Variant kExtraProgram[] = {
    {STR_HEADER_EXTRA_PROGRAM, STR_NEXT, STR_PREVIOUS, STR_STATUS_EXTRA_PROGRAM, kExtraProgramItems, nullptr}};
constexpr Variant kComponent[] = {
    {STR_HEADER_COMPONENT, STR_NEXT, STR_PREVIOUS, STR_STATUS_COMPONENT, kComponentItems, iOfferComponent},
    {STR_HEADER_COMPONENT, STR_NEXT, STR_PREVIOUS, STR_STATUS_COMPONENT, kNoComponentItems, iNoComponent},
};
constexpr Variant kReady[] = {
    {STR_HEADER_READY, STR_NEXT_START_COPY, STR_PREVIOUS, STR_STATUS_READY, kReadyItems, nullptr}};
constexpr Variant kCopying[] = {{STR_HEADER_COPYING, STR_NEXT_CANCEL_COPY, kHidden, STR_STATUS_COPYING, {}, nullptr}};
// By (extra-program option) + 2 * (component option). With both, the picture of the extra program's variant:
// the data files have none for both, and the copying page's picture would tell the wrong story.
constexpr Variant kFinished[] = {
    {STR_HEADER_FINISHED, STR_NEXT_OK, kHidden, STR_STATUS_FINISHED, kFinishedItems, nullptr},
    {STR_HEADER_FINISHED_EXTRA_PROGRAM, STR_NEXT, kHidden, STR_STATUS_FINISHED_EXTRAS, kFinishedExtraItems, nullptr},
    {STR_HEADER_FINISHED_COMPONENT, STR_NEXT, kHidden, STR_STATUS_FINISHED_EXTRAS, kFinishedComponentItems, nullptr},
    {STR_HEADER_FINISHED_EXTRA_PROGRAM, STR_NEXT, kHidden, STR_STATUS_FINISHED_EXTRAS, kFinishedBothItems, nullptr},
};
constexpr Variant kFailed[] = {{STR_HEADER_STOPPED, kHidden, kHidden, STR_STATUS_FAILED, kFailedItems, nullptr}};
constexpr Variant kCancelled[] = {{STR_HEADER_STOPPED, STR_NEXT_OK, kHidden, kEmpty, kCancelledItems, nullptr}};
constexpr Variant kInstalled[] = {{STR_HEADER_START, kHidden, kHidden, STR_STATUS_START, kInstalledItems, nullptr}};
constexpr Variant kMaintenance[] = {{STR_HEADER_START, kHidden, kHidden, STR_STATUS_START, kMaintenanceItems, nullptr}};
constexpr Variant kUninstall[] = {{STR_HEADER_STOPPED, STR_NEXT, kHidden, kEmpty, kUninstallItems, nullptr}};
constexpr Variant kRemoved[] = {{STR_HEADER_REMOVED, kHidden, kHidden, kEmpty, kRemovedItems, nullptr}};

// One row per page, in page order; a page number without a row shows nothing.
constexpr PageRow kPages[] = {
    {.page = INST_PAGE_START, .body = Body::Items, .variants = kStart},
    {.page = INST_PAGE_WELCOME, .body = Body::Items, .variants = kWelcome, .next = [] { iShow(INST_PAGE_LICENCE); }},
    {.page = INST_PAGE_LICENCE,
     .body = Body::Licence,
     .variants = kLicence,
     .next = [] { iShow(INST_PAGE_DESTINATION); },  // accepts the licence
     .previous = [] { iShow(INST_PAGE_WELCOME); }},
    {.page = INST_PAGE_DESTINATION,
     .body = Body::Destination,
     .variants = kDestination,
     .next = iCheckDestination,
     .previous = [] { iShow(INST_PAGE_LICENCE); }},
    {.page = INST_PAGE_SHORTCUTS,
     .body = Body::Items,
     .variants = kShortcuts,
     .next = [] { iShow(iAfterShortcuts()); },
     .previous = [] { iShow(INST_PAGE_DESTINATION); }},
    {.page = INST_PAGE_EXTRA_PROGRAM,
     .body = Body::Items,
     .area = Area::Wide,
     .variants = kExtraProgram,
     .next = [] { iShow(iAfterExtraProgram()); },
     .previous = [] { iShow(INST_PAGE_SHORTCUTS); }},
    {.page = INST_PAGE_COMPONENT,
     .body = Body::Items,
     .choose = iChooseComponent,
     .variants = kComponent,
     .next = [] { iShow(INST_PAGE_READY); },
     .previous = [] { iShow(iBeforeComponent()); }},
    {.page = INST_PAGE_READY,
     .body = Body::Items,
     .variants = kReady,
     .next = [] { iShow(INST_PAGE_COPYING); },  // the copy starts
     .previous = [] { iShow(iBeforeReady()); }},
    {.page = INST_PAGE_COPYING, .body = Body::Copying, .variants = kCopying, .next = iCancelCopying},
    {.page = INST_PAGE_FINISHED,
     .body = Body::Items,
     .fresh = true,
     .choose = iChooseFinished,
     .variants = kFinished,
     .next = iFinish},
    {.page = INST_PAGE_FAILED, .body = Body::Items, .fresh = true, .onShow = iForgetCopying, .variants = kFailed},
    {.page = INST_PAGE_CANCELLED,
     .body = Body::Items,
     .fresh = true,
     .onShow = iForgetCopying,
     .variants = kCancelled,
     .next = iAfterCancelled},
    {.page = INST_PAGE_START_INSTALLED, .body = Body::Items, .variants = kInstalled},
    {.page = INST_PAGE_START_MAINTENANCE, .body = Body::Items, .variants = kMaintenance},
    {.page = INST_PAGE_UNINSTALL,
     .body = Body::Items,
     .onShow = iAskConfirmation,
     .variants = kUninstall,
     .next = iConfirmRemoval},
    {.page = INST_PAGE_REMOVED, .body = Body::Items, .onShow = iRemoved, .variants = kRemoved},
};

// The row of a page, or null for a number without one.
const PageRow* iRow(int32_t page) {
    for (const PageRow& row : kPages)
        if (row.page == page) return &row;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

c_GUIB_Object* iBuildItems(const GUIB_CreateInfo* info, std::span<const ItemSpec> specs) {
    INST_PageItem items[10] = {};
    uint32_t count = 0;
    for (const ItemSpec& spec : specs) {
        if (count == 10) break;
        INST_PageItem& item = items[count++];
        item.kind = spec.kind;
        item.text = spec.text == kFailureText ? g_Wizard.failureText : ML_GetString(spec.text);
        item.pin = spec.pin;
        item.flag = spec.flag ? &(g_Wizard.*spec.flag) : nullptr;
        item.target = spec.target ? ML_GetString(spec.target) : nullptr;
        item.margin = spec.margin;
    }
    return new c_INST_PageBody(info, items, count);
}

c_GUIB_Object* iBuildBody(const PageRow& row, const Variant& variant, const GUIB_CreateInfo* info) {
    if (variant.onBuild) variant.onBuild();
    switch (row.body) {
        case Body::Items:
            return iBuildItems(info, variant.items);
        case Body::Licence:
            return new c_INST_LicenceView(info);
        case Body::Destination:
            return new c_INST_FolderChooser(info);
        case Body::Copying: {
            auto* view = new c_INST_CopyView(info);
            view->Begin();
            return view;
        }
        case Body::Nothing:
            break;
    }
    return nullptr;
}

void iShowButton(c_GUIB_Button* button, int32_t label) {
    if (!button) return;
    if (label == kHidden) {
        button->Show(false);
        return;
    }
    button->Show(true);
    button->SetText(ML_GetString(label));
}

}  // namespace

void INST_ShowPage(int32_t page) {
    if (page < 0 || page >= INST_PAGE_SLOTS) return;
    const INST_WizardFrame& frame = INST_GetWizardFrame();
    INST_DropKeyFocus();
    const int32_t current = g_Wizard.currentPage;
    if (current >= 0 && current < INST_PAGE_SLOTS && g_Wizard.pages[current]) g_Wizard.pages[current]->Show(false);
    g_Wizard.currentPage = page;

    if (frame.header) frame.header->Show(page != INST_PAGE_EXTRA_PROGRAM);
    const PageRow* found = iRow(page);
    if (!found || found->body == Body::Nothing || found->variants.empty()) return;
    const PageRow& row = *found;

    if (row.onShow) row.onShow();
    int choice = row.choose ? row.choose() : 0;
    if (choice < 0 || static_cast<size_t>(choice) >= row.variants.size()) choice = 0;
    const Variant& variant = row.variants[static_cast<size_t>(choice)];
    if (variant.header != kKeepHeader) INST_SetHeader(variant.header);
    iShowButton(frame.next, variant.next);
    iShowButton(frame.previous, variant.previous);
    if (frame.status) frame.status->SetText(variant.status == kEmpty ? "" : ML_GetString(variant.status));

    c_GUIB_Object*& body = g_Wizard.pages[page];
    if (body && !row.fresh) {
        body->Show(true);
        return;
    }
    if (body) {
        // A body built for an earlier show goes at the next frame: it may be inside one of its own handlers now.
        body->Show(false);
        body->Close();
        body = nullptr;
    }
    if (!frame.background) return;
    const GUIB_Rect& area = row.area == Area::Wide ? frame.wideArea : frame.pageArea;
    const GUIB_CreateInfo info{.x = area.left,
                               .y = area.top,
                               .width = area.right - area.left,
                               .height = area.bottom - area.top,
                               .parent = frame.background,
                               .manager = frame.background->GetManager(),
                               .handler = INST_WizardEvent};
    body = iBuildBody(row, variant, &info);
}

void INST_PageNext() {
    if (const PageRow* row = iRow(g_Wizard.currentPage); row && row->next) row->next();
}

void INST_PagePrevious() {
    if (const PageRow* row = iRow(g_Wizard.currentPage); row && row->previous) row->previous();
}
