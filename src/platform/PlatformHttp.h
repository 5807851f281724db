// PlatformHttp: the HTTP client of the platform services (payment requests, local picture
// loads), kept in the engine's services. HTTPS uses the standard certificate validation; the
// trusted roots are the system store, or the deployment's "payCaFile" when it is set (the client
// is made again when that setting changes). Main thread only.
#pragma once

#include <memory>
#include <string>

namespace engine {
class Engine;
namespace http {
class HttpClient;
}
}  // namespace engine

namespace platform {

engine::http::HttpClient& PlatformHttp(engine::Engine& engine);

}  // namespace platform
