// Layout: horizontal, vertical and grid layout groups that place their active children, a
// content size fitter that sizes a rectangle to its content, and LayoutElement overrides.
// Groups lay out in the render phase of every frame (deepest first, so a fitted child is sized
// before its parent places it); LayoutRebuilder::ForceRebuildLayoutImmediate does it at once for
// code that reads positions in the same frame. Children are anchored at the group's top-left
// corner and keep their pivots. Main thread only.
#pragma once

#include "engine/core/Engine.h"

namespace engine::ui {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

// Per-child overrides (-1: not set).
class LayoutElement : public Behaviour {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1, preferredHeight = -1;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class LayoutGroup : public Behaviour {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children now.
    virtual void SetLayout() = 0;
    // The size the content needs (padding included), for fitters and parent groups.
    virtual Vector2 PreferredSize() const = 0;

    void OnEnable() override;

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup&) = default;
    std::vector<RectTransform*> Children() const;
    RectTransform* Self() const { return GetSceneObject().GetRectTransform(); }
    // Moves `child` so its top-left corner is at (x, y) below/right of the group's top-left.
    static void Place(RectTransform& child, float x, float y, float w, float h);
};

// Vertical and horizontal groups share the stacking rule along one axis.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = true, childForceExpandHeight = true;

    void SetLayout() override;
    Vector2 PreferredSize() const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    Vector2 PreferredSize() const override;
    // Columns and rows for `n` children in the current rectangle.
    void GridShape(std::size_t n, int& columns, int& rows) const;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout();
    void OnEnable() override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// The preferred size of a rectangle for layout purposes: a LayoutElement override, else its own
// layout group's, else a text's, else its current size.
Vector2 PreferredSizeOf(const RectTransform& rt);

class LayoutRebuilder {
public:
    // Lays out the groups and fitters of `rt` and its subtree now (deepest first).
    static void ForceRebuildLayoutImmediate(RectTransform& rt);
    // Layout happens every frame; marking only makes sure the frame hooks are installed.
    static void MarkLayoutForRebuild(RectTransform& rt);
    // Every enabled group and fitter of the engine (the render phase calls it).
    static void RebuildAll(Engine& engine);
};

}  // namespace engine::ui
