// Registration of the engine's own component types (UI, camera, animation, audio, transforms)
// with their content fields, and of the content decoders with the bundle decoder registry.
// ComponentRegistry::Global() registers the engine types on first use; a registry made by hand
// (tests) calls RegisterEngineTypes itself.
#pragma once

#include "engine/assets/AssetDecoders.h"
#include "engine/content/ComponentRegistry.h"

namespace engine::content {

void RegisterEngineTypes(ComponentRegistry& registry);

// Registers the template decoder (".template.json", read against `registry`) and the audio clip
// decoder (".wav", ".ogg") with `decoders`. The player calls it once at start-up for
// AssetDecoderRegistry::Default().
void RegisterContentDecoders(assets::AssetDecoderRegistry& decoders, const ComponentRegistry* registry = nullptr);

// The asset a bundle hands out for an audio clip entry.
class AudioClipAsset : public assets::Asset {
public:
    AudioClipAsset(std::string name, audio::AudioClipPtr clip)
        : assets::Asset(assets::AssetKind::AudioClip, std::move(name)), clip_(std::move(clip)) {}
    const audio::AudioClipPtr& Clip() const { return clip_; }

protected:
    void OnRelease() override {
        if (clip_) clip_->UnloadAudioData();
    }

private:
    audio::AudioClipPtr clip_;
};

}  // namespace engine::content
