// AssetDecoderRegistry: turns the bytes of a bundle entry into an asset of a kind. The engine
// registers text, texture (PNG/JPEG) and bundle-manifest decoders; the content module
// registers the template decoder and the audio module the audio-clip decoder, each with the
// file-name suffixes its entries carry (".template.json", ".wav", ...). Those suffixes also
// decide what an "any" load yields: the decoder of the kind whose suffix matches the entry
// name (longest suffix wins), or the raw bytes when no suffix matches.
// Thread-safe: Register from the main thread at start-up; Find from any thread. Decoders run on
// the asset worker thread unless registered main-thread-only (then the bytes are read on the
// worker and the decoder runs on the main thread), so a decoder that builds scene objects must
// say so.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine::assets {

struct AssetSource {
    std::string bundle;  // bundle name, for messages
    std::string entry;   // entry name inside the bundle
    std::string name;    // the asset name as asked for
    std::span<const std::uint8_t> bytes;
};

// Returns the asset, or null with `error` set to a one-line reason (no bundle/entry prefix:
// the caller adds it).
using AssetDecoder = std::function<AssetPtr(const AssetSource&, std::string& error)>;

struct DecoderInfo {
    AssetDecoder decode;
    std::vector<std::string> suffixes;  // lower-case, e.g. ".png"
    bool mainThreadOnly = false;
};

class AssetDecoderRegistry {
public:
    // A registry with the engine's own decoders.
    AssetDecoderRegistry();
    // The process-wide registry the bundles use unless given another.
    static AssetDecoderRegistry& Default();

    // Replaces any decoder of that kind. Kind Any cannot be registered (it is "by suffix").
    void Register(AssetKind kind, AssetDecoder decoder, std::vector<std::string> suffixes = {},
                  bool mainThreadOnly = false);
    std::optional<DecoderInfo> Find(AssetKind kind) const;
    // The kind whose suffix matches the entry name (case-insensitive), or Any.
    AssetKind KindForEntry(const std::string& entryName) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<AssetKind, DecoderInfo>> decoders_;
};

}  // namespace engine::assets
