// Touch, camera and input components of the game scenes: GameRayCast (a tap on a 3D object,
// reported to the object's script as "OnRayCast"), MouseMoveDirection (swipe directions from the
// immediate-mode GUI pass), InputContolSingleton (per-frame input state for a free camera),
// CameraShakeSingleton (a short shake) and GFLookAtCamera. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "lua/LuaFunction.h"

namespace AppFramework {
class LuaBehaviour;
}

namespace presentation {

using engine::Vector2;
using engine::Vector3;

class GameRayCast : public engine::Behaviour {
public:
    bool moved = false;
    engine::Handle<engine::SceneObject> ClickTarget;
    bool bClicked = false;
    // The registered offset of the hit object's kind ("senglinwuhui" 0, "buyu" 1, "laba" 2) as a
    // point in the hit object's space, when one is registered; else the hit point.
    Vector3 targetPos{};
    engine::Handle<AppFramework::LuaBehaviour> luaBe;
    static constexpr float kMaxDistance = 1073741824.f;  // 2^30

    static std::vector<Vector3>& targetDis();
    static void AddTargetDis(Vector3 dis) { targetDis().push_back(dis); }

    void Start() override;
    // After the other updates: a tap (primary button down, or the first touch beginning) that is
    // not over a UI element, with exactly one touch down and no movement, casts a ray from the main
    // camera; the first object hit stays the target, reported every frame while bClicked holds.
    void LateUpdate() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class MouseMoveDirection : public engine::Behaviour {
public:
    enum class slideVector { nullVector = 0, up = 1, down = 2, left = 3, right = 4 };
    using Callback = std::function<void()>;
    using CallbackId = std::uint64_t;

    Vector2 touchFirst{}, touchSecond{};
    slideVector currentVector = slideVector::nullVector;
    float timer = 0;
    float offsetTime = 0.1f;
    float SlidingDistanceX = 80, SlidingDistanceY = 80;

    // Registers for a direction (1 to 4; anything else registers nothing and returns 0).
    CallbackId AddMoveEvent(slideVector slide, Callback callback);
    CallbackId AddLuaFuncToEvent(int vector, lua::LuaFunction luaFunction);
    // Removes the callback from all four lists.
    void RemoveEvent(CallbackId id);
    void RemoveEvent(const lua::LuaFunction& luaFunction);
    std::size_t CallbackCount(slideVector slide) const;

    // One pointer event of the GUI pass (down, up or drag; GUI coordinates).
    void OnGUI() override;
    // The swipe rule for a drag to `pointer` (used by OnGUI; frame time taken from the engine).
    void OnPointerDrag(Vector2 pointer, float frameTime);
    // The direction a movement d = first - current names, or nullVector.
    static slideVector DirectionOf(Vector2 d, float X, float Y);
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    struct Entry {
        CallbackId id;
        Callback fn;
        lua::LuaFunction lua;
    };
    std::vector<Entry> events_[4];  // up, down, left, right
    CallbackId nextId_ = 0;
};

class InputContolSingleton : public engine::Behaviour {
public:
    enum class MoveDirection { eNone = 0, eFont = 1, eBack = 2, eLeft = 3, eRight = 4, eDrag = 5, eScroll = 6 };
    enum class RotDirection { eNone = 0, eClockwise = 1, eCounterClockwise = 2 };
    enum class ActionCommand { eNone = 0, eClick = 1 };

    MoveDirection MOV_DIR = MoveDirection::eNone;
    RotDirection ROT_DIR = RotDirection::eNone;
    ActionCommand ACTION_COMMAND = ActionCommand::eNone;
    bool TRIGGER_FIRE = false;
    float MOVE_DELTA_X = 0, MOVE_DELTA_Y = 0, MOVE_SCROLL_Z = 0;

    static InputContolSingleton* instance();
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class CameraShakeSingleton : public engine::Behaviour {
public:
    float radius = 2;
    float smShakeTimeLen = 1;
    float smShakeTime = 1000;
    Vector3 oriPos{};

    static CameraShakeSingleton* instance();
    void Awake() override;
    // Restarts the shake: for smShakeTimeLen seconds the local position is oriPos plus random
    // offsets of up to 0.1 x radius per axis, then exactly oriPos; from 5 s on it is left alone.
    void DoSmallShake() { smShakeTime = 0; }
    void Update() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    std::mt19937 rng_{0x5ca1e};
};

class GFLookAtCamera : public engine::Behaviour {
public:
    engine::Handle<engine::Transform> target;
    engine::Handle<engine::Transform> CameraTrans;
    float speed = 8;  // kept for content; not used
    void LateUpdate() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace presentation
