// Relays and small helpers that templates carry: DynamicEvent (physics contacts to script calls
// named "Module.Function"), InputChangeNotify (an input's change to a Lua function), ImageList
// (sprites by index), LanguageComponent (a label's text from the script function
// Languange.GetLanguage), UIOperate (show, hide, destroy a panel) and UIMain. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/image/Sprite.h"
#include "lua/LuaFunction.h"

namespace AppUI {

class DynamicEvent : public engine::Behaviour {
public:
    std::string triggerEnterName, triggerStayName, triggerExitName;
    std::string CollisionEnterName, CollisionStayName, CollisionExitName;
    std::string triggerTagStr;  // the 3D trigger-enter calls only when the other's tag contains it
    std::string triggerEnter2DName, triggerStay2DName, triggerExit2DName;
    std::string CollisionEnter2DName, CollisionStay2DName, CollisionExit2DName;

    void OnTriggerEnter(const engine::Contact& c) override;
    void OnTriggerStay(const engine::Contact& c) override { Call(triggerStayName, c); }
    void OnTriggerExit(const engine::Contact& c) override { Call(triggerExitName, c); }
    void OnCollisionEnter(const engine::Contact& c) override { Call(CollisionEnterName, c); }
    void OnCollisionStay(const engine::Contact& c) override { Call(CollisionStayName, c); }
    void OnCollisionExit(const engine::Contact& c) override { Call(CollisionExitName, c); }
    void OnTriggerEnter2D(const engine::Contact& c) override { Call(triggerEnter2DName, c); }
    void OnTriggerStay2D(const engine::Contact& c) override { Call(triggerStay2DName, c); }
    void OnTriggerExit2D(const engine::Contact& c) override { Call(triggerExit2DName, c); }
    void OnCollisionEnter2D(const engine::Contact& c) override { Call(CollisionEnter2DName, c); }
    void OnCollisionStay2D(const engine::Contact& c) override { Call(CollisionStay2DName, c); }
    void OnCollisionExit2D(const engine::Contact& c) override { Call(CollisionExit2DName, c); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    // "Module.Function" (further parts ignored) -> Module.Function(own object, other object).
    void Call(const std::string& name, const engine::Contact& c);
};

class InputChangeNotify : public engine::Behaviour {
public:
    lua::LuaFunction callback;
    void RegChangeNotify(lua::LuaFunction callback_) { callback = std::move(callback_); }
    // Wired in templates to an input's change event.
    void onChange();
    void OnDestroy() override { callback.Release(); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class ImageList : public engine::Behaviour {
public:
    std::vector<engine::image::SpritePtr> sprites;
    // The sprite at a 0-based index; out of range logs "index is out sprites:<index>" and gives null.
    engine::image::SpritePtr GetSprite(int index) const;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class LanguageComponent : public engine::Behaviour {
public:
    std::string lanStr;
    void Start() override { SetLanguage(); }
    void SetLanguage();

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class UIOperate : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> panel;
    void Show();
    void Hide();
    void MyDestroy();
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class UIMain : public engine::Behaviour {
public:
    void OnDrag(engine::SceneObject*) {}

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace AppUI
