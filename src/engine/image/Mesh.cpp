/*
 * Builds a combined mesh by appending each usable entry to a scratch mesh and shifting its vertex
 * and bone indices to match, then moves the four arrays into the target. The target's old geometry
 * goes even when no entry qualifies; its name stays. The renderer methods keep the single material
 * in step with the list and repoint the bone handles after cloning.
 */
#include "engine/image/Mesh.h"

#include "engine/core/Engine.h"

namespace engine {

void Mesh::CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes, bool useMatrices) {
    auto out = std::make_shared<Mesh>();  // built aside: an entry may name this mesh itself
    const Mesh* copied = nullptr;  // the source whose vertices were appended last
    int lastSub = -1;
    int base = 0;  // index of that copy's first vertex
    bool anyWeights = false;
    for (const CombineInstance& e : entries)
        if (e.mesh && !e.mesh->boneWeights.empty()) anyWeights = true;
    for (const CombineInstance& e : entries) {
        const Mesh* m = e.mesh.get();
        if (m == nullptr || e.subMeshIndex < 0 || e.subMeshIndex >= m->subMeshCount()) continue;
        const std::vector<int>& tris = m->subMeshes[static_cast<std::size_t>(e.subMeshIndex)];
        const int count = static_cast<int>(m->vertices.size());
        // A bad index drops the entry before anything is appended, so it leaves no stray vertices
        // and does not touch copied or lastSub.
        bool valid = tris.size() % 3 == 0;
        for (int i : tris) valid = valid && i >= 0 && i < count;
        if (!valid) continue;
        // Entries (A,0), (A,1), (A,0) make two copies of A: the second entry reuses the first
        // copy, while the falling index starts another.
        if (m != copied || e.subMeshIndex <= lastSub) {
            base = static_cast<int>(out->vertices.size());
            const int boneBase = static_cast<int>(out->bindposes.size());
            for (const Vector3& v : m->vertices)
                out->vertices.push_back(useMatrices ? e.transform.MultiplyPoint3x4(v) : v);
            if (anyWeights) {
                for (std::size_t i = 0; i < m->vertices.size(); ++i) {
                    // Vertices without weights get zero ones, which keeps the array at one per
                    // vertex.
                    BoneWeight w = i < m->boneWeights.size() ? m->boneWeights[i] : BoneWeight{};
                    // With 20 bind poses already in the output, this source's bone 3 becomes 23.
                    for (int& b : w.boneIndex) b += boneBase;
                    out->boneWeights.push_back(w);
                }
            }
            out->bindposes.insert(out->bindposes.end(), m->bindposes.begin(), m->bindposes.end());
            copied = m;
        }
        lastSub = e.subMeshIndex;
        if (mergeSubMeshes && !out->subMeshes.empty()) {
            for (int i : tris) out->subMeshes.front().push_back(i + base);
        } else {
            out->subMeshes.emplace_back();
            for (int i : tris) out->subMeshes.back().push_back(i + base);
        }
    }
    vertices = std::move(out->vertices);
    boneWeights = std::move(out->boneWeights);
    bindposes = std::move(out->bindposes);
    subMeshes = std::move(out->subMeshes);
}

void SkinnedMeshRenderer::SetSharedMaterials(std::vector<image::MaterialPtr> materials) {
    sharedMaterials = std::move(materials);
    sharedMaterial = sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void SkinnedMeshRenderer::OnCloned(const CloneMap& map) {
    for (auto& b : bones) b = map.Remap(b);
}

}  // namespace engine
