/*
 * Signs and posts one payment request and hands the outcome to a callback. StartBanaPay starts a
 * task on the root behaviour; the task builds the signed form, gets the address from GatewayUrl,
 * awaits the post and reports. A missing root, an unusable gateway setting and a failed request
 * all reach the callback as an empty body with an error text.
 */
#include "platform/Pay.h"

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "platform/PlatformHttp.h"
#include "shell/AppConst.h"
#include "shell/GameManager.h"
#include "shell/Util.h"

namespace platform {

std::string Pay::Sign(const std::string& mcid, const std::string& param, const std::string& timestamp,
                      const std::string& key) {
    // The key enters only this digest and is not a form field itself; the timestamp must be the
    // same text the form carries.
    return AppFramework::Util::GetMd5String(mcid + param + "MD5" + timestamp + key);
}

std::vector<engine::http::FormField> Pay::BuildForm(const std::string& mcid, const std::string& param,
                                                    const std::string& timestamp, const std::string& key) {
    return {{"merchant_no", mcid},
            {"timestamp", timestamp},
            {"sign_type", "MD5"},
            {"sign", Sign(mcid, param, timestamp, key)},
            {"params", param}};
}

std::string Pay::GatewayUrl(std::string* error) {
    std::string host = AppFramework::AppConst::payGatewayHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    // A setting made only of slashes ends up empty here as well.
    if (host.empty()) {
        if (error) *error = "no payment gateway is configured (setting \"payGatewayHost\")";
        return {};
    }
    const auto scheme = host.find("://");
    if (scheme == std::string::npos) return "https://" + host + kPath;
    // The whole scheme must equal lower-case "https"; "http" and "HTTPS" are both refused.
    if (host.compare(0, scheme, "https") != 0) {
        if (error) *error = "the payment gateway must be reached over https";
        return {};
    }
    return host + kPath;
}

namespace {

// The parameters are taken by value because the coroutine can outlive the caller's strings while
// it waits.
engine::FrameTask PayTask(std::string param, std::string key, std::string mcid, Pay::Answer call) {
    // One reading of the clock: the signed text and the form carry the same digits.
    const std::string timestamp = std::to_string(AppFramework::Util::GetCurTime());
    auto form = Pay::BuildForm(mcid, param, timestamp, key);
    std::string error;
    std::string body;
    const std::string url = Pay::GatewayUrl(&error);
    // With no URL nothing is sent, and the error from GatewayUrl goes on to the shared reporting
    // below.
    if (!url.empty()) {
        engine::Engine* e = engine::Engine::Current();
        auto req = PlatformHttp(*e).PostForm(url, form);
        co_await req;
        error = req->Error();
        body = req->Text();
    }
    if (!error.empty()) engine::Log().Error("banapayErr:" + error);
    engine::Log().Info("banapayMsg:" + body);
    // A failed request never hands over a partial answer.
    if (call) call(error.empty() ? body : std::string(), error);
}

}  // namespace

void Pay::StartBanaPay(const std::string& param, const std::string& key, const std::string& mcid, Answer call) {
    auto* root = AppFramework::Manager::GameManager::instance();
    if (root == nullptr) {
        engine::Log().Error("banapayErr:no root behaviour to run the payment request");
        if (call) call(std::string(), "no root behaviour to run the payment request");
        return;
    }
    root->StartTask(PayTask(param, key, mcid, std::move(call)));
}

}  // namespace platform
