// The web presenter over the headless web view, with real Lua handlers: creation settings and
// layout, load and show, each page event's log line and Lua call (driven as native messages
// from the desktop native side), events after OnClose, and the close request that always
// closes and cleans the cache.
#include <gtest/gtest.h>

#include "framework/support/EngineFixture.h"
#include "lua/LuaHost.h"
#include "platform/NativeRecorder.h"
#include "platform/WebPresenter.h"

using AppFramework::WebPresenter;
using namespace platform;

namespace {

// Runs on the bare engine with its own Lua host instead of the booted system. Handlers write to
// the Lua table ev, Send plays the native side, and Events reads the result.
class WebPresenterTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        recorder = std::make_shared<NativeRecorder>();
        NativeBridge::SetCurrent(recorder);
        ASSERT_TRUE(host.Run("ev = {}", "=init", nullptr));
    }
    void TearDown() override {
        NativeBridge::SetCurrent(nullptr);
        EngineFixture::TearDown();
    }
    // Builds a Lua function that notes its name and arguments, joined by colons: called with -2
    // and "host not found", the error handler adds "error:-2:host not found". select('#') counts
    // nil arguments too, and the extra brackets keep just one value from select.
    lua::LuaFunction Handler(const std::string& name) {
        std::vector<lua::ScriptValue> out;
        EXPECT_TRUE(host.Run("return function(...) local t = {'" + name +
                                 "'} for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end "
                                 "ev[#ev + 1] = table.concat(t, ':') end",
                             "=handler", &out));
        return *std::get<std::shared_ptr<lua::LuaFunction>>(out.at(0).v);
    }
    std::string Events() {
        std::vector<lua::ScriptValue> out;
        // Reading also empties ev, so each call returns only what has happened since the last one.
        host.Run("local s = table.concat(ev, ',') ev = {} return s", "=ev", &out);
        return out.at(0).AsString();
    }
    WebPresenter& Make() {
        // The name is the address that Send uses for its messages, so the two must stay the same.
        auto& obj = eng->CreateObject("PayPage", engine::TransformKind::Rect);
        auto* rt = dynamic_cast<engine::RectTransform*>(&obj.GetTransform());
        // The size is set before the view is created, because the view's frame is expected to be
        // 400 by 300 without a frame being run in between.
        rt->SetSizeDelta({400, 300});
        auto& p = obj.AddComponent<WebPresenter>();
        // The handlers are told apart by position alone: message, started, finished, error, close.
        p.CreateWebView("https://pay.example/page", Handler("message"), Handler("started"), Handler("finished"),
                        Handler("error"), Handler("close"));
        return p;
    }
    void Send(const std::string& method, const std::string& arg) {
        NativeRecorder::Send({"PayPage", method, arg});
        // The message is delivered when a frame runs; without this Step, Events() would still be
        // empty.
        eng->Step(0.016);
    }
    lua::LuaHost host;
    std::shared_ptr<NativeRecorder> recorder;
};

TEST_F(WebPresenterTest, CreateConfiguresTheViewAndLoadShowsIt) {
    auto& p = Make();
    auto* view = p.m_WebView.Get();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(p.m_Log);
    EXPECT_EQ(p.m_Url, "https://pay.example/page");
    EXPECT_FALSE(view->backButtonEnabled);
    EXPECT_TRUE(view->allowFileAccessFromFileURLs);
    EXPECT_TRUE(view->showSpinnerWhileLoading);
    EXPECT_FALSE(view->horizontalScrollBarEnabled);
    EXPECT_FALSE(view->verticalScrollBarEnabled);
    EXPECT_EQ(view->backgroundColor, (engine::Color{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(view->frame.width, 400);
    EXPECT_FLOAT_EQ(view->frame.height, 300);
    EXPECT_TRUE(recorder->Calls().empty());  // nothing loaded yet
    EXPECT_FALSE(view->visible);
    p.OnLoaded();
    EXPECT_EQ(view->url, "https://pay.example/page");
    EXPECT_TRUE(view->visible);
    EXPECT_FALSE(view->lastShow.fade);
    EXPECT_EQ(view->lastShow.edge, 0);
    EXPECT_FLOAT_EQ(view->lastShow.duration, 0.4f);
    // Checks the order as well: the page is loaded first and shown second.
    EXPECT_EQ(recorder->Calls().at(0).Describe(), "webview.Load(\"https://pay.example/page\")");
    EXPECT_EQ(recorder->Calls().at(1).Describe(), "webview.Show()");
}

TEST_F(WebPresenterTest, PageEventsAreLoggedAndReachLua) {
    Make();
    struct Case {
        const char* method;
        const char* arg;
        const char* logLine;
        const char* lua;
    };
    // The started and finished handlers get no arguments, so the address and the status code
    // appear only in the log. The error handler gets both of its fields, and the message handler
    // gets just the path, without scheme or query.
    const Case cases[] = {
        {"OnPageStarted", "https://pay.example/page", "[VorWebPresenter]  OnPageStarted https://pay.example/page", "started"},
        {"OnPageFinished", "200|https://pay.example/page",
         "[VorWebPresenter]  OnPageFinished statusCode:statusCode:200,urlhttps://pay.example/page", "finished"},
        {"OnPageErrorReceived", "-2|host not found",
         "[VorWebPresenter]  OnPageErrorReceived ：errorCode:-2,errorMessagehost not found", "error:-2:host not found"},
        {"OnMessageReceived", "gameweb://pay/done?order=A%2017&ok=1",
         "[VorWebPresenter]  OnMessageReceived :gameweb://pay/done?order=A%2017&ok=1", "message:pay/done"},
    };
    for (const auto& c : cases) {
        qbtest::LogCapture lines;
        Send(c.method, c.arg);
        EXPECT_TRUE(lines.Contains(c.logLine, engine::LogType::Log)) << c.method;
        EXPECT_EQ(Events(), c.lua) << c.method;
    }
    // Arguments are decoded, so %20 becomes a space, and a name without "=" is kept with an empty
    // value.
    const auto m = WebViewMessage::Parse("gameweb://pay/done?order=A%2017&ok=1&flag");
    EXPECT_EQ(m.scheme, "gameweb");
    EXPECT_EQ(m.args.at("order"), "A 17");
    EXPECT_EQ(m.args.at("ok"), "1");
    EXPECT_EQ(m.args.at("flag"), "");
    // Text without a scheme becomes the path as a whole, and a "%" with no two hex digits after it
    // stays as it is.
    EXPECT_EQ(WebViewMessage::Parse("plain%").path, "plain%");
}

TEST_F(WebPresenterTest, AfterOnCloseEventsAreLoggedButCallNothing) {
    auto& p = Make();
    // From here on the handlers are silent, but the presenter still receives the messages and logs
    // them.
    p.OnClose();
    qbtest::LogCapture lines;
    Send("OnPageStarted", "u");
    Send("OnMessageReceived", "gameweb://x");
    EXPECT_TRUE(lines.Contains("[VorWebPresenter]  OnPageStarted u"));
    EXPECT_TRUE(lines.Contains("[VorWebPresenter]  OnMessageReceived :gameweb://x"));
    EXPECT_EQ(Events(), "");
    p.m_Log = false;
    // A second capture is needed because the first one already holds an OnPageStarted line.
    qbtest::LogCapture quiet;
    Send("OnPageStarted", "v");
    EXPECT_FALSE(quiet.Contains("OnPageStarted"));
}

TEST_F(WebPresenterTest, CloseRequestAlwaysClosesAndCleansTheCache) {
    struct Case {
        const char* name;
        bool silenced;  // OnClose before the request
        const char* lua;
    };
    for (const Case c : {Case{"with handler", false, "close"}, Case{"after OnClose", true, ""}}) {
        auto& p = Make();
        p.OnLoaded();
        // Silences the close handler before the request, to show that closing the view does not
        // depend on a script listening.
        if (c.silenced) p.OnClose();
        auto* view = p.m_WebView.Get();
        Send("OnShouldClose", "");
        EXPECT_EQ(Events(), c.lua) << c.name;
        EXPECT_FALSE(view->visible) << c.name;
        EXPECT_TRUE(view->closed) << c.name;
        // One request cleans the cache exactly once, with or without a handler.
        EXPECT_EQ(view->cacheCleanCount, 1) << c.name;
        // The next round makes another object with the same name, so this one has to go first or
        // "PayPage" would stand for two. The view is not used after this point.
        eng->DestroyImmediate(p.GetSceneObject());
    }
}

}  // namespace
