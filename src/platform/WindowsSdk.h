// WindowsSdk: the desktop back-end over the network-protection library "appvest". Init starts
// the library with the application id and key of the deployment settings (never logged);
// GetSDKIP asks it for the protected address of a local port and answers "address-port", or
// "127.0.0.1-80" when the library fails. Every other operation does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/SDKBase.h"

namespace platform {

// The library's address record, exchanged by reference: 32 bytes of single-byte text
// (NUL-terminated within them), then the port as a little-endian signed 32-bit integer.
struct security_connection_t {
    static constexpr std::size_t kIpBytes = 32;
    static constexpr std::size_t kSize = 36;
    std::string ip;
    std::int32_t port = 0;

    std::vector<std::uint8_t> ToBytes() const;  // the ip is cut to 31 bytes so the NUL fits
    // Reads a record back; nullopt when it is not 36 bytes or the text has no NUL in its field.
    static std::optional<security_connection_t> FromBytes(const std::vector<std::uint8_t>& bytes);
};

class WindowsSdk : public SDKBase {
public:
    void Init() override;
    void CopyTextToClipboard(const std::string&) override {}
    std::string GetSDKIP(std::int32_t port) override;
    void LoginWithFB() override {}
    void LoginOutFB() override {}
    void LoginLine() override {}
    void LoginOutLine() override {}
    void AddFireBaseLogEvent(const std::string&, const std::string&) override {}
    void SetFireBaseUserData(const std::string&, const std::string&) override {}
    void GetWriteReadPermission() override {}
    void AddAFLogEvent(const std::string&, const std::string&) override {}
};

}  // namespace platform
