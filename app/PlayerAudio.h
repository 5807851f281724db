// PlayerAudio: the player's choice of audio output (--audio-out, --audio). Main thread, once the
// engine exists and before the first frame.
#pragma once

#include <string>

#include "PlayerOptions.h"
#include "engine/core/Engine.h"

namespace player {

// Installs the output the options ask for. Returns "" or why the run cannot start (a WAV file
// that cannot be written). A missing sound device is not an error: one warning, null output.
std::string ApplyAudioOptions(engine::Engine& engine, const PlayerOptions& options);

}  // namespace player
