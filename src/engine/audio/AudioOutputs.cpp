/*
 * Delivers the stereo float mix in two ways: as a 16-bit WAV file, or through SDL's audio queue to
 * a sound device. The rate each output reports decides how many frames it is handed, and each
 * WriteMix clamps samples to -1..1 and turns non-finite ones into silence. The WAV side appends a
 * block and then rewrites its header, so the sizes follow the data.
 */
#include "engine/audio/AudioOutputs.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log/LogStream.h"

namespace engine::audio {
namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// RIFF sizes are 32-bit: the data chunk stops growing just below 4 GiB.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

std::unique_ptr<WavFileOutput> WavFileOutput::Open(const std::string& path, int rate, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        if (error) *error = path + ": cannot be written";
        return nullptr;
    }
    std::unique_ptr<WavFileOutput> out(new WavFileOutput(f, path, rate > 0 ? rate : kDefaultMixRate));
    // The header goes out before any samples: it occupies the first 44 bytes, and WriteMix appends
    // behind it.
    out->WriteHeader();
    return out;
}

WavFileOutput::~WavFileOutput() { Close(); }

void WavFileOutput::WriteHeader() {
    std::uint8_t h[44];
    // One frame is two 16-bit samples, 4 bytes. The cast cannot truncate because WriteMix refuses
    // blocks that would pass kMaxDataBytes.
    const std::uint32_t data = static_cast<std::uint32_t>(frames_ * 4);
    std::copy_n("RIFF", 4, h);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    Put32(h + 4, 36 + data);
    std::copy_n("WAVEfmt ", 8, h + 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 2);
    Put32(h + 24, static_cast<std::uint32_t>(rate_));
    Put32(h + 28, static_cast<std::uint32_t>(rate_) * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    Put32(h + 40, data);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    // Back to the end, or the next block would overwrite the start of the samples.
    std::fseek(file_, 0, SEEK_END);
}

void WavFileOutput::WriteMix(const float* stereo, std::size_t frames) {
    if (file_ == nullptr || failed_ || frames == 0) return;
    if ((frames_ + frames) * 4 > kMaxDataBytes) {
        failed_ = true;
        Log().Warning("audio: " + path_ + " reached the WAV size limit; the rest of the session is not recorded");
        return;
    }
    pcm_.resize(frames * 2);
    for (std::size_t i = 0; i < frames * 2; ++i) {
        const float v = std::isfinite(stereo[i]) ? std::clamp(stereo[i], -1.f, 1.f) : 0.f;
        // Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767, so both signs are symmetric and
        // nothing overflows 16 bits.
        pcm_[i] = static_cast<std::int16_t>(std::lround(v * 32767.f));
    }
    // Samples are written little-endian, as the file format wants (x86 and ARM hosts).
    if (std::fwrite(pcm_.data(), sizeof(std::int16_t), pcm_.size(), file_) != pcm_.size()) {
        failed_ = true;
        Log().Error("audio: writing " + path_ + " failed; the recording stops here");
        return;
    }
    // Counted only after a complete write, so after a failed one the header still describes the
    // last whole block.
    frames_ += frames;
    WriteHeader();
}

void WavFileOutput::Close() {
    // Makes a second call harmless: the destructor closes again after an explicit Close.
    if (file_ == nullptr) return;
    WriteHeader();
    std::fclose(file_);
    file_ = nullptr;
}

namespace {

class DeviceOutput : public AudioOutput {
public:
    DeviceOutput(SDL_AudioDeviceID dev, int rate) : dev_(dev), rate_(rate) {}
    ~DeviceOutput() override {
        SDL_CloseAudioDevice(dev_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    int MixRate() const override { return rate_; }
    // A queued frame is 8 bytes (two floats), so at 48000 Hz the limit is 48000 * 8 / 2 = 192000
    // bytes.
    void WriteMix(const float* stereo, std::size_t frames) override {
        // More than half a second queued means the frames run ahead of the device: drop this
        // block rather than let the delay grow.
        if (SDL_GetQueuedAudioSize(dev_) > static_cast<Uint32>(rate_) * 8 / 2) return;
        buf_.assign(stereo, stereo + frames * 2);
        for (float& v : buf_) v = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
        SDL_QueueAudio(dev_, buf_.data(), static_cast<Uint32>(buf_.size() * sizeof(float)));
    }

private:
    SDL_AudioDeviceID dev_;
    int rate_;
    std::vector<float> buf_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOutput(std::string* warning) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (warning) *warning = std::string("no audio driver (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kDefaultMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // With no format changes allowed, SDL converts for the hardware itself, so blocks can stay
    // stereo float.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        if (warning) *warning = std::string("no audio device (") + SDL_GetError() + ")";
        // Balances the init above; on success the DeviceOutput destructor does this instead.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; queued audio would not play without this.
    SDL_PauseAudioDevice(dev, 0);
    return std::make_unique<DeviceOutput>(dev, have.freq > 0 ? have.freq : kDefaultMixRate);
}

}  // namespace engine::audio
