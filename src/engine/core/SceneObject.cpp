/*
 * Builds a scene node around its transform and manages its components. The transform is created
 * with the object and stays at components_[0], with transform_ pointing at it; other components
 * are appended and then announced to the engine. Only a root's scene_ counts, so scene queries
 * climb the parent chain first.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name, TransformKind kind)
    : Object(std::move(name)), engine_(&engine) {
    std::unique_ptr<Transform> t;
    if (kind == TransformKind::Rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    t->owner_ = this;
    // The transform does not pass through OnComponentAdded, so its owner and awake state are set
    // by hand.
    t->awake_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Reverse order of addition, the transform last.
    while (!components_.empty()) components_.pop_back();
}

bool SceneObject::Usable(const Component& c) { return !c.destroyed_; }

RectTransform* SceneObject::GetRectTransform() const { return transform_->AsRect(); }

Scene& SceneObject::GetScene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o->scene_;
}

bool SceneObject::IsKeptAcrossScenes() const { return GetScene().IsKeptScene(); }

void SceneObject::SetActive(bool active) {
    QB_ASSERT_MAIN_THREAD(*engine_);
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_->OnActiveChanged(*this);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    QB_ASSERT_MAIN_THREAD(*engine_);
    if (dynamic_cast<Transform*>(component.get())) {
        Log().Write(LogType::Error, "AddComponent: '" + Name() + "' already has a transform");
        return *transform_;
    }
    Component& ref = *component;
    component->owner_ = this;
    components_.push_back(std::move(component));
    // Called after the component is stored, so lookups made from its Awake already find it.
    engine_->OnComponentAdded(ref);
    return ref;
}

RectTransform& SceneObject::EnsureRectTransform() {
    if (RectTransform* r = transform_->AsRect()) return *r;
    auto rt = std::make_unique<RectTransform>();
    rt->owner_ = this;
    rt->awake_ = true;
    rt->order_ = transform_->order_;
    rt->localRotation_ = transform_->localRotation_;
    rt->localScale_ = transform_->localScale_;
    // Copied out now, because replacing components_[0] destroys the old transform.
    Vector3 lp = transform_->localPosition_;
    RectTransform& ref = *rt;
    components_[0] = std::move(rt);  // the old transform dies here; its handles go missing
    transform_ = &ref;
    // A rectangle's local position is derived from its anchors, so the old position goes through
    // the setter rather than straight into the field. Anchors, pivot and size delta keep their
    // defaults.
    ref.SetLocalPosition(lp);
    return ref;
}

}  // namespace engine
