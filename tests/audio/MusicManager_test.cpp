// The music manager on the virtual clock with the null output: creation (the effects channel
// and the pool), the switches and volumes with their notification, background music by path,
// the login music and its stored switch, pooled effects and their return, the pool's limit, and
// effect objects destroyed by the scripts while pooled or while their return timer runs.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/MusicManager.h"
#include "framework/Facade.h"
#include "framework/TimerManager.h"
#include "lua/LuaHost.h"
#include "framework/support/EngineFixture.h"
#include "net/SubjectBase.h"
#include "shell/AppConst.h"
#include "shell/ShellEnv.h"
#include "shell/Util.h"

using AppFramework::Manager::MusicManager;
using engine::audio::AudioClip;
using engine::audio::AudioSource;

namespace {

// Keeps every notification in arrival order as an (effects, music) pair, so a test can check both
// the values and how many were sent.
struct Observer : net::BaseFramework {
    std::vector<std::pair<float, float>> got;
    void OnSetAudio(float s, float m) override { got.emplace_back(s, m); }
};

// Several of the manager's settings, such as soundVolume, musicVolume and isPlaySV, are static and
// outlive a fixture object. Both SetUp and TearDown therefore call ResetForTests, so a value
// changed by one test does not reach the next.
class MusicManagerTest : public qbtest::EngineFixture {
protected:
    // The order matters: eng is used only after the base SetUp, and the statics are reset before
    // the manager is added. The TimerManager is in place before any effect plays, and the observer
    // is registered before a test changes a volume.
    void SetUp() override {
        EngineFixture::SetUp();
        AppFramework::AppConst::ResetToDefaults();
        MusicManager::ResetForTests();
        auto& root = eng->CreateObject("GameManager");
        root.AddComponent<AppFramework::Manager::TimerManager>();
        mm = AppFramework::Facade::Instance().Managers().AddManager<MusicManager>("MusicManager");
        observer = &eng->CreateObject("game").AddComponent<Observer>();
        net::SubjectBase::instance().Register(observer);
        // The clip is stored under its full path but named after the last part: for
        // "Audio/BGM/music_loading" the last slash is at index 9, so the name is "music_loading".
        // Each clip lasts one second, the length the timing tests count on.
        for (const char* p : {"Audio/BGM/music_loading", "Audio/hit", "Audio/coin"})
            mm->Add(p, AudioClip::Silent(std::string(p).substr(std::string(p).rfind('/') + 1), 1.0));
    }
    // The observer is a component of a scene object and is registered by raw pointer, so it is
    // unregistered before the base class tears the engine down.
    void TearDown() override {
        net::SubjectBase::instance().UnRegister(observer);
        MusicManager::ResetForTests();
        EngineFixture::TearDown();
    }
    // Steps the virtual clock in frames of 1/60 s. Adding 0.5 before the cast rounds to the
    // nearest frame, so 1.1 s gives 66 frames even if the product falls just below a whole number.
    void Run(double seconds) { eng->StepFrames(static_cast<int>(seconds * 60 + 0.5), 1.0 / 60); }
    MusicManager* mm = nullptr;
    Observer* observer = nullptr;
};

// The audio field has to be read before GetAudio is called, because GetAudio returns a source even
// when the field was still empty.
TEST_F(MusicManagerTest, CreationMakesTheEffectsChannelAndThePool) {
    auto* channel = eng->Find("soundAudio");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(mm->soundAudio.Get(), channel->GetComponent<AudioSource>());
    ASSERT_NE(mm->objectPool, nullptr);
    EXPECT_EQ(mm->objectPool->GetpoolName(), "GameAudioGo");
    EXPECT_EQ(mm->objectPool->AvailableCount(), 1);
    EXPECT_EQ(mm->audio.Get(), nullptr);  // no source on the root object yet
    EXPECT_NE(mm->GetAudio(), nullptr);
}

TEST_F(MusicManagerTest, SwitchesAndVolumesNotifyTheGameModule) {
    // PlayAssetAudio puts its object under the soundAudio channel, which is why the effects mute
    // below reaches this one.
    auto* underChannel = mm->PlayAssetAudio(mm->Get("Audio/hit"));
    mm->Play("Audio/coin");  // stays under the pool root: the effects mute does not reach it
    mm->PlayBacksound("Audio/BGM/music_loading", true);
    mm->SetPlaySM(false, true);
    // One entry means that the three plays before the switch sent nothing. A channel that is off
    // is reported as 0, here the effects, and one that is on with its volume, here the default 0.8
    // for music.
    ASSERT_EQ(observer->got.size(), 1u);
    EXPECT_EQ(observer->got[0], (std::pair<float, float>{0.f, 0.8f}));
    EXPECT_FALSE(mm->GetAudio()->mute);
    EXPECT_TRUE(underChannel->GetComponent<AudioSource>()->mute);
    // Play by path names its object after the whole path, hence "Audio: Audio/coin", while the
    // clip forms use the clip's short name.
    for (auto* s : eng->FindObjectsOfType<AudioSource>())
        if (s->GetSceneObject().Name() == "Audio: Audio/coin") {
            EXPECT_FALSE(s->mute);
        }

    mm->SetPlaySM(true, false);
    // With music off, the source still takes the new volume 0.3 and stays muted, but the observer
    // is told 0. Only the last entry is compared, because the switch call before may notify too.
    mm->SetValue(0.5f, 0.3f);
    EXPECT_FLOAT_EQ(mm->GetAudio()->volume(), 0.3f);
    EXPECT_TRUE(mm->GetAudio()->mute);
    EXPECT_EQ(observer->got.back(), (std::pair<float, float>{0.5f, 0.f}));

    struct Case {
        float sv, mv, expectSv, expectMv;
    };
    // The rows build on each other. The first clamps 1.5 to 1 and -2 to 0. In the second, NaN
    // leaves the effects volume at that 1, and in the third, NaN leaves the music volume at the
    // 0.4 set by the second. Reordering them changes the expected values.
    for (const Case c : {Case{1.5f, -2.f, 1.f, 0.f}, Case{NAN, 0.4f, 1.f, 0.4f}, Case{0.2f, NAN, 0.2f, 0.4f}}) {
        qbtest::LogCapture lines;
        mm->SetValue(c.sv, c.mv);
        EXPECT_FLOAT_EQ(MusicManager::soundVolume, c.expectSv);
        EXPECT_FLOAT_EQ(MusicManager::musicVolume, c.expectMv);
        if (std::isnan(c.sv) || std::isnan(c.mv)) {
            EXPECT_TRUE(lines.Contains("is not a number", engine::LogType::Error));
        }
    }
}

TEST_F(MusicManagerTest, BackgroundMusicByPath) {
    mm->PlayBacksound("Audio/BGM/music_loading", true);
    auto* a = mm->GetAudio();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(a->loop);
    EXPECT_FLOAT_EQ(a->volume(), 0.8f);
    // Half a second into the one-second clip, a restart would put the time back near 0, so a time
    // near 0.5 shows that the second call left the music running.
    Run(0.5);
    mm->PlayBacksound("Audio/BGM/music_loading", true);  // the same music goes on
    EXPECT_NEAR(a->time(), 0.5, 0.02);
    // With false the path does not matter: the music stops and the clip is cleared, which also
    // gives the missing path below an empty channel to start from.
    mm->PlayBacksound("anything", false);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->clip(), nullptr);
    qbtest::LogCapture lines;
    mm->PlayBacksound("Audio/none", true);  // no such clip: the channel stays without one
    EXPECT_EQ(a->clip(), nullptr);
    EXPECT_TRUE(lines.Contains("no audio clip \"Audio/none\"", engine::LogType::Error));
}

TEST_F(MusicManagerTest, LoginMusicFollowsTheStoredSwitch) {
    struct Case {
        int stored;  // -1: absent
        bool plays;
    };
    // The row without a stored value must come first, since the later rows leave one behind. Only
    // 2 keeps the music silent; 0 plays just as 1 does.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{2, false}, Case{0, true}}) {
        // Stops the music of the previous row, so isPlaying reflects only the PlayLoginMusic call
        // below.
        mm->PlayBacksound("x", false);
        if (c.stored >= 0) AppFramework::Util::SetInt("AppMusicIsPlay", c.stored);
        mm->PlayLoginMusic();
        EXPECT_EQ(mm->isPlaying(), c.plays) << c.stored;
    }
}

TEST_F(MusicManagerTest, PooledEffectsPlayAndComeBackAfterTheirLength) {
    MusicManager::isPlaySV = false;
    auto* go = mm->PlayAssetAudio(mm->Get("Audio/hit"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->Name(), "Audio: hit");
    auto* s = go->GetComponent<AudioSource>();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->volume(), 0.f);  // effects off: plays at volume 0
    EXPECT_EQ(&go->GetTransform().Parent()->GetSceneObject(), eng->Find("soundAudio"));
    // 66 frames pass the end of the one-second clip. The pointer may still be used afterwards
    // because the object goes back to the pool instead of being destroyed; there it is renamed,
    // deactivated and counted as available again.
    Run(1.1);
    EXPECT_EQ(go->Name(), "defult");
    EXPECT_FALSE(go->ActiveSelf());
    EXPECT_EQ(mm->objectPool->AvailableCount(), 1);

    // Stored "SoundEffect" other than 1: nothing is taken, the clip forms give none.

    AppFramework::ShellEnv::StoreSetInt(AppFramework::Util::GetAppKey("SoundEffect"), 0);
    EXPECT_EQ(mm->PlayAssetAudio(mm->Get("Audio/hit")), nullptr);
    EXPECT_EQ(mm->GetSamplesAudioSource(mm->Get("Audio/hit")), nullptr);
    EXPECT_EQ(mm->objectPool->AvailableCount(), 1);
    EXPECT_FALSE(mm->CanPlaySoundEffect());
}

TEST_F(MusicManagerTest, PoolKeepsTwentyAndSkipsObjectsTheScriptsDestroyed) {
    std::vector<engine::SceneObject*> taken;
    // The pool starts with one object, so taking 21 shows that it makes more on demand. The limit
    // applies to what it keeps: handing all 21 back with no delay leaves 20 and logs the warning
    // for the last.
    for (int i = 0; i < 21; ++i) taken.push_back(mm->PopAuidoGo());
    qbtest::LogCapture lines;
    for (auto* go : taken) mm->Destroy(go, 0);
    EXPECT_EQ(mm->objectPool->AvailableCount(), 20);
    EXPECT_TRUE(lines.Contains("pool is Full!!! poolName:GameAudioGo maxSize:20", engine::LogType::Warning));

    // Destroyed while pooled: never handed out again.
    auto* top = mm->objectPool->availableObjStack.back().Get();
    eng->DestroyImmediate(*top);
    // From here on, top is only an address to compare with, as its object is gone and must not be
    // dereferenced.
    auto* next = mm->PopAuidoGo();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, top);

    // Destroyed while its return timer runs: the return does nothing.
    auto* go = mm->PlayAssetAudio(mm->Get("Audio/hit"));
    ASSERT_NE(go, nullptr);
    // Counted after the play has taken its object, so the number must stay the same once the
    // clip's second has passed within the 1.2 s run.
    const int before = mm->objectPool->AvailableCount();
    eng->DestroyImmediate(*go);
    Run(1.2);
    EXPECT_EQ(mm->objectPool->AvailableCount(), before);
    mm->Destroy(nullptr, 0);  // nothing to return
}

TEST_F(MusicManagerTest, ScriptSurface) {
    lua::LuaHost host;
    host.OpenBindings();
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run(R"(
        local M = AppFramework.Manager.MusicManager
        local m = M.GetMusicManager()
        assert(m ~= nil and math.abs(M.musicVolume - 0.8) < 1e-6 and M.gameQuality == 2)
        m:SetValue(0.5, 0.25)
        assert(M.soundVolume == 0.5 and m:GetMusicVolume() == 0.25 and m:GetSoundVolume() == 0.5)
        M.isPlaySV = false
        assert(m:GetIsPlaySV() == false and m:GetIsPlayMV() == true and m:GetgameQuality() == 2)
        m:PlayBacksound("Audio/BGM/music_loading", true)
        assert(m:isPlaying())
        m:Play("Audio/hit")
        m:Play("Audio/coin", 1.5)
        m:SetPitch(1)
        local go = m:PopAuidoGo()
        m:Destroy(go, 0)
        assert(m:CanPlaySoundEffect() and m:CanPlayBackSound())
        m:UnLoadAudioClip()
        return true)", "=music", &out));
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out[0].AsBool());
    // The script wrote this through the class table, so the check shows that Lua and C++ share one
    // static. The sounds are empty because UnLoadAudioClip runs last in the script, after the
    // plays that look clips up by path.
    EXPECT_FALSE(MusicManager::isPlaySV);
    EXPECT_TRUE(mm->sounds.empty());
}

// The operations that take or give a clip, from Lua: the clip crosses as an "AudioClip" object.
TEST_F(MusicManagerTest, ScriptsPassClipsToTheClipOperations) {
    lua::LuaHost host;
    host.OpenBindings();
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run(R"(
        local m = AppFramework.Manager.MusicManager.GetMusicManager()
        local hit = m:LoadAudioClip("Audio/hit")
        assert(hit ~= nil and hit.name == "hit" and math.abs(hit.length - 1) < 1e-6)
        assert(m:LoadAudioClip("Audio/none") == nil)
        local once = m:PlayAssetAudio(hit)
        local quiet = m:PlayAssetAudio(hit, 0.3)
        local loop = m:PlayAssetAudioLoop(hit)
        local prepared = m:GetSamplesAudioSource(hit)
        assert(m:PlayAssetAudio(nil) == nil)
        m:PlayAssetBackground(m:LoadAudioClip("Audio/coin"), true)
        return once, quiet, loop, prepared)", "=clips", &out));
    ASSERT_EQ(out.size(), 4u);
    struct Expect {
        const char* what;
        float volume;
        bool loop, playing;
    };
    // The rows follow the order of the script's return values. A play without a volume runs at 1,
    // and the prepared object has its name and volume set but is not started.
    const Expect expect[] = {{"once", 1, false, true}, {"quiet", 0.3f, false, true}, {"loop", 1, true, true}, {"prepared", 1, false, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto* go = out[i].AsObject<engine::SceneObject>();
        ASSERT_NE(go, nullptr) << expect[i].what;
        EXPECT_EQ(go->Name(), "Audio: hit") << expect[i].what;
        auto* src = go->GetComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        EXPECT_FLOAT_EQ(src->volume(), expect[i].volume) << expect[i].what;
        EXPECT_EQ(src->loop, expect[i].loop) << expect[i].what;
        EXPECT_EQ(src->isPlaying(), expect[i].playing) << expect[i].what;
    }
    EXPECT_TRUE(mm->isPlaying());
    // The name is the clip's own, not its path, and shows that PlayAssetBackground put the clip on
    // the music channel rather than on a pooled object.
    EXPECT_EQ(mm->audio->clip()->name(), "coin");
}

}  // namespace
