// Util's widget bindings.
#include "ui/UtilWidgets.h"

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "ui/AnimationComponents.h"
#include "ui/Buttons.h"
#include "ui/DragDrop.h"

namespace AppUI::UtilWidgets {
namespace {

// A scene object is returned as itself and a component gives the object it sits on. Null and other
// kinds of object end in nullptr, because dynamic_cast of a null pointer yields null.
engine::SceneObject* ObjectOf(engine::Object* o) {
    if (auto* so = dynamic_cast<engine::SceneObject*>(o)) return so;
    if (auto* c = dynamic_cast<engine::Component*>(o)) return &c->GetSceneObject();
    return nullptr;
}

// The widget W that go is or carries; null when there is none (with `missing` logged, if given).
template <class W>
W* WidgetOf(engine::Object* go, const std::string& missing) {
    // The object itself is tried first, so when go is already a W that exact widget is used, and
    // GetComponent does not get to choose among several on the same object.
    if (auto* w = dynamic_cast<W*>(go)) return w;
    engine::SceneObject* so = ObjectOf(go);
    W* w = so ? so->GetComponent<W>() : nullptr;
    // Logs only when a scene object was found without a W. A null go, or an object that is neither
    // scene object nor component, returns null unlogged.
    if (so && !w && !missing.empty()) engine::Log().Warning(missing + " (" + so->Name() + ")");
    return w;
}

// Adds func(go) to one of the RepeatButton's events.
void AddToEvent(engine::Object* go, LuaFunction func, const char* op, engine::ui::UIEvent<> RepeatButton::*event) {
    if (!go || !func) return;
    RepeatButton* b = WidgetOf<RepeatButton>(go, std::string("Util.") + op + ": no RepeatButton");
    if (!b) return;
    // The listener keeps a handle instead of go itself, so the object is looked up again at each
    // call and no raw pointer is stored in the event.
    engine::Handle<engine::Object> h(go);
    (b->*event).AddListener([func = std::move(func), h] { func(h.Get()); });
}

}  // namespace

void AddRepeatButton_OnPress(engine::Object* go, float _interval, LuaFunction func) {
    if (!go || !func) return;
    RepeatButton* b = WidgetOf<RepeatButton>(go, "Util.AddRepeatButton_OnPress: no RepeatButton");
    if (!b) return;
    engine::Handle<engine::Object> h(go);
    // The interval belongs to this one listener, so the timed form goes to AddPressListener and
    // not through AddToEvent, which only knows the plain events.
    b->AddPressListener(_interval, [func = std::move(func), h] { func(h.Get()); });
}

void AddRepeatButton_OnPress(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnPress", &RepeatButton::onPress);
}

void AddRepeatButton_OnReleaseTime(engine::Object* go, float _interval, LuaFunction func) {
    if (!go || !func) return;
    RepeatButton* b = WidgetOf<RepeatButton>(go, "");
    if (!b) return;
    // The interval is a field of the button, not of the listener: binding with 0.5 and then with 2
    // leaves both functions attached and an interval of 2.
    b->interval_InvokeRelease = _interval;
    AddToEvent(go, std::move(func), "AddRepeatButton_OnReleaseTime", &RepeatButton::onRelease);
}

void AddRepeatButton_OnRelease(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnRelease", &RepeatButton::onRelease);
}
void AddRepeatButton_OnExit(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnExit", &RepeatButton::onExit);
}
void AddRepeatButton_OnBeginDrag(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnBeginDrag", &RepeatButton::onBeginDrag);
}
void AddRepeatButton_OnDrag(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnDrag", &RepeatButton::onDrag);
}
void AddRepeatButton_OnEndDrag(engine::Object* go, LuaFunction func) {
    AddToEvent(go, std::move(func), "AddRepeatButton_OnEndDrag", &RepeatButton::onEndDrag);
}

void InitSelectionTap(engine::Object* go, LuaFunction luafunc, int defaultIndex) {
    if (!go || !luafunc) return;
    // The empty text keeps WidgetOf quiet, because the error below reports the failure, also for a
    // go that has no scene object.
    SelectionTap* tap = WidgetOf<SelectionTap>(go, "");
    if (!tap) {
        engine::Log().Error("SelectionTap is null");
        return;
    }
    tap->Init([f = std::move(luafunc)](int index, engine::SceneObject* item) { f(index, item); }, defaultIndex);
}

void SetDragMeDropCall(engine::Object* go, LuaFunction func) {
    if (!go || !func) return;
    if (DragMe* d = WidgetOf<DragMe>(go, "Util.SetDragMeDropCall: no DragMe"))
        d->dropCall = [f = std::move(func)](int id) { f(id); };
}

std::optional<engine::anim::AnimationCurve> GetAnimationCurve(AnimationCurveManager* targetTween, const std::string& name) {
    if (!targetTween) return std::nullopt;
    return targetTween->GetAnimationCurve(name);
}

std::optional<float> GetAnimationCurveValue(AnimationCurveManager* targetTween, const std::string& name, float lept) {
    // An empty result is passed on before Evaluate, so a null manager gives nullopt and cannot be
    // mistaken for a curve value of 0.
    auto c = GetAnimationCurve(targetTween, name);
    if (!c) return std::nullopt;
    return c->Evaluate(lept);
}

}  // namespace AppUI::UtilWidgets
