// Util's scene and image side on the engine's objects and the landed image codecs.
// [SECTION] lookup   [SECTION] image files   [SECTION] textures and sprites
#include "script/UtilScene.h"

#include <stdexcept>

#include "engine/core/RectTransform.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/SafePath.h"
#include "engine/log/LogStream.h"
#include "script/UtilData.h"

namespace AppFramework::UtilScene {

namespace img = engine::image;

// ---- [SECTION] lookup

engine::SceneObject* Child(const engine::Transform* go, std::string_view subnode) {
    if (!go) return nullptr;
    engine::Transform* t = go->Find(subnode);
    return t ? &t->GetSceneObject() : nullptr;
}

// Child accepts null, so an object without a parent gives null here with no extra test.
engine::SceneObject* Peer(const engine::Transform* go, std::string_view subnode) {
    return go ? Child(go->Parent(), subnode) : nullptr;
}

// The root's own name is not tested; GetSceneObject does that first. A match directly below `root`
// wins over deeper ones, but after that each branch is searched to its bottom before the next.
// With children A and C, where A/B/X and C/X both exist, a search for X returns A/B/X.
engine::Transform* FindChildTrans(const engine::Transform& root, std::string_view objName) {
    if (engine::Transform* t = root.Find(objName)) return t;
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
        if (engine::Transform* t = FindChildTrans(*root.GetChild(i), objName)) return t;
    return nullptr;
}

engine::Transform* GetSceneObject(const engine::Transform* root, std::string_view objName) {
    if (!root || objName.empty()) return nullptr;
    // The search takes a const root but hands out a mutable transform, as Find does, so the cast
    // is needed when the root itself is the answer.
    if (root->Name() == objName) return const_cast<engine::Transform*>(root);
    return FindChildTrans(*root, objName);
}

// The index is tested before it is decremented, so the unsigned counter is not used after wrapping
// below zero: three children are visited as 2, 1, 0, and an empty object skips the loop.
void ClearChildLastToFirst(const engine::Transform* go) {
    if (!go) return;
    // Destruction is deferred, so the count stays put while the loop runs.
    for (std::size_t i = go->ChildCount(); i-- > 0;)
        go->GetSceneObject().GetEngine().Destroy(go->GetChild(i)->GetSceneObject());
}

void ClearChildFirstToLast(const engine::Transform* go) {
    if (!go) return;
    // Counting upwards relies on the deferred destruction. If children left the list at once, the
    // rest would shift down and every second one would be skipped.
    for (std::size_t i = 0; i < go->ChildCount(); ++i)
        go->GetSceneObject().GetEngine().Destroy(go->GetChild(i)->GetSceneObject());
}

void RefreshRectHeight(engine::SceneObject* go, float height) {
    engine::RectTransform* rect = go ? go->GetRectTransform() : nullptr;
    if (!rect) return;
    // `k` counts rows, not children, so it advances only for active ones. With height 40 and three
    // children of which the middle one is inactive, the others get y = -20 and y = -60, and the
    // rectangle's height becomes 80.
    int k = 0;
    for (std::size_t i = 0; i < rect->ChildCount(); ++i) {
        engine::Transform* child = rect->GetChild(i);
        // An inactive child keeps its old position and leaves no gap. The layout has to be run
        // again after a child is shown or hidden.
        if (!child->GetSceneObject().ActiveSelf()) continue;
        engine::Vector3 p = child->LocalPosition();
        p.y = -height / 2 - static_cast<float>(k) * height;
        child->SetLocalPosition(p);
        ++k;
    }
    // Read back so that the width part is written unchanged.
    const engine::Vector2 size = rect->SizeDelta();
    rect->SetSizeDelta({size.x, static_cast<float>(k) * height});
}

// ---- [SECTION] image files

std::string FilePath(const std::string& base, const std::string& folderName, const std::string& fileName) {
    // The parts are joined without a separator, so `base` and `folderName` must bring their own:
    // "shots/" and "a.png" give "shots/a.png". The check below sees the joined name, which covers
    // both script-supplied parts; `base` is the caller's and is not checked.
    const std::string rel = folderName + fileName;
    // Scripts name files below the data folder; a name that climbs out of it is refused.
    if (fileName.empty() || !engine::fs::IsSafeRelativeName(rel))
        throw std::invalid_argument("the file name must stay below the data folder");
    return base + rel;
}

void SaveFile(const std::string& base, const std::string& folderName, const std::string& fileName,
              std::span<const std::uint8_t> bytes) {
    // Checked before anything touches the disk, so a refused name creates no folder and removes no
    // file.
    const std::string path = FilePath(base, folderName, fileName);
    if (auto st = engine::fs::EnsureFolder(base + folderName); !st) throw std::runtime_error(st.error);
    if (auto st = engine::fs::RemoveFileIfExists(path); !st) throw std::runtime_error(st.error);
    // A view of the caller's bytes, not a copy; it is needed only until the write returns.
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto st = engine::fs::WriteFileAtomic(path, data); !st) throw std::runtime_error(st.error);
}

bool SaveImage(const std::string& base, const std::string& folderName, const std::string& fileName,
               const img::Texture& texture) {
    std::vector<std::uint8_t> bytes;
    // The test is case-sensitive and looks anywhere in the name, with "png" first: "png_1.jpg" is
    // encoded as PNG, while "a.PNG" matches neither and returns false before any path check.
    if (fileName.find("png") != std::string::npos) bytes = texture.EncodeToPNG();
    else if (fileName.find("jpg") != std::string::npos) bytes = texture.EncodeToJPG();
    else return false;
    SaveFile(base, folderName, fileName, bytes);
    return true;
}

// An empty optional means there is no regular file at the path. A refused name or a failed read
// throws instead, so callers can tell absence from failure. The bytes come back undecoded.
std::optional<std::vector<std::uint8_t>> LoadImage(const std::string& base, const std::string& folderName,
                                                   const std::string& fileName) {
    const std::string path = FilePath(base, folderName, fileName);
    if (!engine::fs::IsRegularFile(path)) return std::nullopt;
    std::string error;
    auto text = engine::fs::ReadWholeFile(path, &error);
    if (!text) throw std::runtime_error(error);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// ---- [SECTION] textures and sprites

img::TexturePtr BytesToTexture2D(int width, int height, std::span<const std::uint8_t> bytes) {
    // The blank texture is allocated before decoding: its size must be one an image may have.
    if (width < 0 || height < 0 || width > img::kMaxImageSide || height > img::kMaxImageSide ||
        static_cast<std::int64_t>(width) * height > img::kMaxImagePixels)
        throw std::out_of_range("texture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    auto tex = std::make_shared<img::Texture>(width, height, img::TextureFormat::ARGB32, false);
    std::string error;
    // A decoding failure does not reach the caller as null or an exception; the log entry is the
    // only sign of it.
    if (!tex->LoadImage(bytes, &error)) engine::Log().Error("BytesToTexture2D: " + error);
    return tex;
}

img::TexturePtr Base64StringToTexture2D(int width, int height, std::string_view base64) {
    if (base64.size() < 2) return nullptr;
    // `bytes` owns the decoded data and must stay alive through the call below, which receives
    // only a span over it. Invalid text throws here, before a texture is allocated.
    const std::string bytes = UtilData::Base64Decode(base64);
    return BytesToTexture2D(width, height,
                            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

img::SpritePtr TextureToSprite(const img::TexturePtr& texture) {
    return texture ? img::Sprite::CreateFull(texture, {0.f, 0.f}) : nullptr;
}

img::SpritePtr Texture2DToSprite(float x, float y, float width, float height, const img::TexturePtr& texture) {
    if (!texture) return nullptr;
    std::string error;
    auto s = img::Sprite::Create(texture, {x, y, width, height}, {0.f, 0.f}, 100.f, &error);
    // Turning a failed creation into an exception leaves null with one meaning, that no texture
    // was given.
    if (!s) throw std::invalid_argument(error);
    return s;
}

}  // namespace AppFramework::UtilScene
