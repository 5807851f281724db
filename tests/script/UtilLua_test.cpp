// Util's data, scene and image operations called from Lua in the real host with every binding
// linked in, against a real engine on a virtual clock. Each group is a script of named cases
// (tests/script/scripts/util/); the engine's log stream is captured to check the log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../lua/LuaTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"
#include "engine/image/Texture.h"
#include "engine/log/LogStream.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"
#include "engine/image/RenderTexture.h"
#include "platform/NativeBridge.h"
#include "platform/NativeRecorder.h"
#include "presentation/RMBUtil.h"
#include "presentation/SlotVisuals.h"
#include "presentation/TouchComponents.h"
#include "script/UtilData.h"
#include "shell/AppConst.h"
#include "shell/Singletons.h"
#include "shell/Util.h"

namespace {

// Turns a path inside the source tree into one that can be opened. The variable is read on each
// call; when it is not set, the working directory stands in, so "tests/lua/scripts/" becomes
// "./tests/lua/scripts/" and the run has to start at the source root.
std::string Source(const std::string& rel) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

// Each test gets its own engine, Lua host and scratch folder. Engine messages are kept with their
// level for the checks, while host messages go to a separate text that is printed only when a
// group fails.
class UtilLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the binary apart. Tests within one process share the
        // path, so it is emptied here as well as in TearDown, in case an earlier run ended
        // halfway.
        root = std::filesystem::temp_directory_path() / ("qb_utillua_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "persistent");
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.temporaryCachePath = (root / "cache").string();
        eng = std::make_unique<engine::Engine>(opt);
        // These settings are static and outlive a test, so each test starts by putting them back.
        AppFramework::AppConst::ResetToDefaults();
        // The vector is held for the whole process, not by the fixture, which is why TearDown
        // unsets it again.
        AppFramework::UtilData::SetDesVector(AppFramework::UtilData::ParseDesVector("1234567890ABCDEF"));
        // The listener may run on another thread, so it appends under the mutex that Count also
        // takes. Its id is kept because the lambda holds this fixture's address and must be
        // removed before the fixture goes.
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.emplace_back(t, m);
        });
        host.SetLogHook([this](lua::LogLevel, std::string_view m) { hostLog += std::string(m) + "\n"; });
        host.SetSource(std::make_shared<lua::FolderScriptSource>(
            std::vector<std::string>{Source("tests/script/scripts/util/"), Source("tests/lua/scripts/")}));
        host.OpenBindings();
    }
    void TearDown() override {
        // Removed first, so messages sent while the engine shuts down no longer reach the fixture.
        engine::Log().RemoveListener(logId);
        AppFramework::UtilData::SetDesVector(std::nullopt);
        // The engine goes before its folders are deleted. The host is a plain member and lives on
        // until the fixture itself is destroyed.
        eng.reset();
        std::filesystem::remove_all(root);
    }
    // Runs the cases of one script module. RunCases hands back the failures and puts the number of
    // cases in ran; without the check on ran, a module with no cases would give an empty failure
    // list and pass.
    void RunGroup(const std::string& module) {
        int ran = 0;
        auto failures = qbtest::RunCases(host, module, &ran);
        EXPECT_GT(ran, 0) << module;
        EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << hostLog;
    }
    // How many lines of this level start with `prefix`; with `whole`, equal it.
    int Count(engine::LogType type, const std::string& prefix, bool whole = false) {
        std::lock_guard<std::mutex> lock(logMutex);
        int n = 0;
        // rfind with start 0 can match only at position 0, so "BytesToTexture2D: " counts a line
        // that begins with it but not one that has it further on.
        for (auto& [t, m] : log)
            if (t == type && (whole ? m == prefix : m.rfind(prefix, 0) == 0)) ++n;
        return n;
    }
    // Compares the whole line, so extra text around it or the right text at another level does not
    // count.
    bool Logged(engine::LogType type, const std::string& text) { return Count(type, text, true) > 0; }

    std::filesystem::path root;
    std::unique_ptr<engine::Engine> eng;
    lua::LuaHost host;
    std::string hostLog;
    // Guards log only; hostLog is written without it.
    std::mutex logMutex;
    std::vector<std::pair<engine::LogType, std::string>> log;
    engine::LogStream::ListenerId logId = 0;
};

TEST_F(UtilLuaTest, DataTextAndCipher) {
    RunGroup("util_data_cases");
    EXPECT_TRUE(Logged(engine::LogType::Log, "info line"));
    EXPECT_TRUE(Logged(engine::LogType::Warning, "warning line"));
    EXPECT_TRUE(Logged(engine::LogType::Error, "error line"));
    // The colour markup is part of the message text itself, so it is compared with its tags.
    EXPECT_TRUE(Logged(engine::LogType::Log, "<color=#ff0000>red line</color>"));
}

TEST_F(UtilLuaTest, SceneLookupTypesDeviceAndForwards) {
    using engine::TransformKind;
    auto& panel = eng->CreateObject("Panel", TransformKind::Rect);
    // The height is what scripts read through Test.PanelHeight; the width of 300 is checked after
    // the group to show that it was left alone.
    panel.GetRectTransform()->SetSizeDelta({300, 10});
    auto& a = eng->CreateObject("A", TransformKind::Rect, &panel);
    auto& b = eng->CreateObject("B", TransformKind::Rect, &panel);
    auto& c = eng->CreateObject("C", TransformKind::Rect, &panel);
    // B is the one inactive child, between two active ones.
    b.SetActive(false);
    c.GetTransform().SetLocalPosition({7, 0, 3});
    auto& inner = eng->CreateObject("Inner", TransformKind::Rect, &a);
    // Two objects share the name Target: one three levels below Panel (A, Inner, Target) and one
    // two levels below (C, Target). A depth-first search from Panel meets the first one, a
    // breadth-first search the second.
    eng->CreateObject("Target", TransformKind::Plain, &inner);
    eng->CreateObject("Target", TransformKind::Plain, &c);
    // A descendant with the same name as the root, so a lookup of "Panel" has two candidates.
    eng->CreateObject("Panel", TransformKind::Plain, &c);
    // The functions capture the locals of this test by reference, which holds because the group
    // runs before the test body ends.
    host.Bind([&](lua::Binder& binder) {
        binder.Function("Test.Panel", [&] { return &panel; });
        binder.Function("Test.PanelHeight", [&] { return panel.GetRectTransform()->SizeDelta().y; });
        binder.Function("Test.Step", [&] { eng->Step(1.0 / 60); });
        // The converter is given text, so the script's integer is written out in decimal first: 12
        // is passed as "12".
        binder.Function("Test.Chinese", [](int64_t v) { return presentation::RMBUtil::ConvertsChinaString(std::string_view(std::to_string(v))); });
        binder.Function("Test.Rmb", [](int64_t v) { return presentation::RMBUtil::Convert(std::string_view(std::to_string(v))); });
        // The forwards' targets, made when a case asks and read back as text.
        binder.Function("Test.Number3D", [&] { return &eng->CreateObject("Number3D").AddComponent<presentation::GB3DNumber>().GetSceneObject(); });
        // Finds the object by name and uses it unchecked, so a case must call Test.Number3D first.
        // Test.UiItemState depends on Test.UiItem in the same way.
        binder.Function("Test.ShownNumber", [&] { return eng->Find("Number3D")->GetComponent<presentation::GB3DNumber>()->Number(); });
        binder.Function("Test.UiItem", [&] { return &eng->CreateObject("UiItem").AddComponent<presentation::GBUiItem>().GetSceneObject(); });
        // Joins four fields into one text that a case can compare at once. std::to_string writes
        // floating-point values with six decimals, so 0.5 reads as 0.500000.
        binder.Function("Test.UiItemState", [&] {
            auto* i = eng->Find("UiItem")->GetComponent<presentation::GBUiItem>();
            return std::to_string(i->mFrom.x) + "," + std::to_string(i->mTo.y) + "," + std::to_string(i->mInTime) + "," +
                   std::to_string(i->mDelay);
        });
        binder.Function("Test.MakeShake", [&] { eng->CreateObject("Shake").AddComponent<presentation::CameraShakeSingleton>(); });
        binder.Function("Test.ShakeTime", [] { return presentation::CameraShakeSingleton::instance()->smShakeTime; });
        // Gives x and z of the newest entry. The empty check is needed because back() on an empty
        // container is undefined; a case then gets an empty text.
        binder.Function("Test.LastTargetDis", [] {
            const auto& all = presentation::GameRayCast::targetDis();
            return all.empty() ? std::string() : std::to_string(all.back().x) + "," + std::to_string(all.back().z);
        });
        binder.Function("Test.MakeSceneImage", [&] {
            auto& image = eng->CreateObject("SceneImage").AddComponent<presentation::GBSceneImage>();
            // The image has to be set before the step below, since that step is what runs Start.
            image.sceneImage = std::make_shared<engine::image::RenderTexture>(8, 4);
            eng->Step(1.0 / 60);  // Start publishes it
        });
    });
    RunGroup("util_scene_cases");
    EXPECT_FALSE(presentation::RMBUtil::ConvertsChinaString(std::string_view("12")).empty());
    EXPECT_EQ(panel.GetRectTransform()->SizeDelta().x, 300) << "width unchanged";
    EXPECT_EQ(c.GetTransform().LocalPosition().z, 3) << "z kept";
    // Nothing in this test body sets the scene name or the copy buffer, so both values show what
    // the script's calls left behind.
    EXPECT_EQ(AppFramework::DaTingVariable::SceneName, "fish");
    EXPECT_EQ(eng->GetApplication().SystemCopyBuffer(), "复制的文字");
    // The list is static, so entries left here would be seen by later tests in the same process.
    presentation::GameRayCast::targetDis().clear();
}

TEST_F(UtilLuaTest, ImageFilesTexturesAndSprites) {
    // A 3x2 image: red, green, blue over three greys.
    engine::image::ImageData image{3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                          60, 60, 60, 255, 120, 120, 120, 255, 180, 180, 180, 255}};
    // PNG is lossless, so the six pixels come back exactly. JPEG at quality 90 is lossy and has no
    // alpha channel, so only approximate colours can be expected from it.
    const auto png = engine::image::EncodePng(image);
    const auto jpg = engine::image::EncodeJpeg(image, 90);
    auto recorder = std::make_shared<platform::NativeRecorder>();
    // The bridge is shared by the whole process. The recorder must be in place before the scripts
    // run, and it is taken off straight after; the local pointer keeps it alive for the count
    // below.
    platform::NativeBridge::SetCurrent(recorder);
    host.Bind([&](lua::Binder& binder) {
        binder.Function("Test.Png", [&] { return png; });
        binder.Function("Test.Jpg", [&] { return jpg; });
    });
    RunGroup("util_image_cases");
    platform::NativeBridge::SetCurrent(nullptr);
    // The album saves: the file under the persistent folder, then the hand-over to the album.
    EXPECT_EQ(recorder->CountOf("ziz.ezedev.adire.Tools.SaveToAlbum"), 2u);
    std::ifstream album(root / "persistent" / "b.bin", std::ios::binary);
    // Compares the complete content read in binary mode, so a cut or translated file fails as well
    // as a missing one.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(album), {}), "bytes");
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "persistent" / "a.png"));
    const std::string data = AppFramework::Util::DataPath();
    // The name is appended directly because DataPath already ends with a slash.
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "img/a.png")) << data;
    EXPECT_FALSE(std::filesystem::exists(data + "img/c.jpeg"));
    // root is the parent of the persistent folder, so a file here would mean that a relative name
    // had climbed out of it.
    EXPECT_FALSE(std::filesystem::exists(root / "escape.bin"));
    EXPECT_EQ(Count(engine::LogType::Error, "BytesToTexture2D: "), 2) << "each decoding failure is logged with its reason";
}

}  // namespace
