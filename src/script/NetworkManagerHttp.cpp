// NetworkManager's HTTP transfers over the engine's HttpClient: downloads to a file, uploads of
// a file or of bytes, the synchronous head-image upload and the one-file asset download.
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/image/ImageCodec.h"
#include "engine/log/LogStream.h"
#include "engine/ui/Graphic.h"
#include "script/NetworkManager.h"
#include "script/UtilScene.h"

namespace AppFramework::Manager {
namespace {

// Holds the provider in a function-local static, so it exists from the first call on, even one
// made while other statics are still being set up. It is empty until SetDataPathProvider runs.
std::function<std::string()>& DataPathProvider() {
    static std::function<std::string()> p;
    return p;
}

// Joins by plain concatenation without adding a separator, so the provider's path has to end in
// one: "/data/" and "a.png" give "/data/a.png", but "/data" gives "/dataa.png". With no provider
// set the result is the relative path itself, resolved against the working directory.
std::string DataFile(const std::string& relative) {
    const auto& p = DataPathProvider();
    return (p ? p() : std::string()) + relative;
}

// The error_code overload reports a failed lookup as false instead of throwing; a directory also
// counts as missing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::function<void(float)>& QualityStore() {
    static std::function<void(float)> store;
    return store;
}

// The end of GetLoadHeaderFile: `obj` is null when it was destroyed while the image was on its way.
void ShowHeadImage(const engine::http::HttpRequest& request, const std::string& url, engine::SceneObject* obj) {
    // A request that has not finished is treated like a failed one, but then there is no error
    // text to append.
    if (!request.IsDone() || request.IsError()) {
        engine::Log().Error(url);
        engine::Log().Error("Downd img error" + (request.IsError() ? ": " + request.Error() : std::string()));
        return;
    }
    auto texture = std::make_shared<engine::image::Texture>(2, 2, engine::image::TextureFormat::ARGB32, false);
    std::string why;
    if (!texture->LoadImage(request.Bytes(), &why)) {
        engine::Log().Error("Downd imt to RawImage error: " + why);
        return;
    }
    // Checked only after decoding, so a broken image is logged even when its object is already
    // gone.
    if (obj == nullptr) return;
    if (auto* raw = obj->GetComponent<engine::ui::RawImage>()) raw->SetTexture(texture);
    else if (auto* image = obj->GetComponent<engine::ui::Image>()) image->SetSprite(UtilScene::TextureToSprite(texture));
}

}  // namespace

// 32 << 20 is 33,554,432 bytes (32 MiB). The requests here that keep their response in memory copy
// it into their options when they start, so a change affects later transfers only.
std::size_t NetworkManager::MaxHttpBodyBytes = std::size_t{32} << 20;

// The head image's request and the object to show it on, kept across the frames of the GET.
engine::FrameTask NetworkManager::LoadHeaderFile(std::shared_ptr<engine::http::HttpRequest> request, std::string url,
                                                 engine::Handle<engine::SceneObject> target) {
    // Suspends until the request ends. The parameters are values because the caller's references
    // would not outlive this wait, and the handle is resolved only afterwards, giving null for a
    // destroyed object.
    co_await request;
    ShowHeadImage(*request, url, target.Get());
}

void NetworkManager::GetLoadHeaderFile(const std::string& url, engine::SceneObject* obj) {
    engine::http::RequestOptions opt;
    opt.maxBodyBytes = MaxHttpBodyBytes;
    StartTask(LoadHeaderFile(Http().Get(url, opt), url, engine::Handle<engine::SceneObject>(obj)));
}

// The hook is stored before the file is looked up, so after a missing file it stays in
// MethodCallBack without having been called.
void NetworkManager::PickImage(const char* file, lua::LuaFunction lua) {
    MethodCallBack = std::move(lua);
    const auto bytes = UtilScene::LoadImage(DataFile(""), "headimage/", file);
    if (!bytes) {
        engine::Log().Error("文件不存在");
        return;
    }
    auto texture = UtilScene::BytesToTexture2D(2, 2, *bytes);
    auto sprite = UtilScene::TextureToSprite(texture);
    MethodCallBack.Call({lua::ScriptValue::Shared(sprite), lua::ScriptValue::Shared(texture)});
}

void NetworkManager::CallPhoto(lua::LuaFunction lua) { PickImage("woman.png", std::move(lua)); }
void NetworkManager::CallCamera(lua::LuaFunction lua) { PickImage("man.png", std::move(lua)); }

void NetworkManager::SetGameQualityStore(std::function<void(float)> store) { QualityStore() = std::move(store); }

// Sets the engine's level first, then passes it as a float to the registered store; without a
// store only the engine changes.
void NetworkManager::SetGameQuality(int level) {
    GetEngine().GetApplication().SetQualityLevel(level, true);
    if (QualityStore()) QualityStore()(static_cast<float>(level));
}

std::string NetworkManager::GetIphoneADID() { return GetEngine().GetApplication().DeviceUniqueIdentifier(); }

void NetworkManager::SetDataPathProvider(std::function<std::string()> provider) { DataPathProvider() = std::move(provider); }

// Creates the client on first use, when the engine's main queue can be reached, and reuses it
// afterwards.
engine::http::HttpClient& NetworkManager::Http() {
    if (!http_) http_ = std::make_unique<engine::http::HttpClient>(GetEngine().MainQueue());
    return *http_;
}

void NetworkManager::DownloadFileAsync(const std::string& SeverUrl, const std::string& imageUrl) {
    auto r = Http().DownloadToFile(SeverUrl, imageUrl);
    transfers_.push_back(r);
    // The hook is read at each report, not captured, so a script may set or replace it while the
    // transfer runs.
    r->onProgress = [this](const engine::http::HttpRequest& q) {
        if (DownloadProgressChanged) DownloadProgressChanged(q.BytesReceived(), q.TotalBytesToReceive());
    };
    // Captures a raw pointer because a shared one would make the request own itself through its
    // own callback. The pointer is only compared, to find the entry in transfers_, and the entry
    // is dropped after the hook has run because q refers to the same request.
    r->onComplete = [this, raw = r.get()](const engine::http::HttpRequest& q) {
        if (DownloadFileCompleted) DownloadFileCompleted(!q.IsError(), q.IsCancelled());
        std::erase_if(transfers_, [raw](const auto& t) { return t.get() == raw; });
    };
}

// Shared by both asynchronous uploads. The caller puts the request in transfers_ first, since
// completion removes it from there by address.
void NetworkManager::HookUpload(engine::http::HttpRequest& r) {
    r.onProgress = [this](const engine::http::HttpRequest& q) {
        if (UploadProgressChanged) UploadProgressChanged(q.BytesReceived(), q.BytesSent(), q.TotalBytesToReceive(), q.TotalBytesToSend());
    };
    r.onComplete = [this, raw = &r](const engine::http::HttpRequest& q) {
        // Runs for failed uploads too; the hook gets the response text alone, with no success
        // flag.
        if (UploadFileCompleted) UploadFileCompleted(q.Text());
        std::erase_if(transfers_, [raw](const auto& t) { return t.get() == raw; });
    };
}

// False means the file was not found under the data path and nothing was sent. True says only that
// the upload started; its outcome arrives through UploadFileCompleted.
bool NetworkManager::UploadFileAsync(const std::string& SeverUrl, const std::string& imageUrl) {
    const std::string path = DataFile(imageUrl);
    if (!Exists(path)) return false;
    engine::http::RequestOptions opt;
    opt.maxBodyBytes = MaxHttpBodyBytes;
    auto r = Http().UploadFile(SeverUrl, path, "file", {}, opt);
    transfers_.push_back(r);
    HookUpload(*r);
    return true;
}

bool NetworkManager::UploadDataAsync(const std::string& SeverUrl, std::vector<std::uint8_t> bytes) {
    engine::http::RequestOptions opt;
    opt.maxBodyBytes = MaxHttpBodyBytes;
    auto r = Http().PostData(SeverUrl, std::move(bytes), "application/octet-stream", opt);
    transfers_.push_back(r);
    HookUpload(*r);
    return true;
}

// Blocks the calling thread until the server has answered. It succeeds only without a transfer
// error and with "success" somewhere in the body, matched by case: "upload success" passes,
// "Success" does not.
bool NetworkManager::UpLoadHeaderFile(const std::string& SeverUrl, const std::string& imageUrl) {
    const std::string path = DataFile(imageUrl);
    if (!Exists(path)) {
        engine::Log().Error("imageUrl不存在！");
        return false;
    }
    engine::http::RequestOptions opt;
    opt.maxBodyBytes = MaxHttpBodyBytes;
    const auto result = Http().UploadFileBlocking(SeverUrl, path, "file", {}, opt);
    return result.error.empty() && result.Text().find("success") != std::string::npos;
}

void NetworkManager::OnDownAsset(const std::string& webUrl, const std::string& localUrl, lua::LuaFunction luaMethod,
                                 int DownType) {
    // Has to come before the new hook is stored, because ExitDown clears DownLuaMethod and would
    // wipe it.
    if (DownWWW) ExitDown();
    DownLuaMethod = std::move(luaMethod);
    engine::Log().Error(webUrl);
    engine::Log().Error(localUrl);
    engine::http::RequestOptions opt;
    opt.maxBodyBytes = MaxHttpBodyBytes;
    DownWWW = Http().Get(webUrl, opt);
    DownWWW->onComplete = [this, localUrl, DownType](const engine::http::HttpRequest& q) {
        // A cancelled download ends silently: ExitDown has already released the request and the
        // hook.
        if (q.IsCancelled()) return;
        std::string error = q.Error();
        // A copy, because type 1 replaces the bytes with the re-encoded image: a JPEG body is
        // written out as PNG, whatever extension localUrl has.
        std::vector<std::uint8_t> bytes = q.Bytes();
        if (error.empty() && DownType == 1) {
            engine::image::ImageData image;
            std::string why;
            if (engine::image::DecodeImage(bytes, image, &why)) bytes = engine::image::EncodePng(image);
            else error = "not an image: " + why;
        }
        if (error.empty()) {
            // Replaces an existing file. A failed open leaves the stream in its error state, so
            // the check after the write catches it as well.
            std::ofstream out(localUrl, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) error = "cannot write the downloaded file";
        }
        if (!error.empty()) {
            // The hook must be called before ExitDown, which clears it.
            DownLuaMethod.Call({lua::ScriptValue(102), lua::ScriptValue(error)});
            engine::Log().Error("下载出错!");
            ExitDown();
            return;
        }
        // Set once the stream's block has closed the file, so the script can open it when the hook
        // runs.
        downDonePending_ = true;  // the hook hears of it at the next frame
    };
}

void NetworkManager::DownFile() {
    if (!DownLuaMethod || !DownWWW) return;
    const double total = static_cast<double>(DownWWW->TotalBytesToReceive());
    const double progress = DownWWW->IsDone() ? 1.0 : total > 0 ? static_cast<double>(DownWWW->BytesReceived()) / total : 0.0;
    DownLuaMethod.Call({lua::ScriptValue(static_cast<std::int16_t>(progress * 100)), lua::ScriptValue(" ")});
}

void NetworkManager::ExitDown() {
    if (!DownWWW) return;
    engine::Log().Error("退出下载");
    // The member is emptied before Cancel, so a completion callback triggered by it finds no
    // current download and Downloading() is already false. The local pointer keeps the request
    // alive for the call.
    auto r = std::move(DownWWW);
    DownWWW.reset();
    downDonePending_ = false;
    DownLuaMethod = lua::LuaFunction();
    r->Cancel();
}

}  // namespace AppFramework::Manager
