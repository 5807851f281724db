// Util's link member: Util.ResetTime(obj) restarts the silence timers of the link manager on
// the scene object `obj`; an object without one (or nil) does nothing.
#include "engine/core/SceneObject.h"
#include "lua/Bind.h"
#include "net/ServerNet.h"
#include "shell/Util.h"

QB_LUA_BINDING(UtilLink) {
    binder.Class<AppFramework::UtilClass>("AppFramework.Util").Static("ResetTime", [](engine::SceneObject* obj) {
        if (obj == nullptr) return;
        if (auto* net = obj->GetComponent<net::ServerNet>()) net->ResetTime();
    });
}
