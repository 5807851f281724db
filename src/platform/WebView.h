// WebView: the headless model of the embedded web view. It keeps what a real view would show
// (address, visibility, its frame in world space, the settings) and reports every action it
// takes to the native side ("webview.Load", "webview.Show", ...), so the desktop recorder sees
// them. Page events come back as native messages to the object carrying the view:
//   "OnPageStarted" url | "OnPageFinished" "code|url" | "OnPageErrorReceived" "code|message" |
//   "OnMessageReceived" raw address in the message scheme | "OnShouldClose" (no argument).
// Pages talk to the game by navigating to "gameweb://path?key=value&...". Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace platform {

struct WebViewMessage {
    std::string rawMessage;
    std::string scheme;
    std::string path;
    std::map<std::string, std::string> args;  // percent-decoded
    // Any "scheme://path?query" text; a text without "://" is all path.
    static WebViewMessage Parse(std::string_view raw);
};

class WebView : public engine::Behaviour {
public:
    static constexpr const char* kMessageScheme = "gameweb";

    // ---- settings
    bool backButtonEnabled = true;
    bool allowFileAccessFromFileURLs = false;
    bool showSpinnerWhileLoading = false;
    bool horizontalScrollBarEnabled = true;
    bool verticalScrollBarEnabled = true;
    engine::Color backgroundColor = engine::Color::White();

    // ---- state
    std::string url;
    engine::Rect frame;  // world-space rectangle the view covers
    bool visible = false;
    bool loading = false;  // between "page started" and "page finished" / "page error"
    bool closed = false;
    int cacheCleanCount = 0;
    struct ShowCall {
        bool fade = false;
        int edge = 0;  // 0: none
        float duration = 0;
    } lastShow;

    // ---- events (one subscriber: the presenter)
    std::function<void(const std::string& url)> OnPageStarted;
    std::function<void(int statusCode, const std::string& url)> OnPageFinished;
    std::function<void(int errorCode, const std::string& errorMessage)> OnPageErrorReceived;
    std::function<void(const WebViewMessage& message)> OnMessageReceived;
    std::function<bool()> OnShouldClose;  // true (or unset): the view closes

    void SetFrame(const engine::Rect& r);
    void Load(const std::string& address);
    void Reload();
    void Show(bool fade, int edge, float duration);
    void Hide();
    void CleanCache();

    bool OnMessage(std::string_view method, std::string_view arg) override;

private:
    static int ParseCode(std::string_view text);
};

}  // namespace platform
