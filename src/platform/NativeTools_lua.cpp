// Script surface of the two small native helpers: the Clink protection start and the album and
// clipboard saves.
#include "lua/Bind.h"
#include "platform/ClinkSDKBridge.h"
#include "platform/SimpleTools.h"

using platform::ClinkSDKBridge;
using platform::SimpleTools;

QB_LUA_BINDING(ClinkSDKBridge) {
    // ClinkSDKBridge.Start(key) returns the SDK's result and sysName.
    binder.Class<ClinkSDKBridge>("ClinkSDKBridge").Static<&ClinkSDKBridge::Start>("Start");
}

QB_LUA_BINDING(SimpleTools) {
    binder.Class<SimpleTools>("SimpleTools")
        .Static<&SimpleTools::SaveToAlbum>("SaveToAlbum")
        .Static("SaveToClipboard", [](const std::string& text, std::optional<lua::Bytes> data) {
            SimpleTools::SaveToClipboard(text, data.value_or(lua::Bytes{}));
        });
}
