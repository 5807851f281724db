/*
 * Turns the audio options into at most one SetOutput call; when neither a file nor the device is
 * chosen, the engine keeps the output it has.
 */
#include "PlayerAudio.h"

#include "engine/audio/AudioOutputs.h"
#include "engine/log/LogStream.h"

namespace player {

std::string ApplyAudioOptions(engine::Engine& e, const PlayerOptions& o) {
    using namespace engine::audio;
    // Only "device" conflicts with a file: "--audio null" beside --audio-out is accepted and the
    // file is written.
    if (!o.audioOut.empty() && o.audioMode == "device") return "--audio-out and --audio device cannot be used together";
    if (!o.audioOut.empty()) {
        std::string error;
        auto wav = WavFileOutput::Open(o.audioOut, kDefaultMixRate, &error);
        if (!wav) return error;
        AudioListener::SetOutput(e, std::move(wav));
        return {};
    }
    if (o.audioMode == "device") {
        std::string warning;
        if (auto dev = OpenDeviceOutput(&warning)) {
            AudioListener::SetOutput(e, std::move(dev));
        } else {
            engine::Log().Warning("audio: " + warning + "; playing into the null output");
        }
    }
    return {};
}

}  // namespace player
