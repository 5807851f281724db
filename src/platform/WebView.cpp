/*
 * Keeps the web view's state in plain fields and mirrors each action to the native side through
 * Report. Calls such as Load and Show change the fields first and report afterwards, so the model
 * stays consistent even when the native call fails. In the other direction, OnMessage takes native
 * page events, updates the loading and closing flags, decodes the argument and calls the
 * subscriber if one is set. In-page messages are additionally taken apart by
 * WebViewMessage::Parse.
 */
#include "platform/WebView.h"

#include <charconv>

#include "engine/log/LogStream.h"
#include "platform/NativeBridge.h"

namespace platform {
namespace {

// Turns "a%20b+c" into "a b c". An escape that is cut short or has a non-hex digit is kept as
// written, so "50%" stays "50%".
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text. In "%41" the last index read is 2, and 4 * 16 + 1
        // = 65 gives "A".
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// A failed native call is logged and goes no further, so callers need no handling of their own.
void Report(const char* method, std::vector<NativeArg> args = {}) {
    try {
        CallNative("webview", method, std::move(args));
    } catch (const std::exception& e) {
        engine::Log().Error(std::string("WebView: ") + e.what());
    }
}

}  // namespace

WebViewMessage WebViewMessage::Parse(std::string_view raw) {
    WebViewMessage m;
    m.rawMessage = std::string(raw);
    std::string_view rest = raw;
    if (const auto sep = rest.find("://"); sep != std::string_view::npos) {
        m.scheme = std::string(rest.substr(0, sep));
        rest.remove_prefix(sep + 3);
    }
    const auto q = rest.find('?');
    m.path = PercentDecode(rest.substr(0, q));
    if (q == std::string_view::npos) return m;
    std::string_view query = rest.substr(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            // A key without "=" gets an empty value, and a repeated key keeps its last value.
            const auto eq = pair.find('=');
            m.args[PercentDecode(pair.substr(0, eq))] =
                eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return m;
}

void WebView::SetFrame(const engine::Rect& r) { frame = r; }

void WebView::Load(const std::string& address) {
    url = address;
    closed = false;
    Report("Load", {{address, false}});
}

void WebView::Reload() { Report("Reload", {{url, false}}); }

void WebView::Show(bool fade, int edge, float duration) {
    lastShow = {fade, edge, duration};
    visible = true;
    Report("Show");
}

void WebView::Hide() {
    visible = false;
    Report("Hide");
}

void WebView::CleanCache() {
    ++cacheCleanCount;
    Report("CleanCache");
}

// Leading digits are enough: "404" gives 404 and "12x" gives 12. Empty, non-numeric or
// out-of-range text gives 0.
int WebView::ParseCode(std::string_view text) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0;
}

bool WebView::OnMessage(std::string_view method, std::string_view arg) {
    // Only the first bar separates, so "200|a|b" yields head "200" and tail "a|b". A page start
    // uses the whole argument instead.
    const auto bar = arg.find('|');
    const std::string_view head = arg.substr(0, bar);
    const std::string tail = bar == std::string_view::npos ? std::string() : std::string(arg.substr(bar + 1));
    if (method == "OnPageStarted") {
        loading = true;
        if (OnPageStarted) OnPageStarted(std::string(arg));
    } else if (method == "OnPageFinished") {
        loading = false;
        if (OnPageFinished) OnPageFinished(ParseCode(head), tail);
    } else if (method == "OnPageErrorReceived") {
        loading = false;
        if (OnPageErrorReceived) OnPageErrorReceived(ParseCode(head), tail);
    } else if (method == "OnMessageReceived") {
        if (OnMessageReceived) OnMessageReceived(WebViewMessage::Parse(arg));
    } else if (method == "OnShouldClose") {
        // A subscriber that returns false keeps the view open; the message still counts as
        // handled.
        if (!OnShouldClose || OnShouldClose()) {
            visible = false;
            closed = true;
            Report("Close");
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace platform
