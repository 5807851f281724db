// Script surface of the engine's cameras, animation and audio: Camera, Animator, Animation,
// AudioSource, AudioListener, AudioClip. Components are weak (null once destroyed); clips are
// shared: a script's reference keeps one alive. Textures and sprites are in ImageBindings.cpp,
// the asset types the resource manager hands out beside it (ResourceManager_lua.cpp).
#include <algorithm>
#include <cmath>
#include <span>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/ui/Camera.h"
#include "lua/engine/EngineBindings.h"
#include "lua/engine/ScriptTypes.h"

namespace lua {
namespace {

using namespace engine;

void BindCamera(Binder& b) {
    // Bound just ahead of Camera, whose clearFlags field carries this enum.
    b.Enum<Camera::ClearFlags>("CameraClearFlags")
        .Value("Skybox", Camera::ClearFlags::Skybox)
        .Value("SolidColor", Camera::ClearFlags::SolidColor)
        .Value("Depth", Camera::ClearFlags::Depth)
        .Value("Nothing", Camera::ClearFlags::Nothing);
    // main looks up the engine on each read, so it throws when none is running. The aspect setter
    // stores any value not above 0, NaN included, as 0: -2 becomes 0 while 1.5 stays 1.5, so
    // scripts cannot leave a negative override.
    b.Class<Camera>("Camera")
        .Base<Behaviour>()
        .StaticProperty("main", [] { return Camera::Main(CurrentEngine()); })
        .Field("rect", &Camera::rect)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property("pixelRect", &Camera::PixelRect)
        .Property("aspect", &Camera::Aspect, [](Camera& c, float a) { c.aspectOverride = a > 0 ? a : 0.f; })
        .Method<&Camera::ResetAspect>("ResetAspect")
        .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
        .Method("CopyFrom", [](Camera& c, const Camera& other) { c.CopyFrom(other); });
    // Files an adder under Camera's ClassInfo. AddComponentOfType tries that table first; without
    // the entry the request would go on to the content registry and depend on a type of that name
    // being there.
    Addable<Camera>();
}

void BindAnimation(Binder& b) {
    using anim::Animation;
    using anim::Animator;
    // The shorter Play forms leave the missing values to Animator. HasState takes the layer first
    // from scripts but hands it to the engine second, so keep the swap when editing.
    b.Class<Animator>("Animator")
        .Base<Behaviour>()
        .Field("speed", &Animator::speed)
        .Property("layerCount", &Animator::layerCount)
        .Method("Play", [](Animator& a, const std::string& s) { a.Play(s); })
        .Method("Play", [](Animator& a, const std::string& s, int layer) { a.Play(s, layer); })
        .Method("Play", [](Animator& a, const std::string& s, int layer, float t) { a.Play(s, layer, t); })
        .Method("HasState", [](const Animator& a, int layer, const std::string& s) { return a.HasState(s, layer); })
        .Method("GetCurrentAnimatorStateInfo", [](const Animator& a, int layer) {
            // Layers count from 0: with a layerCount of 2, the values 0 and 1 pass while 2 and -1
            // throw. Testing first means the query below gets only an existing layer.
            if (layer < 0 || layer >= a.layerCount())
                throw Error("layer " + std::to_string(layer) + " out of range (the animator has " +
                            std::to_string(a.layerCount()) + ")");
            return a.GetCurrentAnimatorStateInfo(layer);
        })
        .Method("Update", [](Animator& a, float dt) { a.Advance(dt); });
    Addable<Animator>();

    // clip reads and writes defaultClip, which scripts see as a name rather than a clip object.
    // The property isPlaying and the method IsPlaying, which takes a clip name, are separate
    // members told apart only by the case of their first letter.
    b.Class<Animation>("Animation")
        .Base<Behaviour>()
        .Field("playAutomatically", &Animation::playAutomatically)
        .Property("clip", [](const Animation& a) { return a.defaultClip; }, [](Animation& a, std::string c) { a.defaultClip = std::move(c); })
        .Property("isPlaying", [](const Animation& a) { return a.isPlaying(); })
        .Property("clipCount", [](const Animation& a) { return static_cast<int>(a.ClipCount()); })
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Play", [](Animation& a, const std::string& name) { return a.Play(name); })
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("Stop", [](Animation& a, const std::string& name) { a.Stop(name); })
        .Method("IsPlaying", [](const Animation& a, const std::string& name) { return a.IsPlaying(name); })
        .Method("AddClip", [](Animation& a, std::string name, float length) {
            // Written as a negated >= so that NaN is refused too: NaN >= 0 is false, while a plain
            // length < 0 test would let it through. A length of 0 is accepted.
            if (!(length >= 0)) throw Error("a clip's length must be 0 or more");
            a.AddClip(std::move(name), length);
        })
        .Method<&Animation::Sample>("Sample");
    Addable<Animation>();
}

void BindAudio(Binder& b) {
    using audio::AudioClip;
    using audio::AudioListener;
    using audio::AudioSource;
    // samples is the frame count turned into a double, exact for whole numbers up to 2^53.
    // loadState has just two outcomes, decided by loaded() at the moment of the read.
    b.Class<AudioClip>("AudioClip")
        .Property("name", [](const AudioClip& c) { return c.name(); }, [](AudioClip& c, std::string n) { c.setName(std::move(n)); })
        .Property("length", &AudioClip::length)
        .Property("samples", [](const AudioClip& c) { return static_cast<double>(c.frames()); })
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency)
        .Property("loadState", [](const AudioClip& c) { return c.loaded() ? std::string("Loaded") : std::string("Unloaded"); })
        .Method<&AudioClip::UnloadAudioData>("UnloadAudioData")
        .Static("Create", [](std::string name, double lengthSeconds) {
            // The first half stops negative lengths and NaN, the second anything over an hour,
            // infinity included. Both ends are allowed: 0 and 3600 pass, 3600.5 throws.
            if (!(lengthSeconds >= 0) || lengthSeconds > 3600) throw Error("the length must be 0..3600 seconds");
            return AudioClip::Silent(std::move(name), lengthSeconds);
        });

    // volume, pitch, priority and time go through setters, so AudioSource handles each change
    // itself; loop, mute and playOnAwake are bound straight to the member.
    b.Class<AudioSource>("AudioSource")
        .Base<Behaviour>()
        .Property("clip", [](const AudioSource& s) { return s.clip(); }, [](AudioSource& s, audio::AudioClipPtr c) { s.SetClip(std::move(c)); })
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
        .Property("priority", &AudioSource::priority, &AudioSource::SetPriority)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::Stop>("Stop")
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::UnPause>("UnPause")
        .Method("PlayOneShot", [](AudioSource& s, audio::AudioClipPtr c) {
            // Turns a nil clip into a Lua error before the source is asked to play anything.
            if (!c) throw Error("the clip is nil");
            s.PlayOneShot(std::move(c));
        })
        .Method("PlayOneShot", [](AudioSource& s, audio::AudioClipPtr c, float scale) {
            // The two overloads share no code, so a change to the nil rule has to be made in both.
            if (!c) throw Error("the clip is nil");
            s.PlayOneShot(std::move(c), scale);
        });
    Addable<AudioSource>();

    // pause and volume go to the current engine, not to a listener instance, so scripts can use
    // them without holding an AudioListener.
    b.Class<AudioListener>("AudioListener")
        .Base<Behaviour>()
        .StaticProperty("pause", [] { return AudioListener::Paused(CurrentEngine()); },
                        [](bool p) { AudioListener::SetPause(CurrentEngine(), p); })
        .StaticProperty("volume", [] { return AudioListener::Volume(CurrentEngine()); },
                        [](float v) { AudioListener::SetVolume(CurrentEngine(), v); });
    Addable<AudioListener>();
}

}  // namespace

// Can run again for another Binder: adders are keyed by class, so a repeat replaces an entry with
// an equivalent one.
void OpenMediaBindings(Binder& b) {
    BindCamera(b);
    BindAnimation(b);
    BindAudio(b);
}

}  // namespace lua
