// Drag and drop of UI objects: DragMe moves its own object with the pointer (projected onto the
// canvas, or onto the rectangle under the pointer when dragOnSurfaces) and, released over a slot
// whose parent carries a DropMe, reports the parent's name as a number through dropCall;
// released over nothing it jumps back to where its first drag began. DropMe highlights while a
// draggable image hovers it and can snap the dropped object onto its receiving image.
// Main thread only; driven by the event system's drag, drop, enter and exit hooks.
#pragma once

#include <functional>
#include <map>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"

namespace AppUI {

using engine::ui::PointerEventData;

class DragMe : public engine::Behaviour,
               public engine::ui::IBeginDragHandler,
               public engine::ui::IDragHandler,
               public engine::ui::IEndDragHandler {
public:
    bool dragOnSurfaces = false;
    std::map<int, engine::Handle<engine::SceneObject>> m_DraggingIcons;
    std::map<int, engine::Handle<engine::RectTransform>> m_DraggingPlanes;
    engine::Vector3 m_orPostion;  // world position at the first drag; zero until then
    std::function<void(int)> dropCall;

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    DragMe() = default;
    // A copy drags nothing yet.
    DragMe(const DragMe& o) : Behaviour(o), dragOnSurfaces(o.dragOnSurfaces), m_orPostion(o.m_orPostion), dropCall(o.dropCall) {}

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    void SetDraggedPosition(PointerEventData& e);
    std::map<int, engine::Handle<engine::ui::CanvasGroup>> groups_;
};

class DropMe : public engine::Behaviour,
               public engine::ui::IDropHandler,
               public engine::ui::IPointerEnterHandler,
               public engine::ui::IPointerExitHandler {
public:
    engine::Handle<engine::ui::Image> containerImage;
    engine::Handle<engine::ui::Image> receivingImage;
    engine::Color normalColor = engine::Color::White();
    engine::Color highlightColor{1.f, 0.92f, 0.016f, 1.f};  // yellow

    void OnEnable() override;
    void OnDrop(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace AppUI
