// ApplyContext: what a field setter needs while an object tree is built from a document: the
// objects of this instance by id (so references land inside this copy), the asset resolver, the
// registry for event wiring, and a place for warnings. ValueTraits<T> converts a checked Value to
// the C++ type of a component member. Main thread only; lives for one instantiation.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/Document.h"
#include "engine/content/Value.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace engine {
class SceneObject;
class Component;
class CloneMap;
}  // namespace engine

namespace engine::content {

class ComponentRegistry;
class Template;
using TemplatePtr = std::shared_ptr<Template>;

using TextAssetPtr = std::shared_ptr<assets::TextAsset>;

// Where asset references in content files are looked up. Implemented by the built-in resources
// and by asset bundles; every call may fail and return null (the field then stays empty and a
// warning is recorded).
class AssetResolver {
public:
    virtual ~AssetResolver() = default;
    virtual audio::AudioClipPtr LoadAudioClip(const AssetRef&) { return nullptr; }
    virtual image::TexturePtr LoadTexture(const AssetRef&) { return nullptr; }
    virtual image::SpritePtr LoadSprite(const SpriteRef&) { return nullptr; }
    virtual TextAssetPtr LoadText(const AssetRef&) { return nullptr; }
    virtual TemplatePtr LoadTemplate(const AssetRef&) { return nullptr; }
};

// A persistent call resolved against one instance: the target component and the method, with its
// argument. Clone-safe: Remap points the target (and an object argument) at their copies.
struct BoundCall {
    Handle<Component> target;
    Handle<SceneObject> objectArgument;  // set when the argument is an object reference
    Value argument;                      // the argument as written (kind Bool..String)
    bool hasArgument = false;
    std::function<void(Component&, const BoundCall&)> invoke;
    std::string description;  // "Type.Method on <object>" for logs

    // Runs the call when the target still exists; false when it is gone.
    bool Invoke() const;
    void Remap(const CloneMap& map);
};

class ApplyContext {
public:
    ApplyContext() = default;
    ApplyContext(std::string file, const ComponentRegistry* registry, AssetResolver* assets)
        : file_(std::move(file)), registry_(registry), assets_(assets) {}

    // Objects of this instance by id (filled by the instantiator before fields are applied).
    void AddObject(const std::string& id, SceneObject* object) { objects_[id] = object; }
    SceneObject* Object(const std::string& id) const;
    Component* ComponentOf(const ComponentRef& ref) const;
    BoundCall Bind(const PersistentCall& call);

    AssetResolver* Assets() const { return assets_; }
    const std::string& File() const { return file_; }
    // The JSON path of the field being applied, for warnings.
    void SetPath(std::string path) { path_ = std::move(path); }
    void Warn(const std::string& problem);
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    std::string file_;
    std::string path_;
    const ComponentRegistry* registry_ = nullptr;
    AssetResolver* assets_ = nullptr;
    std::map<std::string, SceneObject*> objects_;
    std::vector<std::string> warnings_;
};

// ValueTraits<T>: Schema() gives the field kind for a C++ type; From() converts a Value that the
// reader already checked against that schema.
template <class T, class = void>
struct ValueTraits;

namespace detail {
FieldSchemaPtr Kind(FieldKind k);
inline float VecAt(const Value& v, int i) {
    const Vec* p = v.Get<Vec>();
    return p && i < p->size ? p->v[static_cast<std::size_t>(i)] : 0.f;
}
}  // namespace detail

template <> struct ValueTraits<bool> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Bool); }
    static bool From(const Value& v, ApplyContext&) { auto* b = v.Get<bool>(); return b && *b; }
};
template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Int); }
    static I From(const Value& v, ApplyContext& ctx) {
        auto* i = v.Get<std::int64_t>();
        if (!i) return I{};
        if (*i < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            static_cast<std::uint64_t>(*i) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            ctx.Warn("integer " + std::to_string(*i) + " out of range; 0 used");
            return I{};
        }
        return static_cast<I>(*i);
    }
};
template <class F>
struct ValueTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Float); }
    static F From(const Value& v, ApplyContext&) { auto* d = v.Get<double>(); return d ? static_cast<F>(*d) : F{}; }
};
template <> struct ValueTraits<std::string> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::String); }
    static std::string From(const Value& v, ApplyContext&) { auto* s = v.Get<std::string>(); return s ? *s : std::string(); }
};
template <> struct ValueTraits<Vector2> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Vector2); }
    static Vector2 From(const Value& v, ApplyContext&) { return {detail::VecAt(v, 0), detail::VecAt(v, 1)}; }
};
template <> struct ValueTraits<Vector3> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Vector3); }
    static Vector3 From(const Value& v, ApplyContext&) {
        return {detail::VecAt(v, 0), detail::VecAt(v, 1), detail::VecAt(v, 2)};
    }
};
template <> struct ValueTraits<Vector4> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Vector4); }
    static Vector4 From(const Value& v, ApplyContext&) {
        return {detail::VecAt(v, 0), detail::VecAt(v, 1), detail::VecAt(v, 2), detail::VecAt(v, 3)};
    }
};
template <> struct ValueTraits<Color> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Color); }
    static Color From(const Value& v, ApplyContext&) {
        return {detail::VecAt(v, 0), detail::VecAt(v, 1), detail::VecAt(v, 2), detail::VecAt(v, 3)};
    }
};
template <> struct ValueTraits<anim::AnimationCurve> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Curve); }
    static anim::AnimationCurve From(const Value& v, ApplyContext&) {
        auto* c = v.Get<anim::AnimationCurve>();
        return c ? *c : anim::AnimationCurve();
    }
};
template <> struct ValueTraits<Handle<SceneObject>> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::ObjectRef); }
    static Handle<SceneObject> From(const Value& v, ApplyContext& ctx);
};
// Handle<C> for a component class C: a component reference.
template <class C>
struct ValueTraits<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::ComponentRef); }
    static Handle<C> From(const Value& v, ApplyContext& ctx) {
        auto* r = v.Get<ComponentRef>();
        if (!r || r->objectId.empty()) return {};
        Component* c = ctx.ComponentOf(*r);
        C* typed = dynamic_cast<C*>(c);
        if (c && !typed) ctx.Warn("component \"" + r->type + "\" is not of the field's type");
        return Handle<C>(typed);
    }
};
template <> struct ValueTraits<audio::AudioClipPtr> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::AssetRef); }
    static audio::AudioClipPtr From(const Value& v, ApplyContext& ctx);
};
template <> struct ValueTraits<image::TexturePtr> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::AssetRef); }
    static image::TexturePtr From(const Value& v, ApplyContext& ctx);
};
template <> struct ValueTraits<image::SpritePtr> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::SpriteRef); }
    static image::SpritePtr From(const Value& v, ApplyContext& ctx);
};
template <> struct ValueTraits<TextAssetPtr> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::AssetRef); }
    static TextAssetPtr From(const Value& v, ApplyContext& ctx);
};
template <> struct ValueTraits<TemplatePtr> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::AssetRef); }
    static TemplatePtr From(const Value& v, ApplyContext& ctx);
};
template <class E>
struct ValueTraits<std::vector<E>> {
    static FieldSchemaPtr Schema() { return FieldSchema::ListOf(ValueTraits<E>::Schema()); }
    static std::vector<E> From(const Value& v, ApplyContext& ctx) {
        std::vector<E> out;
        if (auto* l = v.Get<Value::List>())
            for (const Value& item : *l) out.push_back(ValueTraits<E>::From(item, ctx));
        return out;
    }
};
// Event types (ui::UnityEvent-like listener lists) opt in by providing
//   static constexpr bool kIsContentEvent = true;  void SetPersistentCalls(std::vector<BoundCall>);
template <class E>
struct ValueTraits<E, std::enable_if_t<E::kIsContentEvent>> {
    static FieldSchemaPtr Schema() { return detail::Kind(FieldKind::Event); }
    static E From(const Value& v, ApplyContext& ctx) {
        E e;
        std::vector<BoundCall> calls;
        if (auto* ev = v.Get<EventValue>())
            for (const PersistentCall& c : ev->calls) calls.push_back(ctx.Bind(c));
        e.SetPersistentCalls(std::move(calls));
        return e;
    }
};

}  // namespace engine::content
