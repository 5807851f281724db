// Written by hand: no library in the project mixes into a caller's buffer at a given position and
// speed (SDL's mixer helpers work on whole device streams); the kernel is a few lines.
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::audio {

void MixClip(const AudioClip& clip, const MixParams& p, float* stereo, std::size_t frames, int outputRate) {
    const std::int64_t n = clip.frames();
    const int ch = clip.channels();
    const auto& s = clip.samples();
    if (!clip.loaded() || n <= 0 || ch <= 0 || outputRate <= 0 || !(p.gain != 0) || !(p.speed > 0)) return;
    if (static_cast<std::int64_t>(s.size()) < n * ch) return;  // a clip whose data is short plays nothing
    const double step = p.speed * clip.frequency() / outputRate;
    double pos = p.startSeconds * clip.frequency();
    if (!(pos >= 0)) pos = 0;
    if (p.loop) pos = std::fmod(pos, static_cast<double>(n));
    const float k = p.gain / 32768.f;
    const int right = ch > 1 ? 1 : 0;
    // Positions come from summed frame times (binary fractions): within a millionth of a sample
    // frame of a whole one counts as whole.
    if (std::fabs(pos - std::round(pos)) < 1e-6) pos = std::round(pos);
    if (step == 1.0 && pos == std::floor(pos)) {
        // The common case (clip at the output's rate, pitch 1): whole runs up to the clip's end,
        // no interpolation, a loop the compiler vectorizes.
        auto at = static_cast<std::int64_t>(pos);
        std::size_t i = 0;
        while (i < frames) {
            if (at >= n) {
                if (!p.loop) return;
                at = 0;
            }
            const std::size_t run = std::min<std::size_t>(frames - i, static_cast<std::size_t>(n - at));
            const std::int16_t* src = &s[static_cast<std::size_t>(at * ch)];
            float* dst = stereo + 2 * i;
            if (ch == 1) {
                for (std::size_t j = 0; j < run; ++j) {
                    const float v = src[j] * k;
                    dst[2 * j] += v;
                    dst[2 * j + 1] += v;
                }
            } else {
                for (std::size_t j = 0; j < run; ++j) {
                    dst[2 * j] += src[j * ch] * k;
                    dst[2 * j + 1] += src[j * ch + right] * k;
                }
            }
            i += run;
            at += static_cast<std::int64_t>(run);
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        if (pos >= static_cast<double>(n)) {
            if (!p.loop) return;
            pos = std::fmod(pos, static_cast<double>(n));
        }
        const auto i0 = static_cast<std::int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        std::int64_t i1 = i0 + 1;
        if (i1 >= n) i1 = p.loop ? 0 : i0;
        const std::int16_t* a = &s[static_cast<std::size_t>(i0 * ch)];
        const std::int16_t* b = &s[static_cast<std::size_t>(i1 * ch)];
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = a[right] + (b[right] - a[right]) * frac;
        stereo[2 * i] += l * k;
        stereo[2 * i + 1] += r * k;
        pos += step;
    }
}

}  // namespace engine::audio
