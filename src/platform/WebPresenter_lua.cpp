// Script surface of WebPresenter: CreateWebView, OnLoaded, OnClose and the fields as
// properties (the five handlers readable and writable).
#include "lua/Bind.h"
#include "platform/WebPresenter.h"

using AppFramework::WebPresenter;

// The handlers are plain fields that the view's callbacks read when an event fires, so assigning
// one after CreateWebView takes effect from the next event. Likewise, m_Url may still be changed
// until OnLoaded reads it. The rectangle has only a getter, which yields null once its transform
// is gone.
QB_LUA_BINDING(WebPresenter) {
    binder.Class<WebPresenter>("AppFramework.WebPresenter")
        .Base<engine::Behaviour>()
        .Method<&WebPresenter::CreateWebView>("CreateWebView")
        .Method<&WebPresenter::OnLoaded>("OnLoaded")
        .Method<&WebPresenter::OnClose>("OnClose")
        .Field("m_Log", &WebPresenter::m_Log)
        .Field("m_Url", &WebPresenter::m_Url)
        .Property("m_WebRectTransform", [](WebPresenter& w) { return static_cast<engine::Transform*>(w.m_WebRectTransform.Get()); })
        .Field("m_onMessageReceived", &WebPresenter::m_onMessageReceived)
        .Field("m_onPageStarted", &WebPresenter::m_onPageStarted)
        .Field("m_onPageFinished", &WebPresenter::m_onPageFinished)
        .Field("m_onPageErrorReceived", &WebPresenter::m_onPageErrorReceived)
        .Field("m_onShouldClose", &WebPresenter::m_onShouldClose);
}
