// The audio service (one per engine: the source list, the global pause, the output) and the
// playback arithmetic. Sources register when they awake and leave when destroyed; the frame hook
// walks handles, so a source destroyed during the walk is skipped.
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {

class AudioService {
public:
    explicit AudioService(Engine& e) : engine_(e), output_(std::make_unique<AudioOutput>()) {
        hook_ = e.AddFrameHook(FramePhase::FrameStart, [this] { Tick(); });
    }
    // The hook's lambda captures this, so it must not outlive the service.
    ~AudioService() { engine_.RemoveFrameHook(hook_); }

    void Add(AudioSource* s) { sources_.emplace_back(s); }
    // Also sweeps out handles whose source is already gone.
    void Remove(AudioSource* s) {
        sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                      [&](const Handle<AudioSource>& h) { return !h || h.Get() == s; }),
                       sources_.end());
    }
    bool paused = false;
    float volume = 1.f;
    AudioOutput& Output() { return *output_; }
    // Null is replaced by a plain AudioOutput, so output_ can be dereferenced without a check.
    void SetOutput(std::unique_ptr<AudioOutput> o) { output_ = o ? std::move(o) : std::make_unique<AudioOutput>(); }

private:
    void Tick() {
        const double dt = engine_.GetTime().UnscaledDeltaTime();
        // Mixing comes before advancing, so the block starts at the positions the sources held
        // before this frame's step. It also comes before the pause check, which lets a paused
        // engine still send silence.
        Mix(dt);
        if (paused) return;
        // Advance can call OnStop on the output, and code there may add or remove sources; walking
        // a copy keeps the iterators valid.
        auto copy = sources_;
        for (auto& h : copy)
            if (AudioSource* s = h.Get()) s->Advance(dt);
    }
    // The frame's share of the mix: dt × rate frames, the fractions carried over so the stream's
    // length follows the clock exactly. While paused the output gets silence of the same length.
    void Mix(double dt) {
        const int rate = output_->MixRate();
        if (rate <= 0 || !(dt > 0)) return;
        // At 48000 Hz a step of 1/144 s is worth 333.33 frames: two blocks of 333 are followed by
        // one of 334, once the carried thirds add up.
        carry_ += dt * rate;
        // The clock's steps are binary fractions: 1/60 s at 48 kHz is 799.99999...; a frame that
        // close to whole counts as whole (the carry goes a hair negative, never drifts).
        const auto frames = static_cast<std::size_t>(carry_ + 1e-6);
        carry_ -= static_cast<double>(frames);
        if (frames == 0) return;
        // Zeroed each time because sources add into the block; when paused, these zeros are the
        // silence that is written.
        block_.assign(frames * 2, 0.f);
        if (!paused)
            for (auto& h : sources_)
                if (AudioSource* s = h.Get()) s->Render(block_.data(), frames, rate, volume);
        output_->WriteMix(block_.data(), frames);
    }
    Engine& engine_;
    Engine::HookId hook_ = 0;
    std::vector<Handle<AudioSource>> sources_;
    std::unique_ptr<AudioOutput> output_;
    double carry_ = 0;
    std::vector<float> block_;
};

// Creates the service on first use. Callers that only read or unregister use Get instead, so they
// do not create one.
AudioService& Service(Engine& e) {
    if (auto* s = e.GetServices().Get<AudioService>()) return *s;
    return e.GetServices().Emplace<AudioService>(e);
}

}  // namespace

void AudioSource::SetClip(AudioClipPtr c) {
    // Setting the same clip again leaves playback and position untouched.
    if (c == clip_) return;
    if (playing_) Stop();
    clip_ = std::move(c);
    time_ = 0;
}

void AudioSource::SetVolume(float v) { volume_ = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
// A negative pitch is stored as given, but Advance and Render use its absolute value, so playback
// runs forward at that speed.
void AudioSource::SetPitch(float p) { pitch_ = std::isfinite(p) ? std::clamp(p, -3.f, 3.f) : 1.f; }
void AudioSource::SetPriority(int p) { priority_ = std::clamp(p, 0, 256); }

void AudioSource::Play() {
    if (!clip_) return;  // nothing to play; not an error (scripts play optional clips)
    // Before Awake the call is accepted and the state is kept; once awake, a disabled or inactive
    // source ignores it.
    if (IsAwake() && !IsActiveAndEnabled()) return;
    // Playing again restarts from the beginning, and also ends a pause.
    time_ = 0;
    playing_ = true;
    paused_ = false;
    Service(GetEngine()).Output().OnPlay(*this, *clip_, false);
}

void AudioSource::Stop() {
    // Taken before the state is cleared, so the output hears of a stop only if something was
    // playing.
    const bool was = playing_ || !oneShots_.empty();
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
    if (was) Service(GetEngine()).Output().OnStop(*this);
}

// Holds the clip only: one-shots ignore paused_ and go on advancing and sounding.
void AudioSource::Pause() { if (playing_) paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(AudioClipPtr c, float volumeScale) {
    if (!c || !IsActiveAndEnabled()) return;
    // A scale above 1 is kept, so a one-shot can be louder than its source; negative or non-finite
    // scales become 0.
    oneShots_.push_back({c, std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f, 0.0});
    Service(GetEngine()).Output().OnPlay(*this, *c, true);
}

bool AudioSource::isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }

void AudioSource::SetTime(double t) {
    // Without a clip the length is 0, so every position becomes 0.
    const double len = clip_ ? clip_->length() : 0.0;
    time_ = std::isfinite(t) ? std::clamp(t, 0.0, len) : 0.0;
}

float AudioSource::EffectiveVolume() const {
    return mute ? 0.f : volume_ * AudioListener::Volume(GetEngine());
}

void AudioSource::Advance(double dt) {
    if (!(dt > 0)) return;
    const double rate = std::fabs(static_cast<double>(pitch_));
    // One-shots share this step, so a pitch of 0 freezes them together with the clip.
    const double step = dt * rate;
    if (playing_ && !paused_ && clip_) {
        const double len = clip_->length();
        time_ += step;
        if (time_ >= len) {
            // A clip of zero length stops even when looping, since fmod by 0 would give NaN.
            if (loop && len > 0) {
                // Keeps the overshoot so loops stay in time: in a 2 s clip, 1.9 s plus a step of
                // 0.3 s lands on 0.2 s.
                time_ = std::fmod(time_, len);
            } else {
                playing_ = false;
                time_ = 0;
                // While one-shots are still sounding the stop is not reported here; the check
                // after their removal reports it when the last one ends.
                if (oneShots_.empty()) Service(GetEngine()).Output().OnStop(*this);
            }
        }
    }
    if (!oneShots_.empty()) {
        for (OneShot& o : oneShots_) o.time += step;
        oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                       [](const OneShot& o) { return o.time >= o.clip->length(); }),
                        oneShots_.end());
        if (oneShots_.empty() && !playing_) Service(GetEngine()).Output().OnStop(*this);
    }
}

void AudioSource::Render(float* stereo, std::size_t frames, int rate, float listenerVolume) const {
    if (mute) return;
    const float gain = volume_ * listenerVolume;
    const double speed = std::fabs(static_cast<double>(pitch_));
    if (playing_ && !paused_ && clip_) MixClip(*clip_, {time_, speed, loop, gain}, stereo, frames, rate);
    // One-shots never loop, whatever the source's loop flag says, and their own scale multiplies
    // the source's gain.
    for (const OneShot& o : oneShots_) MixClip(*o.clip, {o.time, speed, false, gain * o.volumeScale}, stereo, frames, rate);
}

void AudioSource::Awake() { Service(GetEngine()).Add(this); }
void AudioSource::OnDestroy() {
    // Get rather than Service, so that destroying a source never creates the service.
    if (auto* s = GetEngine().GetServices().Get<AudioService>()) s->Remove(this);
}

// Tied to enabling, not to Awake: since OnDisable stops and rewinds, enabling the source again
// starts the clip from the beginning.
void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    if (playing_ || !oneShots_.empty()) Stop();
}

void AudioListener::SetPause(Engine& e, bool paused) { Service(e).paused = paused; }
bool AudioListener::Paused(Engine& e) {
    auto* s = e.GetServices().Get<AudioService>();
    return s && s->paused;
}
// A non-finite master volume falls back to full, whereas a source's own volume falls back to 0.
void AudioListener::SetVolume(Engine& e, float v) { Service(e).volume = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f; }
float AudioListener::Volume(Engine& e) {
    auto* s = e.GetServices().Get<AudioService>();
    return s ? s->volume : 1.f;
}
void AudioListener::SetOutput(Engine& e, std::unique_ptr<AudioOutput> o) { Service(e).SetOutput(std::move(o)); }

}  // namespace engine::audio
