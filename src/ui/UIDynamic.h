// UIDynamic (namespace GameLogic): a recycling grid of equal cells in lines of maxPerLine inside
// a scroll view, keeping viewCount lines of cell objects alive. UpdateItem(cell, index) fills a
// cell with the data at index; CollectItem(cell, -1) says a cell was put away. Each cell carries
// a UIDynamicItem with the index it shows.
//
// Bad geometry never reaches a division: maxPerLine below 1 counts as 1, a cell step (size plus
// gap) of zero, less or not a number shows no cells (one error line), negative counts and indices
// are clamped, and a jump with nothing to scroll (limit 0) goes to the start. A callback that
// fails is logged; the cell is already recorded, so nothing is counted twice. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RectTransform.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ScrollRect.h"

namespace engine::content {
class ComponentRegistry;
}

namespace GameLogic {

class UIDynamicItem : public engine::Behaviour {
public:
    int Index = -1;
};

class UIDynamic : public engine::Behaviour {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };
    using Callback = std::function<void(engine::SceneObject& cell, int index)>;

    void Awake() override;
    void OnDestroy() override;

    void Init(int dataCount);
    void Reset();
    void JumpToIndex(int index);
    void OnScrollChanged();

    std::vector<engine::SceneObject*> useList() const;
    engine::RectTransform* scrollRectTrans();

    Callback UpdateItem;
    Callback CollectItem;
    Arrangement arrangement = Arrangement::Horizontal;
    int maxPerLine = 1;
    int XiuZhengNum = 0;
    float cellWidth = 200, cellHeight = 200;
    float widthSpace = 0, hegithSpace = 0;
    int viewCount = 5;
    engine::Handle<engine::ui::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::SceneObject> goItemTemplate;
    int dataCount = 0;
    int curScrollPerLineIndex = -1;
    std::vector<engine::Handle<UIDynamicItem>> listItem;
    std::deque<engine::Handle<UIDynamicItem>> unUseItem;
    engine::Handle<engine::RectTransform> _scrollRectTrans;
    float max = 0;

private:
    bool Vertical() const { return arrangement == Arrangement::Vertical; }
    int PerLine() const { return maxPerLine < 1 ? 1 : maxPerLine; }
    bool GeometryOk() const;
    engine::Vector3 CellPosition(int index) const;
    void UpdateContentSize();
    int CurrentLine();
    void ShowFrom(int line, bool refresh);
    void CreateCell(int index);
    void PutAway(std::size_t position);
    void Call(const Callback& cb, engine::SceneObject& cell, int index);
    std::uint64_t listener_ = 0;
};

void RegisterUIDynamic(engine::content::ComponentRegistry& registry);

}  // namespace GameLogic
