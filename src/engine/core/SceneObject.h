// SceneObject: a named node of a scene with its transform and components. Created and destroyed
// only through the Engine (CreateObject, Instantiate, Destroy); refer to one through
// Handle<SceneObject>, never a raw pointer kept across frames. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;
class Scene;
class Transform;
class RectTransform;

enum class TransformKind { Plain, Rect };

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    Engine& GetEngine() const { return *engine_; }
    Handle<SceneObject> GetHandle() { return Handle<SceneObject>(this); }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Switches the whole subtree: OnEnable / OnDisable (and a first Awake) follow active in
    // hierarchy; deactivation stops the frame tasks of the behaviours that become inactive.
    void SetActive(bool active);

    Transform& GetTransform() const { return *transform_; }
    RectTransform* GetRectTransform() const;
    // Replaces a plain transform by a rectangle transform (keeping the hierarchy and the local
    // pose); no-op when it already is one. Handles to the old transform become missing.
    RectTransform& EnsureRectTransform();

    // The scene this object belongs to (its root's scene).
    Scene& GetScene() const;
    SceneObject* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<SceneObject*>& Children() const { return children_; }

    // Components, in order of addition (the transform first). Adding runs Awake and OnEnable
    // inside the call when the object is active in the hierarchy (re-entrantly: Awake may add
    // more components, here or elsewhere).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AddComponent(std::unique_ptr<Component>(std::move(c)));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component);

    std::size_t ComponentCount() const { return components_.size(); }
    Component* ComponentAt(std::size_t i) const {
        return i < components_.size() ? components_[i].get() : nullptr;
    }

    // Lookups skip components whose destruction has been carried out; pending ones still count.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && Usable(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && Usable(*c)) out.push_back(t);
        return out;
    }
    // Depth first, this object first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (SceneObject* c : children_)
            if (T* t = c->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    bool IsKeptAcrossScenes() const;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class Behaviour;
    SceneObject(Engine& engine, std::string name, TransformKind kind);

    static bool Usable(const Component& c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (SceneObject* c : children_) c->CollectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    Scene* scene_ = nullptr;  // meaningful on roots; children answer their root's
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool tearingDown_ = false;
    std::uint64_t order_ = 0;  // creation sequence
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace engine
