// The object tree: routing of notifications, broadcasts, handlers, flags, focus, activation, deferred closing
// and the manager.
#include <cstring>

#include "guib/labels.h"
#include "guib/wstring.h"
#include "guitest.h"

using guitest::GuiTest;
using guitest::Joined;
using guitest::Log;
using guitest::Probe;

namespace {

bool SameRect(const GUIB_Rect& a, const GUIB_Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A small tree without a desktop, whose root records what arrives there.
struct BareTree {
    explicit BareTree(c_GUIB_Manager* manager) {
        GUIB_CreateInfo info{1000, 1000, 300, 300, 0, 0, nullptr, manager, nullptr, 0};
        root = new Probe(&info, "root");
        info = GUIB_CreateInfo{10, 20, 100, 100, 0, 0, root, manager, nullptr, 0};
        child = new Probe(&info, "child");
        info = GUIB_CreateInfo{5, 5, 50, 50, 0, 0, child, manager, nullptr, 0};
        grandchild = new Probe(&info, "grandchild");
    }
    ~BareTree() { root->Release(); }
    Probe* root;
    Probe* child;
    Probe* grandchild;
};

}  // namespace

TEST_F(GuiTest, NewChildIsDrawnAboveAndHitBeforeOlderSiblings) {
    Probe* older = MakeProbe(desktop, "older", 0, 0, 100, 100);
    Probe* newer = MakeProbe(desktop, "newer", 50, 50, 100, 100);
    EXPECT_EQ(desktop->GetChildAt(0), newer);
    EXPECT_EQ(desktop->GetChildAt(1), older);
    PostButton(true, SDL_BUTTON_LEFT, 60, 60);
    desktop->Update();
    EXPECT_EQ(Joined(), "newer:in9 newer:in1@10,10");
}

TEST_F(GuiTest, NotificationsBubbleToTheRootAndOtherCodesStayAtTheTarget) {
    BareTree tree(manager);
    Log().clear();
    // 20 bubbles; 100 is no routed code and is delivered where it was posted.
    tree.grandchild->SendToParent(GUIM_GETKEYSTATE, 0, 0);
    tree.grandchild->Post(100, 0, 0);
    EXPECT_EQ(Joined(), "root:msg20 grandchild:msg100");
}

TEST_F(GuiTest, DeliveryToADisabledObjectAnswersZero) {
    BareTree tree(manager);
    tree.root->answer = 5;
    EXPECT_EQ(tree.grandchild->SendToParent(GUIM_CLOSE, 1, 0), 5u);
    tree.root->Enable(false);
    EXPECT_EQ(tree.grandchild->SendToParent(GUIM_CLOSE, 1, 0), 0u);
}

TEST_F(GuiTest, InvalidationReachesTheRootInRootCoordinates) {
    BareTree tree(manager);
    const GUIB_Rect area{0, 0, 4, 4};
    tree.grandchild->Invalidate(&area);
    // The positions of the grandchild (5,5) and the child (10,20) are added; the root's own is not.
    EXPECT_TRUE(SameRect(tree.root->lastRect, GUIB_Rect{15, 25, 19, 29}));
}

TEST_F(GuiTest, ToRootAddsThePositionsBelowTheRoot) {
    BareTree tree(manager);
    struct Case {
        Probe* from;
        GUIB_Point expected;
    } cases[] = {{tree.child, {10 + 1, 20 + 1}}, {tree.grandchild, {15 + 1, 25 + 1}}, {tree.root, {1, 1}}};
    for (const Case& c : cases) {
        GUIB_Point point{1, 1};
        c.from->ToRoot(&point);
        EXPECT_EQ(point.x, c.expected.x) << c.from->m_Name;
        EXPECT_EQ(point.y, c.expected.y) << c.from->m_Name;
    }
}

TEST_F(GuiTest, GetRootAnswersTheDesktopForItsObjects) {
    Probe* child = MakeProbe(desktop, "child", 0, 0, 10, 10);
    Probe* grandchild = MakeProbe(child, "grandchild", 0, 0, 5, 5);
    c_GUIB_Object* root = grandchild->GetRoot();
    EXPECT_EQ(root, desktop);
    if (root) root->Release();
    EXPECT_EQ(desktop->GetRoot(), nullptr);
}

TEST_F(GuiTest, BringToFrontMovesTheObjectToTheTopOnEveryLevel) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100);
    Probe* a1 = MakeProbe(a, "a1", 0, 0, 10, 10);
    Probe* a2 = MakeProbe(a, "a2", 0, 0, 10, 10);
    Probe* b = MakeProbe(desktop, "b", 0, 0, 100, 100);
    Settle();
    ASSERT_EQ(desktop->GetChildAt(0), b);
    ASSERT_EQ(a->GetChildAt(0), a2);
    a1->BringToFront();
    EXPECT_EQ(a->GetChildAt(0), a1);
    EXPECT_EQ(desktop->GetChildAt(0), a);
    EXPECT_TRUE(a1->GetFlags() & GUIB_OF_DIRTY);
    EXPECT_TRUE(a->GetFlags() & GUIB_OF_DIRTY);
    Settle();
    // Already at the top: nothing moves and nothing is marked.
    a1->BringToFront();
    EXPECT_FALSE(a1->GetFlags() & GUIB_OF_DIRTY);
    EXPECT_FALSE(a->GetFlags() & GUIB_OF_DIRTY);
    EXPECT_EQ(a->GetChildAt(1), a2);
}

TEST_F(GuiTest, ActivationDeactivatesThePreviousActiveChild) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100, GUIB_OF_ACTIVATABLE);
    Probe* b = MakeProbe(desktop, "b", 0, 0, 100, 100, GUIB_OF_ACTIVATABLE);
    a->Activate();
    EXPECT_EQ(desktop->GetActiveChild(), a);
    EXPECT_EQ(desktop->GetChildAt(0), a);  // activation brings to the front
    Log().clear();
    b->Activate();
    EXPECT_EQ(Joined(), "a:inactive b:active");
    EXPECT_EQ(desktop->GetActiveChild(), b);
    EXPECT_FALSE(a->GetFlags() & GUIB_OF_ACTIVE);
    EXPECT_TRUE(b->GetFlags() & GUIB_OF_ACTIVE);
}

TEST_F(GuiTest, ActivatingAnObjectReactivatesItsRememberedActiveChild) {
    Probe* frame = MakeProbe(desktop, "frame", 0, 0, 100, 100, GUIB_OF_ACTIVATABLE);
    Probe* inner = MakeProbe(frame, "inner", 0, 0, 10, 10, GUIB_OF_ACTIVATABLE);
    Probe* other = MakeProbe(desktop, "other", 0, 0, 10, 10, GUIB_OF_ACTIVATABLE);
    inner->Activate();
    frame->Activate();
    other->Activate();
    EXPECT_FALSE(inner->GetFlags() & GUIB_OF_ACTIVE);  // deactivated with its frame
    frame->Activate();
    EXPECT_TRUE(inner->GetFlags() & GUIB_OF_ACTIVE);
    EXPECT_EQ(frame->GetActiveChild(), inner);
}

TEST_F(GuiTest, DestroyedActiveChildIsForgotten) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100, GUIB_OF_ACTIVATABLE);
    a->Activate();
    ASSERT_EQ(desktop->GetActiveChild(), a);
    a->Release();
    EXPECT_EQ(desktop->GetActiveChild(), nullptr);
    EXPECT_EQ(desktop->GetChildCount(), 0);
}

TEST_F(GuiTest, BroadcastModeBitsChooseOrderSkippingAndStopping) {
    struct Case {
        const char* what;
        uint32_t mode;
        int disabled;  // index of a child to disable, or -1
        int hidden;
        int answering;  // index of a child answering nonzero
        const char* expected;
    } cases[] = {
        {"head to last, then the root", 0, -1, -1, -1, "c:msg100 b:msg100 a:msg100 root:msg100"},
        {"last to head", GUIB_BC_REVERSE, -1, -1, -1, "a:msg100 b:msg100 c:msg100 root:msg100"},
        {"stops after an answer", 0, -1, -1, 1, "c:msg100 b:msg100 root:msg100"},
        {"all whatever they answer", GUIB_BC_ALL, -1, -1, 1, "c:msg100 b:msg100 a:msg100 root:msg100"},
        {"skips disabled", GUIB_BC_SKIPDISABLED, 1, -1, -1, "c:msg100 a:msg100 root:msg100"},
        {"disabled visited without the bit", 0, 1, -1, -1, "c:msg100 b:msg100 a:msg100 root:msg100"},
        {"skips hidden", GUIB_BC_SKIPHIDDEN, -1, 0, -1, "b:msg100 a:msg100 root:msg100"},
        {"does not descend", GUIB_BC_NODESCEND, -1, -1, -1, "root:msg100"},
    };
    for (const Case& c : cases) {
        GUIB_CreateInfo info{0, 0, 10, 10, 0, 0, nullptr, manager, nullptr, 0};
        auto* root = new Probe(&info, "root");
        info.parent = root;
        Probe* children[3] = {new Probe(&info, "a"), new Probe(&info, "b"), new Probe(&info, "c")};
        // Head first: c, b, a. The indexes below count from the head.
        Probe* byHead[3] = {children[2], children[1], children[0]};
        if (c.disabled >= 0) byHead[c.disabled]->Enable(false);
        if (c.hidden >= 0) byHead[c.hidden]->Show(false);
        if (c.answering >= 0) byHead[c.answering]->answer = 1;
        Log().clear();
        root->Broadcast(100, 0, 0, c.mode);
        EXPECT_EQ(Joined(), c.expected) << c.what;
        root->Release();
    }
}

TEST_F(GuiTest, UpdatePassRepaintsOnlyDirtyObjectsWithASurface) {
    Probe* dirty = MakeProbe(desktop, "dirty", 0, 0, 10, 10);
    Probe* clean = MakeProbe(desktop, "clean", 0, 0, 10, 10);
    Probe* bare = MakeProbe(desktop, "bare", 0, 0, 10, 10, GUIB_OF_NOSURFACE);
    Settle();
    dirty->paints = clean->paints = 0;
    dirty->MarkDirty();
    bare->MarkDirty();
    desktop->Broadcast(GUIM_UPDATE, 0, 0, 0);
    EXPECT_EQ(dirty->paints, 1);
    EXPECT_EQ(clean->paints, 0);
    EXPECT_EQ(bare->paints, 0);
    EXPECT_FALSE(dirty->GetFlags() & GUIB_OF_DIRTY);
}

TEST_F(GuiTest, HandlersRunNewestFirstAndStopAtTheFirstAnswer) {
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    static std::vector<std::string> calls;
    calls.clear();
    auto first = [](c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param, GUIB_Param) -> uint32_t {
        calls.push_back("first" + std::to_string(user) + ":" + std::to_string(code));
        return 0;
    };
    auto second = [](c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param a, GUIB_Param) -> uint32_t {
        calls.push_back("second:" + std::to_string(code));
        return code == 500 ? uint32_t(a) : 0;
    };
    ASSERT_EQ(object->AddHandler(first, 7), 0);
    ASSERT_EQ(object->AddHandler(second, 0), 0);
    EXPECT_EQ(object->RunHandlers(400, 0, 0), 0u);
    EXPECT_EQ(object->RunHandlers(500, 42, 0), 42u);
    const std::vector<std::string> expected{"second:400", "first7:400", "second:500"};
    EXPECT_EQ(calls, expected);
}

TEST_F(GuiTest, ObjectWithoutHandlersAnswersZero) {
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    EXPECT_EQ(object->RunHandlers(35, 0, 0), 0u);
}

TEST_F(GuiTest, CloseFromInsideItsOwnHandlerDestroysAtTheNextUpdate) {
    bool gone = false;
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    object->gone = &gone;
    const uint32_t id = object->GetId();
    object->AddHandler(
        [](c_GUIB_Object* self, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) -> uint32_t {
            if (code == 600) self->Close();
            return 0;
        },
        0);
    object->RunHandlers(600, 0, 0);
    object->RunHandlers(600, 0, 0);  // a second close before the frame destroys it only once
    EXPECT_FALSE(gone);
    EXPECT_EQ(desktop->GetChildCount(), 1);
    desktop->Update();
    EXPECT_TRUE(gone);
    EXPECT_EQ(desktop->GetChildCount(), 0);
    EXPECT_EQ(manager->GetObject(id), nullptr);
}

TEST_F(GuiTest, HandlerAnsweringCloseKeepsTheObject) {
    bool gone = false;
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    object->gone = &gone;
    object->AddHandler([](c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param,
                          GUIB_Param) -> uint32_t { return code == GUIM_CLOSE ? 1 : 0; },
                       0);
    EXPECT_EQ(object->Close(), 1u);
    desktop->Update();
    EXPECT_FALSE(gone);
    EXPECT_EQ(desktop->GetChildCount(), 1);
    object->gone = nullptr;
}

TEST_F(GuiTest, ClosedObjectHeldElsewhereSurvivesOutsideTheTree) {
    bool gone = false;
    Probe* parent = MakeProbe(desktop, "parent", 0, 0, 100, 100);
    Probe* object = MakeProbe(parent, "object", 0, 0, 10, 10);
    object->gone = &gone;
    object->AddRef();
    object->Close();
    desktop->Update();
    EXPECT_FALSE(gone);
    EXPECT_EQ(parent->GetChildCount(), 0);
    c_GUIB_Object* noParent = object->GetParent();
    EXPECT_EQ(noParent, nullptr);
    // The parent going first must not take the holder's reference.
    parent->Release();
    EXPECT_FALSE(gone);
    object->Release();
    EXPECT_TRUE(gone);
}

TEST_F(GuiTest, ChildHeldElsewhereSurvivesItsParent) {
    bool gone = false;
    Probe* parent = MakeProbe(desktop, "parent", 0, 0, 100, 100);
    Probe* child = MakeProbe(parent, "child", 0, 0, 10, 10);
    child->gone = &gone;
    child->AddRef();
    parent->Release();
    EXPECT_FALSE(gone);
    EXPECT_EQ(child->GetParent(), nullptr);
    child->Release();
    EXPECT_TRUE(gone);
}

// A held object leaves the tree with its descendants; the desktop must not keep pointing at the one under the
// mouse, holding the capture or the focus, or it would reach it after it is gone.
TEST_F(GuiTest, HeldObjectLeavingTheTreeTakesItsDescendantsOutOfHoverCaptureAndFocus) {
    for (const char* what : {"hover", "capture", "focus"}) {
        SCOPED_TRACE(what);
        bool gone = false;
        Probe* parent = MakeProbe(desktop, "parent", 0, 0, 100, 100);
        Probe* held = MakeProbe(parent, "held", 0, 0, 50, 50);
        Probe* deep = MakeProbe(held, "deep", 10, 10, 20, 20);
        deep->gone = &gone;
        PostMouseMove(15, 15);
        desktop->Update();
        ASSERT_EQ(desktop->GetHoverObject(), deep);
        if (std::string(what) == "capture") deep->CaptureMouse();
        if (std::string(what) == "focus") deep->SetFocus();
        held->AddRef();
        parent->Release();
        EXPECT_FALSE(gone);
        EXPECT_EQ(desktop->GetHoverObject(), nullptr);
        EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
        EXPECT_EQ(desktop->GetFocusObject(), nullptr);
        held->Release();
        EXPECT_TRUE(gone);
        PostMouseMove(16, 16);
        PostButton(true, SDL_BUTTON_LEFT, 16, 16);
        PostButton(false, SDL_BUTTON_LEFT, 16, 16);
        desktop->Update();
        PostMouseMove(300, 200);
        desktop->Update();
    }
}

TEST_F(GuiTest, EnablingAParentLeavesAChildDisabledThatWasDisabledBefore) {
    Probe* parent = MakeProbe(desktop, "parent", 0, 0, 100, 100);
    Probe* before = MakeProbe(parent, "before", 0, 0, 10, 10);
    Probe* other = MakeProbe(parent, "other", 0, 0, 10, 10);
    Probe* deep = MakeProbe(other, "deep", 0, 0, 5, 5);
    before->Enable(false);
    parent->Enable(false);
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_FALSE(deep->IsEnabled());
    EXPECT_TRUE(before->GetFlags() & GUIB_OF_SELFDISABLED);
    parent->Enable(true);
    EXPECT_FALSE(before->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_TRUE(deep->IsEnabled());
}

TEST_F(GuiTest, FlagChangesMarkDirtyExceptTheSelfDisabledMarkerAlone) {
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    Settle();
    object->SetFlags(GUIB_OF_SELFDISABLED);
    EXPECT_FALSE(object->GetFlags() & GUIB_OF_DIRTY);
    EXPECT_TRUE(object->GetFlags() & GUIB_OF_SELFDISABLED);
    object->SetFlags(GUIB_OF_ACTIVATABLE);
    EXPECT_TRUE(object->GetFlags() & GUIB_OF_DIRTY);
    // Bits outside the changeable set are ignored.
    desktop->Update();
    object->SetFlags(GUIB_OF_MODAL | GUIB_OF_HOVER);
    EXPECT_FALSE(object->GetFlags() & (GUIB_OF_MODAL | GUIB_OF_HOVER | GUIB_OF_DIRTY));
}

TEST_F(GuiTest, FocusMovesFromHolderToHolderAndIsDroppedWithTheObject) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 10, 10);
    Probe* b = MakeProbe(desktop, "b", 0, 0, 10, 10);
    a->SetFocus();
    EXPECT_EQ(desktop->GetFocusObject(), a);
    Log().clear();
    b->SetFocus();
    EXPECT_EQ(Joined(), "a:blur b:focus");
    EXPECT_EQ(desktop->GetFocusObject(), b);
    EXPECT_FALSE(a->GetFlags() & GUIB_OF_FOCUSED);
    b->Release();
    EXPECT_EQ(desktop->GetFocusObject(), nullptr);
}

TEST_F(GuiTest, PointersOfTheDesktopAreDroppedEvenWhileItIsDisabled) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 10, 10);
    a->SetFocus();
    a->CaptureMouse();
    desktop->Enable(false);  // notifications are no longer delivered to it
    a->Release();
    EXPECT_EQ(desktop->GetFocusObject(), nullptr);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
}

TEST_F(GuiTest, DuplicateIdIsNotRegisteredAndLookupFindsTheFirst) {
    GUIB_CreateInfo info = Info(desktop, 0, 0, 10, 10, 0, 77);
    auto* first = new Probe(&info, "first");
    auto* second = new Probe(&info, "second");
    c_GUIB_Object* found = manager->GetObject(77);
    EXPECT_EQ(found, first);
    if (found) found->Release();
    // Destroying the unregistered twin leaves the first registered.
    second->Release();
    found = manager->GetObject(77);
    EXPECT_EQ(found, first);
    if (found) found->Release();
}

TEST_F(GuiTest, AutomaticIdsCountFromTheTopBit) {
    c_GUIB_Manager own;
    EXPECT_EQ(own.NewId(), 0x80000001u);
    EXPECT_EQ(own.NewId(), 0x80000002u);
}

TEST_F(GuiTest, NewObjectsTakeTheThemeFromTheManager) {
    ASSERT_EQ(manager->SetProperty(9, 0x11223344u), 0);
    ASSERT_EQ(manager->SetProperty(6, 0x55667788u), 0);
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    uint32_t colour = 1;
    EXPECT_EQ(object->GetColor(1, &colour), 0);
    EXPECT_EQ(colour, 0x11223344u);
    EXPECT_EQ(object->GetColor(3, &colour), 0);
    EXPECT_EQ(colour, 0xFF000000u);
    EXPECT_EQ(object->GetColor(5, &colour), 0);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(object->GetTextColor(1, &colour), 0);
    EXPECT_EQ(colour, 0x55667788u);
    EXPECT_EQ(object->GetColor(9, &colour), GUIB_ERR_RANGE);
    EXPECT_EQ(object->GetFrameStyle(), 0x80000000u);
    EXPECT_EQ(object->GetTextAlignment(), 5u);
    c_GUIB_Font* font = nullptr;
    EXPECT_EQ(object->GetFont(0, &font), GUIB_ERR_EMPTY);  // the manager has no default font here
}

TEST_F(GuiTest, ManagerPropertiesAnswerRangeErrors) {
    uint32_t value = 0;
    EXPECT_EQ(manager->GetProperty(20, &value), 0);
    EXPECT_EQ(value, 20u);
    EXPECT_EQ(manager->GetProperty(2, &value), GUIB_ERR_RANGE);
    EXPECT_EQ(manager->GetProperty(36, &value), GUIB_ERR_RANGE);
    EXPECT_EQ(manager->SetProperty(2, 1u), GUIB_ERR_RANGE);
    c_GUIB_Font* font = nullptr;
    EXPECT_EQ(manager->GetProperty(17, &font), GUIB_ERR_NOTHING);
    auto* own = new c_GUIB_Font();
    EXPECT_EQ(manager->SetProperty(17, own), 0);
    EXPECT_EQ(manager->GetProperty(17, &font), 0);
    EXPECT_EQ(font, own);
    font->Release();
    own->Release();  // the manager keeps its own reference
    EXPECT_EQ(manager->GetProperty(17, &font), 0);
    font->Release();
}

TEST_F(GuiTest, ImageTableKeepsACopyAndHandsOutReferences) {
    c_GUIB_Bitmap image(2, 2);
    image.SetDrawColor(0xFF00FF00u);
    image.FillRect(0, 0, 2, 2);
    ASSERT_EQ(manager->SetImage(5, &image), 0);
    image.SetPixel(0, 0, 0xFFFF0000u);  // the table's copy does not change
    c_GUIB_Bitmap* stored = nullptr;
    ASSERT_EQ(manager->GetImage(5, &stored), 0);
    EXPECT_EQ(stored->GetPixel(0, 0), 0xFF00FF00u);
    stored->Release();
    EXPECT_NE(manager->GetImage(6, &stored), 0);
}

TEST_F(GuiTest, SecondInitHandsOutTheSameManager) {
    c_GUIB_Manager* again = nullptr;
    EXPECT_EQ(GUI_Init(nullptr, &again), 1);
    EXPECT_EQ(again, manager);
}

TEST_F(GuiTest, LabelsHaveDefaultsAndFallBackToTheEmptyText) {
    const WChar* ok = GetLabel(1);
    EXPECT_EQ(ok[0], 'O');
    EXPECT_EQ(ok[1], 'k');
    EXPECT_EQ(ok[2], 0);
    SetLabel(1, "D\xE9j\xE0");
    EXPECT_EQ(GetLabel(1)[1], 0xE9);
    EXPECT_EQ(GetLabel(5000)[0], 0);
    EXPECT_EQ(GetLabel(500)[0], 0);
    SetLabel(1, nullptr);
    EXPECT_EQ(GetLabel(1)[0], 0);
}

TEST_F(GuiTest, TextIsWidenedByteByByteAndEmptyTextLeavesNone) {
    Probe* object = MakeProbe(desktop, "object", 0, 0, 10, 10);
    desktop->Update();
    object->SetText("A\xFF");
    ASSERT_NE(object->GetText(), nullptr);
    EXPECT_EQ(object->GetText()[1], 0xFF);
    EXPECT_TRUE(object->GetFlags() & GUIB_OF_DIRTY);
    object->SetText("");
    EXPECT_EQ(object->GetText(), nullptr);
}

TEST(WString, WidensCopiesAndIgnoresSelfAssignment) {
    GUIB_WString text("\xE9t\xE9");
    EXPECT_EQ(text.Length(), 3);
    EXPECT_EQ(text.Get()[0], 0xE9);
    GUIB_WString copy;
    EXPECT_EQ(copy.Get()[0], 0);
    copy = text;
    EXPECT_EQ(copy.Length(), 3);
    EXPECT_NE(copy.Get(), text.Get());
    const WChar* before = copy.Get();
    copy.Assign(copy);
    EXPECT_EQ(copy.Get(), before);
    EXPECT_EQ(copy.Get()[2], 0xE9);
}
