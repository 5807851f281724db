/*
 * Keeps local poses and works out world values on demand by walking up the parent links, so
 * nothing is cached and nothing goes stale when an ancestor moves. World setters convert through
 * the parent's world pose and end in the local setters. SetParent edits the parent link and child
 * lists of the scene objects directly, while the sibling calls only reorder one list.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

// isRect_ alone vouches for the cast, so it must be true only in a RectTransform.
RectTransform* Transform::AsRect() { return isRect_ ? static_cast<RectTransform*>(this) : nullptr; }

Vector3 Transform::LocalPosition() const {
    if (isRect_) {
        const auto* r = static_cast<const RectTransform*>(this);
        // A rect's x and y are derived: reference (50, 20) plus anchored position (10, 5) gives
        // (60, 25). Only z comes from localPosition_.
        Vector2 p = r->AnchorReference() + r->anchoredPosition_;
        return {p.x, p.y, localPosition_.z};
    }
    return localPosition_;
}

void Transform::SetLocalPosition(Vector3 p) {
    if (isRect_) {
        auto* r = static_cast<RectTransform*>(this);
        r->anchoredPosition_ = p.XY() - r->AnchorReference();
    }
    localPosition_ = p;
}

void Transform::SetLocalRotation(Quaternion q) { localRotation_ = q.Normalized(); }

Transform* Transform::Parent() const {
    SceneObject* p = GetSceneObject().Parent();
    return p ? &p->GetTransform() : nullptr;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), localRotation_, localScale_);
    if (Transform* p = Parent()) return p->LocalToWorldMatrix() * local;
    return local;
}

Vector3 Transform::Position() const {
    if (Transform* p = Parent()) return p->LocalToWorldMatrix().MultiplyPoint3x4(LocalPosition());
    return LocalPosition();
}

void Transform::SetPosition(Vector3 pos) {
    if (Transform* p = Parent())
        SetLocalPosition(p->WorldToLocalMatrix().MultiplyPoint3x4(pos));
    else
        SetLocalPosition(pos);
}

Quaternion Transform::Rotation() const {
    if (Transform* p = Parent()) return (p->Rotation() * localRotation_).Normalized();
    return localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    // World rotation is parent * local, so the local one is the parent's inverse * q.
    if (Transform* p = Parent())
        SetLocalRotation(p->Rotation().Inverse() * q);
    else
        SetLocalRotation(q);
}

Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    // A component-wise product that ignores rotation, so below a rotated, unevenly scaled parent
    // it only approximates the real scale.
    for (Transform* p = Parent(); p; p = p->Parent()) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::Translate(Vector3 d, Space space) {
    if (space == Space::Self) d = Rotation() * d;
    SetPosition(Position() + d);
}

void Transform::Rotate(Vector3 eulerDeg, Space space) {
    Quaternion e = Quaternion::Euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * e);
    else
        SetRotation(e * Rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float deg) {
    Quaternion q = Quaternion::AngleAxis(deg, axis);
    // Half a turn about the y axis through x = 1 takes x = 3 to 1 + (-2) = -1.
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 f = target - Position();
    if (f.Magnitude() < 1e-6f) return;
    SetRotation(Quaternion::LookRotation(f, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject& self = GetSceneObject();
    Engine& engine = self.GetEngine();
    QB_ASSERT_MAIN_THREAD(engine);
    SceneObject* newParent = parent ? &parent->GetSceneObject() : nullptr;
    // Without this, setting the same parent again would move the object to the end of its
    // siblings.
    if (newParent == self.parent_) return;
    // A cycle would make the upward walks in Root, IsChildOf and LocalToWorldMatrix endless.
    // IsChildOf counts the object itself, so parenting to itself is rejected here too.
    if (parent && parent->IsChildOf(*this)) {
        Log().Write(LogType::Error, "SetParent: '" + self.Name() + "' cannot become a child of its own descendant");
        return;
    }
    Vector3 worldPos{};
    Quaternion worldRot{};
    Vector3 worldScale{};
    // The world pose is computed through the old parent, so it has to be read before the links
    // change.
    if (worldPositionStays) {
        worldPos = Position();
        worldRot = Rotation();
        worldScale = LossyScale();
    }
    Scene* scene = &self.GetScene();
    if (self.parent_) {
        auto& sib = self.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &self), sib.end());
        self.parent_ = nullptr;
    } else {
        engine.DetachRoot(self);
    }
    if (newParent) {
        self.parent_ = newParent;
        newParent->children_.push_back(&self);
        self.scene_ = nullptr;
    } else {
        engine.AttachRoot(self, *scene);
    }
    if (worldPositionStays) {
        // Runs after relinking, so the setters convert against the new parent.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->GetTransform().LossyScale() : Vector3::One();
        auto div = [](float a, float b) { return std::fabs(b) > 1e-8f ? a / b : a; };
        // World scale 6 under parent scale 2 gives local 3; a near-zero parent scale leaves the
        // world value undivided.
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    engine.OnActiveChanged(self);
}

Transform& Transform::Root() const {
    SceneObject* o = &GetSceneObject();
    while (o->Parent()) o = o->Parent();
    return o->GetTransform();
}

std::size_t Transform::ChildCount() const { return GetSceneObject().ChildCount(); }

Transform* Transform::GetChild(std::size_t index) const {
    SceneObject* c = GetSceneObject().Child(index);
    return c ? &c->GetTransform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const SceneObject* cur = &GetSceneObject();
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string_view seg = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        // Empty segments are skipped: "a//b" equals "a/b", and an empty path returns this
        // transform.
        if (!seg.empty()) {
            const SceneObject* next = nullptr;
            for (SceneObject* c : cur->Children())
                if (c->Name() == seg) {
                    // The first match is final: if it lacks the next segment the search fails,
                    // even when a later sibling of the same name has it.
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return &cur->GetTransform();
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const SceneObject* o = &GetSceneObject(); o; o = o->Parent())
        if (&o->GetTransform() == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    const SceneObject& self = GetSceneObject();
    const auto& list = self.Parent() ? self.Parent()->Children() : self.GetScene().RootObjects();
    auto it = std::find(list.begin(), list.end(), &self);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& self = GetSceneObject();
    auto& list = self.Parent() ? self.Parent()->children_ : self.GetScene().roots_;
    auto it = std::find(list.begin(), list.end(), &self);
    if (it == list.end()) return;
    list.erase(it);
    int n = static_cast<int>(list.size());
    // n no longer counts self. In A B C D, moving A to 2 gives B C A D; index 9 is clamped to 3,
    // the end.
    int i = std::clamp(index, 0, n);
    list.insert(list.begin() + i, &self);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// The loop ends because each SetParent call takes the child out of children_; the children keep
// their world pose.
void Transform::DetachChildren() {
    SceneObject& self = GetSceneObject();
    while (!self.children_.empty()) self.children_.back()->GetTransform().SetParent(nullptr, true);
}

}  // namespace engine
