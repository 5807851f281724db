/*
 * Talks to the protection library through the native bridge and converts its fixed-size address
 * record to and from bytes. Init starts the library only when the settings enable it. GetSDKIP
 * sends an empty record, reads back the one the call leaves in its argument list, and formats it
 * as text. Both a non-zero result and an unreadable record lead to the same fallback address.
 */
#include "platform/WindowsSdk.h"

#include <cstring>

#include "engine/log/LogStream.h"
#include "platform/NativeBridge.h"
#include "shell/AppConst.h"

namespace platform {

std::vector<std::uint8_t> security_connection_t::ToBytes() const {
    // The zero fill supplies the NUL after the text, since at most 31 bytes are copied over it.
    std::vector<std::uint8_t> b(kSize, 0);
    std::memcpy(b.data(), ip.data(), std::min(ip.size(), kIpBytes - 1));
    const auto p = static_cast<std::uint32_t>(port);
    // Lowest byte first: port 8080 (0x1F90) is stored as 90 1F 00 00. The unsigned copy keeps the
    // shifts well defined for a negative port.
    for (int i = 0; i < 4; ++i) b[kIpBytes + i] = static_cast<std::uint8_t>(p >> (8 * i));
    return b;
}

std::optional<security_connection_t> security_connection_t::FromBytes(const std::vector<std::uint8_t>& b) {
    if (b.size() != kSize) return std::nullopt;
    // The search stops at the 32-byte field, so port bytes can't serve as the terminator.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(b.data(), 0, kIpBytes));
    if (end == nullptr) return std::nullopt;
    security_connection_t r;
    r.ip.assign(reinterpret_cast<const char*>(b.data()), static_cast<std::size_t>(end - b.data()));
    std::uint32_t p = 0;
    for (int i = 0; i < 4; ++i) p |= static_cast<std::uint32_t>(b[kIpBytes + i]) << (8 * i);
    r.port = static_cast<std::int32_t>(p);
    return r;
}

void WindowsSdk::Init() {
    using AppFramework::AppConst;
    if (!AppConst::UseAppvest) return;
    const auto rc = AsInt(CallNative(kAppvest, "init", {{AppConst::appvestAppId, true}, {AppConst::appvestAppKey, true}}), -1);
    engine::Log().Error(rc == 0 ? "初始化成功++++++++++++" : "初始化失败");
}

std::string WindowsSdk::GetSDKIP(std::int32_t port) {
    static const char* kFallback = "127.0.0.1-80";
    NativeCall call{kAppvest,
                    "getServerIPAndPort",
                    {{security_connection_t{}.ToBytes(), false}, {std::string("127.0.0.1"), false}, {port, false}},
                    false};
    const auto rc = AsInt(NativeBridge::Current().Call(call), -1);
    if (rc != 0) return kFallback;
    // The address comes back in the first argument, not in the return value, so call must outlive
    // the native call and be read afterwards.
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.args[0].value);
    const auto rec = bytes ? security_connection_t::FromBytes(*bytes) : std::nullopt;
    if (!rec) {
        // A record the library left unreadable is a failure too: never read past its field.
        engine::Log().Error("appvest: getServerIPAndPort returned an unreadable address record");
        return kFallback;
    }
    const std::string text = rec->ip + "-" + std::to_string(rec->port);
    engine::Log().Error("ip++++++++++++>>>:" + text);
    return text;
}

}  // namespace platform
