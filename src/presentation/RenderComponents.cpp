// Material copies and queues, helper cameras, shader globals, the scene render texture, the
// flip-book, the visibility test, the row layout, the selection watcher and the effect sorting.
#include "presentation/RenderComponents.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Input.h"
#include "engine/image/Mesh.h"
#include "engine/log/LogStream.h"
#include "engine/ui/EventSystem.h"

namespace presentation {

namespace img = engine::image;
using engine::Camera;
using engine::Matrix4x4;
using engine::Renderer;
using engine::SceneObject;

namespace {

// Drives rendering details from component callbacks: Awake and Start create textures, helper
// cameras and merged meshes, and Update keeps matrices, shader globals, materials and sorting in
// step with the scene. The helper cameras hold no view of their own; they take over the matrices
// of another camera. Handles are checked before use because the objects behind them can vanish
// between frames. ZXEnvirmentSystemInit publishes the scene texture in a static member that
// ScreenSetting reads, so its Awake has to come before that Start.
img::Mat4 ToMat4(const Matrix4x4& m) {
    img::Mat4 out{};
    // Written column by column: row r of column c lands at c * 4 + r, so row 0 of column 3 is
    // element 12.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[static_cast<std::size_t>(c * 4 + r)] = m.Get(r, c);
    return out;
}

// A camera on a new object that renders one layer into a texture.
Camera& LayerCamera(engine::Engine& eng, const std::string& name, SceneObject* parent, int layer,
                    img::TexturePtr target) {
    SceneObject& o = eng.CreateObject(name, engine::TransformKind::Plain, parent);
    // A zeroed local pose puts the new object exactly on its parent. Without a parent, the object
    // keeps the pose it was created with.
    if (parent) {
        o.GetTransform().SetLocalPosition({0, 0, 0});
        o.GetTransform().SetLocalRotation({});
        o.GetTransform().SetLocalScale({1, 1, 1});
    }
    auto& cam = o.AddComponent<Camera>();
    // A mask with a single bit set: layer 4 gives 16, and objects on other layers are not drawn by
    // this camera.
    cam.cullingMask = 1 << layer;
    cam.targetTexture = std::move(target);
    return cam;
}

// Sets both matrices outright, so the target sees what the source sees wherever its own transform
// is. If either camera is missing, the target keeps its last matrices.
void CopyMatrices(const Camera* from, Camera* to) {
    if (from == nullptr || to == nullptr) return;
    to->SetWorldToCameraMatrix(from->WorldToCameraMatrix());
    to->SetProjectionMatrix(from->ProjectionMatrix());
}

}  // namespace

// ---- Billboard, CameraSetting ----------------------------------------------------------------

void Billboard::Start() {
    // The returned material is dropped; the call is made for its effect on the renderer.
    if (auto* r = GetSceneObject().GetComponent<Renderer>()) r->material();
}

void CameraSetting::Start() { camera = engine::Handle<Camera>(GetSceneObject().GetComponent<Camera>()); }

// ---- CombineMeshes -------------------------------------------------------------------------

void CombineMeshes::Start() {
    SceneObject& self = GetSceneObject();
    // Bones are looked up among the transforms under the object as they are before the merge.
    std::vector<engine::Transform*> transforms = self.GetComponentsInChildren<engine::Transform>(true);
    std::vector<img::MaterialPtr> materials;
    std::vector<engine::CombineInstance> entries;
    std::vector<engine::Handle<engine::Transform>> bones;
    std::vector<SceneObject*> sources;
    for (engine::SkinnedMeshRenderer* smr : self.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        // The object's own renderer is the merge's target, never a source: taking it would
        // destroy the object itself.
        if (&smr->GetSceneObject() == &self) continue;
        if (!smr->sharedMesh) {
            engine::Log().Warning("CombineMeshes: " + smr->GetSceneObject().Name() + " has no mesh; left as it is");
            continue;
        }
        for (int sub = 0; sub < smr->sharedMesh->subMeshCount(); ++sub) {
            const std::size_t i = static_cast<std::size_t>(sub);
            // Materials and entries grow in step, one per submesh, so their indices match. A
            // submesh beyond the material list falls back to the renderer's single material.
            materials.push_back(i < smr->sharedMaterials.size() ? smr->sharedMaterials[i] : smr->sharedMaterial);
            entries.push_back({smr->sharedMesh, sub, Matrix4x4::Identity()});
        }
        // Bones are added once per source, not per submesh: a source with 2 submeshes and 30 bones
        // adds 2 entries and 30 bones. An empty bone slot is kept for the same reason as an
        // unmatched one.
        for (const auto& bone : smr->bones) {
            engine::Transform* match = nullptr;
            if (const engine::Transform* b = bone.Get()) {
                // The first transform with the same name wins, so names under the object should be
                // unique for the bones to map as intended.
                for (engine::Transform* t : transforms)
                    if (t->GetSceneObject().Name() == b->GetSceneObject().Name()) {
                        match = t;
                        break;
                    }
            }
            // A bone not found under the object stays the source's own: dropping it would shift
            // the indices of every later bone and skin the mesh to the wrong bones.
            bones.push_back(match ? engine::Handle<engine::Transform>(match) : bone);
        }
        sources.push_back(&smr->GetSceneObject());
    }
    // The sources go after the loop, since their meshes, materials and bones are read there, and
    // before the target is looked up. The entries share ownership of the meshes, which therefore
    // outlive their renderers.
    for (SceneObject* s : sources) GetEngine().Destroy(*s);
    auto* target = self.GetComponent<engine::SkinnedMeshRenderer>();
    if (target == nullptr) target = &self.AddComponent<engine::SkinnedMeshRenderer>();
    // A new mesh is made instead of filling the one the target may already have, which other
    // renderers could share.
    target->sharedMesh = std::make_shared<engine::Mesh>();
    target->sharedMesh->CombineMeshes(entries, false, false);
    target->sharedMesh->name = self.Name() + " (combined)";
    target->bones = std::move(bones);
    target->SetSharedMaterials(std::move(materials));
}

// ---- RefractCamera, RenderLight ------------------------------------------------------------

void RefractCamera::Start() {
    // The helper is a child of this object, unlike the one in RenderLight, which has no parent and
    // is destroyed by hand.
    refractCamera = engine::Handle<Camera>(&LayerCamera(GetEngine(), "_refractCamera", &GetSceneObject(), kLayer, refractTexture));
}

// Follows the main camera, looked up again each frame, so a change of main camera is picked up.
void RefractCamera::Update() { CopyMatrices(Camera::Main(GetEngine()), refractCamera.Get()); }

void RenderLight::Start() {
    Camera& cam = LayerCamera(GetEngine(), "_RTLightRenderingCamera", nullptr, kLayer, lighttingTexture);
    // Black is the starting point of each render, so parts of the texture where nothing on the
    // layer is drawn stay black.
    cam.clearFlags = Camera::ClearFlags::SolidColor;
    cam.backgroundColor = engine::Color::Black();
    lightCamera = engine::Handle<Camera>(&cam);
}

// The source is the camera on this same object, not the main camera; without one the helper keeps
// its matrices.
void RenderLight::Update() { CopyMatrices(GetSceneObject().GetComponent<Camera>(), lightCamera.Get()); }

void RenderLight::OnDestroy() {
    // The handle is empty if Start did not run or the helper is already gone. What is destroyed is
    // the helper's whole object, not just its camera.
    if (Camera* c = lightCamera.Get()) GetEngine().Destroy(c->GetSceneObject());
}

// ---- ScreenSetting, SetGlobalLightPos, SetRttScreenSize, SunViewMatrixSetting --------------

void ScreenSetting::Start() {
    if (auto* r = GetSceneObject().GetComponent<Renderer>()) {
        r->SetEnabled(true);
        // Takes whatever texture is current at this moment. A texture created later by
        // ZXEnvirmentSystemInit is not picked up, because the component removes itself just below.
        if (initSceneImage) r->material().SetMainTexture(ZXEnvirmentSystemInit::SceneImage);
    }
    // Removes this component and leaves the object with its renderer in place.
    GetEngine().Destroy(*this);
}

void SetGlobalLightPos::Update() {
    const Vector3 p = GetTransform().Position();
    // The value is global to the shaders, so with several of these components the last one updated
    // in a frame decides it.
    img::Shader::SetGlobalVector(kName, {p.x, p.y, p.z, 0});
}

void SetRttScreenSize::Start() {
    if (!rtt) {
        engine::Log().Error("SetRttScreenSize: no render texture on " + GetSceneObject().Name());
        return;
    }
    const engine::Screen& s = GetEngine().GetScreen();
    // Happens once in Start, so a later change of screen size does not reach the texture.
    rtt->Reinitialize(s.Width(), s.Height());
}

void SunViewMatrixSetting::Update() {
    const Camera* cam = GetSceneObject().GetComponent<Camera>();
    // Without a camera the shader globals keep the values last set.
    if (cam == nullptr) return;
    img::Shader::SetGlobalMatrix(kView, ToMat4(cam->WorldToCameraMatrix()));
    img::Shader::SetGlobalMatrix(kProj, ToMat4(cam->ProjectionMatrix()));
}

// ---- ZXEnvirmentSystemInit, GFSetCameraAspect ----------------------------------------------

std::shared_ptr<img::RenderTexture> ZXEnvirmentSystemInit::SceneImage;

void ZXEnvirmentSystemInit::Awake() {
    const engine::Screen& s = GetEngine().GetScreen();
    // A ratio that is not a positive number, or a size below one pixel, gives a one-pixel side:
    // a render texture of zero or negative size cannot exist.
    auto side = [](double v) {
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // as 1.
        if (!(v >= 1)) return 1;
        // The limit is applied before the cast, because converting a double too large for int is
        // undefined.
        return static_cast<int>(std::min(v, 16384.0));
    };
    const double ratio = screenBufAutoDownRatio;
    // A 1920 by 1080 screen with ratio 0.5 gives 960 by 540. The cast drops fractions.
    const int w = screenBufAuto ? side(s.Width() * ratio) : side(screenBufWidth);
    const int h = screenBufAuto ? side(s.Height() * ratio) : side(screenBufHeight);
    // Replaces the shared pointer: materials holding the previous texture keep it alive and go on
    // showing it until they are given the new one.
    SceneImage = std::make_shared<img::RenderTexture>(w, h, 1, img::FilterMode::Point);
    SceneImage->name = "SceneImage";
}

void GFSetCameraAspect::Update() {
    // Set again each frame, so another value written in between does not last.
    if (auto* cam = GetSceneObject().GetComponent<Camera>()) cam->aspectOverride = 1;
}

// ---- MSelection ----------------------------------------------------------------------------

void MSelection::Update() {
    const engine::ui::EventSystem* es = engine::ui::EventSystem::Current(GetEngine());
    // No event system counts as nothing selected, so a component that was selected then fires
    // deselect.
    const SceneObject* sel = es ? es->currentSelectedGameObject() : nullptr;
    const bool inside = sel != nullptr && sel->GetTransform().IsChildOf(GetTransform());
    // Events fire on a change alone: moving the selection from one child to another keeps inside
    // true and fires nothing.
    if (inside && !isSelected) {
        // The flag changes before the event, so a handler that reads isSelected sees the new
        // state.
        isSelected = true;
        select.Invoke();
    } else if (!inside && isSelected) {
        isSelected = false;
        deselect.Invoke();
    }
}

// ---- MmSetQueue, MmTextureList -------------------------------------------------------------

void MmSetQueue::Apply() {
    if (auto* r = GetSceneObject().GetComponent<Renderer>()) r->material().renderQueue = queueIndex;
}

void MmSetQueue::Start() { Apply(); }

void MmSetQueue::Update() {
    if (debugTest) Apply();
}

void MmTextureList::Update() {
    if (textures.empty()) return;
    const float n = static_cast<float>(textures.size());
    // Past the last texture, or before the first (a negative speed), shows the first.
    const std::size_t i = realTime >= 0 && realTime < n ? static_cast<std::size_t>(realTime) : 0;
    // The texture is shown before the time advances, so the first update shows the one for the
    // starting time.
    if (auto* r = GetSceneObject().GetComponent<Renderer>()) r->material().SetMainTexture(textures[i]);
    time += static_cast<float>(GetEngine().GetTime().DeltaTime());
    // With 4 textures and speed 8, 0.3 s gives 2.4, so the next update shows texture 2. Passing 4
    // restarts at 0.
    realTime = time * speed;
    if (realTime > n || !std::isfinite(realTime)) time = realTime = 0;
}

// ---- VisibleOrInvisible --------------------------------------------------------------------

bool VisibleOrInvisible::IsVisible(const Camera& camera, const std::vector<Vector3>& worldPositions) {
    // Tests points in clip space, before the division by w. A point counts when x, y and z lie
    // strictly between -w and w, which also rules out a w of zero or less, as for points behind a
    // perspective camera. One such point is enough, and an empty list gives false. Only the given
    // points count, not the area between them.
    const Matrix4x4 m = camera.CullingMatrix();
    for (const Vector3& p : worldPositions) {
        float c[4];
        for (int r = 0; r < 4; ++r) c[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
        const float w = c[3];
        if (-w < c[0] && c[0] < w && -w < c[1] && c[1] < w && -w < c[2] && c[2] < w) return true;
    }
    return false;
}

// ---- RowAnchorLayout -----------------------------------------------------------------------

void RowAnchorLayout::Update() {
    // The row is laid out when the A key goes down, not on each frame.
    if (GetEngine().GetInput().GetKeyDown(engine::KeyCode::A)) Layout();
}

void RowAnchorLayout::Layout() {
    std::vector<engine::RectTransform*> rects;
    // Rects that no longer exist are left out, and the gap is worked out for those that remain.
    for (const auto& h : rectTransforms)
        if (engine::RectTransform* r = h.Get()) rects.push_back(r);
    auto* own = GetSceneObject().GetRectTransform();
    // At least two rects are needed because the gap is divided by their number less one.
    if (rects.size() < 2 || own == nullptr) {
        engine::Log().Warning("RowAnchorLayout: needs a rectangle and at least two rects on " + GetSceneObject().Name());
        return;
    }
    const engine::Screen& s = GetEngine().GetScreen();
    const float aspect = s.Height() > 0 ? static_cast<float>(s.Width()) / static_cast<float>(s.Height()) : kReferenceAspect;
    // Zero at the reference aspect, where the margins are exactly Leftdis and Rightdis. The same
    // shift is added to both margins.
    const float e = (aspect - kReferenceAspect) * kAspectShift;
    const engine::Rect ownRect = own->GetRect();
    const float left = Leftdis + e, right = ownRect.width - (Rightdis + e);
    float widths = 0;
    for (auto* r : rects) widths += r->GetRect().width;
    // With left 50, right 950 and three rects 200 wide, the gap is (900 - 600) / 2 = 150, so the
    // left edges are at 50, 400 and 750. Rects wider than the space together give a negative gap
    // and overlap.
    const float gap = (right - left - widths) / static_cast<float>(rects.size() - 1);
    // Places the rect's pivot at x (from this rectangle's left edge), keeping its height.
    auto place = [&](engine::RectTransform& r, float pivotX, float x) {
        // The pivot comes first, because the anchored position set below places the pivot.
        r.SetPivot({pivotX, 0.5f});
        // Goes through world space because a rect may have a parent other than this rectangle.
        // Adding ownRect.x makes x count from the left edge and not from the pivot.
        const Vector3 world = own->TransformPoint({ownRect.x + x, 0, 0});
        const engine::Transform* parent = r.Parent();
        const Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
        r.SetAnchoredPosition({local.x - r.AnchorReference().x, r.AnchoredPosition().y});
    };
    float x = left;
    for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
        place(*rects[i], 0, x);
        x += rects[i]->GetRect().width + gap;
    }
    // Placed by its right edge, so it meets the margin exactly whatever rounding has built up in
    // x.
    place(*rects.back(), 1, right);
}

// ---- UIEffect ------------------------------------------------------------------------------

void UIEffect::Awake() {
    std::vector<Renderer*> found = GetSceneObject().GetComponentsInChildren<Renderer>(true);
    // A stable sort keeps renderers that compare equal in the order they were found. The list is
    // built once, so renderers added later are not managed.
    std::stable_sort(found.begin(), found.end(), [](const Renderer* a, const Renderer* b) { return RendererCompare(*a, *b); });
    renderers.clear();
    for (Renderer* r : found) renderers.push_back(engine::Handle<Renderer>(r));
}

void UIEffect::Update() {
    // Looked up until a canvas is found, and again if that one goes away; without one, the sorting
    // orders stay as they are.
    if (!canvas) canvas = engine::Handle<engine::ui::Canvas>(GetSceneObject().GetComponentInParent<engine::ui::Canvas>());
    engine::ui::Canvas* c = canvas.Get();
    if (c == nullptr) return;
    const long long base = c->EffectiveSortingOrder();
    // Lower than any sorting order, so the first renderer present gets rank 1.
    long long last = LLONG_MIN;
    int rank = 0;
    for (const auto& h : renderers) {
        Renderer* r = h.Get();
        if (r == nullptr) continue;
        // Equal orders share a rank and a higher one starts the next. With a canvas order of 100
        // and offset 0, orders 0, 0 and 5 become 101, 101 and 102; the next frame ranks those as
        // 1, 1 and 2 again, so the result holds steady. last must take the old order before it is
        // overwritten below.
        if (r->sortingOrder > last) {
            ++rank;
            last = r->sortingOrder;
        }
        // Sorting orders are 16-bit in the draw lists: clamp rather than wrap.
        r->sortingOrder = static_cast<int>(std::clamp<long long>(base + rank + offset, -32768, 32767));
    }
}

}  // namespace presentation
