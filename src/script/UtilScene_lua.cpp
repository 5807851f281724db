// Script surface of Util's scene and image side: type tests, child-path lookups, clearing and
// laying out children, image files, textures and sprites, device and application operations,
// and the forwards to presentation, widget and device components. Adds to "AppFramework.Util".
//
// A forward whose target object or component is missing does nothing (the scripts' own checks
// decide); errors of the target (an album name outside the data folder) are Lua errors.
#include <stdexcept>
#include <variant>

#include "engine/core/Engine.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/log/LogStream.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "platform/BarcodeRenderer.h"
#include "platform/SimpleTools.h"
#include "presentation/CardAnimations.h"
#include "presentation/RMBUtil.h"
#include "presentation/SlotVisuals.h"
#include "presentation/TouchComponents.h"
#include "script/UtilData.h"
#include "script/UtilScene.h"
#include "shell/AppConst.h"
#include "shell/GameManager.h"
#include "shell/Singletons.h"
#include "shell/Util.h"
#include "ui/AnimationComponents.h"

namespace S = AppFramework::UtilScene;
using AppFramework::UtilClass;
using engine::SceneObject;
using engine::Transform;
using engine::image::SpritePtr;
using engine::image::TexturePtr;
using lua::ScriptValue;

namespace {

// Turns a missing engine into an exception, so callers can chain on the reference without a null
// test. The two clipboard bindings below use it and therefore raise an error when no engine runs,
// where the component forwards do nothing.
engine::Engine& CurrentEngine() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) throw std::runtime_error("no engine is running");
    return *e;
}

// Lets the SceneObject overloads share the Transform-based helpers. A null object becomes a null
// transform, and the helper decides what a missing root means.
const Transform* TransformOf(const SceneObject* go) { return go ? &go->GetTransform() : nullptr; }

// Borrows the storage of b without copying, so the span is valid only while b lives unchanged. The
// bindings use it just as an argument within one call.
std::span<const std::uint8_t> AsSpan(const lua::Bytes& b) { return {b.data(), b.size()}; }

// Object references and value references both carry a class descriptor; a value that is neither
// gives null, which the callers below read as "has no class".
const lua::ClassInfo* ClassOfValue(const ScriptValue& v) {
    if (auto* o = std::get_if<lua::ObjectRef>(&v.v)) return o->cls;
    if (auto* c = std::get_if<lua::ValueRef>(&v.v)) return c->cls;
    return nullptr;
}

}  // namespace

// Registers the functions on UtilClass, the same class the UtilTween binding extends. A name
// registered twice, such as Child or SaveToAlbum, is an overload told apart by its parameter
// types. The lambdas only adapt arguments (null tests, defaults, the data folder) and pass the
// work on. The two ClearChild overloads call different helpers, so they are not interchangeable.
QB_LUA_BINDING(UtilScene) {
    binder.Class<UtilClass>("AppFramework.Util")
        // type tests (a destroyed object reads as nil)
        .Static("IsNull", [](ScriptValue obj) { return obj.IsNil(); })
        .Static("GetType", [](ScriptValue obj) -> std::optional<lua::TypeRef> {
            // Only a value with a descriptor yields a type; otherwise the function falls through
            // to the empty optional.
            if (const lua::ClassInfo* c = ClassOfValue(obj)) return lua::TypeRef{c};
            return std::nullopt;
        })
        .Static("TypeEquals", [](ScriptValue o, std::optional<lua::TypeRef> type) {
            const lua::ClassInfo* c = ClassOfValue(o);
            // An exact match by descriptor address: an object of a class derived from type does
            // not match. The test of c comes first so that a value without a class cannot equal a
            // type whose descriptor is null.
            return c != nullptr && type && type->cls == c;
        })
        .Static("IsAssignableFrom", [](lua::TypeRef type1, lua::TypeRef type2) { return lua::IsA(type2.cls, type1.cls); })
        .Static("TTextureFormat", [](int i) { return i; })
        // scene-object lookup (object or transform)
        .Static("Child", [](SceneObject* go, const std::string& subnode) { return S::Child(TransformOf(go), subnode); })
        .Static("Child", [](Transform* go, const std::string& subnode) { return S::Child(go, subnode); })
        .Static("Peer", [](SceneObject* go, const std::string& subnode) { return S::Peer(TransformOf(go), subnode); })
        .Static("Peer", [](Transform* go, const std::string& subnode) { return S::Peer(go, subnode); })
        .Static("GetSceneObject", [](SceneObject* root, std::optional<std::string> name) -> SceneObject* {
            // A missing name is passed on as an empty string; the helper decides what that
            // selects.
            Transform* t = S::GetSceneObject(TransformOf(root), name.value_or(""));
            // The helper answers with a transform, while this overload returns the kind of object
            // it was given. The null test is needed because GetSceneObject is called on the
            // result.
            return t ? &t->GetSceneObject() : nullptr;
        })
        .Static("GetSceneObject", [](Transform* root, std::optional<std::string> name) {
            return S::GetSceneObject(root, name.value_or(""));
        })
        .Static("ClearChild", [](Transform* go) { S::ClearChildLastToFirst(go); })
        .Static("ClearChild", [](SceneObject* go) { S::ClearChildFirstToLast(TransformOf(go)); })
        .Static("RefreshRectHeight", [](SceneObject* go, float height) { S::RefreshRectHeight(go, height); })
        // image files, textures and sprites (files below Util.DataPath)
        .Static("SaveFile", [](const std::string& folder, const std::string& file, const lua::Bytes& bytes) {
            // The data folder is read anew at each call and supplied here, so scripts name only
            // the part below it.
            S::SaveFile(AppFramework::Util::DataPath(), folder, file, AsSpan(bytes));
        })
        .Static("SaveImage", [](const std::string& folder, const std::string& file, const engine::image::Texture& tex) {
            // Hands over the texture itself and leaves the encoding to SaveImage, whereas the Png
            // and Jpg variants below encode first and write the bytes with SaveFile.
            S::SaveImage(AppFramework::Util::DataPath(), folder, file, tex);
        })
        .Static("SaveImagePng", [](const std::string& folder, const std::string& file, const engine::image::Texture& tex) {
            // The file name is passed on unchanged, so the script supplies the extension; the
            // content is PNG whatever the name says.
            S::SaveFile(AppFramework::Util::DataPath(), folder, file, tex.EncodeToPNG());
        })
        .Static("SaveImageJpg", [](const std::string& folder, const std::string& file, const engine::image::Texture& tex) {
            S::SaveFile(AppFramework::Util::DataPath(), folder, file, tex.EncodeToJPG());
        })
        // Scripts get (true, bytes) or (false, nil); a bytes argument is accepted and ignored.
        .Static("LoadImage", [](const std::string& folder, const std::string& file, std::optional<std::string>) {
            auto bytes = S::LoadImage(AppFramework::Util::DataPath(), folder, file);
            // The flag tests presence, not length: a result that holds zero bytes still gives
            // true.
            return std::make_tuple(bytes.has_value(), bytes);
        })
        .Static("BytesToTexture2D", [](int w, int h, const lua::Bytes& b) { return S::BytesToTexture2D(w, h, AsSpan(b)); })
        .Static("Base64StringToTexture2D", [](int w, int h, std::string_view s) { return S::Base64StringToTexture2D(w, h, s); })
        .Static("BytesToSprite", [](int w, int h, const lua::Bytes& b) { return S::TextureToSprite(S::BytesToTexture2D(w, h, AsSpan(b))); })
        .Static("Base64StringToSprite", [](int w, int h, std::string_view s) { return S::TextureToSprite(S::Base64StringToTexture2D(w, h, s)); })
        .Static("Texture2DToSprite", [](float x, float y, float w, float h, std::shared_ptr<engine::image::Texture> tex) {
            return S::Texture2DToSprite(x, y, w, h, tex);
        })
        .Static("GenerateBarcode", [](int witdh, int hight, const std::string& content) {
            return platform::BarcodeRenderer::GenerateBarcode(witdh, hight, content);
        })
        .Static("SaveToAlbum", [](const std::string& fileName, const engine::image::Texture* texture) {
            // The null test must precede the encoding, which is called on the texture. The album
            // receives PNG bytes whatever extension fileName has.
            if (texture != nullptr) platform::SimpleTools::SaveToAlbum(fileName, texture->EncodeToPNG());
        })
        .Static("SaveToAlbum", [](const std::string& fileName, const lua::Bytes& data) {
            // These bytes are copied as they stand, with no encoding, so the script must pass a
            // finished image file.
            platform::SimpleTools::SaveToAlbum(fileName, std::vector<std::uint8_t>(data.begin(), data.end()));
        })
        // device and application
        .Static("GetSystemCopyBuffer", [] { return CurrentEngine().GetApplication().SystemCopyBuffer(); })
        .Static("SetSystemCopyBuffer", [](std::string s) { CurrentEngine().GetApplication().SetSystemCopyBuffer(std::move(s)); })
        .Static("SetScreenDir", [](bool isLandscape) {
            // Without a GameManager instance the request is dropped, not remembered for later.
            if (auto* gm = AppFramework::Manager::GameManager::instance()) gm->SetScreenDir(isLandscape);
        })
        .Static("SetSceneName", [](std::string name) { AppFramework::DaTingVariable::SceneName = std::move(name); })
        .Static("GetIsDelovep", [] { return AppFramework::AppConst::isDelovep; })
        .Static("SetIsDelovep", [](bool b) { AppFramework::AppConst::isDelovep = b; })
        .Static("NumberToChineseStr", [](int64_t value) {
            // The converter works on decimal text, so -120 arrives as "-120", without separators
            // or a fraction. The temporary string lives until the call ends, so the converter may
            // use the view only during the call.
            return presentation::RMBUtil::ConvertsChinaString(std::string_view(std::to_string(value)));
        })
        .Static("NumberToRmbStr", [](int64_t value) {
            // Going through text keeps all 64 bits: 9007199254740993 arrives exactly, where a
            // double would round it.
            return presentation::RMBUtil::Convert(std::string_view(std::to_string(value)));
        })
        // forwards to presentation, widget and link components
        .Static("Set3DNumber", [](SceneObject* go, std::int64_t num) {
            // A null object and a missing component both end up as a null n, so one test covers
            // both. The next two forwards use the same pattern.
            if (auto* n = go ? go->GetComponent<presentation::GB3DNumber>() : nullptr) n->SetNumber(std::to_string(num));
        })
        .Static("SetUIUIItem", [](SceneObject* go, const engine::Vector3& from, const engine::Vector3& to) {
            // Scripts choose only the two points; the last two arguments are fixed here for every
            // item.
            if (auto* item = go ? go->GetComponent<presentation::GBUiItem>() : nullptr) item->Init(from, to, 0.8f, 0.5f);
        })
        .Static("SetGoodsFlyTo", [](SceneObject* go, const engine::Vector3& form, const engine::Vector3& to, float delay) {
            if (auto* fly = go ? go->GetComponent<presentation::GoodFlyTo>() : nullptr) fly->GoodsFlyTo(form, to, delay);
        })
        .Static("DoSmallShake", [] {
            // With no shake instance alive the call has no effect and nothing is queued.
            if (auto* shake = presentation::CameraShakeSingleton::instance()) shake->DoSmallShake();
        })
        .Static("AddTargetDis", [](const engine::Vector3& dis) { presentation::GameRayCast::AddTargetDis(dis); })
        .Static("SetRenderImager", [](engine::image::Material* m) {
            auto* scene = presentation::GBSceneImage::Instances();
            // Both the scene image component and the material must exist. The image is read at the
            // time of this call.
            if (scene != nullptr && m != nullptr) m->SetTexture(engine::image::Material::kMainTex, scene->sceneImage);
        })
        // (ResetTime is bound beside ServerNet, in net/UtilLink_lua.cpp.)
        .Static("AddCustomString", [](SceneObject* go, std::optional<std::string> custom) {
            // custom stays optional on the way, so CustomParas can tell a missing string from an
            // empty one. go is passed on even when null.
            AppUI::CustomParas::AddCustomParas(go, custom);
        })
        .Static("GetCustomString", [](SceneObject* go) { return AppUI::CustomParas::GetCustomParas(go); })
        // operations that exist for scripts and do nothing
        .Static("Vibrate", [] {})
        .Static("PauseEditor", [] {})
        .Static("InitFish", [](ScriptValue) {})
        .Static("SetLoadSceneAssetName", [](ScriptValue) {});
}
