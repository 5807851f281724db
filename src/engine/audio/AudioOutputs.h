// Output back-ends of the mix behind AudioOutput: a WAV file recorder (16-bit PCM stereo, the
// whole session) and a sound device through SDL2's audio. SDL2 rather than OpenAL Soft: the
// project already lists SDL2 for drawing, its queue API takes a block produced on the main
// thread per frame without a callback thread, and its "dummy" driver runs in CI.
// The null output (AudioOutput itself) stays the default: tests and headless runs mix nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"

namespace engine::audio {

inline constexpr int kDefaultMixRate = 48000;

class WavFileOutput : public AudioOutput {
public:
    // Creates (replaces) the file. Null with *error naming the path when it cannot be written.
    static std::unique_ptr<WavFileOutput> Open(const std::string& path, int rate, std::string* error);
    ~WavFileOutput() override;

    int MixRate() const override { return rate_; }
    void WriteMix(const float* stereo, std::size_t frames) override;
    std::uint64_t FramesWritten() const { return frames_; }
    // Flushes and closes; the header is kept current after every block, so a run that is killed
    // still leaves a valid file of what was written.
    void Close();

private:
    WavFileOutput(std::FILE* f, std::string path, int rate) : file_(f), path_(std::move(path)), rate_(rate) {}
    void WriteHeader();
    std::FILE* file_;
    std::string path_;
    int rate_;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
    std::vector<std::int16_t> pcm_;
};

// The default sound device through SDL2 (stereo float at 48 kHz). Null, with *warning saying why,
// when SDL has no audio driver or no device; the caller keeps the null output then.
std::unique_ptr<AudioOutput> OpenDeviceOutput(std::string* warning);

}  // namespace engine::audio
