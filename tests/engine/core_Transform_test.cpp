// Transforms and rectangle transforms: local and world pose, re-parenting, Euler angles,
// sibling order, anchors.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;
using coretest::VirtualOptions;

namespace {
::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps = 1e-3f) {
    // Returns an AssertionResult instead of a bool so that a failing EXPECT_TRUE prints both
    // vectors.
    if (Approximately(a, b, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}
}  // namespace

TEST(Transform, WorldPoseComposesParentTranslationRotationAndScale) {
    Engine e(VirtualOptions());
    SceneObject& p = e.CreateObject("P");
    SceneObject& c = e.CreateObject("C", TransformKind::Plain, &p);
    Transform& pt = p.GetTransform();
    Transform& ct = c.GetTransform();
    pt.SetLocalPosition({10, 0, 0});
    pt.SetLocalEulerAngles({0, 0, 90});
    pt.SetLocalScale({2, 2, 2});
    ct.SetLocalPosition({1, 0, 0});
    // Scale, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), the quarter turn
    // about z makes it (0, 2, 0), and the parent's position gives (10, 2, 0).
    EXPECT_TRUE(Near(ct.Position(), {10, 2, 0}));
    EXPECT_TRUE(Near(ct.LossyScale(), {2, 2, 2}));
    ct.SetPosition({10, 4, 0});
    // The same steps undone in reverse: (10, 4, 0) less the parent's position is (0, 4, 0), turned
    // back it is (4, 0, 0), and halved (2, 0, 0).
    EXPECT_TRUE(Near(ct.LocalPosition(), {2, 0, 0}));
    EXPECT_TRUE(Near(pt.InverseTransformPoint(pt.TransformPoint({3, 4, 5})), {3, 4, 5}));
    // The child has no rotation of its own, so its right axis is the parent's x axis after the
    // quarter turn.
    EXPECT_TRUE(Near(ct.Right(), {0, 1, 0}));
}

TEST(Transform, ReparentingKeepsTheWorldPoseOrTheLocalPose) {
    Engine e(VirtualOptions());
    SceneObject& a = e.CreateObject("A");
    SceneObject& b = e.CreateObject("B");
    SceneObject& x = e.CreateObject("X");
    a.GetTransform().SetLocalPosition({5, 0, 0});
    b.GetTransform().SetLocalPosition({0, 5, 0});
    b.GetTransform().SetLocalScale({2, 2, 2});
    x.GetTransform().SetLocalPosition({1, 1, 1});
    x.GetTransform().SetParent(&a.GetTransform(), true);
    EXPECT_TRUE(Near(x.GetTransform().Position(), {1, 1, 1}));
    // With true the world pose stays and the local one is recomputed: 1 - 5 = -4 on x.
    EXPECT_TRUE(Near(x.GetTransform().LocalPosition(), {-4, 1, 1}));
    x.GetTransform().SetParent(&b.GetTransform(), false);
    EXPECT_TRUE(Near(x.GetTransform().LocalPosition(), {-4, 1, 1}));
    // With false the local numbers stay and the object moves: (-4, 1, 1) doubled by B's scale is
    // (-8, 2, 2), and B's position adds 5 on y.
    EXPECT_TRUE(Near(x.GetTransform().Position(), {-8, 7, 2}));
    x.GetTransform().SetParent(nullptr, true);
    EXPECT_TRUE(Near(x.GetTransform().Position(), {-8, 7, 2}));
    // Once detached there is no parent to supply B's scale, so keeping the world pose must write
    // the 2 into the local scale.
    EXPECT_TRUE(Near(x.GetTransform().LocalScale(), {2, 2, 2}));
    EXPECT_EQ(x.Parent(), nullptr);
    EXPECT_EQ(e.Scenes().ActiveScene().RootCount(), 3u);
}

TEST(Transform, ReparentingUnderOwnDescendantIsRefused) {
    Engine e(VirtualOptions());
    coretest::LogCapture cap;
    SceneObject& a = e.CreateObject("A");
    SceneObject& b = e.CreateObject("B", TransformKind::Plain, &a);
    // B is a child of A, so accepting this would close a loop in the hierarchy. The refusal must
    // leave both parents as they were, and the object itself counts as its own descendant in the
    // second try below.
    a.GetTransform().SetParent(&b.GetTransform());
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
    a.GetTransform().SetParent(&a.GetTransform());
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(cap.Count(LogType::Error, "descendant"), 2);
}

TEST(Transform, EulerAnglesRoundTrip) {
    // Angles come back in the range from 0 up to 360, so in and out differ for some rows: -30
    // returns as 330 and 370 as 10.
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},        {{30, 0, 0}, {30, 0, 0}},     {{0, 45, 0}, {0, 45, 0}},
        {{0, 0, 60}, {0, 0, 60}},      {{10, 20, 30}, {10, 20, 30}}, {{-30, 0, 0}, {330, 0, 0}},
        {{0, 370, 0}, {0, 10, 0}},     {{0, 12, 0}, {0, 12, 0}},     {{80, 200, 300}, {80, 200, 300}},
    };
    for (const auto& c : cases) {
        Vector3 got = Quaternion::Euler(c.in).EulerAngles();
        EXPECT_TRUE(Near(got, c.out, 0.01f)) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
    // z first, then x, then y: a point on x rotated by (0, 90, 90) ends on -z... composed order check.
    Vector3 p = Quaternion::Euler(0, 90, 90) * Vector3{1, 0, 0};
    // The z turn takes (1, 0, 0) to (0, 1, 0), which the y turn leaves alone. In the opposite
    // order the y turn would give (0, 0, -1), untouched by the z turn, so the two orders cannot be
    // confused here.
    Vector3 byHand = Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(0, 0, 90) * Vector3{1, 0, 0});
    EXPECT_TRUE(Near(p, byHand));
}

TEST(Transform, SiblingOrder) {
    Engine e(VirtualOptions());
    SceneObject& p = e.CreateObject("P");
    SceneObject* kids[3];
    for (int i = 0; i < 3; ++i) kids[i] = &e.CreateObject(std::to_string(i), TransformKind::Plain, &p);
    // Joins the child names in sibling order, so one string compare checks the whole order. New
    // children go to the end, which makes the start "012".
    auto names = [&] {
        std::string s;
        for (SceneObject* c : p.Children()) s += c->Name();
        return s;
    };
    kids[0]->GetTransform().SetAsLastSibling();
    EXPECT_EQ(names(), "120");
    kids[0]->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(names(), "012");
    // The index is the place the child ends up in, counted after the move: "2" goes from place 2
    // to 1, and "1" shifts back to 2.
    kids[2]->GetTransform().SetSiblingIndex(1);
    EXPECT_EQ(names(), "021");
    EXPECT_EQ(kids[1]->GetTransform().GetSiblingIndex(), 2);
    // A negative index is clamped to the front and is not an error.
    kids[1]->GetTransform().SetSiblingIndex(-7);
    EXPECT_EQ(names(), "102");
    // There are three children, so index 5 is out of range and yields null.
    EXPECT_EQ(p.GetTransform().GetChild(5), nullptr);
}

TEST(RectTransform, RectAndPositionFromAnchorsPivotAndSize) {
    // The rect is measured from the object's own pivot, while localXY is the pivot's place in the
    // parent. In the top-left row, pivot (0, 1) and size 120 x 30 give a rect starting at (0,
    // -30). The anchor is the parent's corner (-200, 100), and adding (10, -5) gives (-190, 95).
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect rect;
        Vector2 localXY;
    } cases[] = {
        // parent: 400 x 200, pivot centre, so its rect is (-200, -100, 400, 200)
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {-50, -25, 100, 50}, {0, 0}},
        {"top-left row", {0, 1}, {0, 1}, {0, 1}, {120, 30}, {10, -5}, {0, -30, 120, 30}, {-190, 95}},
        {"stretched, zero offsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-200, -100, 400, 200}, {0, 0}},
        {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {-190, -95, 380, 190}, {0, 0}},
        {"right-middle pivot", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {80, 40}, {0, 0}, {-80, -20, 80, 40}, {200, 0}},
    };
    Engine e(VirtualOptions());
    SceneObject& canvas = e.CreateObject("Canvas", TransformKind::Rect);
    // The canvas has no parent to stretch against, so its size delta is its size.
    canvas.GetRectTransform()->SetSizeDelta({400, 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = e.CreateObject(c.name, TransformKind::Rect, &canvas);
        RectTransform& r = *o.GetRectTransform();
        r.SetAnchorMin(c.anchorMin);
        r.SetAnchorMax(c.anchorMax);
        r.SetPivot(c.pivot);
        // The size delta is added to the span between the anchors. Stretched over 400 x 200, a
        // delta of (-20, -10) leaves 380 x 190; with both anchors at one point it is the plain
        // size.
        r.SetSizeDelta(c.sizeDelta);
        r.SetAnchoredPosition(c.anchored);
        EXPECT_EQ(r.GetRect(), c.rect);
        EXPECT_TRUE(Approximately(r.LocalPosition().XY(), c.localXY));
    }
}

TEST(RectTransform, ParentResizeMovesAnchoredChildrenAndOffsetsEditEdges) {
    Engine e(VirtualOptions());
    SceneObject& canvas = e.CreateObject("Canvas", TransformKind::Rect);
    RectTransform& cr = *canvas.GetRectTransform();
    cr.SetSizeDelta({400, 200});
    RectTransform& r = *e.CreateObject("Corner", TransformKind::Rect, &canvas).GetRectTransform();
    r.SetAnchorMin({1, 1});
    r.SetAnchorMax({1, 1});
    r.SetPivot({1, 1});
    r.SetSizeDelta({50, 50});
    // Anchor and pivot are both the upper right corner, which lies half the canvas size from its
    // centre: (200, 100).
    EXPECT_TRUE(Approximately(r.LocalPosition().XY(), {200, 100}));
    cr.SetSizeDelta({800, 600});
    // Nothing was set on the child after the resize. Its local position has to follow the parent's
    // new size, while the anchored position stays zero.
    EXPECT_TRUE(Approximately(r.LocalPosition().XY(), {400, 300}));
    EXPECT_TRUE(Approximately(r.AnchoredPosition(), {0, 0}));

    // Setting the local position moves the anchored position, not the anchors.
    r.SetLocalPosition({390, 290, 7});
    // The anchor point is now (400, 300), so moving to (390, 290) is an offset of (-10, -10). The
    // z value has no anchored counterpart and is kept as given.
    EXPECT_TRUE(Approximately(r.AnchoredPosition(), {-10, -10}));
    EXPECT_FLOAT_EQ(r.LocalPosition().z, 7);

    RectTransform& s = *e.CreateObject("Stretch", TransformKind::Rect, &canvas).GetRectTransform();
    s.SetAnchorMin({0, 0});
    s.SetAnchorMax({1, 1});
    s.SetSizeDelta({0, 0});
    s.SetOffsetMin({10, 20});
    s.SetOffsetMax({-30, -40});
    // The min offset pushes the left and bottom edges in by 10 and 20, the max offset the right
    // and top edges by 30 and 40. The width thus loses 40 and the height 60. Setting the second
    // offset must not disturb the first.
    EXPECT_EQ(s.GetRect().width, 800 - 40);
    EXPECT_EQ(s.GetRect().height, 600 - 60);
    EXPECT_TRUE(Approximately(s.OffsetMin(), {10, 20}));
    EXPECT_TRUE(Approximately(s.OffsetMax(), {-30, -40}));

    s.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);  // height kept at 100 whatever the parent
    EXPECT_FLOAT_EQ(s.GetRect().height, 100);
    // Sizing the vertical axis leaves the horizontal one alone: still 800 - 40.
    EXPECT_FLOAT_EQ(s.GetRect().width, 760);

    RectTransform& t = *e.CreateObject("Top", TransformKind::Rect, &canvas).GetRectTransform();
    t.SetPivot({0.5f, 0.5f});
    t.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 40);
    EXPECT_FLOAT_EQ(t.AnchorMin().y, 1);
    // The pivot is the centre, so it lies the inset of 10 plus half the size of 40 below the
    // parent's top edge.
    EXPECT_FLOAT_EQ(t.AnchoredPosition().y, -30);
    Vector3 corners[4];
    t.GetWorldCorners(corners);
    // The canvas is 600 high and centred on the origin, which puts its top at 300.
    EXPECT_FLOAT_EQ(corners[1].y, 300 - 10);  // upper edge 10 below the parent's top
}

TEST(RectTransform, EnsureRectTransformKeepsHierarchyAndPose) {
    Engine e(VirtualOptions());
    SceneObject& o = e.CreateObject("O");
    SceneObject& child = e.CreateObject("Child", TransformKind::Plain, &o);
    o.GetTransform().SetLocalPosition({3, 4, 5});
    // The plain transform is replaced, not converted in place. References to it taken before the
    // call must not be used afterwards; a handle can tell that it has died.
    Handle<Transform> old(o.GetTransform());
    RectTransform& r = o.EnsureRectTransform();
    EXPECT_FALSE(old.IsAlive());
    EXPECT_EQ(&o.GetTransform(), &r);
    EXPECT_TRUE(Near(r.LocalPosition(), {3, 4, 5}));
    EXPECT_EQ(child.Parent(), &o);
    // A second call finds the rectangle transform already there and must not replace it again, or
    // references such as r would dangle.
    EXPECT_EQ(&o.EnsureRectTransform(), &r);
}
