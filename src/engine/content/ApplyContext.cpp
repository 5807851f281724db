// Reference and asset resolution while an instance is built; event binding.
#include "engine/content/ApplyContext.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine::content {

namespace detail {
// The table is indexed by the enum's numeric value, so entry i is the schema of kind i. A kind
// numbered 16 or higher gets a new schema on each call.
FieldSchemaPtr Kind(FieldKind k) {
    // One shared schema per kind: the registry holds many fields of the same simple kinds.
    static const std::array<FieldSchemaPtr, 16> kinds = [] {
        std::array<FieldSchemaPtr, 16> a;
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = FieldSchema::Of(static_cast<FieldKind>(i));
        return a;
    }();
    const auto i = static_cast<std::size_t>(k);
    return i < kinds.size() ? kinds[i] : FieldSchema::Of(k);
}
}  // namespace detail

// Null for an id that is not part of this instance; no warning is recorded here.
SceneObject* ApplyContext::Object(const std::string& id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

// Needs the object, a registry and a registered type with a find function; null if one of them is
// missing, again without a warning.
Component* ApplyContext::ComponentOf(const ComponentRef& ref) const {
    SceneObject* o = Object(ref.objectId);
    if (!o || !registry_) return nullptr;
    const TypeInfo* t = registry_->Find(ref.type);
    return t && t->find ? t->find(*o) : nullptr;
}

// Prefixes the file and the path last given to SetPath, so the path has to be set before each
// field is converted.
void ApplyContext::Warn(const std::string& problem) {
    warnings_.push_back(ContentError::Format(file_, path_, problem));
}

BoundCall ApplyContext::Bind(const PersistentCall& call) {
    BoundCall b;
    // Filled in before anything is looked up, so a call that cannot be wired still has a name for
    // the warning and for logs.
    b.description = call.component + "." + call.method + " on \"" + call.target + "\"";
    const TypeInfo* t = registry_ ? registry_->Find(call.component) : nullptr;
    const MethodInfo* m = t ? t->Method(call.method) : nullptr;
    SceneObject* target = Object(call.target);
    Component* c = target && t && t->find ? t->find(*target) : nullptr;
    if (!m || !c) {
        // Uses the call's own JSON path instead of path_, which points at the exact entry in a
        // list of calls.
        warnings_.push_back(ContentError::Format(file_, call.jsonPath, "cannot wire " + b.description));
        // The returned call has no target and no invoke function, so its Invoke does nothing and
        // returns false.
        return b;
    }
    b.target = Handle<Component>(c);
    b.invoke = m->invoke;
    if (!call.argument.empty()) {
        b.hasArgument = true;
        // Only the first argument is kept.
        b.argument = call.argument.front();
        // An object argument is resolved to the object of this instance now; an unknown id leaves
        // the handle null while hasArgument stays true.
        if (auto* r = b.argument.Get<ObjectRef>(); r && !r->id.empty())
            b.objectArgument = Handle<SceneObject>(Object(r->id));
    }
    return b;
}

bool BoundCall::Invoke() const {
    // The handle is looked up on every call, because the target may have been destroyed since
    // binding.
    Component* c = target.Get();
    if (!c || !invoke) return false;
    // Passes the whole call along, so the method's wrapper can read the argument from it.
    invoke(*c, *this);
    return true;
}

// For a cloned owner: without it the copy's events would still act on the original's objects. The
// argument value keeps the id as written.
void BoundCall::Remap(const CloneMap& map) {
    target = map.Remap(target);
    objectArgument = map.Remap(objectArgument);
}

Handle<SceneObject> ValueTraits<Handle<SceneObject>>::From(const Value& v, ApplyContext& ctx) {
    auto* r = v.Get<ObjectRef>();
    if (!r || r->id.empty()) return {};
    return Handle<SceneObject>(ctx.Object(r->id));
}

namespace {
template <class P, class F>
P Load(const Value& v, ApplyContext& ctx, const AssetRef& ref, F&& load, const char* what) {
    // An empty path means no asset was chosen, so it gives null without a warning; a missing
    // resolver or a failed load does warn.
    if (ref.path.empty()) return nullptr;
    if (!ctx.Assets()) {
        ctx.Warn(std::string("no asset source for ") + what + " \"" + ref.path + "\"");
        return nullptr;
    }
    P p = load(*ctx.Assets());
    if (!p) ctx.Warn(std::string(what) + " \"" + ref.path + "\" not found");
    (void)v;
    return p;
}
}  // namespace

audio::AudioClipPtr ValueTraits<audio::AudioClipPtr>::From(const Value& v, ApplyContext& ctx) {
    // A value of another kind gives null silently; the other asset conversions below do the same.
    auto* r = v.Get<AssetRef>();
    if (!r) return nullptr;
    return Load<audio::AudioClipPtr>(v, ctx, *r, [&](AssetResolver& a) { return a.LoadAudioClip(*r); }, "audio clip");
}

image::TexturePtr ValueTraits<image::TexturePtr>::From(const Value& v, ApplyContext& ctx) {
    auto* r = v.Get<AssetRef>();
    if (!r) return nullptr;
    return Load<image::TexturePtr>(v, ctx, *r, [&](AssetResolver& a) { return a.LoadTexture(*r); }, "texture");
}

image::SpritePtr ValueTraits<image::SpritePtr>::From(const Value& v, ApplyContext& ctx) {
    auto* r = v.Get<SpriteRef>();
    if (!r) return nullptr;
    // The path check and the warnings use the inner asset reference, while the resolver receives
    // the whole sprite reference.
    return Load<image::SpritePtr>(v, ctx, r->asset, [&](AssetResolver& a) { return a.LoadSprite(*r); }, "sprite");
}

TextAssetPtr ValueTraits<TextAssetPtr>::From(const Value& v, ApplyContext& ctx) {
    auto* r = v.Get<AssetRef>();
    if (!r) return nullptr;
    return Load<TextAssetPtr>(v, ctx, *r, [&](AssetResolver& a) { return a.LoadText(*r); }, "text asset");
}

TemplatePtr ValueTraits<TemplatePtr>::From(const Value& v, ApplyContext& ctx) {
    auto* r = v.Get<AssetRef>();
    if (!r) return nullptr;
    // Gives the field the template itself; no objects are built from it here.
    return Load<TemplatePtr>(v, ctx, *r, [&](AssetResolver& a) { return a.LoadTemplate(*r); }, "template");
}

}  // namespace engine::content
