// HttpRequest: the GET of the check address as a frame task.
#include "script/HttpRequest.h"

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/log/LogStream.h"

namespace AppFramework::Manager {
namespace {
// The function-local static is built on first use, so it does not depend on initialization order
// between source files.
std::function<std::string()>& UrlProvider() {
    static std::function<std::string()> p;
    return p;
}
}  // namespace

HttpRequest* HttpRequest::instance = nullptr;

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() {
    // Cleared only if it still points here, so destroying an older instance keeps a newer one
    // registered.
    if (instance == this) instance = nullptr;
}

void HttpRequest::SetUrlProvider(std::function<std::string()> provider) { UrlProvider() = std::move(provider); }

engine::TaskHandle HttpRequest::Requst() {
    const std::string url = UrlProvider() ? UrlProvider()() : std::string();
    return StartTask(Run(url));
}

// Taken by value so that the coroutine owns the address after Requst returns and its local string
// is gone.
engine::FrameTask HttpRequest::Run(std::string url) {
    if (url.empty()) {
        engine::Log().Warning("HttpRequest.Requst: no check address is configured");
        co_return;
    }
    if (!http_) http_ = std::make_unique<engine::http::HttpClient>(GetEngine().MainQueue());
    auto request = http_->Get(url);
    co_await request;
    co_await engine::WaitForEndOfFrame{};
}

}  // namespace AppFramework::Manager
