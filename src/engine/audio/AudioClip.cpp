// AudioClip storage. frames_ is fixed at construction; unloading only drops the sample buffer.
#include "engine/audio/AudioClip.h"

namespace engine::audio {

// Builds clips either from decoded samples or as silence that has a length but no data. The frame
// count is taken from the vector before it is moved into samples_, which works because frames_ is
// declared ahead of samples_.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      channels_(channels > 0 ? channels : 1),
      frequency_(frequency > 0 ? frequency : 1),
      frames_(static_cast<std::int64_t>(samples.size()) / (channels > 0 ? channels : 1)),
      samples_(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, double lengthSeconds, int frequency,
                                             int channels) {
    auto clip = std::make_shared<AudioClip>(std::move(name), channels, frequency,
                                            std::vector<std::int16_t>{});
    // Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050. Zero, negative and NaN lengths
    // give 0.
    clip->frames_ = lengthSeconds > 0 ? static_cast<std::int64_t>(lengthSeconds * clip->frequency_ + 0.5) : 0;
    clip->loaded_ = false;
    return clip;
}

void AudioClip::UnloadAudioData() {
    samples_.clear();
    samples_.shrink_to_fit();
    loaded_ = false;
}

}  // namespace engine::audio
