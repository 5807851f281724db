// CallApp's native messages and requests. Index: [instance] [messages] [pictures] [requests].
#include "platform/CallApp.h"

#include "engine/core/Engine.h"
#include "engine/fs/SafePath.h"
#include "engine/http/HttpClient.h"
#include "engine/log/LogStream.h"
#include "platform/Base64.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformHttp.h"

namespace platform {

using engine::image::Sprite;
using engine::image::SpritePtr;
using engine::image::Texture;
using engine::image::TexturePtr;

// Set by IOSPay. ProvideContent calls it with the order and MoblePayFailed with nullopt; neither
// clears it, so it stays in place until the next purchase request replaces it.
CallApp::OrderOKCallback CallApp::_callback;
engine::Handle<CallApp> CallApp::instance;
// One slot shared by both photo requests: a new request replaces a callback still waiting, and
// that older one is then not called.
CallApp::GetPicMethodCallBack CallApp::picMethodCallBack;

// ---- [instance]

CallApp& CallApp::Ensure() {
    // Reuses the live component. On the creation path below, instance is not assigned here; Awake
    // records it.
    if (CallApp* live = instance.Get()) return *live;
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw NativeError("CallApp: no engine");
    auto& obj = e->CreateObject("CallApp");
    e->DontDestroyOnLoad(obj);
    return obj.AddComponent<CallApp>();
}

void CallApp::Awake() {
    // The component that woke last becomes the registered one. Keeping the object across scenes is
    // repeated here so that it also holds for a component that did not come from Ensure.
    instance = engine::Handle<CallApp>(this);
    GetEngine().DontDestroyOnLoad(GetSceneObject());
    AppInitIAPManager();
}

void CallApp::OnDestroy() {
    // Only the registered component clears the handle. Without the test, destroying an older
    // component would unregister a newer one.
    if (instance.Get() == this) instance = {};
}

// These statics outlive every component, so one test's callbacks would otherwise carry over into
// the next.
void CallApp::ResetForTests() {
    _callback = {};
    instance = {};
    picMethodCallBack = {};
}

// ---- [messages]

bool CallApp::OnMessage(std::string_view method, std::string_view arg) {
    using Entry = void (CallApp::*)(const std::string&);
    // Message names are matched exactly, including case, and must equal what the native side
    // sends. A new message needs a row here as well as its method.
    static const std::pair<std::string_view, Entry> kEntries[] = {
        {"PickImageCallBack_Base64", &CallApp::PickImageCallBack_Base64},
        {"SaveImageToPhotosAlbumCallBack", &CallApp::SaveImageToPhotosAlbumCallBack},
        {"Base64StringToTexture2D", &CallApp::Base64StringToTexture2D},
        {"message", &CallApp::message},
        {"MoblePayCallBack", &CallApp::MoblePayCallBack},
        {"MoblePayFailed", &CallApp::MoblePayFailed},
        {"ProvideContent", &CallApp::ProvideContent},
        {"IOSToU", &CallApp::IOSToU},
        {"ShowProductList", &CallApp::ShowProductList},
    };
    for (const auto& [name, entry] : kEntries) {
        if (name == method) {
            (this->*entry)(std::string(arg));
            return true;
        }
    }
    // An unknown name is reported to the caller as unhandled, without a log line.
    return false;
}

void CallApp::PickImageCallBack_Base64(const std::string& base64) {
    if (CallBack_PickImage_With_Base64) CallBack_PickImage_With_Base64(base64);
}

void CallApp::SaveImageToPhotosAlbumCallBack(const std::string& msg) {
    engine::Log().Info(" -- msg: " + msg);
    if (CallBack_ImageSavedToAlbum) CallBack_ImageSavedToAlbum(msg);
}

// Success is only logged here; the purchase callback gets its order from ProvideContent.
void CallApp::MoblePayCallBack(const std::string& value) { engine::Log().Info("~MoblePaySucceed ~~:" + value); }

void CallApp::MoblePayFailed(const std::string& value) {
    engine::Log().Info("~MoblePayFailed ~~:" + value);
    // nullopt is how the callback tells a failed purchase from a delivered order.
    if (_callback) _callback(std::nullopt);
}

void CallApp::ProvideContent(const std::string& order) {
    if (_callback) _callback(order);
}

void CallApp::IOSToU(const std::string& text) { engine::Log().Info("[MsgFrom ios]" + text); }
void CallApp::ShowProductList(const std::string& text) { engine::Log().Info("[MsgFrom ios]" + text); }

// ---- [pictures]

std::optional<std::vector<std::uint8_t>> CallApp::DecodeBase64(std::string_view text, std::string* error) {
    return platform::DecodeBase64(text, kMaxBase64Chars, error);
}

void CallApp::DeliverPicture(SpritePtr sp, TexturePtr tex) {
    // Cleared before the call: the callback may start the next request.
    auto cb = std::move(picMethodCallBack);
    // A moved-from std::function has an unspecified state, so the slot is emptied explicitly;
    // otherwise a later test of it could still see a callback.
    picMethodCallBack = {};
    if (cb) cb(std::move(sp), std::move(tex));
}

void CallApp::Base64StringToTexture2D(const std::string& base64) {
    // Logs the length, not the text, which can run to millions of characters.
    engine::Log().Info("Base64StringToTexture2D =" + std::to_string(base64.size()));
    // A text of zero or one character delivers a null sprite and a null texture, so picture
    // callbacks must accept nulls.
    if (base64.size() <= 1) {
        DeliverPicture(nullptr, nullptr);
        return;
    }
    // Starts as a 4x4 texture that LoadImage fills. If the Base64 is malformed, the error is only
    // logged and the callback still receives this texture and a sprite over it, not nulls.
    auto tex = std::make_shared<Texture>(4, 4, engine::image::TextureFormat::ARGB32);
    std::string error;
    if (auto bytes = DecodeBase64(base64, &error)) {
        if (!tex->LoadImage(*bytes, &error)) engine::Log().Error("Base64StringToTexture2D: " + error);
    } else {
        engine::Log().Error("Base64StringToTexture2D: the picture is not valid Base64: " + error);
    }
    // Avoids building a sprite when nobody is waiting for the picture.
    if (!picMethodCallBack) return;
    DeliverPicture(Sprite::CreateFull(tex, {0.f, 0.f}), tex);
}

namespace {
// The url is taken by value so that the coroutine frame owns it; message passes a temporary that
// is gone once the task is suspended.
engine::FrameTask LoadLocalPicture(std::string url) {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) co_return;
    auto req = PlatformHttp(*e).Get(url);
    co_await req;
    if (req->IsError()) {
        engine::Log().Error("CallApp message: " + req->Error());
        co_return;
    }
    auto tex = std::make_shared<Texture>(4, 4, engine::image::TextureFormat::ARGB32);
    std::string error;
    if (!tex->LoadImage(req->Bytes(), &error)) engine::Log().Error("CallApp message: " + error);
    auto sp = Sprite::CreateFull(tex, {0.f, 0.f});
    // Looked up after the wait, not before it: the slot may have changed while the file loaded,
    // and whichever callback is set now gets the picture. DeliverPicture is private to CallApp, so
    // its take, clear and call order is repeated here.
    if (CallApp::picMethodCallBack) {
        auto cb = std::move(CallApp::picMethodCallBack);
        CallApp::picMethodCallBack = {};
        cb(sp, tex);
    }
}
}  // namespace

void CallApp::message(const std::string& imageName) {
    engine::Log().Info("CallApp message 方法");
    // The name joins the persistent data folder: it must stay inside it.
    if (!engine::fs::IsSafeRelativeName(imageName)) {
        engine::Log().Error("CallApp message: refused the file name (not a plain relative name)");
        return;
    }
    // The load runs as a task across frames, so this returns before the picture is delivered.
    StartTask(LoadLocalPicture("file://" + GetEngine().GetApplication().PersistentDataPath() + "/" + imageName));
}

// ---- [requests]

void CallApp::AppGetXiangChe(GetPicMethodCallBack callback) {
    // Order matters in the photo requests: the receiver must exist and the callback must be stored
    // before the native call, or an early answer would find neither. If Ensure throws, the
    // previous callback is untouched.
    Ensure();
    picMethodCallBack = std::move(callback);
    // Both photo requests call the same activity method; only this argument tells them apart,
    // "takeSave" here and "takePhoto" in AppGetXiangJi.
    CallNative(kActivity, "TakePhoto", {{std::string("takeSave"), false}});
}

void CallApp::AppGetXiangJi(GetPicMethodCallBack callback) {
    Ensure();
    picMethodCallBack = std::move(callback);
    CallNative(kActivity, "TakePhoto", {{std::string("takePhoto"), false}});
}

void CallApp::iosOpenPhotoLibrary(bool allowsEditing) {
    Ensure();
    // The editing choice is carried by the native function's name, not by an argument; the other
    // two open calls follow the same pattern.
    CallNative(kIos, allowsEditing ? "_iosOpenPhotoLibrary_allowsEditing" : "_iosOpenPhotoLibrary");
}
void CallApp::iosOpenPhotoAlbums(bool allowsEditing) {
    Ensure();
    CallNative(kIos, allowsEditing ? "_iosOpenPhotoAlbums_allowsEditing" : "_iosOpenPhotoAlbums");
}
void CallApp::iosOpenCamera(bool allowsEditing) {
    Ensure();
    CallNative(kIos, allowsEditing ? "_iosOpenCamera_allowsEditing" : "_iosOpenCamera");
}
void CallApp::iosSaveImageToPhotosAlbum(const std::string& readAddr) {
    Ensure();
    CallNative(kIos, "_iosSaveImageToPhotosAlbum", {{readAddr, false}});
}

void CallApp::IOSPay(const std::string& name, std::int32_t number, OrderOKCallback callback) {
    Ensure();
    // Stored before the purchase starts, so that an answer finds this callback and not the one
    // from an earlier purchase.
    _callback = std::move(callback);
    CallNative(kIos, "BuyProduct", {{name, false}, {number, false}});
}

void CallApp::ServerBuyOk(const std::string& ids) { engine::Log().Info("[CallApp] ServerBuyOk:" + ids); }
void CallApp::openOtherApps(const std::string& id) { engine::Log().Info("[CallApp] openOtherApps:" + id); }
void CallApp::AppInitIAPManager() { engine::Log().Info("初始化AppInitIAPManager"); }

}  // namespace platform
