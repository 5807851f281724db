// CallApp: the picture and purchase exchanges with the native side. Program-to-native calls are
// static (album and camera requests through the Android activity, the iOS photo functions, the
// iOS store purchase); the native side answers with messages to the object carrying this
// component ("CallApp"), which the engine delivers on the main thread. Pictures come back as
// Base64 text and are decoded here with size limits; a malformed one is logged, never a crash.
// One live instance, kept across scenes; the static requests create it when it is missing so an
// answer always has a receiver. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace platform {

class CallApp : public engine::Behaviour {
public:
    using OrderOKCallback = std::function<void(std::optional<std::string> order)>;
    using GetPicMethodCallBack = std::function<void(engine::image::SpritePtr sp, engine::image::TexturePtr tex)>;
    using TextCallback = std::function<void(const std::string&)>;

    // Longest Base64 text accepted from the native side (about 24 MiB of image bytes).
    static constexpr std::size_t kMaxBase64Chars = 32u * 1024 * 1024;

    static OrderOKCallback _callback;
    static engine::Handle<CallApp> instance;
    static GetPicMethodCallBack picMethodCallBack;

    std::vector<std::string> productInfo;
    TextCallback CallBack_PickImage_With_Base64;
    TextCallback CallBack_ImageSavedToAlbum;

    // The object carrying the live instance, created (and kept across scenes) when missing.
    static CallApp& Ensure();

    void Awake() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view method, std::string_view arg) override;

    // ---- native-to-program messages
    void PickImageCallBack_Base64(const std::string& base64);
    void SaveImageToPhotosAlbumCallBack(const std::string& msg);
    void Base64StringToTexture2D(const std::string& base64);
    void message(const std::string& imageName);
    void MoblePayCallBack(const std::string& value);
    void MoblePayFailed(const std::string& value);
    void ProvideContent(const std::string& order);
    void IOSToU(const std::string& text);
    void ShowProductList(const std::string& text);

    // ---- program-to-native calls
    static void AppGetXiangChe(GetPicMethodCallBack callback);
    static void AppGetXiangJi(GetPicMethodCallBack callback);
    static void iosOpenPhotoLibrary(bool allowsEditing);
    static void iosOpenPhotoAlbums(bool allowsEditing);
    static void iosOpenCamera(bool allowsEditing);
    static void iosSaveImageToPhotosAlbum(const std::string& readAddr);
    static void IOSPay(const std::string& name, std::int32_t number, OrderOKCallback callback);
    static void ServerBuyOk(const std::string& ids);
    static void openOtherApps(const std::string& id);
    void AppInitIAPManager();

    // Strict Base64 (the standard alphabet, '=' padding; line breaks and spaces are skipped).
    // nullopt when the text is malformed or longer than kMaxBase64Chars; *error says why.
    static std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::string* error);

    static void ResetForTests();

private:
    static void DeliverPicture(engine::image::SpritePtr sp, engine::image::TexturePtr tex);
};

}  // namespace platform
