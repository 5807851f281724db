// AudioMixer: the mixing kernel. Adds a clip's 16-bit samples, from a position and at a speed
// (pitch), into an interleaved stereo float block at the output's rate: linear interpolation
// between sample frames, mono spread to both channels, channels beyond two ignored, loop
// wrapping, a non-looping clip ending where its data ends. No allocation, no locking; the audio
// service calls it once per source per frame on the main thread.
#pragma once

#include <cstddef>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

struct MixParams {
    double startSeconds = 0;  // position in the clip
    double speed = 1;         // clip seconds per output second (|pitch|)
    bool loop = false;
    float gain = 1;           // linear; 1 keeps the sample's level
};

// Adds `frames` output frames of `clip` into `stereo` (2 floats a frame). Unloaded or empty
// clips, a zero gain or a zero speed add nothing.
void MixClip(const AudioClip& clip, const MixParams& p, float* stereo, std::size_t frames, int outputRate);

}  // namespace engine::audio
