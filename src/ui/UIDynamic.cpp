/*
 * Shows a long data list with a small set of cell objects that are moved and refilled as the view
 * scrolls. Init stores the count, sizes the content and fills the first window; scroll events then
 * reach OnScrollChanged, which turns the content position into a line and has ShowFrom put away
 * cells outside the window before adding missing ones. Shown cells sit in listItem, spare ones in
 * unUseItem. UpdateContentSize also sets max, the scroll limit that CurrentLine and JumpToIndex
 * read, so it must run after the count changes and before either of them.
 */
#include "ui/UIDynamic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "ui/ContentFields.h"

namespace GameLogic {

void UIDynamic::Awake() {
    if (auto* sr = scrollRect.Get()) {
        // The listener holds a handle, not a bare this, so an event that arrives after the
        // component is gone finds null and does nothing.
        engine::Handle<UIDynamic> self(this);
        listener_ = sr->onValueChanged.AddListener([self](engine::Vector2) {
            if (auto* d = self.Get()) d->OnScrollChanged();
        });
    }
    // A template that is a direct child of this object is moved far out of view; one kept
    // elsewhere is left where it is.
    if (engine::SceneObject* t = goItemTemplate.Get(); t && t->GetTransform().Parent() == &GetTransform())
        t->GetTransform().SetLocalPosition({-10000, -10000, 0});
}

void UIDynamic::OnDestroy() {
    UpdateItem = nullptr;
    if (auto* sr = scrollRect.Get()) sr->onValueChanged.RemoveListener(listener_);
    scrollRect = {};
    listItem.clear();
    unUseItem.clear();
}

engine::RectTransform* UIDynamic::scrollRectTrans() {
    if (!_scrollRectTrans.Get())
        if (auto* sr = scrollRect.Get()) _scrollRectTrans = engine::Handle<engine::RectTransform>(sr->GetSceneObject().GetRectTransform());
    return _scrollRectTrans.Get();
}

// The order is that of listItem, not of the data: after scrolling back, a lower index stands
// behind higher ones.
std::vector<engine::SceneObject*> UIDynamic::useList() const {
    std::vector<engine::SceneObject*> out;
    for (const auto& h : listItem)
        if (auto* i = h.Get()) out.push_back(&i->GetSceneObject());
    return out;
}

bool UIDynamic::GeometryOk() const {
    // Only the step along the scroll axis must be positive, because CurrentLine divides by it; the
    // cross step just has to be finite. A NaN step fails the > 0 test.
    const float a = cellWidth + widthSpace, b = cellHeight + hegithSpace;
    const float step = Vertical() ? b : a;
    return step > 0 && std::isfinite(step) && std::isfinite(a) && std::isfinite(b);
}

engine::Vector3 UIDynamic::CellPosition(int i) const {
    const int line = i / PerLine(), k = i % PerLine();
    if (Vertical()) return {(cellWidth + widthSpace) * static_cast<float>(k), -(cellHeight + hegithSpace) * static_cast<float>(line), 0};
    return {(cellWidth + widthSpace) * static_cast<float>(line), -(cellHeight + hegithSpace) * static_cast<float>(k), 0};
}

void UIDynamic::UpdateContentSize() {
    engine::RectTransform* c = content.Get();
    engine::RectTransform* view = scrollRectTrans();
    if (c == nullptr) return;
    // Rounds up, so 7 items at 3 per line take 3 lines; the wider type keeps the sum from
    // overflowing near the int limit.
    const long long lines = (static_cast<long long>(dataCount) + PerLine() - 1) / PerLine();
    const float L = static_cast<float>(lines);
    const engine::Vector2 viewSize = view ? view->SizeDelta() : engine::Vector2{};
    engine::Vector2 size = c->SizeDelta();
    if (Vertical()) {
        const float old = size.y;
        // Gaps count only between lines: 3 lines of 200 with a gap of 10 give 620, plus
        // XiuZhengNum, which the horizontal case does not use.
        size.y = std::max(0.0f, cellHeight * L + hegithSpace * std::max(L - 1, 0.0f) + static_cast<float>(XiuZhengNum));
        c->SetSizeDelta(size);
        const float m = std::max(size.y - viewSize.y, 0.0f);
        // After shrinking, a position beyond the new limit is set to 100 past it; CurrentLine
        // clamps to max, so the line it finds is still the last valid one.
        if (size.y < old && c->AnchoredPosition().y > m) c->SetAnchoredPosition({c->AnchoredPosition().x, m + 100});
        max = m;
    } else {
        size.x = std::max(0.0f, cellWidth * L + widthSpace * std::max(L - 1, 0.0f));
        c->SetSizeDelta(size);
        // Horizontal content moves towards negative x, so this limit is zero or below: a view of
        // 500 over a width of 620 gives -120.
        max = std::min(0.0f, viewSize.x - size.x);
    }
}

int UIDynamic::CurrentLine() {
    engine::RectTransform* c = content.Get();
    if (c == nullptr || !GeometryOk()) return 0;
    const engine::Vector2 p = c->AnchoredPosition();
    double v = Vertical() ? std::clamp(p.y, 0.0f, max) / (cellHeight + hegithSpace)
                          : std::fabs(std::clamp(p.x, max, 0.0f)) / (cellWidth + widthSpace);
    if (!std::isfinite(v) || v < 0) v = 0;
    return static_cast<int>(std::min(std::floor(v), 1.0e9));
}

void UIDynamic::Call(const Callback& cb, engine::SceneObject& cell, int index) {
    if (!cb) return;
    try {
        cb(cell, index);
    } catch (const std::exception& e) {
        engine::Log().Error("UIDynamic: a cell callback failed: " + std::string(e.what()));
    }
}

void UIDynamic::ShowFrom(int line, bool refresh) {
    // Recorded before the geometry check, so even a list that shows no cells counts as filled in
    // the next Init.
    curScrollPerLineIndex = line;
    if (!GeometryOk()) return;
    const long long begin = static_cast<long long>(line) * PerLine();
    const long long end = std::min(static_cast<long long>(line + std::max(viewCount, 0)) * PerLine(), static_cast<long long>(dataCount));
    // Walks backwards so that erasing an entry does not shift those still to be visited. Running
    // this before the fill lets CreateCell reuse the cells just put away.
    for (std::size_t i = listItem.size(); i-- > 0;) {
        UIDynamicItem* item = listItem[i].Get();
        if (item == nullptr) {
            listItem.erase(listItem.begin() + static_cast<std::ptrdiff_t>(i));  // destroyed by the scripts
            continue;
        }
        if (item->Index < begin || item->Index >= end) PutAway(i);
    }
    for (long long i = begin; i < end; ++i) {
        UIDynamicItem* shown = nullptr;
        for (const auto& h : listItem)
            if (h.Get() && h.Get()->Index == i) shown = h.Get();
        if (shown == nullptr) {
            // CreateCell calls UpdateItem itself. A cell already in the window is filled again
            // only on refresh, so plain scrolling leaves it untouched.
            CreateCell(static_cast<int>(i));
        } else if (refresh) {
            shown->GetTransform().SetLocalPosition(CellPosition(static_cast<int>(i)));
            Call(UpdateItem, shown->GetSceneObject(), static_cast<int>(i));
        }
    }
}

void UIDynamic::CreateCell(int index) {
    UIDynamicItem* item = nullptr;
    // Takes the spare that has waited longest; handles whose object has been destroyed are dropped
    // on the way.
    while (!unUseItem.empty() && item == nullptr) {
        item = unUseItem.front().Get();
        unUseItem.pop_front();
    }
    if (item == nullptr) {
        engine::SceneObject* tpl = goItemTemplate.Get();
        engine::RectTransform* c = content.Get();
        if (tpl == nullptr || c == nullptr) return;
        engine::SceneObject& copy = GetEngine().Instantiate(*tpl);
        copy.SetLayer(c->GetSceneObject().Layer());
        copy.GetTransform().SetParent(c, false);
        // Pivot at the top left corner, to match CellPosition, which counts right and down from
        // the first cell.
        if (engine::RectTransform* rt = copy.GetRectTransform()) rt->SetPivot({0, 1});
        item = &copy.AddComponent<UIDynamicItem>();
    }
    item->Index = index;
    engine::SceneObject& cell = item->GetSceneObject();
    cell.GetTransform().SetLocalPosition(CellPosition(index));
    char name[16];
    std::snprintf(name, sizeof name, "%05d", index);
    cell.SetName(name);
    cell.SetActive(true);
    listItem.push_back(engine::Handle<UIDynamicItem>(item));
    Call(UpdateItem, cell, index);
}

void UIDynamic::PutAway(std::size_t position) {
    // Copied before the erase, which would invalidate a reference into listItem.
    engine::Handle<UIDynamicItem> h = listItem[position];
    listItem.erase(listItem.begin() + static_cast<std::ptrdiff_t>(position));
    UIDynamicItem* item = h.Get();
    if (item == nullptr) return;
    item->Index = -1;
    engine::SceneObject& cell = item->GetSceneObject();
    cell.SetName("collectItem");
    unUseItem.push_back(h);
    cell.GetTransform().SetLocalPosition({-cellWidth - widthSpace, cellHeight + hegithSpace, 0});
    cell.SetActive(false);
    // Called last, so the callback sees a cell that is already renamed, inactive and queued for
    // reuse.
    Call(CollectItem, cell, -1);
}

void UIDynamic::OnScrollChanged() {
    if (curScrollPerLineIndex < 0) return;  // not filled yet
    const int line = CurrentLine();
    if (line == curScrollPerLineIndex) return;
    ShowFrom(line, false);
}

void UIDynamic::Init(int count) {
    if (!scrollRect.Get() || !content.Get() || !goItemTemplate.Get()) {
        engine::Log().Error("异常:请检测<" + GetSceneObject().Name() +
                            ">对象上UIWarpContent对应ScrollRect、Content、GoItemTemplate 是否存在值....");
        if (!scrollRect.Get()) engine::Log().Error("动态容器UIDynamic:ScrollRect == null");
        if (!content.Get()) engine::Log().Error("动态容器UIDynamic:content == null");
        if (!goItemTemplate.Get()) engine::Log().Error("动态容器UIDynamic:goItemTemplate == null");
        return;
    }
    if (!GeometryOk()) engine::Log().Error("UIDynamic.Init: the cell size plus spacing along the scroll axis must be positive; no cells are shown");
    if (listener_ == 0) {  // the scroll view was set after creation
        engine::Handle<UIDynamic> self(this);
        listener_ = scrollRect.Get()->onValueChanged.AddListener([self](engine::Vector2) {
            if (auto* d = self.Get()) d->OnScrollChanged();
        });
    }
    const int n = count < 0 ? 0 : count;
    if (curScrollPerLineIndex == -1) {
        dataCount = n;
        UpdateContentSize();
        ShowFrom(0, false);
        return;
    }
    const bool shrank = n < dataCount;
    dataCount = n;
    UpdateContentSize();
    ShowFrom(shrank ? CurrentLine() : curScrollPerLineIndex, true);
}

void UIDynamic::Reset() {
    dataCount = 0;
    UpdateContentSize();
    // With a count of 0 the window is empty, so shown cells go to the spares through CollectItem
    // and can serve the next Init.
    ShowFrom(0, false);
}

void UIDynamic::JumpToIndex(int index) {
    engine::ui::ScrollRect* sr = scrollRect.Get();
    engine::RectTransform* view = scrollRectTrans();
    if (sr == nullptr || view == nullptr) return;
    const int i = std::clamp(index, 0, std::max(dataCount - 1, 0));
    const float line = static_cast<float>(i / PerLine());
    const engine::Vector2 v = view->SizeDelta();
    float p = 0;
    if (Vertical()) {
        if (max > 0) p = ((line + 0.5f) * cellHeight - v.y / 2) / max;
        if (!std::isfinite(p)) p = 0;
        sr->SetVerticalNormalizedPosition(1 - std::clamp(p, 0.0f, 1.0f));
    } else {
        // Both the difference and max are negative here, so the quotient is again a fraction
        // counted from the start.
        if (max < 0) p = (v.x / 2 - (line + 0.5f) * cellWidth) / max;
        if (!std::isfinite(p)) p = 0;
        sr->SetHorizontalNormalizedPosition(std::clamp(p, 0.0f, 1.0f));
    }
}

void RegisterUIDynamic(engine::content::ComponentRegistry& reg) {
    if (reg.Find("GameLogic.UIDynamic") != nullptr) return;
    reg.Register<UIDynamicItem>("GameLogic.UIDynamicItem").Field("Index", &UIDynamicItem::Index);
    auto b = reg.Register<UIDynamic>("GameLogic.UIDynamic");
    AppUI::EnumField<UIDynamic, UIDynamic::Arrangement>(
        b, "arrangement", &UIDynamic::arrangement,
        {{"Horizontal", UIDynamic::Arrangement::Horizontal}, {"Vertical", UIDynamic::Arrangement::Vertical}});
    b.Field("maxPerLine", &UIDynamic::maxPerLine)
        .Field("XiuZhengNum", &UIDynamic::XiuZhengNum)
        .Field("cellWidth", &UIDynamic::cellWidth)
        .Field("cellHeight", &UIDynamic::cellHeight)
        .Field("widthSpace", &UIDynamic::widthSpace)
        .Field("hegithSpace", &UIDynamic::hegithSpace)
        .Field("viewCount", &UIDynamic::viewCount)
        .Field("scrollRect", &UIDynamic::scrollRect)
        .Field("content", &UIDynamic::content)
        .Field("goItemTemplate", &UIDynamic::goItemTemplate);
}

}  // namespace GameLogic
