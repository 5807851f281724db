/*
 * Keeps one lazily made HTTP client in the engine's services and rebuilds it when the configured
 * root file differs from the one it was made with.
 */
#include "platform/PlatformHttp.h"

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "shell/AppConst.h"

namespace platform {
namespace {
struct PlatformHttpService {
    std::unique_ptr<engine::http::HttpClient> client;
};
}  // namespace

engine::http::HttpClient& PlatformHttp(engine::Engine& engine) {
    auto* svc = engine.GetServices().Get<PlatformHttpService>();
    if (svc == nullptr) svc = &engine.GetServices().Emplace<PlatformHttpService>();
    const std::string& ca = AppFramework::AppConst::payCaFile;
    if (!svc->client || svc->client->Options().caFile != ca) {
        engine::http::HttpClientOptions o;
        o.caFile = ca;
        o.connectTimeoutMs = 15000;
        o.defaultTimeoutMs = 60000;
        // Replacing the client destroys the old one, so fetch the reference anew for each request
        // and do not keep it.
        svc->client = std::make_unique<engine::http::HttpClient>(engine.MainQueue(), o);
    }
    return *svc->client;
}

}  // namespace platform
