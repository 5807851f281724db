// Document instantiation, template assets and scene registration.
#include "engine/content/SceneLoader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/content/BuiltinResources.h"

namespace engine::content {

namespace {

// Takes the first three numbers of the document's vector; V2 below takes two, so a third value is
// dropped for rectangle fields.
Vector3 V3(const Vec& v) { return {v.v[0], v.v[1], v.v[2]}; }
Vector2 V2(const Vec& v) { return {v.v[0], v.v[1]}; }

// Pairs a component made by Create with the description its fields come from. desc points into the
// Document, so that must outlive the Builder.
struct Built {
    Component* component;
    const ComponentDesc* desc;
    const TypeInfo* type;
};

// Turns a Document into live objects in passes: Create builds the whole tree and notes components
// and active flags, then ApplyFields sets values, then enabled and active states follow. Fields
// wait for the full tree so that a reference can name an object that comes later in the file.
class Builder {
public:
    Builder(Engine& e, const Document& doc, const InstantiateOptions& o)
        : engine_(e), doc_(doc), registry_(o.registry ? *o.registry : ComponentRegistry::Global()),
          ctx_(doc.file, &registry_, o.assets ? o.assets : BuiltinResources::Of(e)), options_(o) {}

    InstantiateResult Run() {
        InstantiateResult result;
        {
            // Holds back awakening until this scope closes, so a component wakes with its fields,
            // enabled state and active state already in place.
            Engine::AwakeDeferral defer(engine_);
            for (const ObjectDesc& root : doc_.roots) result.roots.push_back(&Create(root, options_.parent));
            // Only roots are renamed: "Panel" becomes "Panel(Clone)", while its children keep
            // their names.
            if (options_.cloneSuffix)
                for (SceneObject* r : result.roots) r->SetName(r->Name() + "(Clone)");
            for (const Built& b : built_) ApplyFields(b);
            // Components that are not Behaviours have no enabled state to set, so the cast skips
            // them.
            for (const Built& b : built_)
                if (auto* beh = dynamic_cast<Behaviour*>(b.component)) beh->SetEnabled(b.desc->enabled);
            for (auto& [object, active] : activeFlags_)
                if (!active) object->SetActive(false);
        }  // components awake here, in the order they were added
        result.warnings = ctx_.Warnings();
        for (const std::string& w : result.warnings) Log().Write(LogType::Warning, w);
        return result;
    }

private:
    // Builds the object and its own components before recursing into children, so built_ lists a
    // parent's components ahead of its descendants'.
    SceneObject& Create(const ObjectDesc& d, SceneObject* parent) {
        SceneObject& o = engine_.CreateObject(d.name, d.rect ? TransformKind::Rect : TransformKind::Plain, parent);
        o.SetTag(d.tag);
        o.SetLayer(d.layer);
        Transform& t = o.GetTransform();
        t.SetLocalPosition(V3(d.transform.position));
        t.SetLocalEulerAngles(V3(d.transform.rotation));
        t.SetLocalScale(V3(d.transform.scale));
        if (d.rect) {
            RectTransform& rt = o.EnsureRectTransform();
            rt.SetAnchorMin(V2(d.rect->anchorMin));
            rt.SetAnchorMax(V2(d.rect->anchorMax));
            rt.SetPivot(V2(d.rect->pivot));
            rt.SetSizeDelta(V2(d.rect->sizeDelta));
            rt.SetAnchoredPosition(V2(d.rect->anchoredPosition));
        }
        // Only objects with an id are entered in the context; the others cannot be looked up by
        // id.
        if (!d.id.empty()) ctx_.AddObject(d.id, &o);
        activeFlags_.emplace_back(&o, d.active);
        for (const ComponentDesc& c : d.components) {
            if (!c.known) continue;
            // The registry used here can differ from the one the document was read with, so a type
            // marked known may still be absent. It is then skipped with a warning and the object
            // is kept.
            const TypeInfo* type = registry_.Find(c.type);
            if (!type) {
                ctx_.SetPath(c.jsonPath);
                ctx_.Warn("component type \"" + c.type + "\" is no longer registered; skipped");
                continue;
            }
            Component* added = nullptr;
            if (type->add) added = type->add(o);
            else if (type->find) added = type->find(o);  // the transform: fields apply to it
            // A type that yields no component is left out, so its fields are never applied.
            if (added) built_.push_back({added, &c, type});
        }
        for (const ObjectDesc& child : d.children) Create(child, &o);
        return o;
    }

    // A missing or throwing field costs only a warning, and the remaining fields are still
    // applied. The path is set first so that the warning points at the field, such as the
    // component's path followed by "/fields/onClick".
    void ApplyFields(const Built& b) {
        for (const auto& [name, value] : b.desc->fields) {
            const FieldInfo* f = b.type->Field(name);
            ctx_.SetPath(b.desc->jsonPath + "/fields/" + name);
            if (!f) {
                ctx_.Warn("field no longer registered; skipped");
                continue;
            }
            try {
                f->apply(*b.component, value, ctx_);
            } catch (const std::exception& e) {
                ctx_.Warn(std::string("could not set the field: ") + e.what());
            }
        }
    }

    Engine& engine_;
    const Document& doc_;
    // Must stay declared before ctx_, whose initialiser takes the address of this reference;
    // members initialise in declaration order.
    const ComponentRegistry& registry_;
    ApplyContext ctx_;
    const InstantiateOptions& options_;
    std::vector<Built> built_;
    std::vector<std::pair<SceneObject*, bool>> activeFlags_;
};

// The longer suffix is tried first: "levels/Main.scene.json" gives "Main", whereas testing ".json"
// first would leave "Main.scene". A name with neither suffix is returned whole.
std::string SceneNameOf(const std::string& path) {
    std::string file = std::filesystem::path(path).filename().string();
    for (const char* suffix : {".scene.json", ".json"})
        if (file.size() > std::strlen(suffix) && file.compare(file.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return file.substr(0, file.size() - std::strlen(suffix));
    return file;
}

}  // namespace

InstantiateResult InstantiateDocument(Engine& engine, const Document& doc, const InstantiateOptions& options) {
    Builder b(engine, doc, options);
    return b.Run();
}

Template::Template(std::string name, std::shared_ptr<const Document> doc)
    : assets::Asset(assets::AssetKind::Template, std::move(name)), doc_(std::move(doc)) {}

// Returns null for a released or empty template, otherwise the first root. Options are taken by
// value, so the changes below stay local: a non-null parent argument overrides options.parent, and
// the template's own assets are used only if the caller gave none.
SceneObject* Template::Instantiate(Engine& engine, Transform* parent, InstantiateOptions options) {
    if (IsReleased() || !doc_ || doc_->roots.empty()) return nullptr;
    options.parent = parent ? &parent->GetSceneObject() : options.parent;
    options.cloneSuffix = true;
    if (!options.assets) options.assets = assets_.get();
    InstantiateResult r = InstantiateDocument(engine, *doc_, options);
    return r.roots.empty() ? nullptr : r.roots.front();
}

// The loader shares ownership of the document and resolver, so each load builds from the parsed
// document without reading the file again. The registry is captured as a raw pointer and must
// outlive the registration; null falls back to the global one at load time.
void RegisterSceneDocument(Engine& engine, std::string name, std::shared_ptr<const Document> doc,
                           const SceneFileOptions& options) {
    const ComponentRegistry* registry = options.registry;
    std::shared_ptr<AssetResolver> assets = options.assets;
    engine.Scenes().Register(std::move(name), [doc, registry, assets](Engine& e, Scene&) {
        InstantiateOptions o;
        o.registry = registry;
        o.assets = assets.get();
        InstantiateDocument(e, *doc, o);
    });
}

// Returns an empty string on success, otherwise the error text. Reader warnings are logged and do
// not stop registration.
std::string RegisterSceneFile(Engine& engine, const std::string& path, std::string name,
                              const SceneFileOptions& options) {
    const ComponentRegistry& registry = options.registry ? *options.registry : ComponentRegistry::Global();
    try {
        auto doc = std::make_shared<Document>(ReadDocument(ReadContentFile(path), path, registry, options.read));
        for (const std::string& w : doc->warnings) Log().Write(LogType::Warning, w);
        RegisterSceneDocument(engine, name.empty() ? SceneNameOf(path) : std::move(name), std::move(doc), options);
        return {};
    } catch (const ContentError& e) {
        // The text of a ContentError is returned as it is; other exceptions get the file path
        // added below.
        return e.what();
    } catch (const std::exception& e) {
        return ContentError::Format(path, "", e.what());
    }
}

std::vector<std::string> RegisterSceneFolder(Engine& engine, const std::string& folder, const SceneFileOptions& options) {
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string p = entry.path().string();
        // ".scene.json" is 11 characters long, hence the two constants.
        if (entry.is_regular_file() && p.size() > 11 && p.compare(p.size() - 11, 11, ".scene.json") == 0)
            files.push_back(p);
    }
    if (ec) errors.push_back(ContentError::Format(folder, "", "cannot list the folder: " + ec.message()));
    // Directory order is unspecified, so sorting keeps registration and error order the same
    // between runs.
    std::sort(files.begin(), files.end());
    // A file that fails adds its message and the loop goes on, so the other scenes are still
    // registered.
    for (const std::string& f : files)
        if (std::string err = RegisterSceneFile(engine, f, {}, options); !err.empty()) errors.push_back(err);
    return errors;
}

}  // namespace engine::content
