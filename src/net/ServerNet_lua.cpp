// Script surface of the link manager: the static entry points, the per-object operations and
// timers, the last-error slot, and the notification kinds InfoType.
#include <optional>

#include "lua/Bind.h"
#include "net/ServerNet.h"
#include "net/SubjectBase.h"

using net::ServerNet;

namespace {

// Returns a view that does not own the bytes, so the optional must outlive its use; the send
// binding keeps it as a parameter for the whole call. Nil from the script becomes an empty
// payload.
std::span<const std::uint8_t> View(const std::optional<lua::Bytes>& b) {
    if (!b) return {};
    return {b->data(), b->size()};
}

}  // namespace

QB_LUA_BINDING(ServerNet) {
    // The static entries work without an object, while the timers, state and the disconnect calls
    // belong to one behaviour, which scripts can get from instance. Writing ExceptionInfoCode goes
    // through PostException and so replaces a code that has not been logged yet. In SendMessg,
    // start and length may be left out and then count as 0.
    binder.Class<ServerNet>("ServerNet")
        .Base<engine::Behaviour>()
        .Static("SendMessg",
                [](std::uint16_t m, std::uint16_t s, std::optional<lua::Bytes> data, int idx, std::optional<int> start,
                   std::optional<int> len) { return ServerNet::SendMessg(m, s, View(data), idx, start.value_or(0), len.value_or(0)); })
        .Static<&ServerNet::SetServerIp>("SetServerIp")
        // The address record of a link: {host, port in decimal} (0-based array), or nil.
        .Static("ServerIPs",
                [](int idx) -> std::optional<std::vector<std::string>> {
                    auto r = ServerNet::ServerIPs(idx);
                    // A link with no recorded address gives nil, so a script can tell it from one
                    // that was recorded with an empty host.
                    if (!r) return std::nullopt;
                    return std::vector<std::string>{(*r)[0], (*r)[1]};
                })
        .Static("PushMsgFilter",
                [](const std::string& name, lua::LuaFunction f) {
                    // The script function is captured by value, so the filter table holds on to it
                    // until the name is uninstalled or installed again.
                    ServerNet::PushMsgFilter(name, [f](int m, int s, const std::vector<std::uint8_t>& data) {
                        // The payload is passed as a string built from its full length, so zero
                        // bytes inside it are kept. Each filter gets its own copy and cannot
                        // change what the next one sees.
                        f.Call({lua::ScriptValue(m), lua::ScriptValue(s),
                                lua::ScriptValue(std::string(data.begin(), data.end()))});
                    });
                })
        .Static<&ServerNet::UninstallMsgFilter>("UninstallMsgFilter")
        .Static("SendMsg2Filters",
                [](int m, int s, std::optional<lua::Bytes> data) { ServerNet::SendMsg2Filters(m, s, data.value_or(lua::Bytes{})); })
        .StaticProperty("instance", [] { return ServerNet::instance; })
        .StaticProperty("ExceptionInfoCode", &ServerNet::ExceptionInfoCode, &ServerNet::PostException)
        .StaticProperty("MessageOne", &ServerNet::MessageOne)
        .Method<&ServerNet::SocketState>("SocketState")
        .Method<&ServerNet::Disconnect>("Disconnect")
        .Method<&ServerNet::DisconnectAll>("DisconnectAll")
        .Method<&ServerNet::ResetTime>("ResetTime")
        .Property("plazaTimer", &ServerNet::plazaTimer, &ServerNet::SetPlazaTimer)
        .Property("gameTimer", &ServerNet::gameTimer, &ServerNet::SetGameTimer)
        .Field("state", &ServerNet::state);

    // Scripts see only the names listed here; a new InfoType value has to be added to this list as
    // well before a script can use it.
    binder.Enum<net::InfoType>("InfoType")
        .Value("LoginInfo", net::InfoType::LoginInfo)
        .Value("UserInfo", net::InfoType::UserInfo)
        .Value("SystemInfo", net::InfoType::SystemInfo)
        .Value("ScenInfo", net::InfoType::ScenInfo)
        .Value("GameInfo", net::InfoType::GameInfo)
        .Value("FrameInfo", net::InfoType::FrameInfo)
        .Value("GameLogonSuccess", net::InfoType::GameLogonSuccess)
        .Value("GameLogonError", net::InfoType::GameLogonError)
        .Value("GameLogonOver", net::InfoType::GameLogonOver)
        .Value("OnGameQuit", net::InfoType::OnGameQuit)
        .Value("OnUserEnter", net::InfoType::OnUserEnter)
        .Value("OnUserLeave", net::InfoType::OnUserLeave)
        .Value("OnUserStatus", net::InfoType::OnUserStatus)
        .Value("OnSitFailed", net::InfoType::OnSitFailed)
        .Value("OnSitSuccess", net::InfoType::OnSitSuccess)
        .Value("OnUserScore", net::InfoType::OnUserScore)
        .Value("OnSetAudio", net::InfoType::OnSetAudio);
}
