// Script surface of HttpRequest: Requst() starts the GET of the check address.
#include "lua/Bind.h"
#include "script/HttpRequest.h"

using AppFramework::Manager::HttpRequest;

QB_LUA_BINDING(HttpRequest) {
    binder.Class<HttpRequest>("AppFramework.Manager.HttpRequest")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return HttpRequest::instance; })
        .Method("Requst", [](HttpRequest& r) { (void)r.Requst(); });
}
