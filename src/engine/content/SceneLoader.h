// Building engine objects from Documents: instantiate a document's tree, template assets (a copy
// per Instantiate, with references pointing inside that copy), and scene files registered with the
// engine's scene manager so that LoadScene(name) builds them.
//
// Build order for one instance: every object is created (names, tags, layers, poses, rectangles),
// every component added, then every field applied (references resolve to this instance's
// objects), enabled flags and active flags set, and only then do the components awake, in the
// order they were added (parents before children). So Awake sees its editor-set fields, as in a
// stored scene. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/content/ApplyContext.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Document.h"

namespace engine::content {

struct InstantiateOptions {
    const ComponentRegistry* registry = nullptr;  // null: ComponentRegistry::Global()
    AssetResolver* assets = nullptr;              // null: the engine's built-in resources, if any
    SceneObject* parent = nullptr;                // null: roots of the active (or building) scene
    bool cloneSuffix = false;                     // name the roots "<name>(Clone)"
};

struct InstantiateResult {
    std::vector<SceneObject*> roots;
    // Problems that did not stop the build (an asset not found, a call that could not be wired),
    // each naming file and JSON path; also written to the log as warnings.
    std::vector<std::string> warnings;
};

InstantiateResult InstantiateDocument(Engine& engine, const Document& doc, const InstantiateOptions& options = {});

// A template asset: a checked document that builds a fresh copy each time it is instantiated.
class Template : public assets::Asset {
public:
    Template(std::string name, std::shared_ptr<const Document> doc);

    const Document& GetDocument() const { return *doc_; }
    // The copy's root, named "<root name>(Clone)"; null when the template was released.
    SceneObject* Instantiate(Engine& engine, Transform* parent = nullptr, InstantiateOptions options = {});
    // Where the template's asset references are looked up (the bundle it came from); kept alive.
    void SetAssets(std::shared_ptr<AssetResolver> assets) { assets_ = std::move(assets); }

protected:
    void OnRelease() override { doc_.reset(); }

private:
    std::shared_ptr<const Document> doc_;
    std::shared_ptr<AssetResolver> assets_;
};

struct SceneFileOptions {
    const ComponentRegistry* registry = nullptr;
    std::shared_ptr<AssetResolver> assets;
    ReadOptions read{UnknownTypes::Error, DocumentKind::Scene};
};

// Reads and checks a scene file, then registers it under `name` (empty: the file name without
// ".scene.json" / ".json") with the engine's scene manager. Returns the error (naming the file
// and the problem) or an empty string. A file that fails is not registered.
std::string RegisterSceneFile(Engine& engine, const std::string& path, std::string name = {},
                              const SceneFileOptions& options = {});
// Registers a checked document as a scene.
void RegisterSceneDocument(Engine& engine, std::string name, std::shared_ptr<const Document> doc,
                           const SceneFileOptions& options = {});
// Every "*.scene.json" in a folder; returns the errors (empty: all registered).
std::vector<std::string> RegisterSceneFolder(Engine& engine, const std::string& folder,
                                             const SceneFileOptions& options = {});

}  // namespace engine::content
