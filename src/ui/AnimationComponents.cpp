// The small animation components. Sections: [1] curve clock  [2] scale and alpha  [3] rotation
// and scrolling strip  [4] self-destruction  [5] curve store, notify, tags, switch-on
// [6] sprite animation.
#include "ui/AnimationComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"

namespace AppUI {

using engine::Vector3;

// ---------------------------------------------------------------------------------------------
// [1] curve clock
// ---------------------------------------------------------------------------------------------
namespace {

// One late-update step of a once-only curve animation; returns the curve value to apply, or
// nothing when the value is unusable (a curve giving NaN leaves the target as it is).
std::optional<float> CurveStep(engine::Behaviour& self, const engine::anim::AnimationCurve& curve, float duration,
                               float& lifeTime, bool unscaled, bool& finished) {
    const engine::Time& time = self.GetEngine().GetTime();
    // lifeTime is the caller's own field, so the clock carries over from frame to frame; with the
    // unscaled delta it also runs while game time is slowed or stopped.
    lifeTime += static_cast<float>(unscaled ? time.UnscaledDeltaTime() : time.DeltaTime());
    float p;
    // NaN fails the first test and infinity the second. The fallback p = 1 also sets finished
    // below, so the warning comes once per run, not every frame.
    if (duration > 0 && std::isfinite(duration)) {
        p = lifeTime / duration;
    } else {
        engine::Log().Warning(self.GetSceneObject().Name() + ": animation duration " + std::to_string(duration) +
                              " is not positive; showing the end at once");
        p = 1.f;
    }
    // The last step still returns a value: with duration 0.5, lifeTime 0.48 and a frame of 0.03, p
    // is 0.51 / 0.5 = 1.02, finished is set and the curve is read at 1.02. A p that is not finite
    // must finish too, since NaN >= 1 is false and the clock would never end.
    if (p >= 1 || !std::isfinite(p)) finished = true;
    const float b = curve.Evaluate(std::isfinite(p) ? p : 1.f);
    if (!std::isfinite(b)) return std::nullopt;
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [2] scale and alpha
// ---------------------------------------------------------------------------------------------

void ScaleAnimation::Start() {
    // The clock starts from zero here, whatever values the public fields held before.
    lifeTime = 0;
    bFinish = false;
}

void ScaleAnimation::LateUpdate() {
    if (bFinish) return;
    if (auto b = CurveStep(*this, curve, duration, lifeTime, ingoreTimeScale, bFinish)) {
        // The curve value is not clamped, so a curve may overshoot: from 1 to 2 with b = 1.2 gives
        // 1 * -0.2 + 2 * 1.2 = 2.2.
        const Vector3 s = from * (1 - *b) + to * *b;
        if (std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) GetTransform().SetLocalScale(s);
    }
}

void AphaAnimation::Start() {
    lifeTime = 0;
    bFinish = false;
    // Looked up once; a renderer added after Start is not picked up.
    ren = engine::Handle<engine::Renderer>(GetSceneObject().GetComponent<engine::Renderer>());
}

void AphaAnimation::LateUpdate() {
    if (bFinish) return;
    // The step runs before the renderer is checked, so the clock keeps going and finishes without
    // one.
    auto b = CurveStep(*this, curve, duration, lifeTime, ingoreTimeScale, bFinish);
    engine::Renderer* r = ren.Get();
    if (!b || !r) return;
    const float a = form + (to - form) * std::clamp(*b, 0.f, 1.f);
    if (std::isfinite(a)) r->material().SetFloat("_Alpha", a);
}

// ---------------------------------------------------------------------------------------------
// [3] rotation and scrolling strip
// ---------------------------------------------------------------------------------------------

void RotationAnimation::Update() {
    const Vector3 step = direction * speed;
    // The rotation is built on its own previous value, so a single NaN step would spoil it for
    // good.
    if (!std::isfinite(step.x) || !std::isfinite(step.y) || !std::isfinite(step.z)) return;
    engine::Transform& t = GetTransform();
    // The step is multiplied on the right, so it turns about the object's own, already rotated
    // axes.
    t.SetLocalRotation(t.LocalRotation() * engine::Quaternion::Euler(step));
}

void Background::Start() { begin = GetTransform().Position(); }

void Background::Update() {
    engine::Transform& t = GetTransform();
    Vector3 p = t.Position();
    // The test sees the position left by earlier frames, before this frame's move. Only x is reset
    // and the overshoot is dropped: with begin.x 10, a strip at -36.5 returns to exactly 10.
    if (p.x < kWrapX) {
        p.x = begin.x;
        t.SetPosition(p);
    }
    const float d = speed * static_cast<float>(GetEngine().GetTime().DeltaTime());
    if (std::isfinite(d)) t.Translate(Vector3{-1, 0, 0} * d, engine::Transform::Space::Self);
}

// ---------------------------------------------------------------------------------------------
// [4] self-destruction
// ---------------------------------------------------------------------------------------------
engine::FrameTask NcAutoDstroy::DestroyAfter(double seconds) {
    co_await engine::WaitForSeconds{seconds};
    GetEngine().Destroy(GetSceneObject());
}

void NcAutoDstroy::Start() {
    if (!std::isfinite(surTime)) {
        engine::Log().Warning(GetSceneObject().Name() + ": NcAutoDstroy.surTime is not a number; the object stays");
        return;
    }
    // surTime is read once, here, so later changes do not move the moment of destruction. A
    // negative value counts as 0.
    StartTask(DestroyAfter(std::max(0.0, static_cast<double>(surTime))));
}

// ---------------------------------------------------------------------------------------------
// [5] curve store, notify, tags, switch-on
// ---------------------------------------------------------------------------------------------

void AnimationCurveManager::Awake() {
    // Lookups by name use this map while Traverse walks the list, so an edit to curveInfoList
    // after this point shows in Traverse but not in GetAnimationCurve.
    curveInfoListMap.clear();
    for (const CurveInfo& info : curveInfoList) {
        // emplace leaves an existing key alone, so a duplicate is logged, its curve is skipped and
        // the loop goes on.
        if (!curveInfoListMap.emplace(info.name, info.curve).second) engine::Log().Error(kDuplicate);
    }
}

std::optional<engine::anim::AnimationCurve> AnimationCurveManager::GetAnimationCurve(const std::string& name) const {
    auto it = curveInfoListMap.find(name);
    if (it == curveInfoListMap.end()) return std::nullopt;
    return it->second;
}

void AnimationCurveManager::Traverse(const std::function<void(const CurveInfo&)>& fn) const {
    // Calling an empty std::function would throw.
    if (!fn) return;
    // The callback may edit the list (a script): walk a copy.
    const std::vector<CurveInfo> list = curveInfoList;
    for (const CurveInfo& info : list) fn(info);
}

void AnimationStateNotify::Die() {
    if (CallBack) CallBack("Die");
}

void CustomParas::AddCustomParas(engine::SceneObject* go, const std::optional<std::string>& str) {
    if (!go || !str) return;
    // An existing tag is reused, so a second call overwrites the text instead of adding another
    // component. An empty string is stored like any other text; only an absent one leaves the old
    // tag.
    CustomParas* c = go->GetComponent<CustomParas>();
    if (!c) c = &go->AddComponent<CustomParas>();
    c->custom = *str;
    c->showStr = *str;
}

std::string CustomParas::GetCustomParas(engine::SceneObject* go) {
    if (!go) return "";
    const CustomParas* c = go->GetComponent<CustomParas>();
    return c ? c->custom : "";
}

void RunVisible::Awake() {
    if (engine::SceneObject* o = controlObj.Get()) o->SetActive(true);
}

void RunVisible::OnCloned(const engine::CloneMap& map) { controlObj = map.Remap(controlObj); }

// ---------------------------------------------------------------------------------------------
// [6] sprite animation
// ---------------------------------------------------------------------------------------------

void UGUISpriteAnimation::Awake() {
    ImageSource = engine::Handle<engine::ui::Image>(GetSceneObject().GetComponent<engine::ui::Image>());
}

void UGUISpriteAnimation::Start() {
    if (AutoPlay) {
        IsPlaying = true;
        Foward = true;
    } else {
        IsPlaying = false;
    }
}

void UGUISpriteAnimation::SetSprite(int index) {
    engine::ui::Image* image = ImageSource.Get();
    // The range check also covers an empty frame list, so Stop and Rewind may ask for frame 0 at
    // any time.
    if (!image || index < 0 || index >= FrameCount()) return;
    image->SetSprite(SpriteFrames[static_cast<std::size_t>(index)]);
    image->SetNativeSize();
}

void UGUISpriteAnimation::Update() {
    if (!IsPlaying || FrameCount() == 0) return;
    mDelta += static_cast<float>(GetEngine().GetTime().DeltaTime());
    // The negated comparisons make a NaN FPS return here, and the first test keeps zero from
    // reaching the division. At FPS 5 the limit is 0.2: frames of 0.0625 s step on the fourth one,
    // at 0.25, and the extra 0.05 is lost.
    if (!(FPS > 0) || !(mDelta > 1.f / FPS)) return;
    mCurFrame += Foward ? 1 : -1;
    mDelta = 0;
    if (mCurFrame >= FrameCount()) {
        // Without Loop the counter rests one past the end while the last sprite stays on screen:
        // with three frames it stays at 3, and a following PlayReverse steps to 2 first. Running
        // backwards it rests at -1 in the same way.
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = 0;
    } else if (mCurFrame < 0) {
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = FrameCount() - 1;
    }
    SetSprite(mCurFrame);
}

void UGUISpriteAnimation::Stop() {
    mCurFrame = 0;
    SetSprite(0);
    IsPlaying = false;
}

void UGUISpriteAnimation::Rewind() {
    mCurFrame = 0;
    SetSprite(0);
    IsPlaying = true;
    Foward = true;
}

void UGUISpriteAnimation::OnCloned(const engine::CloneMap& map) { ImageSource = map.Remap(ImageSource); }

}  // namespace AppUI
