// UpdateFixture: a packed content tree served by the real content server on 127.0.0.1, an
// engine on a virtual clock with the real HTTP client, and an UpdateDriver wired to recorders
// (messages, stored settings, script start). Tests step frames; nothing sleeps.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ContentPipeline.h"
#include "ContentServer.h"
#include "engine/core/Engine.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "engine/http/HttpClient.h"
#include "framework/Message.h"
#include "update/UpdateDriver.h"

namespace updtest {

namespace fs = std::filesystem;

// An empty component on the engine's GameManager object, there only so that UpdateDriver has a
// behaviour to be constructed with. The engine owns it, so owner_ is valid only while engine_
// lives.
class Owner : public engine::Behaviour {};

// One message as the driver sent it, kept in order of arrival in posted_.
struct Posted {
    std::string name;
    std::any body;
};

// "UpdateMessage|text|0.333333" style, for readable sequence checks.
inline std::string Describe(const Posted& p) {
    std::ostringstream os;
    os << p.name;
    // The pointer form of any_cast returns null on a type mismatch instead of throwing, so the
    // types can be tried in turn. An empty value leaves just its bar, and a type outside the four
    // shows as "?".
    auto put = [&](const std::any& a) {
        os << "|";
        if (auto s = std::any_cast<std::string>(&a)) os << *s;
        else if (auto f = std::any_cast<float>(&a)) os << *f;
        else if (auto u = std::any_cast<std::uint32_t>(&a)) os << *u;
        else if (auto i = std::any_cast<std::int32_t>(&a)) os << *i;
        else if (a.has_value()) os << "?";
    };
    // An array body is flattened to one field per element, and a single value becomes one field.
    // Without a body only the name is left, so a bare UpdateFinish reads "UpdateFinish".
    if (auto arr = std::any_cast<AppFramework::MessageArray>(&p.body)) {
        for (const auto& a : *arr) put(a);
    } else if (p.body.has_value()) {
        put(p.body);
    }
    return os.str();
}

// The usual order is Pack, then webUrl_ and any other settings, then RunCheck, which builds the
// driver and pumps frames to the end. The recorders are plain members rather than parts of the
// driver, so their values can still be checked after the driver or the engine is gone.
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qb_upd_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The application name and the languages are left out, so the pipeline uses its defaults
        // quorbel and en. Together with android and version 1 they give the folder that Product()
        // spells out; changing one of these values means changing that path too.
        WriteContent("content/content.json", R"({"versionId":1,"platforms":["android"],
            "modules":[{"name":"home"},{"name":"fish"}]})");
        WriteContent("lua/System/Main.lua", "function Main() end");
        WriteContent("content/modules/home/hall/a.txt", std::string(100, 'a'));
        WriteContent("content/modules/home/ui/b.txt", std::string(300, 'b'));
        WriteContent("content/modules/fish/res/c.txt", std::string(50, 'c'));
    }
    void TearDown() override {
        // The driver goes first because it holds a raw pointer to the HTTP client and callbacks
        // into this fixture. The server stops only after its clients are gone, and the folder is
        // removed last, when nothing uses it any more.
        driver_.reset();
        StopEngine();
        if (server_) server_->Stop();
        fs::remove_all(root_);
    }

    void WriteContent(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }

    // Packs content/ and starts the server on it.
    void Pack() {
        tools::PipelineOptions opt;
        opt.content = root_ / "content";
        opt.luaRoots = {root_ / "lua"};
        opt.out = root_ / "out";
        opt.hotUrl = "{{server}}";
        auto res = tools::BuildContent(opt);
        ASSERT_TRUE(res.ok) << res.error;
        // Packing again rewrites the output folder but keeps the running server, so a test can
        // publish new content under the same address.
        if (!server_) {
            server_ = std::make_unique<tools::ContentServer>(root_ / "out" / "server");
            ASSERT_TRUE(server_->Start());
        }
    }
    fs::path Product() const { return root_ / "out" / "server" / "quorbel" / "en" / "android_1"; }
    std::string ProductPath() const { return "/quorbel/en/android_1/"; }
    std::string Hot() const { return (root_ / "persistent" / "quorbel" / "en").string() + "/"; }
    std::string Shipped() const { return (root_ / "out" / "shipped").string() + "/"; }

    void StartEngine() {
        clock_ = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions eo;
        eo.clock = clock_;
        eo.settingsPath = ":memory:";
        // Hot() is built below this same folder, so the two must change together.
        eo.application.persistentDataPath = (root_ / "persistent").string();
        engine_ = std::make_unique<engine::Engine>(eo);
        // The client is given the engine's main queue, so the engine must exist before it and
        // outlive it. StopEngine therefore tears down in the reverse order.
        http_ = std::make_unique<engine::http::HttpClient>(engine_->MainQueue(), httpOptions_);
        owner_ = &engine_->CreateObject("GameManager").AddComponent<Owner>();
    }
    // Files under root_, posted_ and the stored settings survive this call, so stopping and making
    // a new driver acts like a restart of the application on the same device.
    void StopEngine() {
        driver_.reset();
        http_.reset();
        engine_.reset();
        owner_ = nullptr;
    }

    // A driver wired like the root behaviour wires it, with recorders.
    void MakeDriver() {
        if (!engine_) StartEngine();
        // The HTTP client and thread manager pointers are copied now, so they must be set before
        // this call. The values behind callbacks, such as webUrl_ and updateMode_, are read when
        // the driver asks, so a later change is still seen.
        update::UpdateEnv env;
        env.http = http_.get();
        env.send = [this](const std::string& n, AppFramework::MessageBody b) { posted_.push_back({n, std::move(b)}); };
        env.startScripts = [this] {
            // The counter is kept beside the flag because only a count can show that the scripts
            // were started twice.
            ++scriptStarts_;
            scriptsStarted_ = true;
        };
        env.scriptsStarted = [this] { return scriptsStarted_; };
        env.versionResource = [this]() -> std::optional<std::string> {
            // An empty versionResource_ stands for a package that has no version resource.
            if (!versionResource_) return std::nullopt;
            return *versionResource_;
        };
        env.manifestLoaded = [this](const engine::assets::BundleManifestPtr& m) { manifest_ = m; };
        env.hotDataPath = [this] { return Hot(); };
        env.appContentPath = [this] { return Shipped(); };
        env.getStreamAssetMd5 = [this] { return streamAssetMd5_; };
        env.setStreamAssetMd5 = [this](const std::string& v) { streamAssetMd5_ = v; };
        env.updateMode = [this] { return updateMode_; };
        env.hotfileUrl = [this] { return hotfileUrl_.empty() ? std::string() : hotfileUrl_; };
        env.appName = [] { return std::string("quorbel"); };
        env.webUrl = [this] { return webUrl_; };
        env.language = [] { return std::string("en"); };
        env.setCheckType = [this](std::int32_t v) { checkType_ = v; };
        env.platform = "android";
        env.curTime = "20240101000000";
        env.threadManager = threadManager_;
        driver_ = std::make_unique<update::UpdateDriver>(*owner_, env);
    }

    // Steps frames (`dt` of virtual time each) until `done`. Frames run far faster than real
    // I/O, so after a frame with nothing queued for the main thread it first waits (briefly,
    // on the queue itself) for the peer's answer; virtual time then does not run away from
    // transfers in flight. Fails after a generous real-time bound.
    bool Pump(const std::function<bool()>& done, double dt = 0.02) {
        using clk = std::chrono::steady_clock;
        // This limit uses the real clock, since virtual time moves on with each step whether or
        // not a transfer makes progress.
        auto deadline = clk::now() + std::chrono::seconds(60);
        while (!done()) {
            if (clk::now() > deadline) return false;
            engine_->Step(dt);
            // The wait ends as soon as something is queued, and after 2 ms at the latest. With the
            // default step, one virtual second is 50 frames, so an idle one spends about 100 ms
            // waiting.
            auto until = clk::now() + std::chrono::milliseconds(2);
            while (engine_->MainQueue().Pending() == 0 && clk::now() < until) std::this_thread::yield();
        }
        return true;
    }
    bool Has(const std::string& name) const {
        for (const auto& p : posted_) {
            if (p.name == name) return true;
        }
        return false;
    }
    // These three messages are treated as the possible ends of an update check.
    bool Finished() const { return Has("UpdateFinish") || Has("UpdateFaild") || Has("UpdateApk"); }
    std::vector<std::string> Names(const std::string& only = {}) const {
        std::vector<std::string> out;
        for (const auto& p : posted_) {
            if (only.empty() || p.name == only) out.push_back(Describe(p));
        }
        return out;
    }
    // Searches from the back, so a message that was sent repeatedly, such as progress, gives its
    // latest state.
    std::string Last(const std::string& name) const {
        for (auto it = posted_.rbegin(); it != posted_.rend(); ++it) {
            if (it->name == name) return Describe(*it);
        }
        return "<none>";
    }
    // Reads the packed file itself, so the expected digest follows whatever Pack last wrote. The
    // name must exist in the product folder.
    std::string ServerMd5(const std::string& name) {
        return engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Product() / name));
    }
    // Runs the whole check to its end.
    void RunCheck() {
        posted_.clear();
        MakeDriver();
        driver_->OnUpdateResource();
        // The second condition covers a run that ends without a closing message: the scripts have
        // started and no UpdateStart was posted.
        ASSERT_TRUE(Pump([this] { return Finished() || (scriptsStarted_ && !Has("UpdateStart")); }));
    }

    fs::path root_;
    std::unique_ptr<tools::ContentServer> server_;
    std::shared_ptr<engine::VirtualClock> clock_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::http::HttpClient> http_;
    engine::http::HttpClientOptions httpOptions_;  // set before StartEngine
    Owner* owner_ = nullptr;
    std::unique_ptr<update::UpdateDriver> driver_;
    AppFramework::Manager::ThreadManager* threadManager_ = nullptr;

    std::vector<Posted> posted_;
    std::optional<std::string> versionResource_ = std::string(R"({"versionId":1})");
    std::string streamAssetMd5_;
    bool updateMode_ = true;
    std::string hotfileUrl_;  // set by tests that use the hot-URL document
    std::string webUrl_;      // set after Pack: server base + "quorbel/"
    // -1 means that the driver has not stored a check type yet.
    int checkType_ = -1;
    int scriptStarts_ = 0;
    bool scriptsStarted_ = false;
    engine::assets::BundleManifestPtr manifest_;
};

}  // namespace updtest
