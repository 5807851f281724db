// Transform: position, rotation and scale of a scene object relative to its parent, and the
// hierarchy seen from the transform side (parent, ordered children, child paths). Every scene
// object has exactly one, as its first component. Main thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;

class Transform : public Component {
public:
    Transform() = default;

    // Local pose (relative to the parent).
    Vector3 LocalPosition() const;
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    // World pose.
    Vector3 Position() const;
    void SetPosition(Vector3 p);
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    Vector3 LossyScale() const;

    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const {
        return WorldToLocalMatrix().MultiplyPoint3x4(p);
    }
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Rotation().Inverse() * d; }

    enum class Space { Self, World };
    void Translate(Vector3 d, Space space = Space::Self);
    void Rotate(Vector3 eulerDeg, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float deg);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::Up());

    // Hierarchy.
    Transform* Parent() const;
    // Re-parents (null: to the scene's root). worldPositionStays keeps the world pose; otherwise
    // the local pose is kept. A transform cannot become its own descendant (ignored, logged).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root() const;
    std::size_t ChildCount() const;
    Transform* GetChild(std::size_t index) const;  // null when out of range
    // Path of child names separated by '/', relative to this transform; names may contain spaces
    // and any UTF-8 text. Each step takes the first child with that exact name.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;  // true for itself as well
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    bool IsRect() const { return isRect_; }
    RectTransform* AsRect();

    std::unique_ptr<Component> Clone() const override {
        return std::unique_ptr<Component>(new Transform(*this));
    }

protected:
    // RectTransform keeps its x/y through the anchored position.
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    bool isRect_ = false;

private:
    friend class SceneObject;
};

}  // namespace engine
