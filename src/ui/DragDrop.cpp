// DragMe and DropMe.
#include "ui/DragDrop.h"

#include <charconv>

#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "engine/ui/Camera.h"

namespace AppUI {

using engine::Handle;

namespace {

// Moves a UI object along with the pointer and handles its release over a slot. Beginning a drag
// records the object, a plane to project onto and a canvas group under the pointer's id; each drag
// step places the object on that plane, and ending the drag clears those records. The receiving
// side tints its container while a draggable image hovers over it and can pull the dropped object
// onto a receiving image. A slot is identified by its object name read as a number, which goes to
// a callback that may destroy the dragging component.
engine::ui::Canvas* NearestCanvas(engine::SceneObject& o) {
    for (engine::SceneObject* p = &o; p; p = p->Parent())
        if (auto* c = p->GetComponent<engine::ui::Canvas>()) return c;
    return nullptr;
}

// The slot number servers and scripts use: the whole name as a decimal integer.
std::optional<int> DecimalName(const std::string& name) {
    int v = 0;
    const char* end = name.data() + name.size();
    auto [p, ec] = std::from_chars(name.data(), end, v);
    // Overflow, leftover characters or an empty name give no number: "12" yields 12, while "12a"
    // stops before the end and yields nothing.
    if (ec != std::errc() || p != end || name.empty()) return std::nullopt;
    return v;
}

}  // namespace

// Without a canvas above the object nothing is recorded, so the later drag and end hooks find no
// entry and return.
void DragMe::OnBeginDrag(PointerEventData& e) {
    engine::ui::Canvas* canvas = NearestCanvas(GetSceneObject());
    if (!canvas) return;
    engine::SceneObject& self = GetSceneObject();
    // Zero marks the start position as not yet taken, so later drags keep the place where the
    // first one began.
    if (m_orPostion == engine::Vector3{0, 0, 0}) m_orPostion = self.GetTransform().Position();
    m_DraggingIcons[e.pointerId] = Handle<engine::SceneObject>(&self);
    // Targets under the dragged object must receive the pointer.
    if (!groups_[e.pointerId]) {
        auto& group = self.AddComponent<engine::ui::CanvasGroup>();
        group.blocksRaycasts = false;
        groups_[e.pointerId] = Handle<engine::ui::CanvasGroup>(&group);
    }
    m_DraggingPlanes[e.pointerId] = Handle<engine::RectTransform>(
        dragOnSurfaces ? self.GetRectTransform() : canvas->GetSceneObject().GetRectTransform());
    SetDraggedPosition(e);
}

void DragMe::OnDrag(PointerEventData& e) {
    auto it = m_DraggingIcons.find(e.pointerId);
    if (it != m_DraggingIcons.end() && it->second) SetDraggedPosition(e);
}

void DragMe::SetDraggedPosition(PointerEventData& e) {
    engine::SceneObject* icon = m_DraggingIcons[e.pointerId].Get();
    if (!icon) return;
    // The plane follows the rectangle under the pointer and stays on the last one while the
    // pointer is over none.
    if (dragOnSurfaces)
        if (engine::SceneObject* over = e.pointerEnter.Get())
            if (engine::RectTransform* rt = over->GetRectTransform()) m_DraggingPlanes[e.pointerId] = Handle<engine::RectTransform>(rt);
    engine::RectTransform* plane = m_DraggingPlanes[e.pointerId].Get();
    if (!plane) return;
    engine::Vector3 world;
    if (!engine::ui::ScreenPointToWorldPointInRectangle(*plane, e.position, e.pressEventCamera.Get(), world)) return;
    icon->GetTransform().SetPosition(world);
    icon->GetTransform().SetRotation(plane->Rotation());
}

void DragMe::OnEndDrag(PointerEventData& e) {
    auto it = m_DraggingIcons.find(e.pointerId);
    if (it == m_DraggingIcons.end()) return;
    if (engine::SceneObject* icon = it->second.Get()) {
        engine::SceneObject* over = e.pointerCurrentRaycast.gameObject.Get();
        // Over nothing, the object returns to its first place; over something that is no slot, it
        // stays where it was let go.
        if (!over) {
            icon->GetTransform().SetPosition(m_orPostion);
        } else if (engine::SceneObject* slot = over->Parent(); slot && slot->GetComponent<DropMe>() && dropCall) {
            if (auto id = DecimalName(slot->Name())) {
                auto call = dropCall;  // the call may replace dropCall
                call(*id);
            } else {
                engine::Log().Warning("DragMe: dropped on \"" + slot->Name() + "\", whose name is not a slot number");
            }
        }
    }
    // The callback may have destroyed this component, so its maps are touched only while it is
    // still alive.
    if (!Handle<engine::Component>(this)) return;
    // Removing the group lets the object catch the pointer again, and erasing its entry makes the
    // next drag add a new one.
    if (engine::ui::CanvasGroup* g = groups_[e.pointerId].Get()) GetEngine().DestroyImmediate(*g);
    groups_.erase(e.pointerId);
    m_DraggingIcons.erase(e.pointerId);
    m_DraggingPlanes.erase(e.pointerId);
}

void DropMe::OnEnable() {
    // The colour found at enable time is the one that exit and drop restore.
    if (engine::ui::Image* c = containerImage.Get()) normalColor = c->color();
}

void DropMe::OnPointerEnter(PointerEventData& e) {
    engine::ui::Image* c = containerImage.Get();
    if (!c) return;
    engine::SceneObject* dragged = e.pointerDrag.Get();
    if (dragged && dragged->GetComponent<engine::ui::Image>() && dragged->GetComponent<DragMe>()) c->SetColor(highlightColor);
}

void DropMe::OnPointerExit(PointerEventData&) {
    if (engine::ui::Image* c = containerImage.Get()) c->SetColor(normalColor);
}

void DropMe::OnDrop(PointerEventData& e) {
    if (engine::ui::Image* c = containerImage.Get()) c->SetColor(normalColor);
    engine::ui::Image* r = receivingImage.Get();
    engine::SceneObject* dragged = e.pointerDrag.Get();
    // OnEndDrag does not itself move an object released over something, so the snapped position is
    // kept.
    if (r && dragged) dragged->GetTransform().SetPosition(r->GetTransform().Position());
}

void DropMe::OnCloned(const engine::CloneMap& map) {
    containerImage = map.Remap(containerImage);
    receivingImage = map.Remap(receivingImage);
}

}  // namespace AppUI
