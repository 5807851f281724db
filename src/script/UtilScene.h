// Util (scene and image side): child-path lookups below scene objects, clearing children, the
// vertical row layout, image files under a folder, and textures and sprites from PNG or JPEG
// bytes. Engine-only logic; the script surface is UtilScene_lua.cpp.
// Main thread only (scene objects and textures are main-thread objects). Errors are
// std::runtime_error / std::invalid_argument with a message naming the problem.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace AppFramework::UtilScene {

// ---- [SECTION] lookup
// The object at the child path below `go` (or below its parent for Peer), or null.
engine::SceneObject* Child(const engine::Transform* go, std::string_view subnode);
engine::SceneObject* Peer(const engine::Transform* go, std::string_view subnode);
// Depth first: the path directly below `root`, else the same search below each child in order.
engine::Transform* FindChildTrans(const engine::Transform& root, std::string_view objName);
// Null for a missing root or an empty name; the root itself when its name matches.
engine::Transform* GetSceneObject(const engine::Transform* root, std::string_view objName);

// Destroys every child present now (deferred to the end of the frame as always): from the last
// to the first, or from the first to the last.
void ClearChildLastToFirst(const engine::Transform* go);
void ClearChildFirstToLast(const engine::Transform* go);

// The component of kind T on the object at `subnode` below `go`, or null.
template <class T>
T* Get(const engine::Transform* go, std::string_view subnode) {
    engine::SceneObject* o = Child(go, subnode);
    return o ? o->GetComponent<T>() : nullptr;
}
// Destroys every component of kind T on `go` and adds a fresh one.
template <class T>
T* Add(engine::SceneObject* go) {
    if (!go) return nullptr;
    for (T* c : go->GetComponents<T>()) go->GetEngine().Destroy(*c);
    return &go->AddComponent<T>();
}

// Active children as rows of `height`: k-th gets y = -height/2 - k*height (x, z kept); the
// rectangle's height becomes count * height. Nothing without a rectangle transform.
void RefreshRectHeight(engine::SceneObject* go, float height);

// ---- [SECTION] image files
// The file `base` + `folderName` + `fileName`. The two names must stay below `base` (no "..",
// no absolute path, no NUL): anything else is an error.
std::string FilePath(const std::string& base, const std::string& folderName, const std::string& fileName);
// Creates the folder, replaces the file.
void SaveFile(const std::string& base, const std::string& folderName, const std::string& fileName,
              std::span<const std::uint8_t> bytes);
// PNG when the name contains "png", else JPEG when it contains "jpg", else nothing (false).
bool SaveImage(const std::string& base, const std::string& folderName, const std::string& fileName,
               const engine::image::Texture& texture);
std::optional<std::vector<std::uint8_t>> LoadImage(const std::string& base, const std::string& folderName,
                                                   const std::string& fileName);

// ---- [SECTION] textures and sprites
// A blank 32-bit ARGB texture without mip levels (sizes checked against the image limits: an
// error beyond them), then the PNG or JPEG decoded into it. A decoding failure is logged as an
// error with its reason and the blank texture returned.
engine::image::TexturePtr BytesToTexture2D(int width, int height, std::span<const std::uint8_t> bytes);
// Null for a text shorter than 2 characters; an invalid Base64 text is an error.
engine::image::TexturePtr Base64StringToTexture2D(int width, int height, std::string_view base64);
// The whole texture, pivot at the bottom-left corner; null without a texture.
engine::image::SpritePtr TextureToSprite(const engine::image::TexturePtr& texture);
// A rectangle of the texture, pivot (0, 0); null without a texture; a rectangle outside it is an
// error.
engine::image::SpritePtr Texture2DToSprite(float x, float y, float width, float height,
                                           const engine::image::TexturePtr& texture);

}  // namespace AppFramework::UtilScene
