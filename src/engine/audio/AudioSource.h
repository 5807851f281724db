// AudioSource and AudioListener: the audio model and its mix. A source plays one clip (looping or
// not) plus any number of one-shots; playback advances with the unscaled frame delta × |pitch|
// at the start of every frame (audio is not slowed by the time scale), and a non-looping source
// stops by itself once its clip's length has played. At the same point of the frame, when the
// engine's AudioOutput asks for a mix (a WAV file, a device: AudioOutputs.h), every playing
// source adds the frame's worth of its clips into one stereo float block at the output's rate
// (volume, mute, pitch, loop, the listener's volume; silence while the listener's global pause
// holds). The null output (default) asks for none, so tests and headless runs mix nothing.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

namespace engine::audio {

class AudioSource;

// Where playback is heard. The null output ignores everything and wants no mix.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void OnPlay(const AudioSource&, const AudioClip&, bool /*oneShot*/) {}
    virtual void OnStop(const AudioSource&) {}
    // Sample rate the output takes the mix at; 0: no mix is made.
    virtual int MixRate() const { return 0; }
    // The next block of the mix, in time order: interleaved stereo floats, nominally -1..1 and
    // not clipped (the output clips).
    virtual void WriteMix(const float* /*stereo*/, std::size_t /*frames*/) {}
};

class AudioSource : public Behaviour {
public:
    const AudioClipPtr& clip() const { return clip_; }
    // Changing the clip stops playback of the previous one.
    void SetClip(AudioClipPtr c);
    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float p);   // clamped to -3..3
    int priority() const { return priority_; }
    void SetPriority(int p);  // clamped to 0..256
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;

    void Play();
    void Stop();   // the clip and every one-shot
    void Pause();
    void UnPause();
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.f);
    bool isPlaying() const;
    // Seconds into the clip; setting is clamped to the clip's length.
    double time() const { return time_; }
    void SetTime(double t);
    // What an output would mix: 0 when muted, else volume × the listener's volume.
    float EffectiveVolume() const;
    std::size_t OneShotCount() const { return oneShots_.size(); }

    // Advances playback; called by the engine's audio service once per frame.
    void Advance(double dt);
    // Adds the next `frames` output frames of this source (clip and one-shots, from their current
    // positions) into `stereo`; `listenerVolume` scales everything. Nothing when muted, paused
    // or stopped. Called by the audio service before Advance.
    void Render(float* stereo, std::size_t frames, int rate, float listenerVolume) const;

    void OnEnable() override;
    void OnDisable() override;
    void Awake() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    struct OneShot {
        AudioClipPtr clip;
        float volumeScale;
        double time;
    };
    AudioClipPtr clip_;
    float volume_ = 1.f;
    float pitch_ = 1.f;
    int priority_ = 128;
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0;
    std::vector<OneShot> oneShots_;
};

class AudioListener : public Behaviour {
public:
    // The engine-wide pause of all audio, and the master volume.
    static void SetPause(Engine& engine, bool paused);
    static bool Paused(Engine& engine);
    static void SetVolume(Engine& engine, float volume);
    static float Volume(Engine& engine);
    // Replaces the output (null restores the null output).
    static void SetOutput(Engine& engine, std::unique_ptr<AudioOutput> output);

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace engine::audio
