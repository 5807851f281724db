// labels: decoder
// Building engine objects from content: the player's first scene with the objects the boot needs,
// templates whose internal references and event wiring stay inside each copy (also through the
// engine's Instantiate of a copy), the built-in resources, templates and clips out of a real
// bundle, and first-scene files that are malformed or name unknown types refused with the file
// and the problem.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/BuiltinResources.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/Fixture.h"
#include "engine/content/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "support/core_test_util.h"
#include "support/http_test_util.h"

using namespace engine;
using namespace engine::content;

namespace {

// Each test drives the content loaders against a fresh virtual-clock engine and a registry owned
// by the fixture, which holds the engine's types plus three small behaviours declared here. Those
// behaviours record what happened to them, so a test can tell whether Awake ran, what was already
// set by then, and which copy an event call reached. Content comes from files under the source
// directory, from text written to a temporary file, and from documents built in code. The static
// counters outlive a single test, so a test that compares them has to reset or overwrite them
// first.
std::string SourceDir() {
    // Without the variable, paths are relative to the working directory, so the tests then have to
    // be started from the source root.
    const char* d = std::getenv("QB_SOURCE_DIR");
    return d ? d : ".";
}

// Stand-ins for the system's boot components, with the fields the first scene sets.
struct BootStub : Behaviour {
    // Static, so it counts across all instances and tests in the process; the test that reads it
    // sets it to zero first.
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};
struct TipsStub : Behaviour {
    std::vector<std::string> tips;
    float time = 0;
    // The vector itself shows only its final state. This copy of its size, taken in Awake,
    // separates fields filled before Awake from fields filled after it.
    static inline std::size_t tipsSeenInAwake = 0;
    void Awake() override { tipsSeenInAwake = tips.size(); }
};
// Counts calls made through content event wiring.
struct Recorder : Behaviour {
    int hits = 0;
    std::string last;
    void Hit() { ++hits; }
    void Say(std::string s) { last = std::move(s); }

protected:
    // Lets the engine's Instantiate copy this component together with its current hits and last,
    // which the copy-of-a-copy check relies on.
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Members are destroyed in reverse order, so the engine goes first and the registry that its
// content was built from goes after it. Keep the registry declared above the engine.
struct ContentScene : ::testing::Test {
    ContentScene() : engine(coretest::VirtualOptions()) {
        RegisterEngineTypes(registry);
        // These strings are the type, field and method names that content uses. They must match
        // the scene files and the fixtures below exactly, whatever the C++ types are called.
        registry.Register<BootStub>("GlobalGenerator");
        registry.Register<TipsStub>("LoadingTipsRoll").Field("tips", &TipsStub::tips).Field("time", &TipsStub::time);
        registry.Register<Recorder>("test.Recorder").Method("Hit", &Recorder::Hit).Method("Say", &Recorder::Say);
        options.registry = &registry;
    }
    std::string MainScene() const { return SourceDir() + "/content/scenes/Main.scene.json"; }
    ComponentRegistry registry;
    SceneFileOptions options;
    Engine engine;
};

// Writes the text unchanged (binary mode keeps line-end bytes as they are) and returns the full
// path. The stream is a temporary, so the file is flushed and closed before the return. A second
// call with the same name replaces the earlier content.
std::string Temp(const std::string& name, const std::string& text) {
    static qbtest::TempDir dir;  // removed when the test program ends
    auto p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

}  // namespace

TEST_F(ContentScene, FirstSceneLoadsWithTheObjectsTheBootNeeds) {
    // An empty string means success; any other result is the error message, which the failed
    // assertion then prints.
    ASSERT_EQ(RegisterSceneFile(engine, MainScene(), {}, options), "");
    ASSERT_TRUE(engine.Scenes().LoadScene("Main"));
    // Zeroed after LoadScene but before the first step, so the count of 1 below shows that Awake
    // runs inside that step and not inside LoadScene.
    BootStub::awakes = 0;
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.Scenes().ActiveScene().Name(), "Main");
    EXPECT_EQ(BootStub::awakes, 1);

    SceneObject* boot = engine.Find("GlobalGenerator");
    ASSERT_NE(boot, nullptr);
    EXPECT_NE(boot->GetComponent<BootStub>(), nullptr);
    SceneObject* panel = engine.Find("loginPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->GetComponent<ui::Canvas>(), nullptr);
    Transform& t = panel->GetTransform();
    // Both flags are checked for equality, so false means the component must be absent, not merely
    // that it is not needed.
    struct Path { const char* path; bool text, image; } paths[] = {
        {"Figure/Progressbar/progressText", true, false},
        {"Figure/Progressbar/Slider/Fill Area/Fill", false, true},
        {"Figure/Progressbar/jingling", false, true},
        {"Figure/BG/versionText", true, false},
    };
    for (const Path& p : paths) {
        Transform* found = t.Find(p.path);
        ASSERT_NE(found, nullptr) << p.path;
        EXPECT_EQ(found->GetSceneObject().GetComponent<ui::Text>() != nullptr, p.text) << p.path;
        EXPECT_EQ(found->GetSceneObject().GetComponent<ui::Image>() != nullptr, p.image) << p.path;
    }
    auto* fill = t.Find("Figure/Progressbar/Slider/Fill Area/Fill")->GetSceneObject().GetComponent<ui::Image>();
    EXPECT_EQ(fill->fillAmount(), 0.f);
    EXPECT_EQ(fill->type, ui::Image::Type::Filled);

    // Transform's Find reaches this child although it is inactive, unlike the engine-wide Find
    // checked further down.
    Transform* tips = t.Find("Figure/TipsPanel");
    ASSERT_NE(tips, nullptr);
    EXPECT_FALSE(tips->GetSceneObject().ActiveSelf());  // hidden until needed
    ASSERT_NE(tips->Find("Text"), nullptr);
    EXPECT_NE(tips->Find("Text")->GetSceneObject().GetComponent<ui::Text>(), nullptr);
    ASSERT_NE(tips->Find("Button"), nullptr);
    EXPECT_NE(tips->Find("Button")->GetSceneObject().GetComponent<ui::Button>(), nullptr);
    EXPECT_EQ(engine.Find("Figure/TipsPanel"), nullptr);  // inactive objects are not found by name

    // The tips text: an animator with "in" and "out", and the roll component with 13 tips that
    // were already set when it awoke.
    SceneObject& tipsText = t.Find("Figure/Progressbar/tipsText")->GetSceneObject();
    auto* animator = tipsText.GetComponent<anim::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->HasState("in"));
    EXPECT_TRUE(animator->HasState("out"));
    ASSERT_NE(tipsText.GetComponent<TipsStub>(), nullptr);
    EXPECT_EQ(tipsText.GetComponent<TipsStub>()->tips.size(), 13u);
    EXPECT_EQ(TipsStub::tipsSeenInAwake, 13u);
    // Index 1 is the second tip. Comparing non-ASCII text also shows that its bytes survive
    // reading.
    EXPECT_EQ(tipsText.GetComponent<TipsStub>()->tips[1], "打鱼要稳住心态，大鱼小鱼都要打");

    EXPECT_NE(engine.Find("Environment"), nullptr);
    SceneObject* es = engine.Find("EventSystem");
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(ui::EventSystem::Current(engine), es->GetComponent<ui::EventSystem>());
}

TEST_F(ContentScene, BadFirstScenesAreRefusedWithFileAndProblem) {
    // The intact text serves as raw material: one case below cuts it in half.
    const std::string good = ReadContentFile(MainScene());
    // Not registered: the boot behaviour's type.
    ComponentRegistry bare;
    RegisterEngineTypes(bare);
    SceneFileOptions bareOptions;
    bareOptions.registry = &bare;
    std::string err = RegisterSceneFile(engine, MainScene(), "Main", bareOptions);
    // The message gives the file, then the zero-based position inside the document: first object,
    // first component, its type.
    EXPECT_NE(err.find("Main.scene.json: at /objects/0/components/0/type: unknown component type \"GlobalGenerator\""),
              std::string::npos) << err;
    // A refused file must leave nothing behind under the scene's name.
    EXPECT_FALSE(engine.Scenes().IsRegistered("Main"));

    // The cases fail for different reasons: JSON that stops midway, no bytes at all, valid JSON of
    // the wrong format, and bytes that are not JSON from the first one on.
    struct Case { const char* what; std::string text; const char* problem; } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "invalid JSON"},
        {"empty", "", "file is empty"},
        {"a template", "{\"format\": \"quorbel-template\", \"version\": 1, \"root\": {\"name\": \"x\"}}", "expected a scene"},
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8), "invalid JSON"},
    };
    for (const Case& c : cases) {
        // All cases reuse one file name, so each overwrites the file of the case before it.
        const std::string path = Temp("First.scene.json", c.text);
        err = RegisterSceneFile(engine, path, "First", options);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the message begins with the path.
        EXPECT_EQ(err.rfind(path, 0), 0u) << c.what << ": " << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(engine.Scenes().IsRegistered("First")) << c.what;
    }
    err = RegisterSceneFile(engine, "/nonexistent/Main.scene.json", "", options);
    EXPECT_NE(err.find("/nonexistent/Main.scene.json: cannot open the file"), std::string::npos) << err;
}

TEST_F(ContentScene, TemplateCopiesKeepTheirReferencesInside) {
    // Builds a panel whose button refers to its own image and whose click makes two calls on the
    // Recorder of a sibling, the second with an argument. The ids exist so that these references
    // can name their targets within the document.
    auto f = Fixture::Template("Panel");
    auto& root = f.Root().Id("panel").Rect(300, 200);
    root.Component("engine.ui.Image");
    root.Child("Target").Id("target").Component("test.Recorder");
    root.Child("Button").Id("button").Rect(100, 40)
        .Component("engine.ui.Image")
        .Component("engine.ui.Button",
                   {{"targetGraphic", fx::ComponentRef("button", "engine.ui.Image")},
                    {"onClick", fx::Calls({{"target", "test.Recorder", "Hit"},
                                           {"target", "test.Recorder", "Say", "clicked"}})}});
    // Both copies are made from this one parsed document, which is shared and const, so making the
    // first cannot alter what the second is built from.
    auto doc = std::make_shared<const Document>(f.Read(registry));
    Template tmpl("Panel", doc);
    InstantiateOptions io;
    io.registry = &registry;
    SceneObject* a = tmpl.Instantiate(engine, nullptr, io);
    SceneObject* b = tmpl.Instantiate(engine, nullptr, io);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "Panel(Clone)");

    // Looks everything up by path from the given copy's root, so the returned pointers belong to
    // that copy. They are then compared with what the copy's wiring points at.
    auto parts = [](SceneObject* copy) {
        auto* button = copy->GetTransform().Find("Button")->GetSceneObject().GetComponent<ui::Button>();
        auto* recorder = copy->GetTransform().Find("Target")->GetSceneObject().GetComponent<Recorder>();
        auto* image = copy->GetTransform().Find("Button")->GetSceneObject().GetComponent<ui::Image>();
        return std::tuple{button, recorder, image};
    };
    auto [buttonA, recA, imageA] = parts(a);
    auto [buttonB, recB, imageB] = parts(b);
    EXPECT_EQ(buttonA->targetGraphic.Get(), imageA);
    EXPECT_EQ(buttonB->targetGraphic.Get(), imageB);
    // One click runs both wired calls on copy a: hits goes from 0 to 1 and last is set, while copy
    // b stays at 0.
    buttonA->onClick.Invoke();
    EXPECT_EQ(recA->hits, 1);
    EXPECT_EQ(recA->last, "clicked");
    EXPECT_EQ(recB->hits, 0);
    buttonB->onClick.Invoke();
    buttonB->onClick.Invoke();
    EXPECT_EQ(recB->hits, 2);
    EXPECT_EQ(recA->hits, 1);

    // A copy of a copy, made by the engine: its wiring and references move to the new copy.
    SceneObject& c = engine.Instantiate(*a);
    auto [buttonC, recC, imageC] = parts(&c);
    EXPECT_EQ(buttonC->targetGraphic.Get(), imageC);
    EXPECT_EQ(recC->hits, 1);  // the copy carries the state it was copied with
    buttonC->onClick.Invoke();
    // The new copy began at the inherited 1 and reaches 2, while the source stays at 1, so the
    // click went to the new copy's own recorder.
    EXPECT_EQ(recC->hits, 2);
    EXPECT_EQ(recA->hits, 1);

    // The target gone: the call is skipped, the button still works.
    engine.DestroyImmediate(recA->GetSceneObject());
    buttonA->onClick.Invoke();
    // Still 2 from its own two clicks, so the skipped call was not passed on to the other copy.
    EXPECT_EQ(recB->hits, 2);
}

TEST_F(ContentScene, BuiltinResourcesByPath) {
    BuiltinResources& res = BuiltinResources::Install(engine, SourceDir() + "/content/builtin", &registry);
    auto version = res.LoadTextAsset("version");
    ASSERT_TRUE(version);
    EXPECT_NE(version->Text().find("\"versionId\""), std::string::npos);
    // Resource paths are relative to the installed folder and carry no file extension; the clip's
    // name is the last part of the path.
    auto music = res.LoadClip("Audio/BGM/music_loading");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name(), "music_loading");
    EXPECT_NEAR(music->length(), 2.0, 1e-3);
    EXPECT_EQ(res.LoadClip("Audio/BGM/music_loading"), music);  // cached: the same clip
    EXPECT_EQ(res.LoadClip("Audio/BGM/missing"), nullptr);
    EXPECT_EQ(res.LoadClip("../content/builtin/Audio/BGM/music_loading"), nullptr);
    EXPECT_EQ(res.LoadTextAsset("/etc/passwd"), nullptr);

    auto button = res.LoadTemplateAsset("MobileTestButton");
    ASSERT_TRUE(button);
    SceneObject* copy = button->Instantiate(engine);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "MobileTestButton(Clone)");
    auto* label = copy->GetTransform().Find("Text")->GetSceneObject().GetComponent<ui::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Button");
    EXPECT_EQ(copy->GetComponent<ui::Button>()->targetGraphic.Get(), copy->GetComponent<ui::Image>());

    // Drops the test's own hold on the clip, which makes it unused. The count below is a lower
    // bound, because other assets loaded along the way may be released too.
    music.reset();
    EXPECT_GE(res.UnloadUnusedAssets(), 1u);
}

TEST_F(ContentScene, TemplatesAndClipsComeOutOfARealBundle) {
    assets::AssetDecoderRegistry decoders;
    RegisterContentDecoders(decoders, &registry);
    auto f = Fixture::Template("Card");
    // The clip is named by its bundle path without the extension, and must match the entry added
    // below as sfx/click.wav.
    f.Root().Component("engine.audio.AudioSource", {{"clip", fx::Asset("sfx/click")}, {"playOnAwake", false}});
    assets::BundleWriter w;
    ASSERT_TRUE(w.Add("ui/Card.template.json", f.Json()));
    ASSERT_TRUE(w.AddFile("sfx/click.wav", SourceDir() + "/content/builtin/Audio/Sound/click.wav"));
    // Cut off right after a key. Adding it still succeeds, so the damage shows up only when the
    // asset is loaded and decoded.
    ASSERT_TRUE(w.Add("ui/Broken.template.json", std::string("{\"format\": \"quorbel-template\", \"version\": 1, \"root\": ")));
    // The empty file serves only to obtain a path in the temporary directory; WriteFile then fills
    // it.
    const std::string path = Temp("cards.assetbundle", "");
    ASSERT_TRUE(w.WriteFile(path, assets::AssetBundle::kContentOffset));
    assets::AssetBundle::OpenOptions o;
    // Must equal the offset passed to WriteFile, otherwise reading would start at the wrong place
    // in the file.
    o.offset = assets::AssetBundle::kContentOffset;
    o.decoders = &decoders;
    std::string error;
    auto bundle = assets::AssetBundle::LoadFromFile(path, o, &error);
    ASSERT_TRUE(bundle) << error;

    // LoadAsset returns a general asset pointer, so the cast yields null both when loading fails
    // and when the asset is of another type.
    auto clipAsset = std::dynamic_pointer_cast<AudioClipAsset>(bundle->LoadAsset("sfx/click", assets::AssetKind::AudioClip, &error));
    ASSERT_TRUE(clipAsset) << error;
    EXPECT_NEAR(clipAsset->Clip()->length(), 0.1, 1e-3);
    auto card = std::dynamic_pointer_cast<Template>(bundle->LoadAsset("ui/Card", assets::AssetKind::Template, &error));
    ASSERT_TRUE(card) << error;

    // The template's clip reference resolves through the resolver its loader gives it.
    struct BundleAssets : AssetResolver {
        // A plain pointer, so the resolver does not keep the bundle alive; the bundle must outlast
        // every use of the resolver.
        assets::AssetBundle* b;
        audio::AudioClipPtr LoadAudioClip(const AssetRef& r) override {
            auto a = std::dynamic_pointer_cast<AudioClipAsset>(b->LoadAsset(r.path, assets::AssetKind::AudioClip));
            return a ? a->Clip() : nullptr;
        }
    };
    auto resolver = std::make_shared<BundleAssets>();
    resolver->b = bundle.get();
    card->SetAssets(resolver);
    InstantiateOptions io;
    io.registry = &registry;
    SceneObject* obj = card->Instantiate(engine, nullptr, io);
    ASSERT_NE(obj, nullptr);
    // Compares pointers, not sound data: the resolver's second load of the same path must yield
    // the very clip loaded above.
    EXPECT_EQ(obj->GetComponent<audio::AudioSource>()->clip(), clipAsset->Clip());

    EXPECT_EQ(bundle->LoadAsset("ui/Broken", assets::AssetKind::Template, &error), nullptr);
    EXPECT_NE(error.find("Broken.template.json"), std::string::npos) << error;
    EXPECT_NE(error.find("invalid JSON"), std::string::npos) << error;
    // The test still holds the card, so the pointer stays valid, but its content is released and a
    // further Instantiate yields null.
    bundle->Unload(true);
    EXPECT_TRUE(card->IsReleased());
    EXPECT_EQ(card->Instantiate(engine, nullptr, io), nullptr);
}
