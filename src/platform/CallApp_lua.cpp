// Script surface of CallApp: the picture and purchase requests, and the callbacks scripts set.
// Callbacks given from Lua are kept until replaced (the picture callback until it delivers).
// Pictures reach a Lua callback as the sprite and the texture, kept alive by CallApp until the
// next picture arrives.
#include "lua/Bind.h"
#include "platform/CallApp.h"

using platform::CallApp;

namespace {
// Scripts are handed raw pointers, so these two references own the picture after the C++ callback
// has returned. A delivery of nulls replaces them too and so releases the previous picture.
engine::image::SpritePtr g_lastSprite;
engine::image::TexturePtr g_lastTexture;

CallApp::GetPicMethodCallBack Picture(lua::LuaFunction f) {
    // A missing Lua function becomes an empty std::function, which CallApp's own checks then skip.
    // Wrapping it regardless would make those checks pass and call a function that is not there.
    // Order and Text do the same.
    if (!f) return {};
    return [f](engine::image::SpritePtr sp, engine::image::TexturePtr tex) {
        // Stored before the call, so the objects are already held while the script runs.
        g_lastSprite = sp;
        g_lastTexture = tex;
        f.Call({lua::ScriptValue(sp.get()), lua::ScriptValue(tex.get())});
    };
}
CallApp::OrderOKCallback Order(lua::LuaFunction f) {
    if (!f) return {};
    return [f](std::optional<std::string> order) {
        // A failed purchase arrives as nullopt and reaches the script as a default ScriptValue,
        // not as an empty string.
        f.Call({order ? lua::ScriptValue(*order) : lua::ScriptValue()});
    };
}
CallApp::TextCallback Text(lua::LuaFunction f) {
    if (!f) return {};
    return [f](const std::string& s) { f(s); };
}
}  // namespace

// Requests that take a callback go through lambdas that wrap the Lua function first; the others
// bind directly. The two CallBack_ properties are in effect write-only: their getters return an
// empty LuaFunction, so a script cannot read back what it set. The native message handlers are
// bound as methods too, which lets a script invoke them on an instance.
QB_LUA_BINDING(CallApp) {
    binder.Class<CallApp>("CallApp")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return CallApp::instance.Get(); })
        .Field("productInfo", &CallApp::productInfo)
        .Property("CallBack_PickImage_With_Base64", [](CallApp&) { return lua::LuaFunction(); },
                  [](CallApp& c, lua::LuaFunction f) { c.CallBack_PickImage_With_Base64 = Text(std::move(f)); })
        .Property("CallBack_ImageSavedToAlbum", [](CallApp&) { return lua::LuaFunction(); },
                  [](CallApp& c, lua::LuaFunction f) { c.CallBack_ImageSavedToAlbum = Text(std::move(f)); })
        .Static("AppGetXiangChe", [](lua::LuaFunction f) { CallApp::AppGetXiangChe(Picture(std::move(f))); })
        .Static("AppGetXiangJi", [](lua::LuaFunction f) { CallApp::AppGetXiangJi(Picture(std::move(f))); })
        .Static<&CallApp::iosOpenPhotoLibrary>("iosOpenPhotoLibrary")
        .Static<&CallApp::iosOpenPhotoAlbums>("iosOpenPhotoAlbums")
        .Static<&CallApp::iosOpenCamera>("iosOpenCamera")
        .Static<&CallApp::iosSaveImageToPhotosAlbum>("iosSaveImageToPhotosAlbum")
        .Static("IOSPay", [](const std::string& name, std::int32_t number, lua::LuaFunction f) {
            CallApp::IOSPay(name, number, Order(std::move(f)));
        })
        .Static<&CallApp::ServerBuyOk>("ServerBuyOk")
        .Static<&CallApp::openOtherApps>("openOtherApps")
        .Method<&CallApp::PickImageCallBack_Base64>("PickImageCallBack_Base64")
        .Method<&CallApp::SaveImageToPhotosAlbumCallBack>("SaveImageToPhotosAlbumCallBack")
        .Method<&CallApp::Base64StringToTexture2D>("Base64StringToTexture2D")
        .Method<&CallApp::message>("message")
        .Method<&CallApp::MoblePayCallBack>("MoblePayCallBack")
        .Method<&CallApp::MoblePayFailed>("MoblePayFailed")
        .Method<&CallApp::ProvideContent>("ProvideContent")
        .Method<&CallApp::IOSToU>("IOSToU")
        .Method<&CallApp::ShowProductList>("ShowProductList");
}
