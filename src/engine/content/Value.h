// Value: one field value of a component as a content file states it, already checked against the
// field's declared kind (a vector has the right number of numbers, a colour is a colour, a
// reference names an object of the same file). Plain data: no engine objects, so a document can
// be read, checked and kept (in a bundle) before anything is instantiated from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/AnimationCurve.h"

namespace engine::content {

// The kinds a component field can declare. `List` holds values of one element kind.
enum class FieldKind {
    Bool, Int, Float, String,
    Vector2, Vector3, Vector4, Color,
    Curve,
    ObjectRef,     // an object of the same file, by its "id"
    ComponentRef,  // a component on an object of the same file
    AssetRef,      // an asset by path ("Audio/BGM/music_loading"), resolved when instantiated
    SpriteRef,     // a sprite by asset path, optionally a named sprite inside it
    Event,         // persistent calls: target component + method (+ one argument)
    List,          // values of one element schema
    Struct,        // named members, each with its own schema (records inside component data)
};

const char* FieldKindName(FieldKind kind);

struct Vec {
    std::array<float, 4> v{0.f, 0.f, 0.f, 0.f};
    int size = 0;
    friend bool operator==(const Vec&, const Vec&) = default;
};

struct ObjectRef {
    std::string id;  // empty: no object ("null" in the file)
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

struct ComponentRef {
    std::string objectId;
    std::string type;  // the component type on that object; the first one of that type is meant
    friend bool operator==(const ComponentRef&, const ComponentRef&) = default;
};

struct AssetRef {
    std::string path;    // empty: no asset
    std::string bundle;  // empty: the built-in resources, or the bundle the template came from
    friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

struct SpriteRef {
    AssetRef asset;
    std::string sprite;  // a sprite inside the asset (atlas); empty: the whole asset
    friend bool operator==(const SpriteRef&, const SpriteRef&) = default;
};

struct Value;

// One persistent call of an event: when the event fires, `method` runs on the first component of
// type `component` on object `target`; `argument` is passed when the method takes one.
struct PersistentCall {
    std::string target;     // object id
    std::string component;  // component type name
    std::string method;
    std::vector<Value> argument;  // zero or one value (a vector to allow the recursive type)
    std::string jsonPath;         // where the call was written, for errors found when wiring
    friend bool operator==(const PersistentCall&, const PersistentCall&);
};

struct StructMember;

// A record: members in file order; members the file leaves out are absent (the component keeps
// its defaults for them).
struct StructValue {
    std::vector<StructMember> members;
    const Value* Find(std::string_view name) const;
    friend bool operator==(const StructValue&, const StructValue&);
};

struct EventValue {
    std::vector<PersistentCall> calls;
    friend bool operator==(const EventValue&, const EventValue&) = default;
};

struct Value {
    using List = std::vector<Value>;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Vec, anim::AnimationCurve,
                 ObjectRef, ComponentRef, AssetRef, SpriteRef, EventValue, StructValue, List>
        data;
    FieldKind kind = FieldKind::Bool;

    template <class T> const T* Get() const { return std::get_if<T>(&data); }
    friend bool operator==(const Value&, const Value&) = default;
};

struct StructMember {
    std::string name;
    Value value;
    friend bool operator==(const StructMember&, const StructMember&) = default;
};

inline const Value* StructValue::Find(std::string_view name) const {
    for (const StructMember& m : members)
        if (m.name == name) return &m.value;
    return nullptr;
}

inline bool operator==(const StructValue& a, const StructValue& b) { return a.members == b.members; }

inline bool operator==(const PersistentCall& a, const PersistentCall& b) {
    return a.target == b.target && a.component == b.component && a.method == b.method &&
           a.argument == b.argument;
}

}  // namespace engine::content
