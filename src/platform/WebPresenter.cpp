/*
 * Connects a web view on the presenter's own object to five Lua functions. CreateWebView finds or
 * adds the view, places it, stores the functions and installs callbacks that read those members at
 * the moment an event fires. OnLoaded must come after it, since it needs both the view handle and
 * the stored address. Closing and destruction both end in ReleaseHandlers, which drops the Lua
 * references.
 */
#include "platform/WebPresenter.h"

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"

namespace AppFramework {

void WebPresenter::Log(const std::string& line) const {
    if (m_Log) engine::Log().Info(line);
}

void WebPresenter::CreateWebView(const std::string& url, lua::LuaFunction onMessageReceived,
                                 lua::LuaFunction onPageStarted, lua::LuaFunction onPageFinished,
                                 lua::LuaFunction onPageErrorReceived, lua::LuaFunction onShouldClose) {
    auto& obj = GetSceneObject();
    // The cast gives null when the object has a plain transform; the view then keeps the frame it
    // had.
    m_WebRectTransform = engine::Handle<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(&obj.GetTransform()));
    m_Log = true;
    m_Url = url;

    // An existing view is reused, so a second CreateWebView on the same object does not add
    // another.
    auto* view = obj.GetComponent<platform::WebView>();
    if (view == nullptr) view = &obj.AddComponent<platform::WebView>();
    m_WebView = engine::Handle<platform::WebView>(view);
    if (auto* rt = m_WebRectTransform.Get()) {
        engine::Vector3 c[4];
        rt->GetWorldCorners(c);
        // Corners 0 and 2 are taken as opposite ones: (100, 50) and (900, 650) give origin 100, 50
        // and size 800 by 600.
        view->SetFrame({c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y});
    }

    // The functions of an earlier call are released before their members are overwritten.
    ReleaseHandlers();
    m_onMessageReceived = std::move(onMessageReceived);
    m_onPageStarted = std::move(onPageStarted);
    m_onPageFinished = std::move(onPageFinished);
    m_onPageErrorReceived = std::move(onPageErrorReceived);
    m_onShouldClose = std::move(onShouldClose);

    // The handlers read the presenter through a handle: a view event after the presenter is
    // gone calls nothing.
    engine::Handle<WebPresenter> self(this);
    view->OnPageStarted = [self](const std::string& u) {
        auto* p = self.Get();
        if (!p) return;
        p->Log("[VorWebPresenter]  OnPageStarted " + u);
        p->m_onPageStarted();
    };
    view->OnPageFinished = [self](int code, const std::string& u) {
        auto* p = self.Get();
        if (!p) return;
        p->Log("[VorWebPresenter]  OnPageFinished statusCode:statusCode:" + std::to_string(code) + ",url" + u);
        p->m_onPageFinished();
    };
    view->OnPageErrorReceived = [self](int code, const std::string& message) {
        auto* p = self.Get();
        if (!p) return;
        p->Log("[VorWebPresenter]  OnPageErrorReceived ：errorCode:" + std::to_string(code) + ",errorMessage" + message);
        p->m_onPageErrorReceived(code, message);
    };
    view->OnMessageReceived = [self](const platform::WebViewMessage& m) {
        auto* p = self.Get();
        if (!p) return;
        p->Log("[VorWebPresenter]  OnMessageReceived :" + m.rawMessage);
        p->m_onMessageReceived(m.path);
    };
    // This callback is stored inside the view itself, so it holds the view by handle and looks it
    // up after the Lua call, which may have destroyed it. Returning true lets WebView::OnMessage
    // go on to mark the view closed.
    view->OnShouldClose = [self, view = engine::Handle<platform::WebView>(view)]() {
        if (auto* p = self.Get()) p->m_onShouldClose();
        // Whatever the handler did, the view closes with its cache cleaned.
        if (auto* v = view.Get()) v->CleanCache();
        return true;
    };

    // Settings: the back button neither navigates nor closes; file pages may read other file
    // addresses; a spinner while loading; no scroll bars; black background.
    view->backButtonEnabled = false;
    view->allowFileAccessFromFileURLs = true;
    view->showSpinnerWhileLoading = true;
    view->horizontalScrollBarEnabled = false;
    view->verticalScrollBarEnabled = false;
    view->backgroundColor = engine::Color{0, 0, 0, 1};
}

void WebPresenter::OnLoaded() {
    auto* view = m_WebView.Get();
    if (view == nullptr) {
        engine::Log().Error("WebPresenter.OnLoaded: no web view (CreateWebView was not called)");
        return;
    }
    // Load comes first because it clears the view's closed flag and sets the address; Show then
    // asks for no fade and no edge.
    view->Load(m_Url);
    view->Show(false, 0, 0.4f);
}

// Only the Lua references go; the view is neither hidden nor closed by this.
void WebPresenter::OnClose() { ReleaseHandlers(); }

void WebPresenter::OnReLoaded() {
    auto* view = m_WebView.Get();
    // An inactive or disabled view is left alone.
    if (view != nullptr && view->IsActiveAndEnabled()) view->Reload();
}

void WebPresenter::OnDestroy() { ReleaseHandlers(); }

void WebPresenter::ReleaseHandlers() {
    for (auto* f : {&m_onMessageReceived, &m_onPageStarted, &m_onPageFinished, &m_onPageErrorReceived, &m_onShouldClose}) {
        f->Release();
        *f = lua::LuaFunction();
    }
}

}  // namespace AppFramework
