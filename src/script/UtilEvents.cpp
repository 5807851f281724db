// Util's UI-event bindings and small operations.
#include "script/UtilEvents.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "net/Utf16.h"

namespace AppFramework::UtilEvents {
namespace {

// Tries the object itself first, then the owner of a component. A null `o` needs no check of its
// own, since dynamic_cast on null yields null and both tests fail. An object that is neither kind
// also gives null, which callers treat as nothing to do.
engine::SceneObject* ObjectOf(engine::Object* o) {
    if (auto* so = dynamic_cast<engine::SceneObject*>(o)) return so;
    if (auto* c = dynamic_cast<engine::Component*>(o)) return &c->GetSceneObject();
    return nullptr;
}

// The control C that `go` is or carries; null (and a warning) when there is none.
template <class C>
C* ControlOf(engine::Object* go, const char* op, const char* control) {
    // A control passed directly is used as it is, so the lookup on its object, which could pick
    // another control of the same kind, is skipped.
    if (auto* c = dynamic_cast<C*>(go)) return c;
    engine::SceneObject* so = ObjectOf(go);
    // No warning here: only an object that exists but lacks the control is worth naming in the
    // log.
    if (so == nullptr) return nullptr;
    C* c = so->GetComponent<C>();
    if (c == nullptr) engine::Log().Warning(std::string("Util.") + op + ": " + so->Name() + " has no " + control);
    return c;
}

// Runs before a function is moved into a listener, so an unusable pair leaves the control
// untouched.
bool Usable(engine::Object* go, const LuaFunction& f) { return go != nullptr && f.IsValid(); }

// Adds fn(go, value) to a value event: the handle passes a destroyed go as nil.
template <class C, class Event>
void AddGoValue(engine::Object* go, LuaFunction f, const char* op, const char* control, Event C::*event) {
    if (!Usable(go, f)) return;
    if (C* c = ControlOf<C>(go, op, control)) {
        // The listener can outlive `go`, so it holds a handle and resolves it at each call instead
        // of keeping the raw pointer.
        engine::Handle<engine::Object> h(go);
        (c->*event).AddListener([f = std::move(f), h](auto value) { f(h.Get(), value); });
    }
}

}  // namespace

// The order matters: the button is found or created, its old listeners are dropped, and the new
// one is added last. Clearing after adding would remove the new function too. A call that stops at
// an early return keeps the existing listeners.
void AddClick(engine::Object* go, LuaFunction luafunc) {
    if (!Usable(go, luafunc)) return;
    engine::SceneObject* so = ObjectOf(go);
    if (so == nullptr) return;
    auto* b = so->GetComponent<engine::ui::Button>();
    if (b == nullptr) b = &so->AddComponent<engine::ui::Button>();
    b->onClick.RemoveAllListeners();
    engine::Handle<engine::Object> h(go);
    b->onClick.AddListener([f = std::move(luafunc), h] { f(h.Get()); });
}

void RemoveClick(engine::Object* go) {
    engine::SceneObject* so = ObjectOf(go);
    if (so == nullptr) return;
    if (auto* b = so->GetComponent<engine::ui::Button>()) b->onClick.RemoveAllListeners();
}

void AddToggle(engine::Object* go, LuaFunction func) {
    if (!Usable(go, func)) return;
    // The function receives just the state, so unlike AddGoValue no handle to `go` is captured.
    if (auto* t = ControlOf<engine::ui::Toggle>(go, "AddToggle", "toggle"))
        t->onValueChanged.AddListener([f = std::move(func)](bool on) { f(on); });
}

void AddScrollBar(engine::Object* go, LuaFunction luafunc) {
    AddGoValue(go, std::move(luafunc), "AddScrollBar", "scroll bar", &engine::ui::Scrollbar::onValueChanged);
}

void AddSlider(engine::Object* go, LuaFunction luafunc) {
    AddGoValue(go, std::move(luafunc), "AddSlider", "slider", &engine::ui::Slider::onValueChanged);
}

void AddSliderEnd(engine::Object* go, LuaFunction luafunc) {
    AddGoValue(go, std::move(luafunc), "AddSliderEnd", "slider", &engine::ui::Slider::onValueChanged);
}

void AddInputField_ValueChanged(engine::Object* go, LuaFunction luafunc) {
    AddGoValue(go, std::move(luafunc), "AddInputField_ValueChanged", "input field", &engine::ui::InputField::onValueChanged);
}

void AddInputField_EndEdit(engine::Object* go, LuaFunction luafunc) {
    AddGoValue(go, std::move(luafunc), "AddInputField_EndEdit", "input field", &engine::ui::InputField::onEndEdit);
}

// Null covers both a missing graphic and a missing `img`; ControlOf warns in the first case and
// stays silent in the second.
std::shared_ptr<engine::image::Material> GetMaskStateSetMaterialValue(engine::Object* img) {
    auto* g = ControlOf<engine::ui::Graphic>(img, "GetMaskStateSetMaterialValue", "UI graphic");
    return g ? g->materialForRendering() : nullptr;
}

void SetBehaviourenabled(engine::Behaviour& mono, bool boo) { mono.SetEnabled(boo); }

engine::SceneObject* ComponentFromToSceneObject(engine::Component* component) {
    return component ? &component->GetSceneObject() : nullptr;
}

void OpenUrl(const std::string& str) {
    engine::Engine* e = engine::Engine::Current();
    // A missing engine is reported as an exception, not ignored as a missing `go` is in the
    // functions above.
    if (e == nullptr) throw std::logic_error("no engine is running");
    e->GetApplication().OpenURL(str);
}

void ForeachString(const std::string& str, LuaFunction callBack) {
    if (str.empty() || !callBack.IsValid()) return;
    // The loop walks this converted copy, and `n` is fixed before the first call, so each callback
    // gets the same total.
    const std::u16string units = net::Utf8ToUtf16(str);
    const auto n = static_cast<std::int64_t>(units.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const char16_t u = units[static_cast<std::size_t>(i)];
        // A surrogate cannot be encoded alone in UTF-8, so it is replaced before conversion. For
        // "a" followed by U+1F600 the units are 0061, D83D, DE00, and the calls are ("a", 1, 3),
        // (U+FFFD, 2, 3), (U+FFFD, 3, 3).
        const std::u16string one(1, (u >= 0xD800 && u <= 0xDFFF) ? u'\uFFFD' : u);
        callBack(net::Utf16ToUtf8(one), i + 1, n);
    }
}

}  // namespace AppFramework::UtilEvents
