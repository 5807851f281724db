// The tap ray cast, the swipe rule, the free-camera input state, the camera shake, the look-at.
#include "presentation/TouchComponents.h"

#include <algorithm>

#include "engine/core/GuiEvent.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "script/LuaBehaviour.h"

namespace presentation {

// ---- GameRayCast ---------------------------------------------------------------------------

std::vector<Vector3>& GameRayCast::targetDis() {
    // One list serves every GameRayCast and lives until the program ends. A position in it is the
    // kind number that LateUpdate looks up, so the order of registration matters: the first entry
    // belongs to kind 0, the second to kind 1, the third to kind 2. AddTargetDis appends, so
    // registering a set again leaves those three entries as they were.
    static std::vector<Vector3> list;
    return list;
}

// The script looked up is the one on the object that carries this component, not the one on the
// object that gets hit. LateUpdate tests the handle on each use, so an object without a script
// reports nothing.
void GameRayCast::Start() { luaBe = engine::Handle<AppFramework::LuaBehaviour>(GetSceneObject().GetComponent<AppFramework::LuaBehaviour>()); }

void GameRayCast::LateUpdate() {
    engine::Engine& e = GetEngine();
    const engine::Input& in = e.GetInput();
    const engine::Touch* first = in.GetTouch(0);
    const bool tap = in.GetMouseButtonDown(0) || (first && first->phase == engine::TouchPhase::Began);
    if (tap) {
        // The touch wins over the mouse when both exist, and the UI test below uses the same
        // choice: the finger id for a touch, -1 for the mouse.
        const Vector2 pointer = first ? first->position : in.MousePosition();
        engine::ui::EventSystem* ui = engine::ui::EventSystem::Current(e);
        if (ui && ui->IsPointerOverGameObject(first ? first->fingerId : -1)) {
            (void)pointer;
            return;  // over a UI element: nothing this frame
        }
        // Once a target is held no further ray is cast, so a later tap cannot replace it until
        // ClickTarget is cleared or its object is gone.
        if (!ClickTarget) {
            const auto& touches = in.Touches();
            if (std::any_of(touches.begin(), touches.end(), [](const engine::Touch& t) { return t.phase == engine::TouchPhase::Moved; }))
                moved = true;
            if (touches.empty()) moved = false;
            engine::Camera* cam = engine::Camera::Main(e);
            if (touches.size() == 1 && !moved && cam) {
                if (auto hit = engine::Physics::Raycast(e, cam->ScreenPointToRay(pointer), kMaxDistance)) {
                    engine::Transform* t = hit->transform();
                    ClickTarget = engine::Handle<engine::SceneObject>(&t->GetSceneObject());
                    bClicked = true;
                    const std::string& name = t->GetSceneObject().Name();
                    // An unknown name gives -1, which fails the range test below and falls back to
                    // the hit point. A known name does the same while its entry is unregistered:
                    // "laba" is kind 2 and needs at least three entries in the list.
                    const int kind = name == "senglinwuhui" ? 0 : name == "buyu" ? 1 : name == "laba" ? 2 : -1;
                    const auto& dis = targetDis();
                    targetPos = (kind >= 0 && static_cast<std::size_t>(kind) < dis.size())
                                    ? t->TransformPoint(dis[static_cast<std::size_t>(kind)])
                                    : hit->point;
                }
            }
        }
    }
    // This stands outside the tap branch, so the report repeats on frames without a tap. If the
    // target has been destroyed since, the script receives an empty name.
    if (bClicked)
        if (AppFramework::LuaBehaviour* b = luaBe.Get()) {
            engine::SceneObject* target = ClickTarget.Get();
            b->OnRayCast(target ? target->Name() : std::string());
        }
}

// ---- MouseMoveDirection --------------------------------------------------------------------

MouseMoveDirection::CallbackId MouseMoveDirection::AddMoveEvent(slideVector slide, Callback callback) {
    // The enum starts its directions at 1 and the lists start at 0: up is list 0, right is list 3.
    // nullVector becomes -1 and is refused.
    const int i = static_cast<int>(slide) - 1;
    if (i < 0 || i > 3 || !callback) return 0;
    // The id is incremented before use, so the first one is 1 and 0 stays free to mean that
    // nothing was registered. Both Add methods share the counter, so an id is unique across the
    // four lists.
    events_[i].push_back({++nextId_, std::move(callback), {}});
    return nextId_;
}

MouseMoveDirection::CallbackId MouseMoveDirection::AddLuaFuncToEvent(int vector, lua::LuaFunction luaFunction) {
    if (vector < 1 || vector > 4 || !luaFunction.IsValid()) return 0;
    // The closure needs its own copy, because the parameter itself is moved into the entry, where
    // RemoveEvent compares it with the function to remove.
    lua::LuaFunction f = luaFunction;
    events_[vector - 1].push_back({++nextId_, [f] { f(); }, std::move(luaFunction)});
    return nextId_;
}

void MouseMoveDirection::RemoveEvent(CallbackId id) {
    for (auto& list : events_)
        list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }), list.end());
}

void MouseMoveDirection::RemoveEvent(const lua::LuaFunction& luaFunction) {
    for (auto& list : events_)
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.lua.SameFunction(luaFunction); }),
                   list.end());
}

std::size_t MouseMoveDirection::CallbackCount(slideVector slide) const {
    const int i = static_cast<int>(slide) - 1;
    return i < 0 || i > 3 ? 0 : events_[i].size();
}

MouseMoveDirection::slideVector MouseMoveDirection::DirectionOf(Vector2 d, float X, float Y) {
    const float dx = d.x, dy = d.y;
    // d runs from the pointer back to the start, so its signs are opposite to the movement. With X
    // and Y at 80, a pointer that went 100 to the left gives d = (100, 0): 100 > 0 + 80 and 0 >
    // -180, hence left. d = (0, 100) fails the first two tests and passes the third, hence up.
    if (dx > dy + X && dy > -dx - X) return slideVector::left;
    if (dy > dx + X && dy < -dx - X) return slideVector::right;
    if (dy > dx + Y && dx + dy > Y) return slideVector::up;
    if (dx > dy + Y && dy < -dx - Y) return slideVector::down;
    return slideVector::nullVector;
}

void MouseMoveDirection::OnPointerDrag(Vector2 pointer, float frameTime) {
    timer += frameTime;
    // Movement is judged over a time window, not per event. With offsetTime 0.1 and frames of 0.03
    // s, the first three drag events only add up time and the fourth, at 0.12, is tested.
    if (!(timer > offsetTime)) return;
    touchSecond = pointer;
    const slideVector dir = DirectionOf(touchFirst - pointer, SlidingDistanceX, SlidingDistanceY);
    if (dir != slideVector::nullVector) {
        // Leaving here keeps touchFirst and timer unchanged, so the next drag event is tested at
        // once against the same start point.
        if (dir == currentVector) return;  // this drag already reported it
        // A copy: a callback may register or remove callbacks.
        const std::vector<Entry> list = events_[static_cast<int>(dir) - 1];
        for (const Entry& e : list) e.fn();
        // Set after the callbacks, so a callback that reads currentVector still sees the previous
        // direction.
        currentVector = dir;
    }
    // The next window starts at this pointer position, also when no direction was found. A drag
    // that covers too little distance within each window therefore never adds up to a swipe.
    touchFirst = touchSecond;
    timer = 0;
}

void MouseMoveDirection::OnGUI() {
    const engine::GuiEvent* ev = engine::GuiEvent::Current();
    if (ev == nullptr) return;
    switch (ev->type) {
    case engine::GuiEventType::MouseDown: touchFirst = ev->mousePosition; break;
    case engine::GuiEventType::MouseUp: currentVector = slideVector::nullVector; break;
    case engine::GuiEventType::MouseDrag:
        OnPointerDrag(ev->mousePosition, static_cast<float>(GetEngine().GetTime().DeltaTime()));
        break;
    default: break;
    }
}

void MouseMoveDirection::OnDestroy() {
    for (auto& list : events_) list.clear();
}

// ---- InputContolSingleton ------------------------------------------------------------------

namespace {
InputContolSingleton* g_input = nullptr;
CameraShakeSingleton* g_shake = nullptr;
}  // namespace

InputContolSingleton* InputContolSingleton::instance() { return g_input; }
void InputContolSingleton::Awake() { g_input = this; }
void InputContolSingleton::OnDestroy() {
    // If a newer instance has taken over the pointer in Awake, destroying the older one must not
    // clear it.
    if (g_input == this) g_input = nullptr;
}

void InputContolSingleton::Update() {
    const engine::Input& in = GetEngine().GetInput();
    using K = engine::KeyCode;
    // MOV_DIR is rebuilt each frame and the last writer wins: the keys in the order W, S, A, D,
    // then the middle button, the scroll wheel and a single moving touch. The deltas are written
    // only by their own branch and otherwise keep their last value, so read them together with
    // MOV_DIR.
    MOV_DIR = in.GetKey(K::W) ? MoveDirection::eFont
              : in.GetKey(K::S) ? MoveDirection::eBack
              : in.GetKey(K::A) ? MoveDirection::eLeft
              : in.GetKey(K::D) ? MoveDirection::eRight
                                : MoveDirection::eNone;
    if (in.GetMouseButton(0)) {
        const float mx = in.MouseDelta().x;
        ROT_DIR = mx > 0.001f ? RotDirection::eClockwise : mx < -0.001f ? RotDirection::eCounterClockwise : RotDirection::eNone;
    }
    if (in.GetMouseButton(2)) {
        MOV_DIR = MoveDirection::eDrag;
        MOVE_DELTA_X = in.MouseDelta().x;
        MOVE_DELTA_Y = in.MouseDelta().y;
    }
    if (in.MouseScrollDelta().y != 0) {
        MOV_DIR = MoveDirection::eScroll;
        MOVE_SCROLL_Z = in.MouseScrollDelta().y;
    }
    if (in.TouchCount() == 1 && in.GetTouch(0)->phase == engine::TouchPhase::Moved) {
        MOV_DIR = MoveDirection::eDrag;
        // Touch movement is scaled down before it shares the fields with the mouse: a move of 50
        // becomes 0.5.
        MOVE_DELTA_X = in.GetTouch(0)->deltaPosition.x * 0.01f;
        MOVE_DELTA_Y = in.GetTouch(0)->deltaPosition.y * 0.01f;
    }
    ACTION_COMMAND = in.GetMouseButton(0) ? ActionCommand::eClick : ActionCommand::eNone;
}

// ---- CameraShakeSingleton ------------------------------------------------------------------

CameraShakeSingleton* CameraShakeSingleton::instance() { return g_shake; }

void CameraShakeSingleton::Awake() {
    g_shake = this;
    // The rest position is taken once, here. Each shake is centred on it and ends on it, so a
    // local position set later is overwritten by the next shake.
    oriPos = GetTransform().LocalPosition();
}

void CameraShakeSingleton::OnDestroy() {
    if (g_shake == this) g_shake = nullptr;
}

void CameraShakeSingleton::Update() {
    // smShakeTime starts at 1000, so nothing moves until DoSmallShake sets it to 0. The rest
    // position is restored only between smShakeTimeLen and 5 s, so the length has to stay below 5.
    if (!(smShakeTime < 5)) return;
    if (smShakeTime < smShakeTimeLen) {
        std::uniform_real_distribution<float> u(-0.1f, 0.1f);
        const Vector3 r{u(rng_), u(rng_), u(rng_)};
        GetTransform().SetLocalPosition(oriPos + r * radius);
    } else {
        GetTransform().SetLocalPosition(oriPos);
    }
    smShakeTime += static_cast<float>(GetEngine().GetTime().DeltaTime());
}

// ---- GFLookAtCamera ------------------------------------------------------------------------

void GFLookAtCamera::LateUpdate() {
    engine::Transform* t = target.Get();
    engine::Transform* cam = CameraTrans.Get();
    // The camera is the one that turns, not the object carrying this component, and a missing
    // target or camera leaves it as it is.
    if (t && cam) cam->LookAt(t->Position());
}

}  // namespace presentation
