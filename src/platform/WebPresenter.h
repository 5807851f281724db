// WebPresenter: shows a web page over its object's UI rectangle through the embedded web view
// (WebView), forwards the view's events to Lua functions and logs them while m_Log is on.
// Created by scripts on a UI object; configured once by CreateWebView, loaded and shown by
// OnLoaded, silenced by OnClose. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RectTransform.h"
#include "lua/LuaFunction.h"
#include "platform/WebView.h"

namespace AppFramework {

class WebPresenter : public engine::Behaviour {
public:
    engine::Handle<platform::WebView> m_WebView;
    engine::Handle<engine::RectTransform> m_WebRectTransform;
    bool m_Log = false;
    std::string m_Url;
    lua::LuaFunction m_onMessageReceived, m_onPageStarted, m_onPageFinished, m_onPageErrorReceived, m_onShouldClose;

    void CreateWebView(const std::string& url, lua::LuaFunction onMessageReceived, lua::LuaFunction onPageStarted,
                       lua::LuaFunction onPageFinished, lua::LuaFunction onPageErrorReceived,
                       lua::LuaFunction onShouldClose);
    void OnLoaded();
    void OnClose();
    void OnReLoaded();

    void OnDestroy() override;

private:
    void Log(const std::string& line) const;
    void ReleaseHandlers();
};

}  // namespace AppFramework
