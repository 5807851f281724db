// Small animation components that templates carry to animate themselves without script code:
// curve-driven scale and alpha (ScaleAnimation, AphaAnimation), constant rotation, a scrolling
// strip (Background), timed self-destruction (NcAutoDstroy), a named store of curves
// (AnimationCurveManager), a relay to a script (AnimationStateNotify), a text tag (CustomParas),
// a switch-on (RunVisible) and a frame-by-frame sprite animation (UGUISpriteAnimation).
// Times are seconds. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Engine.h"
#include "engine/image/Renderer.h"
#include "engine/image/Sprite.h"
#include "engine/ui/Graphic.h"
#include "lua/LuaFunction.h"

namespace AppUI {

// Curve-driven, once: late in every frame until finished, p = lifeTime / duration and the curve
// at p blends from -> to. Finishes in the first frame whose accumulated time reaches duration
// (that frame applies the curve at p >= 1). A duration that is zero, negative or not a number
// jumps to p = 1 in the first frame (logged), never divides by zero.
class ScaleAnimation : public engine::Behaviour {
public:
    engine::anim::AnimationCurve curve;
    float duration = 0.f;
    float lifeTime = 0.f;
    bool ingoreTimeScale = true;  // count unscaled real time
    bool bFinish = false;
    engine::Vector3 from{1, 1, 1};
    engine::Vector3 to{1, 1, 1};

    void Start() override;
    void LateUpdate() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// The same clock as ScaleAnimation, driving the material value "_Alpha" of the object's own
// material instance from `form` to `to` (the curve value clamped to 0..1). Without a renderer
// the time still advances and nothing changes.
class AphaAnimation : public engine::Behaviour {
public:
    engine::anim::AnimationCurve curve;
    float duration = 0.f;
    float lifeTime = 0.f;
    engine::Handle<engine::Renderer> ren;
    bool ingoreTimeScale = true;
    bool bFinish = false;
    float form = 0.f;
    float to = 0.f;

    void Start() override;
    void LateUpdate() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Every frame: local rotation *= rotation by the Euler angles direction * speed (degrees per
// frame, not per second: the rate follows the frame rate, as the content expects).
class RotationAnimation : public engine::Behaviour {
public:
    engine::Vector3 direction;
    float speed = 0.f;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// An endlessly scrolling strip: moves along its own left axis by speed * frame time (game time)
// and jumps back to its start x once its world x is below kWrapX.
class Background : public engine::Behaviour {
public:
    static constexpr float kWrapX = -36.3f;
    float speed = 3.f;
    engine::Vector3 begin;
    void Start() override;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Destroys its object surTime seconds of game time after start (never while time is stopped).
class NcAutoDstroy : public engine::Behaviour {
public:
    float surTime = 5.f;
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    engine::FrameTask DestroyAfter(double seconds);
};

// Named animation curves for scripts. The map is built at creation, first name wins.
class AnimationCurveManager : public engine::Behaviour {
public:
    struct CurveInfo {
        std::string name;
        engine::anim::AnimationCurve curve;
    };
    static constexpr const char* kDuplicate = "有重复的动画文件名";

    std::vector<CurveInfo> curveInfoList;
    std::map<std::string, engine::anim::AnimationCurve> curveInfoListMap;

    void Awake() override;
    std::optional<engine::anim::AnimationCurve> GetAnimationCurve(const std::string& name) const;
    // Calls fn(name, curve) for each entry in list order.
    void Traverse(const std::function<void(const CurveInfo&)>& fn) const;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class AnimationStateNotify : public engine::Behaviour {
public:
    lua::LuaFunction CallBack;
    // Calls CallBack("Die") when it is set and not released.
    void Die();
    void OnDestroy() override { CallBack.Release(); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class CustomParas : public engine::Behaviour {
public:
    std::string custom;
    std::string showStr;

    // The CustomParas of go (added when absent) takes str; nothing when either is missing.
    static void AddCustomParas(engine::SceneObject* go, const std::optional<std::string>& str);
    // "" when go is missing or carries none.
    static std::string GetCustomParas(engine::SceneObject* go);

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class RunVisible : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> controlObj;
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Frame-by-frame sprite animation of the UI image on its object. A step happens on the first
// frame whose accumulated time exceeds 1 / FPS and the remainder is dropped. FPS of zero or
// below (or not a number) never steps.
class UGUISpriteAnimation : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Image> ImageSource;
    int mCurFrame = 0;
    float mDelta = 0.f;
    float FPS = 5.f;
    std::vector<engine::image::SpritePtr> SpriteFrames;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;

    int FrameCount() const { return static_cast<int>(SpriteFrames.size()); }
    void Awake() override;
    void Start() override;
    void Update() override;
    void Play() { IsPlaying = true; Foward = true; }
    void PlayReverse() { IsPlaying = true; Foward = false; }
    void Pause() { IsPlaying = false; }
    void Resume() { IsPlaying = true; }
    void Stop();
    void Rewind();
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    void SetSprite(int index);
};

}  // namespace AppUI
