// Pay: one signed payment request to the web payment gateway, answered to a callback. The form
// (merchant_no, timestamp, sign_type, sign, params, in that order, percent-encoded) is posted over
// HTTPS with the standard certificate checks to <payGatewayHost>/api/gateway/pay; the gateway
// host is a deployment setting. The merchant key and the signature are never logged.
// Each request is its own frame task on the root behaviour; several may run at once.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/http/HttpClient.h"

namespace platform {

class Pay {
public:
    static constexpr const char* kPath = "/api/gateway/pay";
    // body: the gateway's answer ("" after a failure); error: "" on success, else why it failed.
    using Answer = std::function<void(const std::string& body, const std::string& error)>;

    static void StartBanaPay(const std::string& param, const std::string& key, const std::string& mcid, Answer call);

    // MD5 (32 lower-case hex digits) of mcid + param + "MD5" + timestamp + key, nothing between.
    static std::string Sign(const std::string& mcid, const std::string& param, const std::string& timestamp,
                            const std::string& key);
    static std::vector<engine::http::FormField> BuildForm(const std::string& mcid, const std::string& param,
                                                          const std::string& timestamp, const std::string& key);
    // "https://host[:port]/api/gateway/pay" from the setting, or "" with *error when the setting
    // is empty or names another scheme than https.
    static std::string GatewayUrl(std::string* error);
};

}  // namespace platform
