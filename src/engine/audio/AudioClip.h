// AudioClip: a decoded sound with a name and a length. Holds 16-bit interleaved samples while its
// data is loaded; UnloadAudioData() frees them and keeps name, length and format, so sources that
// still hold the clip keep timing correctly on the null output. Main thread only, like all audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class AudioClip {
public:
    AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);
    // A clip without sample data (tests, placeholders): `lengthSeconds` of silence.
    static std::shared_ptr<AudioClip> Silent(std::string name, double lengthSeconds,
                                             int frequency = 44100, int channels = 1);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Seconds; frames ÷ frequency.
    double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
    std::int64_t frames() const { return frames_; }  // samples per channel
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }

    bool loaded() const { return loaded_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    void UnloadAudioData();

private:
    std::string name_;
    int channels_;
    int frequency_;
    std::int64_t frames_;
    bool loaded_ = true;
    std::vector<std::int16_t> samples_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine::audio
