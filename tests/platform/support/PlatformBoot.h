// The booted system with the platform services installed: the first scene, the shell's boot
// with the SDK facade as "SDKManager", the scripts of the boot fixture plus
// GameManager.OnSdkLoginSuccess (recorded as "login:kind:first:second"), and a fresh desktop
// native side (the recorder) for each test.
#pragma once

#include <memory>
#include <string>

#include "platform/CallApp.h"
#include "platform/NativeRecorder.h"
#include "platform/SDKManager.h"
#include "shell/support/BootFixture.h"

namespace qbtest {

inline const std::string kPlatformGameManager = std::string(kTestGameManager) + R"(
function GameManager.OnSdkLoginSuccess(kind, a, b)
  rec("login:" .. tostring(kind) .. ":" .. tostring(a) .. ":" .. tostring(b))
end
function WithSdk(s) sdk = s end
)";

class PlatformBoot : public BootFixture {
protected:
    void SetUp() override {
        BootFixture::SetUp();
        recorder = std::make_shared<platform::NativeRecorder>();
        platform::NativeBridge::SetCurrent(recorder);
        platform::CallApp::ResetForTests();
        AppFramework::BootHooks::UseManager<platform::SDKManager>("SDKManager");
        WriteScripts(kTestMain, kTestNetwork, kPlatformGameManager);
    }
    void TearDown() override {
        BootFixture::TearDown();
        platform::CallApp::ResetForTests();
        platform::NativeBridge::SetCurrent(nullptr);
    }
    // The first scene and the boot, without the probe managers of the shell's own tests.
    void BootSystem() {
        eng->CreateObject("loginPanel");
        eng->CreateObject("Environment");
        eng->CreateObject("EventSystem");
        eng->CreateObject("GlobalGenerator").AddComponent<AppFramework::GlobalGenerator>();
        ASSERT_TRUE(AppFramework::LuaBehaviour::initialize);
        if (auto* s = Sdk()) Lua()->CallFunction("WithSdk", {lua::ScriptValue(s)});
    }
    platform::SDKManager* Sdk() const {
        return AppFramework::Facade::Instance().Managers().GetManager<platform::SDKManager>("SDKManager");
    }
    // Runs a chunk in the booted VM; returns its first result as text, or "error: ...".
    std::string Lua_(const std::string& code) {
        std::vector<lua::ScriptValue> out;
        if (!Lua()->Host()->Run(code, "=test", &out)) return "error";
        return out.empty() ? "" : out[0].AsString();
    }
    std::vector<std::string> NativeCalls() const {
        std::vector<std::string> out;
        for (const auto& c : recorder->Calls()) out.push_back(c.Describe());
        return out;
    }

    std::shared_ptr<platform::NativeRecorder> recorder;
};

}  // namespace qbtest
