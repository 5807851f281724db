// ResourceFixture: an engine on a virtual clock with a ResourceManager on a root object, a
// built-in content folder and a hot data folder in a fresh temporary directory, and helpers
// that build bundles and manifests with the project's bundle writer (the packer's code).
// Frames are stepped until the manager is idle; nothing sleeps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/content/EngineTypes.h"
#include "engine/core/Engine.h"
#include "engine/fs/FileIo.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "resources/ResourceManager.h"

namespace restest {

namespace fs = std::filesystem;
using AppFramework::Manager::AssetList;
using AppFramework::Manager::ResourceManager;

// The default registry belongs to the process while the fixture is set up for each test, so the
// flag keeps a second test from registering the decoders again.
inline void RegisterDecodersOnce() {
    static std::once_flag once;
    std::call_once(once, [] { engine::content::RegisterContentDecoders(engine::assets::AssetDecoderRegistry::Default()); });
}

// Collects log lines while it lives.
class Lines {
public:
    Lines() {
        // The listener may be called from other threads, hence the lock. It captures this, so the
        // object must stay where it is; the mutex member already rules out copies.
        id_ = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({t, m});
        });
    }
    // Runs before the members are destroyed, so the listener is removed while the mutex and the
    // list still exist.
    ~Lines() { engine::Log().RemoveListener(id_); }
    // Counts lines that contain the needle anywhere, so a short needle may match more than
    // intended. Without a type, lines of all types count.
    int Count(const std::string& needle, std::optional<engine::LogType> type = std::nullopt) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [t, m] : lines_)
            if ((!type || t == *type) && m.find(needle) != std::string::npos) ++n;
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    // Mutable because Count() is const but still has to lock.
    mutable std::mutex mutex_;
    std::vector<std::pair<engine::LogType, std::string>> lines_;
    engine::LogStream::ListenerId id_ = 0;
};

// Builds the JSON of a template with a 100 by 40 root and one child named Label. The name is
// inserted as it is, so it must not hold quotes or backslashes.
inline std::string Template(const std::string& rootName) {
    return R"({"format": "quorbel-template", "version": 1, "root": {"name": ")" + rootName +
           R"(", "rect": {"sizeDelta": [100, 40]}, "children": [{"name": "Label"}]}})";
}

// Gives each test its own folders, engine and manager. Derived fixtures call this SetUp() before
// their own work and this TearDown() after it.
class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDecodersOnce();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests that run in parallel processes
        // apart. Leftovers under the same path are removed before use.
        root = fs::temp_directory_path() /
               ("qb_res_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(root);
        builtin = root / "builtin";
        hot = root / "hot";
        fs::create_directories(builtin);
        fs::create_directories(hot);
        clock = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions opt;
        opt.clock = clock;
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.streamingAssetsPath = builtin.string();
        opt.application.temporaryCachePath = (root / "cache").string();
        eng = std::make_unique<engine::Engine>(opt);
        // The facade is a singleton that outlives the test, so managers of an earlier test are
        // dropped before the new engine is bound.
        AppFramework::Facade::Instance().ResetForTests();
        AppFramework::Facade::Instance().Managers().BindEngine(eng.get());
        eng->CreateObject("GameManager");
        rm = AppFramework::Facade::Instance().Managers().AddManager<ResourceManager>("ResourceManager");
        AppFramework::Manager::ResourceEnv env;
        env.appContentPath = [this] { return builtin.string() + "/"; };
        env.hotDataPath = [this] { return hot.string() + "/"; };
        // Reads the member at each call, so a test can change updateMode after SetUp() and the
        // manager's next query sees it.
        env.updateMode = [this] { return updateMode; };
        env.relativePath = [this] { return "file://" + hot.string() + "/"; };
        // Must equal the prefix length that WriteBundle() passes to the writer, otherwise bundles
        // would be read from the wrong position.
        env.bundleOffset = [] { return std::uint64_t{100}; };
        rm->SetEnv(env);
    }
    // The engine goes first, then the facade's managers, and the files last, when nothing of the
    // two is left to use them. rm must not be used after this.
    void TearDown() override {
        eng.reset();
        AppFramework::Facade::Instance().ResetForTests();
        fs::remove_all(root);
    }

    // A content bundle (100-byte prefix) at folder/name with the given entries.
    void WriteBundle(const fs::path& folder, const std::string& name, const std::map<std::string, std::string>& entries) {
        engine::assets::BundleWriter w;
        for (const auto& [entry, text] : entries) ASSERT_TRUE(w.Add(entry, text));
        // Bundle names carry folders, such as "lib/a.assetbundle", so the parent folder is made
        // first.
        fs::create_directories((folder / name).parent_path());
        std::string err;
        ASSERT_TRUE(w.WriteFile((folder / name).string(), 100, &err)) << err;
    }
    // name -> direct dependencies, in manifest order.
    engine::assets::BundleManifestPtr Manifest(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
        std::vector<engine::assets::ManifestBundle> list;
        // The third field of each entry stays empty; tests describe just the name and its
        // dependencies.
        for (const auto& [n, d] : bundles) list.push_back({n, d, {}});
        std::string err;
        auto m = engine::assets::BundleManifest::Create(list, &err);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this function has
        // one to return. After a failure the caller gets a null manifest.
        EXPECT_TRUE(m) << err;
        return m;
    }
    void WriteManifestBundle(const fs::path& folder, const engine::assets::BundleManifest& m) {
        std::string err;
        auto bytes = engine::assets::BundleWriter::ManifestBundle(m, &err);
        // Success is judged by the error text, so err has to be empty before the call.
        ASSERT_TRUE(err.empty()) << err;
        ASSERT_TRUE(engine::fs::WriteFileAtomic(folder / "StreamingAssetsRes", std::string(bytes.begin(), bytes.end())));
    }

    // Steps frames until the manager has nothing in flight (bounded; the loader's worker
    // finishes on its own thread and reports through the main-thread queue).
    bool Settle(int maxFrames = 100000) {
        for (int i = 0; i < maxFrames; ++i) {
            // Steps before it asks, so at least one frame runs even when the manager is idle, and
            // results waiting in the main-thread queue are delivered. The default limit is about
            // 1667 seconds of virtual time.
            eng->Step(1.0 / 60);
            if (!rm->Busy()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    static std::string TextOf(const engine::assets::AssetPtr& a) {
        auto t = std::dynamic_pointer_cast<engine::assets::TextAsset>(a);
        return t ? t->Text() : std::string("<none>");
    }

    fs::path root, builtin, hot;
    bool updateMode = true;
    std::shared_ptr<engine::VirtualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    // Borrowed from the facade's managers: set in SetUp() and not deleted here.
    ResourceManager* rm = nullptr;
};

}  // namespace restest
