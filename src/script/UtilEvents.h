// Util's UI-event half and small operations: binding Lua functions to the engine's UI controls
// (buttons, toggles, scroll bars, sliders, input fields), enabling behaviours, a component's
// scene object, opening a URL and walking a text by 16-bit characters. The bindings to the
// widgets of src/ui (RepeatButton, SelectionTap, DragMe) live beside those widgets. Script
// surface: UtilEvents_lua.cpp. Main thread only.
//
// `go` may be the control's scene object, the control itself or another component on its
// object. A missing go or a missing / released function: nothing happens. A scene object
// without the control: a warning naming the operation, nothing else. Listeners are added to
// the control's event (binding twice calls twice) except in AddClick, which replaces them.
#pragma once

#include <memory>
#include <string>

#include "lua/LuaFunction.h"

namespace engine::image {
class Material;
}
namespace engine {
class Object;
class Behaviour;
class Component;
class SceneObject;
}  // namespace engine

namespace AppFramework::UtilEvents {

using lua::LuaFunction;

// Adds a button when go has none, removes every listener of its click event, then adds
// luafunc(go): the new function is the only one.
void AddClick(engine::Object* go, LuaFunction luafunc);
// Removes every listener of the button's click event (when there is a button).
void RemoveClick(engine::Object* go);
void AddToggle(engine::Object* go, LuaFunction func);                      // func(isOn)
void AddScrollBar(engine::Object* go, LuaFunction luafunc);                // luafunc(go, value)
void AddSlider(engine::Object* go, LuaFunction luafunc);                   // luafunc(go, value)
void AddSliderEnd(engine::Object* go, LuaFunction luafunc);                // the same event as AddSlider
void AddInputField_ValueChanged(engine::Object* go, LuaFunction luafunc);  // luafunc(go, text)
void AddInputField_EndEdit(engine::Object* go, LuaFunction luafunc);       // luafunc(go, text)

// The material the UI graphic `img` (or the graphic on that object) actually draws with once the
// masks above it have modified its own: its stencil material under a mask, else its own or the
// default UI material. Missing img: nil; an object without a graphic: a warning and nil.
std::shared_ptr<engine::image::Material> GetMaskStateSetMaterialValue(engine::Object* img);

void SetBehaviourenabled(engine::Behaviour& mono, bool boo);
engine::SceneObject* ComponentFromToSceneObject(engine::Component* component);
void OpenUrl(const std::string& str);
// callBack(c, i, n) for each 16-bit character of str: c as a one-character text (each half of
// a pair outside the basic plane reads as U+FFFD, having no text of its own), i counted from 1,
// n the count of 16-bit characters. Nothing for an empty text.
void ForeachString(const std::string& str, LuaFunction callBack);

}  // namespace AppFramework::UtilEvents
