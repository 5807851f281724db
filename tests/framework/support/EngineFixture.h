// A fresh engine on a virtual clock (folders in a new temporary directory, settings in memory)
// and a clean facade for each framework test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"

namespace qbtest {

// Collects log lines (threaded listener) while it lives.
class LogCapture {
public:
    // The listener can be called on whichever thread logs, so it appends under the mutex. It keeps
    // the type and message and drops the second string.
    LogCapture() {
        id_ = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({t, m});
        });
    }
    // Runs before the members are destroyed, so the listener is unregistered while the mutex and
    // list it uses still exist.
    ~LogCapture() { engine::Log().RemoveListener(id_); }
    // Matches a substring, but the type must be equal: an error text logged as a warning does not
    // count.
    bool Contains(const std::string& needle, engine::LogType type) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [t, m] : lines_)
            if (t == type && m.find(needle) != std::string::npos) return true;
        return false;
    }
    bool Contains(const std::string& needle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_)
            if (l.second.find(needle) != std::string::npos) return true;
        return false;
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const auto& l : lines_) out.push_back(l.second);
        return out;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::pair<engine::LogType, std::string>> lines_;
    engine::LogStream::ListenerId id_ = 0;
};

// A derived fixture that overrides SetUp must call this one first, because root and eng are set
// here; an overriding TearDown does its own cleanup first and calls this one last, as eng is gone
// afterwards.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests running in parallel processes out of
        // each other's folders. Leftovers under the same name are removed before use.
        root = std::filesystem::temp_directory_path() /
               ("qb_fw_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        clock = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions opt;
        opt.clock = clock;
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.streamingAssetsPath = (root / "data" / "StreamingAssetsRes").string();
        opt.application.temporaryCachePath = (root / "cache").string();
        std::filesystem::create_directories(opt.application.persistentDataPath);
        // Creating this folder also creates its parent, the data path. The cache folder is only
        // named, not created here.
        std::filesystem::create_directories(opt.application.streamingAssetsPath);
        eng = std::make_unique<engine::Engine>(opt);
        // The facade is a singleton that outlives the test, so state from an earlier one is
        // cleared before the new engine is bound. Binding passes a plain pointer; eng keeps the
        // ownership.
        AppFramework::Facade::Instance().ResetForTests();
        AppFramework::Facade::Instance().Managers().BindEngine(eng.get());
    }
    void TearDown() override {
        // The engine goes first, so components destroyed with it still find the facade's state and
        // the folders in place.
        eng.reset();
        AppFramework::Facade::Instance().ResetForTests();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    std::shared_ptr<engine::VirtualClock> clock;
    std::unique_ptr<engine::Engine> eng;
};

}  // namespace qbtest
