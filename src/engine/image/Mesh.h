// Mesh and SkinnedMeshRenderer: geometry kept as data (nothing is drawn). A mesh holds vertex
// positions, per-vertex bone weights, bind poses and sub-meshes (triangle lists, one per
// material). Combining meshes is here because it is engine work a content component asks for
// (merging a character's parts into one skinned mesh); the engine otherwise has no geometry.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/image/Renderer.h"

namespace engine {

struct BoneWeight {
    std::array<int, 4> boneIndex{};
    std::array<float, 4> weight{};
    friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};

struct CombineInstance;

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<BoneWeight> boneWeights;   // empty, or one per vertex
    std::vector<Matrix4x4> bindposes;      // one per bone of the renderer using the mesh
    std::vector<std::vector<int>> subMeshes;  // triangle lists of vertex indices

    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    // Replaces this mesh's geometry by the entries' (see CombineInstance below).
    void CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes, bool useMatrices);
};

using MeshPtr = std::shared_ptr<Mesh>;

// One part of a combine: a sub-mesh of a mesh, and the matrix applied when asked to.
struct CombineInstance {
    MeshPtr mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform;
};

// Mesh::CombineMeshes builds the geometry from the entries, in order. Consecutive entries naming the same mesh with
// rising sub-mesh indices are one source's sub-meshes: they share a single copy of its vertices,
// bone weights and bind poses (bone indices are moved past the bind poses before them, so each
// source keeps its own bones). mergeSubMeshes puts every triangle into one sub-mesh; otherwise
// each entry is a sub-mesh of its own. useMatrices applies each entry's matrix to its positions.
// Entries without a mesh, with a sub-mesh index out of range, or whose triangles name a vertex
// the mesh lacks are left out (the result never indexes outside itself).
class SkinnedMeshRenderer : public Renderer {
public:
    MeshPtr sharedMesh;
    std::vector<Handle<Transform>> bones;
    // One material per sub-mesh, in order; sharedMaterial (the renderer's first) follows it.
    std::vector<image::MaterialPtr> sharedMaterials;
    void SetSharedMaterials(std::vector<image::MaterialPtr> materials);

    void OnCloned(const CloneMap& map) override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace engine
