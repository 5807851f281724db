// Script surface of the resource manager and of the assets it hands out. Callbacks receive one
// argument: a 0-based array of the loaded assets in the order of the asked names, nil where the
// bundle lacks a name. Templates are instantiated with Object.Instantiate(template[, parent])
// (also GameObject.Instantiate); text assets read as `text` and `bytes`.
#include "engine/assets/BundleManifest.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "lua/Array.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "resources/ResourceManager.h"

namespace {

using AppFramework::Manager::AssetList;
using AppFramework::Manager::ResourceManager;
using engine::assets::Asset;
using engine::assets::AssetPtr;

engine::SceneObject* InstantiateTemplate(engine::content::Template& t, engine::Transform* parent) {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw lua::Error("no engine");
    if (t.IsReleased()) throw lua::Error("the template '" + t.Name() + "' was unloaded with its bundle");
    return t.Instantiate(*e, parent);
}

template <class B>
void DeclareInstantiate(B& cls) {
    cls.Static("Instantiate", [](engine::content::Template& t) { return InstantiateTemplate(t, nullptr); })
        .Static("Instantiate", [](engine::content::Template& t, engine::Transform* parent) {
            return InstantiateTemplate(t, parent);
        });
}

std::vector<std::string> One(const std::string& name) { return {name}; }

}  // namespace

namespace {

// How loaded assets reach the scripts' functions: an array (a[0], a.Length) of the objects the
// scripts use, not of the assets that hold them: a texture asset gives its Texture2D and an
// audio asset its AudioClip (scripts assign them straight to images, sources and the music
// manager); text assets, templates and the rest come as themselves.
lua::ScriptValue AssetsForScripts(const AssetList& list) {
    std::vector<lua::ScriptValue> out;
    out.reserve(list.size());
    for (const auto& a : list) {
        if (!a) {
            out.emplace_back();
        } else if (auto* t = dynamic_cast<const engine::assets::TextureAsset*>(a.get()); t && t->Texture()) {
            out.push_back(lua::ScriptValue::Shared(t->Texture()));
        } else if (auto* c = dynamic_cast<const engine::content::AudioClipAsset*>(a.get()); c && c->Clip()) {
            out.push_back(lua::ScriptValue::Shared(c->Clip()));
        } else {
            auto [cls, p] = lua::DynamicClassOf(a.get());  // the asset's own class (TextAsset, Template...)
            lua::ScriptValue v;
            v.v = lua::SharedRef{cls, std::shared_ptr<void>(a, p)};
            out.push_back(std::move(v));
        }
    }
    return lua::ScriptValue::Copy(lua::Array<lua::ScriptValue>(std::move(out)));
}

}  // namespace

QB_LUA_BINDING(ResourceAssets) {
    binder.Class<Asset>("Asset")
        .Property("name", [](const Asset& a) { return a.Name(); })
        .Property("isReleased", &Asset::IsReleased)
        .Property("kind", [](const Asset& a) { return std::string(engine::assets::AssetKindName(a.Kind())); })
        .Method("ToString", [](const Asset& a) { return a.Name(); });
    binder.Class<engine::assets::TextAsset>("TextAsset")
        .Base<Asset>()
        .Property("text", &engine::assets::TextAsset::Text)
        .Property("bytes", [](const engine::assets::TextAsset& t) { return lua::Bytes(t.Bytes()); });
    // A loaded texture file; its `texture` is the Texture2D to show (Sprite.Create, RawImage).
    binder.Class<engine::assets::TextureAsset>("TextureAsset")
        .Base<Asset>()
        .Property("texture", &engine::assets::TextureAsset::Texture)
        .Property("width", [](const engine::assets::TextureAsset& t) { return t.Texture() ? t.Texture()->Width() : 0; })
        .Property("height", [](const engine::assets::TextureAsset& t) { return t.Texture() ? t.Texture()->Height() : 0; });
    binder.Class<engine::content::AudioClipAsset>("AudioClipAsset")
        .Base<Asset>()
        .Property("clip", &engine::content::AudioClipAsset::Clip);
    binder.Class<engine::assets::RawAsset>("RawAsset")
        .Base<Asset>()
        .Property("bytes", [](const engine::assets::RawAsset& r) { return r.bytes; });
    binder.Class<engine::content::Template>("Template").Base<Asset>();
    binder.Class<engine::assets::BundleManifest>("AssetBundleManifest").Base<Asset>();
    auto object = binder.Class<engine::Object>("Object");
    DeclareInstantiate(object);
    auto gameObject = binder.Class<engine::SceneObject>("GameObject");
    DeclareInstantiate(gameObject);

    // Asset lists reach Lua functions as copied array values: the class needs its copy hooks
    // in this state before the first callback.
    lua::Value<lua::Array<lua::ScriptValue>>::EnsureClass();
    ResourceManager::SetScriptConverter(&AssetsForScripts);
}

QB_LUA_BINDING(ResourceManager) {
    using M = ResourceManager;
    using Names = std::vector<std::string>;
    binder.Class<M>("AppFramework.Manager.ResourceManager")
        .Base<engine::Behaviour>()
        .Static("Get", [] { return M::Get(); })
        .Method("Initialize", [](M& m, const std::string& name, lua::LuaFunction f) { m.Initialize(name, std::move(f)); })
        .Method("GetRealAssetPath", [](const M& m, const std::string& n) { return m.GetRealAssetPath(n); })
        .Method("LoadTemplate", [](M& m, const std::string& ab, Names names, lua::LuaFunction f) {
            m.LoadTemplate(ab, std::move(names), std::move(f));
        })
        .Method("LoadTemplate", [](M& m, const std::string& ab, const std::string& name, lua::LuaFunction f) {
            m.LoadTemplate(ab, One(name), std::move(f));
        })
        .Method("LoadAsset_texture", [](M& m, const std::string& ab, Names names, lua::LuaFunction f) {
            m.LoadAsset_texture(ab, std::move(names), std::move(f));
        })
        .Method("LoadAsset_Text", [](M& m, const std::string& ab, Names names, lua::LuaFunction f) {
            m.LoadAsset_Text(ab, std::move(names), std::move(f));
        })
        .Method("LoadAsset_Audio", [](M& m, const std::string& ab, Names names, lua::LuaFunction f) {
            m.LoadAsset_Audio(ab, std::move(names), std::move(f));
        })
        .Method("LoadAsset", [](M& m, const std::string& ab, Names names, lua::LuaFunction f) {
            m.LoadAsset(ab, std::move(names), std::move(f));
        })
        .Method<&M::Loading>("Loading")
        .Method<&M::UnloadAssetBundle>("UnloadAssetBundle")
        .Method("UnloadAssetBundle", [](M& m, const std::string& ab) { m.UnloadAssetBundle(ab, false); })
        .Method<&M::DellAllDownload>("DellAllDownload")
        .Method("GetReferenceCount", [](const M& m, const std::string& ab) -> std::optional<int> {
            auto b = m.GetRealAssetPath(ab);
            return b ? m.ReferenceCount(*b) : std::nullopt;
        })
        .Property("m_AllManifest", [](const M& m) { return m.m_AllManifest; },
                  [](M& m, std::vector<std::string> v) { m.m_AllManifest = std::move(v); })
        .Property("m_BundleManifest", [](const M& m) { return m.m_BundleManifest; },
                  [](M& m, std::shared_ptr<engine::assets::BundleManifest> v) { m.m_BundleManifest = std::move(v); })
        .Property("luaLoadingProgressFunc", [](const M& m) { return m.luaLoadingProgressFunc; },
                  [](M& m, lua::LuaFunction f) {
                      m.luaLoadingProgressFunc.Release();
                      m.luaLoadingProgressFunc = std::move(f);
                  })
        .Property("luaLoadingFinishFunc", [](const M& m) { return m.luaLoadingFinishFunc; },
                  [](M& m, lua::LuaFunction f) {
                      m.luaLoadingFinishFunc.Release();
                      m.luaLoadingFinishFunc = std::move(f);
                  });
}
