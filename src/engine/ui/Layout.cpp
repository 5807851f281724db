// Layout arithmetic. Positions are measured from the group's top-left corner, y growing down.
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

namespace {

// Turns an anchor into 0, 0.5 or 1, the share of free space placed before the content. Value 5
// gives 5 % 3 = 2 and so 1 horizontally, and 5 / 3 = 1 and so 0.5 vertically.
float AlignFactor(TextAnchor a, bool vertical) {
    const int i = static_cast<int>(a);
    const int k = vertical ? i / 3 : i % 3;
    return k * 0.5f;
}

int Depth(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++d;
    return d;
}

// Children come before their parents, because a parent group reads its children's rectangles,
// which a fitter or group further down may just have changed. The stable sort keeps the incoming
// order among objects of equal depth.
template <class F>
void ForLayoutsDeepestFirst(std::vector<SceneObject*> objects, F&& fn) {
    std::stable_sort(objects.begin(), objects.end(),
                     [](SceneObject* a, SceneObject* b) { return Depth(*a) > Depth(*b); });
    for (SceneObject* o : objects) fn(*o);
}

// An object inactive in the hierarchy is left exactly as it is, and disabled groups and fitters
// are skipped. On one object the groups run before the fitters.
void LayoutObject(SceneObject& o) {
    if (!o.ActiveInHierarchy()) return;
    for (LayoutGroup* g : o.GetComponents<LayoutGroup>())
        if (g->Enabled()) g->SetLayout();
    for (ContentSizeFitter* f : o.GetComponents<ContentSizeFitter>())
        if (f->Enabled()) f->SetLayout();
}

}  // namespace

void LayoutGroup::OnEnable() { EnsureUIFrameHooks(GetEngine()); }

// The children that take part, in hierarchy order, which is also the placement order. ActiveSelf
// is tested rather than the hierarchy state, so the list does not become empty just because an
// ancestor is inactive. A child with an enabled LayoutElement set to ignoreLayout keeps its own
// position.
std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    for (SceneObject* c : GetSceneObject().Children()) {
        if (!c->ActiveSelf()) continue;
        RectTransform* rt = c->GetRectTransform();
        if (!rt) continue;
        if (auto* le = c->GetComponent<LayoutElement>(); le && le->Enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Converts a top-left position with y growing down into an anchored position with y growing up,
// measured at the pivot. For x 10, y 20, size 100 x 40 and a centred pivot this gives (60, -40).
// Both anchors are pinned to the parent's top left corner first, so that the size delta is the
// plain size.
void LayoutGroup::Place(RectTransform& child, float x, float y, float w, float h) {
    child.SetAnchorMin({0, 1});
    child.SetAnchorMax({0, 1});
    child.SetSizeDelta({w, h});
    const Vector2 pivot = child.Pivot();
    child.SetAnchoredPosition({x + w * pivot.x, -(y + h * (1.f - pivot.y))});
}

// Sources are tried in order: an enabled layout group, otherwise an enabled text, otherwise the
// current rectangle. An enabled LayoutElement then overrides each axis on its own, with a negative
// value meaning not set. A group measures its children through this same function, so nested
// groups are measured recursively.
Vector2 PreferredSizeOf(const RectTransform& rt) {
    const SceneObject& o = rt.GetSceneObject();
    const Rect r = rt.GetRect();
    Vector2 size{r.width, r.height};
    if (auto* g = o.GetComponent<LayoutGroup>(); g && g->Enabled()) size = g->PreferredSize();
    else if (auto* t = o.GetComponent<Text>(); t && t->Enabled()) size = {t->preferredWidth(), t->preferredHeight()};
    if (auto* le = o.GetComponent<LayoutElement>(); le && le->Enabled()) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    }
    return size;
}

// --- horizontal / vertical ----------------------------------------------------------------------

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
    // Sums sizes along the stacking axis and takes the largest across it. Three children 50 wide
    // in a row, with spacing 10 and padding 5 on both sides, need 150 + 20 + 10 = 180.
    float along = 0, across = 0;
    const auto kids = Children();
    for (RectTransform* c : kids) {
        const Vector2 p = PreferredSizeOf(*c);
        along += vertical_ ? p.y : p.x;
        across = std::max(across, vertical_ ? p.x : p.y);
    }
    if (kids.size() > 1) along += spacing * static_cast<float>(kids.size() - 1);
    const float padAlong = vertical_ ? padding.top + padding.bottom : padding.left + padding.right;
    const float padAcross = vertical_ ? padding.left + padding.right : padding.top + padding.bottom;
    return vertical_ ? Vector2{across + padAcross, along + padAlong} : Vector2{along + padAlong, across + padAcross};
}

// Works in two passes: the sizes of all children must be known before the first is placed, since
// the free space that alignment shares out depends on their total.
void HorizontalOrVerticalLayoutGroup::SetLayout() {
    RectTransform* self = Self();
    if (!self) return;
    const Rect r = self->GetRect();
    const float innerW = r.width - padding.left - padding.right;
    const float innerH = r.height - padding.top - padding.bottom;
    const auto kids = Children();
    std::vector<Vector2> sizes;
    for (RectTransform* c : kids) {
        const Rect cr = c->GetRect();
        const Vector2 pref = PreferredSizeOf(*c);
        // A controlled axis takes the preferred size; an uncontrolled one keeps the child's
        // current size, and the child is only moved.
        float w = childControlWidth ? pref.x : cr.width;
        float h = childControlHeight ? pref.y : cr.height;
        // Across the stacking axis a controlled, force-expanded child fills the group.
        if (vertical_ && childControlWidth && childForceExpandWidth) w = innerW;
        if (!vertical_ && childControlHeight && childForceExpandHeight) h = innerH;
        sizes.push_back({w, h});
    }
    float total = 0;
    for (const Vector2& s : sizes) total += vertical_ ? s.y : s.x;
    if (sizes.size() > 1) total += spacing * static_cast<float>(sizes.size() - 1);
    const float free = (vertical_ ? innerH : innerW) - total;
    // With an inner width of 200, a total of 120 and centred alignment, 80 is free and the row
    // starts 40 after the padding. When the children do not fit, the free space counts as 0 and
    // they overflow at the far end only.
    float pos = (vertical_ ? padding.top : padding.left) + std::max(0.f, free) * AlignFactor(childAlignment, vertical_);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Vector2 s = sizes[i];
        if (vertical_) {
            // Unlike along the stacking axis, the difference is not held at zero: a centred child
            // 140 wide in an inner width of 100 starts 20 before the padding edge and overhangs
            // both sides equally.
            const float x = padding.left + (innerW - s.x) * AlignFactor(childAlignment, false);
            Place(*kids[i], x, pos, s.x, s.y);
            pos += s.y + spacing;
        } else {
            const float y = padding.top + (innerH - s.y) * AlignFactor(childAlignment, true);
            Place(*kids[i], pos, y, s.x, s.y);
            pos += s.x + spacing;
        }
    }
}

// --- grid ---------------------------------------------------------------------------------------

void GridLayoutGroup::GridShape(std::size_t n, int& columns, int& rows) const {
    const int count = static_cast<int>(n);
    const int fixed = std::clamp(constraintCount, 1, 100000);  // content sets it: no overflow below
    if (constraint == Constraint::FixedColumnCount) {
        columns = fixed;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up, so 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
        columns = std::max(1, (count + fixed - 1) / fixed);
    } else {
        const Rect r = Self() ? Self()->GetRect() : Rect{};
        const float inner = r.width - padding.left - padding.right;
        const float step = cellSize.x + spacing.x;
        // Finds the most columns for which the cells and the gaps between them fit. The last
        // column has no gap after it, hence the added spacing: an inner width of 320 with cells of
        // 100 and spacing 10 gives 330 / 110 = 3. The small addition keeps a quotient just under a
        // whole number from losing a column. A step of zero or less cannot be divided by and gives
        // one column.
        columns = step > 0 ? std::max(1, static_cast<int>(std::floor((inner + spacing.x) / step + 1e-4f))) : 1;
    }
    // There are never more columns than children, so alignment sees the width really used, and at
    // least one, so the division below is valid even for an empty grid.
    columns = std::max(1, std::min(columns, std::max(1, count)));
    rows = count == 0 ? 0 : (count + columns - 1) / columns;
}

// Without a fixed column or row count, GridShape derives the columns from the current width, so
// this result depends on the rectangle as it is at the time of the call.
Vector2 GridLayoutGroup::PreferredSize() const {
    int columns = 1, rows = 0;
    GridShape(Children().size(), columns, rows);
    const float w = columns * cellSize.x + std::max(0, columns - 1) * spacing.x + padding.left + padding.right;
    const float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y + padding.top + padding.bottom;
    return {w, h};
}

void GridLayoutGroup::SetLayout() {
    RectTransform* self = Self();
    if (!self) return;
    const auto kids = Children();
    int columns = 1, rows = 0;
    GridShape(kids.size(), columns, rows);
    const Rect r = self->GetRect();
    const float blockW = columns * cellSize.x + std::max(0, columns - 1) * spacing.x;
    const float blockH = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    // The whole block of cells is aligned as one, so a short last row starts at the block's left
    // edge. A block larger than the group starts at the padding.
    const float x0 = padding.left + std::max(0.f, r.width - padding.left - padding.right - blockW) * AlignFactor(childAlignment, false);
    const float y0 = padding.top + std::max(0.f, r.height - padding.top - padding.bottom - blockH) * AlignFactor(childAlignment, true);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // Cells fill row by row: with 3 columns, child 4 lands in column 1 of row 1.
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        Place(*kids[i], x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

// --- fitter and rebuilder -----------------------------------------------------------------------

void ContentSizeFitter::OnEnable() { EnsureUIFrameHooks(GetEngine()); }

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = GetSceneObject().GetRectTransform();
    if (!rt) return;
    // Both axes are measured before either is changed, so resizing the width cannot affect the
    // height chosen in this call. Any mode other than Unconstrained applies the preferred size.
    const Vector2 pref = PreferredSizeOf(*rt);
    if (horizontalFit != FitMode::Unconstrained) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, pref.x);
    if (verticalFit != FitMode::Unconstrained) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, pref.y);
}

// Collects the given object and all its descendants with an explicit stack, then lays them out
// deepest first. Ancestors are not touched, so a parent group does not react to a new size here.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rt) {
    std::vector<SceneObject*> objects;
    std::vector<SceneObject*> stack{&rt.GetSceneObject()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        objects.push_back(o);
        for (SceneObject* c : o->Children()) stack.push_back(c);
    }
    ForLayoutsDeepestFirst(std::move(objects), LayoutObject);
}

// No record is kept of the rectangle; it serves only to reach the engine. RebuildAll finds the
// groups and fitters itself on each call.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rt) { EnsureUIFrameHooks(rt.GetEngine()); }

void LayoutRebuilder::RebuildAll(Engine& engine) {
    std::vector<SceneObject*> objects;
    for (LayoutGroup* g : engine.FindObjectsOfType<LayoutGroup>()) objects.push_back(&g->GetSceneObject());
    for (ContentSizeFitter* f : engine.FindObjectsOfType<ContentSizeFitter>()) objects.push_back(&f->GetSceneObject());
    // An object with both a group and a fitter, or several of either, appears more than once but
    // must be laid out once. Sorting by address brings the duplicates together, as unique removes
    // only neighbours; the depth order is set afterwards.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    ForLayoutsDeepestFirst(std::move(objects), LayoutObject);
}

}  // namespace engine::ui
