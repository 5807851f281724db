// SoundManager on the virtual clock: a clip played at an emitter (as its child), by default at
// the SoundEffect emitter, and at a world position; the temporary object goes once the clip's
// length has passed; no clip creates nothing; the global pause and resume; `instance`.
#include <gtest/gtest.h>

#include "lua/Bind.h"
#include "lua/LuaHost.h"

#include "audio/SoundManager.h"
#include "framework/support/EngineFixture.h"

using AppFramework::SoundManager;
using engine::audio::AudioClip;
using engine::audio::AudioListener;
using engine::audio::AudioSource;

namespace {

// Sets up the manager and a separate emitter at (3, 4, 5), a position away from the origin, so a
// sound placed at the emitter can be told from one left at the default place.
class SoundManagerTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto& obj = eng->CreateObject("Sound");
        sm = &obj.AddComponent<SoundManager>();
        auto& emitterObj = eng->CreateObject("Emitter");
        emitterObj.GetTransform().SetPosition({3, 4, 5});
        auto& fx = emitterObj.AddComponent<AudioSource>();
        // Keeps the emitter's own source from starting with the scene; it serves here as the
        // parent and position for the temporary sounds.
        fx.playOnAwake = false;
        sm->SoundEffect = engine::Handle<AudioSource>(&fx);
    }
    SoundManager* sm = nullptr;
};

TEST_F(SoundManagerTest, PlaysOnTemporaryObjectsThatGoAfterTheClip) {
    // This must be read before the first step, because adding the component does not yet publish
    // it.
    EXPECT_EQ(SoundManager::instance.Get(), nullptr);  // published when it starts
    eng->Step(1.0 / 60);
    EXPECT_EQ(SoundManager::instance.Get(), sm);

    auto clip = AudioClip::Silent("boom", 0.5);
    struct Case {
        const char* name;
        AudioSource* src;
        engine::Vector3 at;
        bool childOfEmitter;
        float volume, pitch;
    };
    // The Play calls run while the array is being filled, so all three sounds start at the same
    // moment and exist together before the first check.
    const Case cases[] = {
        {"default emitter", sm->Play(clip), {3, 4, 5}, true, 1, 1},
        {"volume and pitch", sm->Play(clip, 0.5f, 2.f), {3, 4, 5}, true, 0.5f, 2},
        {"world point", sm->Play(clip, engine::Vector3{7, 8, 9}, 0.25f), {7, 8, 9}, false, 0.25f, 1},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.src, nullptr) << c.name;
        auto& go = c.src->GetSceneObject();
        EXPECT_EQ(go.Name(), "Audio: boom") << c.name;
        EXPECT_TRUE(c.src->isPlaying()) << c.name;
        EXPECT_EQ(go.GetTransform().Position(), c.at) << c.name;
        EXPECT_EQ(go.GetTransform().Parent() == &sm->SoundEffect->GetTransform(), c.childOfEmitter) << c.name;
        EXPECT_FLOAT_EQ(c.src->volume(), c.volume) << c.name;
        EXPECT_FLOAT_EQ(c.src->pitch(), c.pitch) << c.name;
    }
    // A handle is needed because the source is destroyed during the steps below, and a raw pointer
    // could not tell that. 20 frames are 0.33 s, short of the 0.5 s clip; 12 more make 32 frames,
    // or 0.53 s.
    engine::Handle<AudioSource> first(cases[0].src);
    eng->StepFrames(20, 1.0 / 60);
    EXPECT_TRUE(first.IsAlive());
    eng->StepFrames(12, 1.0 / 60);  // past 0.5 s
    EXPECT_FALSE(first.IsAlive());
    EXPECT_EQ(sm->Play(nullptr), nullptr);
    // Object names are this prefix plus the clip's name, so the bare prefix is the name to look
    // for when there was no clip.
    EXPECT_EQ(eng->Find("Audio: "), nullptr);
}

TEST_F(SoundManagerTest, ShutAndOpenPauseAllAudio) {
    sm->ShutSound();
    EXPECT_TRUE(AudioListener::Paused(*eng));
    sm->OpenSound();
    EXPECT_FALSE(AudioListener::Paused(*eng));
}

// Every Play form from Lua, with a clip object and the emitter or point arguments scripts pass.
TEST_F(SoundManagerTest, ScriptsPlayEveryForm) {
    // The script reads SoundManager.instance, which is set only once the manager has started, so
    // one frame has to pass first.
    eng->Step(1.0 / 60);
    lua::LuaHost host;
    host.OpenBindings();
    // Gives the script a way to get a clip object of its own.
    host.Bind([](lua::Binder& b) { b.Function("Test.Clip", [] { return AudioClip::Silent("boom", 0.5); }); });
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run(R"(
        local sm, clip = SoundManager.instance, Test.Clip()
        local emitter = GameObject.Find("Emitter").transform
        local got = {
            sm:Play(clip), sm:Play(clip, emitter), sm:Play(clip, emitter, 0.5), sm:Play(clip, emitter, 0.5, 2),
            sm:Play(clip, 0.25, 1.5), sm:Play(clip, Vector3(7, 8, 9)), sm:Play(clip, Vector3(7, 8, 9), 0.25),
            sm:Play(clip, Vector3(7, 8, 9), 0.25, 3)}
        assert(#got == 8 and sm:Play(nil) == nil)
        local text = ""
        for _, s in ipairs(got) do text = text .. string.format("%g/%g ", s.volume, s.pitch) end
        return text)", "=sound", &out));
    ASSERT_FALSE(out.empty());
    // Each pair is volume/pitch in call order, and a value left out is 1. A number straight after
    // the clip is the volume, so Play(clip, 0.25, 1.5) gives 0.25/1.5. The format adds a space
    // after every pair, including the last.
    EXPECT_EQ(out[0].AsString(), "1/1 1/1 0.5/1 0.5/2 0.25/1.5 1/1 0.25/1 0.25/3 ");
}

}  // namespace
