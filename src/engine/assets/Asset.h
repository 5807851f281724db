// Asset: what a bundle hands out. The base carries the name and the kind; each kind has its own
// subclass (raw bytes, text, texture, bundle manifest here; templates and audio clips come from
// the decoders the content and audio modules register, see AssetDecoders.h). Assets are shared:
// a bundle keeps the ones it loaded until it is unloaded, and unloading "with loaded assets"
// releases them (IsReleased() turns true and their payload is freed) even while others still
// hold a pointer, which is how a destroyed engine object looks to its holders.
// Created on any thread by a decoder; used and released on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Texture.h"

namespace engine::assets {

enum class AssetKind { Any, Template, Texture, Text, AudioClip, BundleManifest };

const char* AssetKindName(AssetKind kind);

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& Name() const { return name_; }
    AssetKind Kind() const { return kind_; }
    // The bundle entry it came from ("ui/button.png"); empty for assets made in code.
    const std::string& EntryName() const { return entry_; }
    void SetEntryName(std::string e) { entry_ = std::move(e); }

    // Frees the payload; the asset then reads as destroyed. Idempotent.
    void Release() {
        if (!released_) {
            released_ = true;
            OnRelease();
        }
    }
    bool IsReleased() const { return released_; }

protected:
    Asset(AssetKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual void OnRelease() {}

private:
    AssetKind kind_;
    std::string name_;
    std::string entry_;
    bool released_ = false;
};

using AssetPtr = std::shared_ptr<Asset>;

// The bytes of an entry no decoder claims ("any" of an unknown type).
class RawAsset : public Asset {
public:
    RawAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Asset(AssetKind::Any, std::move(name)), bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> bytes;

protected:
    void OnRelease() override { std::vector<std::uint8_t>().swap(bytes); }
};

// A text asset: the bytes exactly as stored, and the text (the same bytes without a leading
// UTF-8 byte-order mark).
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes);
    const std::string& Text() const { return text_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

protected:
    void OnRelease() override;

private:
    std::vector<std::uint8_t> bytes_;
    std::string text_;
};

class TextureAsset : public Asset {
public:
    TextureAsset(std::string name, image::TexturePtr tex)
        : Asset(AssetKind::Texture, std::move(name)), texture_(std::move(tex)) {}
    const image::TexturePtr& Texture() const { return texture_; }

protected:
    void OnRelease() override {
        if (texture_) texture_->Release();
    }

private:
    image::TexturePtr texture_;
};

// For decoders that produce a type of their own without deriving from Asset.
template <class T>
class PayloadAsset : public Asset {
public:
    PayloadAsset(AssetKind kind, std::string name, std::shared_ptr<T> value)
        : Asset(kind, std::move(name)), value_(std::move(value)) {}
    const std::shared_ptr<T>& Value() const { return value_; }

protected:
    void OnRelease() override { value_.reset(); }

private:
    std::shared_ptr<T> value_;
};

}  // namespace engine::assets
