// Script surface of the engine types. Scene objects and components are weak (engine::Handle):
// a destroyed one is null to scripts. Math types are values: every read gives a copy.
#include "lua/engine/EngineBindings.h"

#include <cstdio>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "lua/engine/ScriptTypes.h"

namespace lua {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

std::string Format(const char* fmt, double a, double b, double c = 0, double d = 0) {
    // snprintf writes at most 127 characters and the terminator, so a text that is too long is cut
    // off instead of overrunning the buffer. A float near 1e38 printed with %.2f takes 42
    // characters, so four of them already exceed the space.
    char buf[128];
    // Four doubles are passed whatever the format uses; printf ignores surplus arguments, which is
    // why a two-number format works with c and d left at 0. The format may therefore hold at most
    // four conversions, and they must be floating-point ones.
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

// One script name may be registered several times with different parameter types. Vector2 does
// this with __mul, because the number can stand on either side: v * 2 and 2 * v need an entry
// each. Division has only the form with the vector on the left. Since reads give copies, a script
// that wants to change one coordinate of an object's position has to assign the whole vector back.
void BindMath(Binder& b) {
    b.Class<Vector2>("Vector2")
        .ValueType()
        .New<>()
        .NewWith([](float x, float y) { return Vector2(x, y); })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .StaticProperty("zero", [] { return Vector2(0, 0); })
        .StaticProperty("one", [] { return Vector2(1, 1); })
        .Static<&Vector2::Lerp>("Lerp")
        .Static<&Vector2::Scale>("Scale")
        .Meta("__add", [](const Vector2& a, const Vector2& c) { return a + c; })
        .Meta("__sub", [](const Vector2& a, const Vector2& c) { return a - c; })
        .Meta("__unm", [](const Vector2& a) { return -a; })
        .Meta("__mul", [](const Vector2& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const Vector2& a) { return a * s; })
        .Meta("__div", [](const Vector2& a, float s) { return a / s; })
        .Meta("__eq", [](const Vector2& a, const Vector2& c) { return a == c; })
        .Meta("__tostring", [](const Vector2& a) { return Format("(%.2f, %.2f)", a.x, a.y); });

    // The two-number constructor fills z with 0, so Vector3(3, 4) prints as (3.00, 4.00, 0.00).
    // The named constants are functions that build a new value for each read, so no script can
    // alter a shared zero or up vector.
    b.Class<Vector3>("Vector3")
        .ValueType()
        .New<>()
        .NewWith([](float x, float y, float z) { return Vector3{x, y, z}; })
        .NewWith([](float x, float y) { return Vector3{x, y, 0}; })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("normalized", &Vector3::Normalized)
        .StaticProperty("zero", [] { return Vector3::Zero(); })
        .StaticProperty("one", [] { return Vector3::One(); })
        .StaticProperty("up", [] { return Vector3::Up(); })
        .StaticProperty("right", [] { return Vector3::Right(); })
        .StaticProperty("forward", [] { return Vector3::Forward(); })
        .Static<&Vector3::Dot>("Dot")
        .Static<&Vector3::Cross>("Cross")
        .Static<&Vector3::Lerp>("Lerp")
        .Static<&Vector3::Scale>("Scale")
        .Static<&Vector3::Distance>("Distance")
        .Meta("__add", [](const Vector3& a, const Vector3& c) { return a + c; })
        .Meta("__sub", [](const Vector3& a, const Vector3& c) { return a - c; })
        .Meta("__unm", [](const Vector3& a) { return -a; })
        .Meta("__mul", [](const Vector3& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const Vector3& a) { return a * s; })
        .Meta("__div", [](const Vector3& a, float s) { return a / s; })
        .Meta("__eq", [](const Vector3& a, const Vector3& c) { return a == c; })
        .Meta("__tostring", [](const Vector3& a) { return Format("(%.2f, %.2f, %.2f)", a.x, a.y, a.z); });

    // Euler is overloaded in C++, so its bare address would be ambiguous: Select names the
    // three-float version, and a lambda covers the one taking a Vector3. __mul also has two forms,
    // quaternion by quaternion giving a quaternion and quaternion by vector, and in both the
    // quaternion is the left operand. The text form keeps three decimals where the vectors keep
    // two.
    b.Class<Quaternion>("Quaternion")
        .ValueType()
        .New<>()
        .NewWith([](float x, float y, float z, float w) { return Quaternion{x, y, z, w}; })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .StaticProperty("identity", [] { return Quaternion::Identity(); })
        .Static<lua::Select<Quaternion(float, float, float)>(&Quaternion::Euler)>("Euler")
        .Static("Euler", [](const Vector3& v) { return Quaternion::Euler(v); })
        .Static<&Quaternion::AngleAxis>("AngleAxis")
        .Static<&Quaternion::Slerp>("Slerp")
        .Static<&Quaternion::Angle>("Angle")
        .Static<&Quaternion::Dot>("Dot")
        .Method<&Quaternion::Inverse>("Inverse")
        .Meta("__mul", [](const Quaternion& a, const Quaternion& c) { return a * c; })
        .Meta("__mul", [](const Quaternion& a, const Vector3& v) { return a * v; })
        .Meta("__eq", [](const Quaternion& a, const Quaternion& c) { return a == c; })
        .Meta("__tostring", [](const Quaternion& q) { return Format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w); });

    // Three numbers give an opaque colour, because alpha is filled with 1: Color(1, 0, 0) prints
    // as RGBA(1.000, 0.000, 0.000, 1.000). The constructors pass the channels on without limiting
    // them to 0..1.
    b.Class<Color>("Color")
        .ValueType()
        .New<>()
        .NewWith([](float r, float g, float bl) { return Color{r, g, bl, 1}; })
        .NewWith([](float r, float g, float bl, float a) { return Color{r, g, bl, a}; })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", [] { return Color::White(); })
        .StaticProperty("black", [] { return Color::Black(); })
        .StaticProperty("clear", [] { return Color::Clear(); })
        .Meta("__eq", [](const Color& a, const Color& c) { return a == c; })
        .Meta("__tostring", [](const Color& c) { return Format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a); });

    // The four constructor numbers are a position and a size, not two corners. Only x, y, width
    // and height are bound as fields; center, size, min and max are given a getter and no setter,
    // so scripts move or resize a rectangle through the four fields.
    b.Class<Rect>("Rect")
        .ValueType()
        .New<>()
        .NewWith([](float x, float y, float w, float h) { return Rect{x, y, w, h}; })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("center", &Rect::Center)
        .Property("size", &Rect::Size)
        .Property("min", &Rect::Min)
        .Property("max", &Rect::Max)
        .Method<&Rect::Contains>("Contains")
        .Meta("__eq", [](const Rect& a, const Rect& c) { return a == c; })
        .Meta("__tostring", [](const Rect& r) {
            return Format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height);
        });
}

// Gives the first object, in ForEachObject's order, that is active in the hierarchy and carries
// the tag, or null when there is none. Both FindWithTag and FindGameObjectWithTag end here.
engine::SceneObject* FindWithTag(const std::string& tag) {
    engine::SceneObject* found = nullptr;
    CurrentEngine().ForEachObject([&](engine::SceneObject& o) {
        // The callback returns nothing, so it can't end the walk early. Testing found first keeps
        // the earliest match from being overwritten and makes the remaining visits cost one
        // pointer test.
        if (!found && o.ActiveInHierarchy() && o.CompareTag(tag)) found = &o;
    });
    return found;
}

// Collects the full list and takes its head, so the order of FindComponentsInChildren decides
// which component wins. GameObject and Component share it for both forms of
// GetComponentInChildren.
engine::Component* FirstInChildren(const engine::SceneObject& o, const ComponentType& t, bool includeInactive) {
    auto all = FindComponentsInChildren(o, t, includeInactive);
    // front() on an empty vector is undefined behaviour, so the empty case has to be turned into
    // null first.
    return all.empty() ? nullptr : all.front();
}

// The lambdas call CurrentEngine() when a script invokes them, not while the types are being
// registered, so no entry holds on to a particular engine. A new type must be added after the one
// it passes to Base.
void BindScene(Binder& b) {
    using engine::Component;
    using engine::Object;
    using engine::SceneObject;
    using engine::Transform;

    // The destroy calls and DontDestroyOnLoad take pointers and do nothing on null, so a script
    // may pass an object that is already gone. Name and ToString both give the object's name, and
    // only name can be written.
    b.Class<Object>("Object")
        .Handle<engine::Handle<Object>>()
        .Property("name", [](const Object& o) { return o.Name(); }, [](Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method<&Object::InstanceId>("GetInstanceID")
        .Method("ToString", [](const Object& o) { return o.Name(); })
        .Static("Destroy", [](Object* o) { if (o) CurrentEngine().Destroy(*o); })
        .Static("Destroy", [](Object* o, double delay) { if (o) CurrentEngine().Destroy(*o, delay); })
        .Static("DestroyImmediate", [](Object* o) { if (o) CurrentEngine().DestroyImmediate(*o); })
        .Static("DontDestroyOnLoad", [](SceneObject* o) { if (o) CurrentEngine().DontDestroyOnLoad(*o); })
        .Static("FindObjectOfType", [](const ComponentType& t) {
            engine::Component* found = nullptr;
            CurrentEngine().ForEachObject([&](SceneObject& o) {
                // While found is null, each active object is asked in turn, and a miss simply
                // stores null again. With A lacking the type and B and C having it, A leaves null,
                // B sets the result and C is skipped. Only the object's active state is tested
                // here, not whether the component is enabled.
                if (!found && o.ActiveInHierarchy()) found = FindComponent(o, t);
            });
            return found;
        })
        .Static("FindObjectsOfType", [](const ComponentType& t) {
            std::vector<engine::Component*> out;
            CurrentEngine().ForEachObject([&](SceneObject& o) {
                // This return leaves the callback for one object only; the walk goes on with the
                // next.
                if (!o.ActiveInHierarchy()) return;
                // An object with two matching components adds two entries. When nothing matches,
                // the script gets an empty list, not null.
                for (engine::Component* c : FindComponents(o, t)) out.push_back(c);
            });
            return out;
        })
        // A copy of a scene object (its subtree and components), as a root or under `parent`.
        .Static("Instantiate", [](SceneObject& o) { return &CurrentEngine().Instantiate(o); })
        .Static("Instantiate", [](SceneObject& o, Transform* parent) { return &CurrentEngine().Instantiate(o, parent); })
        .Static("Instantiate", [](SceneObject& o, Transform* parent, bool worldPositionStays) {
            SceneObject& copy = CurrentEngine().Instantiate(o, parent);
            // Position and rotation are copied from the original only after the copy has its
            // parent. If the original stands at x = 3 and the parent at x = 10, the copy is set
            // back to a position of x = 3. Without a parent this step is skipped, and a false flag
            // leaves the copy as Instantiate placed it.
            if (worldPositionStays && parent) {
                copy.GetTransform().SetPosition(o.GetTransform().Position());
                copy.GetTransform().SetRotation(o.GetTransform().Rotation());
            }
            return &copy;
        });

    // Objects are made by the engine and handed out by address, so creation is a static New
    // instead of a constructor that would give the script ownership. The gameObject property
    // returns the object itself, which lets a script write x.gameObject without knowing whether x
    // is an object or a component.
    b.Class<SceneObject>("GameObject")
        .Base<Object>()
        // GameObject(), GameObject(name): a new active root object in the active scene.
        .Static("New", [] { return &CurrentEngine().CreateObject("New Game Object"); })
        .Static("New", [](std::string name) { return &CurrentEngine().CreateObject(std::move(name)); })
        .Property("tag", [](const SceneObject& o) { return o.Tag(); }, [](SceneObject& o, std::string t) { o.SetTag(std::move(t)); })
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("transform", [](const SceneObject& o) { return &o.GetTransform(); })
        .Property("gameObject", [](SceneObject& o) { return &o; })
        .Method<&SceneObject::SetActive>("SetActive")
        .Method("CompareTag", [](const SceneObject& o, const std::string& t) { return o.CompareTag(t); })
        .Static("Find", [](const std::string& name) { return CurrentEngine().Find(name); })
        .Static("FindWithTag", [](const std::string& tag) { return FindWithTag(tag); })
        .Static("FindGameObjectWithTag", [](const std::string& tag) { return FindWithTag(tag); })
        .Static("FindGameObjectsWithTag", [](const std::string& tag) {
            std::vector<SceneObject*> out;
            CurrentEngine().ForEachObject([&](SceneObject& o) {
                // Unlike FindWithTag, this keeps every active match in visiting order. No match
                // gives an empty list.
                if (o.ActiveInHierarchy() && o.CompareTag(tag)) out.push_back(&o);
            });
            return out;
        })
        .Method("GetComponent", [](const SceneObject& o, const ComponentType& t) { return FindComponent(o, t); })
        .Method("GetComponents", [](const SceneObject& o, const ComponentType& t) { return FindComponents(o, t); })
        .Method("GetComponentInChildren", [](const SceneObject& o, const ComponentType& t) { return FirstInChildren(o, t, false); })
        .Method("GetComponentInChildren",
                [](const SceneObject& o, const ComponentType& t, bool inactive) { return FirstInChildren(o, t, inactive); })
        .Method("GetComponentsInChildren",
                [](const SceneObject& o, const ComponentType& t) { return FindComponentsInChildren(o, t, false); })
        .Method("GetComponentsInChildren", [](const SceneObject& o, const ComponentType& t, bool inactive) {
            return FindComponentsInChildren(o, t, inactive);
        })
        .Method("GetComponentInParent", [](const SceneObject& o, const ComponentType& t) { return FindComponentInParent(o, t); })
        .Method("AddComponent", [](SceneObject& o, const ComponentType& t) { return AddComponentOfType(o, t); });

    // The lookups run on the owning scene object, so calling GetComponent on a component gives the
    // same answer as calling it on its gameObject. The tag is likewise the one Component reports,
    // and it can only be read here; writing it goes through GameObject.
    b.Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", [](const Component& c) { return &c.GetSceneObject(); })
        .Property("transform", [](const Component& c) { return &c.GetTransform(); })
        .Property("tag", [](const Component& c) { return c.Tag(); })
        .Method("CompareTag", [](const Component& c, const std::string& t) { return c.Tag() == t; })
        .Method("GetComponent", [](const Component& c, const ComponentType& t) { return FindComponent(c.GetSceneObject(), t); })
        .Method("GetComponents", [](const Component& c, const ComponentType& t) { return FindComponents(c.GetSceneObject(), t); })
        .Method("GetComponentInChildren",
                [](const Component& c, const ComponentType& t) { return FirstInChildren(c.GetSceneObject(), t, false); })
        .Method("GetComponentInChildren", [](const Component& c, const ComponentType& t, bool inactive) {
            return FirstInChildren(c.GetSceneObject(), t, inactive);
        })
        .Method("GetComponentsInChildren",
                [](const Component& c, const ComponentType& t) { return FindComponentsInChildren(c.GetSceneObject(), t, false); })
        .Method("GetComponentsInChildren", [](const Component& c, const ComponentType& t, bool inactive) {
            return FindComponentsInChildren(c.GetSceneObject(), t, inactive);
        })
        .Method("GetComponentInParent",
                [](const Component& c, const ComponentType& t) { return FindComponentInParent(c.GetSceneObject(), t); });

    // The enabled switch enters the hierarchy here. Transform derives from Component directly, so
    // it doesn't inherit enabled or isActiveAndEnabled.
    b.Class<engine::Behaviour>("Behaviour")
        .Base<Component>()
        .Property("enabled", &engine::Behaviour::Enabled, &engine::Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &engine::Behaviour::IsActiveAndEnabled);

    // Lambdas stand in where a C++ function is called with differing argument lists, such as
    // SetParent with and without the flag, or where three numbers must be packed into a Vector3.
    // Assigning parent is the same call as SetParent with one argument. GetChild tests for a
    // negative index before the cast, because -1 as an unsigned size would become a huge index;
    // scripts get null instead. Indices start at 0, and childCount is narrowed to int for scripts.
    b.Class<Transform>("Transform")
        .Base<Component>()
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::LossyScale)
        .Property("right", &Transform::Right)
        .Property("up", &Transform::Up)
        .Property("forward", &Transform::Forward)
        .Property("parent", &Transform::Parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("root", [](const Transform& t) { return &t.Root(); })
        .Property("childCount", [](const Transform& t) { return static_cast<int>(t.ChildCount()); })
        .Method("GetChild", [](const Transform& t, int i) { return i < 0 ? nullptr : t.GetChild(static_cast<std::size_t>(i)); })
        .Method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); })
        .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); })
        .Method("Translate", [](Transform& t, const Vector3& d) { t.Translate(d); })
        .Method("Translate", [](Transform& t, float x, float y, float z) { t.Translate(Vector3{x, y, z}); })
        .Method("Rotate", [](Transform& t, const Vector3& e) { t.Rotate(e); })
        .Method("Rotate", [](Transform& t, float x, float y, float z) { t.Rotate(Vector3{x, y, z}); })
        .Method<&Transform::RotateAround>("RotateAround")
        .Method("LookAt", [](Transform& t, const Vector3& p) { t.LookAt(p); })
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Method<&Transform::TransformDirection>("TransformDirection")
        .Method<&Transform::InverseTransformDirection>("InverseTransformDirection")
        .Method("IsChildOf", [](const Transform& t, const Transform& a) { return t.IsChildOf(a); })
        .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
        .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
        .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
        .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
        .Method<&Transform::DetachChildren>("DetachChildren");
}

}  // namespace

// Scene types follow the math types they take and return, and the other groups come last, when
// Object, Component and Behaviour are already registered and can be named as bases. Keep that
// order when adding a group.
void OpenEngineBindings(Binder& b) {
    BindMath(b);
    BindScene(b);
    OpenRuntimeBindings(b);
    OpenImageBindings(b);
    OpenUiBindings(b);
    OpenMediaBindings(b);
}

}  // namespace lua
