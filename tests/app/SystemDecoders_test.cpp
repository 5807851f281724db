// The system's boot on the player makes bundles decode templates and audio clips: the
// process-wide decoder registry has no such decoders until SystemBoot has run, and a bundle
// opened afterwards hands out both kinds, also for a second engine of the same process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SystemBoot.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"

namespace fs = std::filesystem;
using engine::assets::AssetKind;

namespace {

class SystemDecodersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qb_sysdec_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "pd");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<engine::Engine> Boot() {
        engine::EngineOptions eo;
        eo.clock = std::make_shared<engine::VirtualClock>();
        eo.settingsPath = ":memory:";
        eo.application.persistentDataPath = (dir_ / "pd").string();
        eo.application.dataPath = (dir_ / "data").string();
        auto e = std::make_unique<engine::Engine>(eo);
        player::PlayerOptions o;
        o.quiet = true;
        o.configText = R"({"AppConst": {"UpdateMode": false}})";
        player::SystemBoot(*e, o);
        return e;
    }

    // A bundle with a template and an audio clip from the built-in resources.
    static engine::assets::AssetBundlePtr OpenSampleBundle() {
        const char* src = std::getenv("QB_SOURCE_DIR");
        const std::string builtin = std::string(src ? src : ".") + "/content/builtin/";
        engine::assets::BundleWriter w;
        std::string err;
        EXPECT_TRUE(w.AddFile("ui/MobileTestButton.template.json", builtin + "MobileTestButton.template.json", &err)) << err;
        EXPECT_TRUE(w.AddFile("audio/click.wav", builtin + "Audio/Sound/click.wav", &err)) << err;
        auto bytes = w.ToBytes(0, &err);
        auto bundle = engine::assets::AssetBundle::LoadFromMemory(bytes, &err);
        EXPECT_NE(bundle, nullptr) << err;
        return bundle;
    }

    fs::path dir_;
};

TEST_F(SystemDecodersTest, BundlesDecodeTemplatesAndAudioClipsAfterTheBoot) {
    if (!std::getenv("QB_SOURCE_DIR")) GTEST_SKIP() << "QB_SOURCE_DIR not set";
    auto& decoders = engine::assets::AssetDecoderRegistry::Default();
    ASSERT_FALSE(decoders.Find(AssetKind::Template).has_value());  // nothing registers them before the boot
    ASSERT_FALSE(decoders.Find(AssetKind::AudioClip).has_value());

    auto first = Boot();
    for (int engineRun = 0; engineRun < 2; ++engineRun) {
        SCOPED_TRACE(engineRun);
        auto bundle = OpenSampleBundle();
        ASSERT_NE(bundle, nullptr);
        std::string err;
        auto tpl = bundle->LoadAsset("MobileTestButton", AssetKind::Template, &err);
        ASSERT_NE(tpl, nullptr) << err;
        EXPECT_NE(std::dynamic_pointer_cast<engine::content::Template>(tpl), nullptr);
        auto clip = bundle->LoadAsset("click", AssetKind::AudioClip, &err);
        ASSERT_NE(clip, nullptr) << err;
        auto* audio = dynamic_cast<engine::content::AudioClipAsset*>(clip.get());
        ASSERT_NE(audio, nullptr);
        EXPECT_NE(audio->Clip(), nullptr);
        // A second engine in the same process boots again; the decoders stay as they are.
        first.reset();
        if (engineRun == 0) first = Boot();
    }
}

}  // namespace
