// HttpRequest (manager key "HttpRequest"): one frame task, Requst(), that GETs the configured
// check address and ends one end of frame after the answer; the answer is not used (the server
// sees that the client is up).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine::http {
class HttpClient;
}

namespace AppFramework::Manager {

class HttpRequest : public engine::Behaviour {
public:
    HttpRequest();
    ~HttpRequest() override;
    static HttpRequest* instance;  // the registered one, once it woke
    void Awake() override { instance = this; }

    // Where Requst goes (the configured check address); set by the boot.
    static void SetUrlProvider(std::function<std::string()> provider);
    engine::TaskHandle Requst();

private:
    engine::FrameTask Run(std::string url);
    std::unique_ptr<engine::http::HttpClient> http_;
};

}  // namespace AppFramework::Manager
