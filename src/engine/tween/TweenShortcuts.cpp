// The shortcuts. Setters hold plain pointers: the tween's target check runs before every
// write, so a destroyed object is never touched.
#include "engine/tween/TweenShortcuts.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::tween {
namespace {

// Builds tweens over transforms and UI objects and hands them to the engine that owns the object.
// Plain value tweens go through one helper that checks the duration and wraps a getter and setter
// pair; rotations, paths and shakes construct their own tween type and check the duration
// themselves. Both routes end in the same adopting step, which sets the object as target before
// the tween enters the running list, so killing by target finds it. The service is created if the
// engine has none yet.
template <class T, class Obj>
std::shared_ptr<T> Adopt(Obj& target, std::shared_ptr<T> tween) {
    tween->SetTarget(Handle<Object>(&target));
    TweenEngine::Of(target.GetEngine()).Add(tween);
    return tween;
}

template <class T, class Obj, class G, class S>
std::shared_ptr<Tweener<T>> Make(Obj& target, G get, S set, T end, double duration) {
    // Checked before anything is allocated or registered, so a bad duration throws without leaving
    // a tween behind.
    TweenEngine::CheckDuration(duration);
    return Adopt(target, std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, duration));
}

}  // namespace

std::shared_ptr<Tweener<Vector3>> LocalMove(Transform& t, Vector3 end, double duration) {
    // The lambdas copy this pointer and so outlive the call; the caller's reference is needed only
    // while the tween is built.
    Transform* p = &t;
    return Make<Vector3>(t, [p] { return p->LocalPosition(); }, [p](const Vector3& v) { p->SetLocalPosition(v); }, end, duration);
}

std::shared_ptr<Tweener<Vector3>> Move(Transform& t, Vector3 end, double duration) {
    Transform* p = &t;
    return Make<Vector3>(t, [p] { return p->Position(); }, [p](const Vector3& v) { p->SetPosition(v); }, end, duration);
}

std::shared_ptr<Tweener<Vector2>> AnchorPos(RectTransform& t, Vector2 end, double duration) {
    RectTransform* p = &t;
    // The value type is named explicitly because the lambdas do not let the compiler deduce T for
    // the getter and setter; here it makes the tween interpolate two components.
    return Make<Vector2>(t, [p] { return p->AnchoredPosition(); }, [p](const Vector2& v) { p->SetAnchoredPosition(v); }, end, duration);
}

std::shared_ptr<Tweener<Vector3>> LocalScale(Transform& t, Vector3 end, double duration) {
    Transform* p = &t;
    return Make<Vector3>(t, [p] { return p->LocalScale(); }, [p](const Vector3& v) { p->SetLocalScale(v); }, end, duration);
}

std::shared_ptr<RotationTweener> LocalRotate(Transform& t, Vector3 endEuler, double duration, RotateMode mode) {
    // This tween type bypasses Make, so the duration check has to be repeated here.
    TweenEngine::CheckDuration(duration);
    Transform* p = &t;
    return Adopt(t, std::make_shared<RotationTweener>([p] { return p->LocalRotation(); },
                                                      [p](const Quaternion& q) { p->SetLocalRotation(q); },
                                                      endEuler, duration, mode));
}

std::shared_ptr<RotationTweener> Rotate(Transform& t, Vector3 endEuler, double duration, RotateMode mode) {
    TweenEngine::CheckDuration(duration);
    Transform* p = &t;
    return Adopt(t, std::make_shared<RotationTweener>([p] { return p->Rotation(); },
                                                      [p](const Quaternion& q) { p->SetRotation(q); },
                                                      endEuler, duration, mode));
}

std::shared_ptr<PathTweener> PathMove(Transform& t, std::vector<Vector3> waypoints, double duration, PathType type,
                                      PathMode mode, int resolution, bool local) {
    TweenEngine::CheckDuration(duration);
    Transform* p = &t;
    std::shared_ptr<PathTweener> tw;
    // The choice is fixed when the tween is made. It decides the space of the waypoints as well as
    // of the start, since the getter's reading becomes the first point of the same path.
    if (local)
        tw = std::make_shared<PathTweener>([p] { return p->LocalPosition(); },
                                           [p](const Vector3& v) { p->SetLocalPosition(v); }, std::move(waypoints),
                                           duration, type, mode, resolution);
    else
        tw = std::make_shared<PathTweener>([p] { return p->Position(); }, [p](const Vector3& v) { p->SetPosition(v); },
                                           std::move(waypoints), duration, type, mode, resolution);
    return Adopt(t, tw);
}

std::shared_ptr<ShakeTweener> ShakePosition(Transform& t, double duration, Vector3 strength, int vibrato,
                                            float randomness, bool snapping, bool fadeOut) {
    TweenEngine::CheckDuration(duration);
    Transform* p = &t;
    // Each call takes the next counter value, so two shakes made in a row walk differently, while
    // a run that makes its shakes in the same order gets the same seeds again.
    const std::uint32_t seed = TweenEngine::Of(t.GetEngine()).NextSeed();
    return Adopt(t, std::make_shared<ShakeTweener>([p] { return p->LocalPosition(); },
                                                   [p](const Vector3& v) { p->SetLocalPosition(v); }, duration,
                                                   strength, vibrato, randomness, snapping, fadeOut, seed));
}

std::shared_ptr<Tweener<Color>> ColorTo(ui::Graphic& g, Color end, double duration) {
    ui::Graphic* p = &g;
    return Make<Color>(g, [p] { return p->color(); }, [p](const Color& c) { p->SetColor(c); }, end, duration);
}

std::shared_ptr<Tweener<float>> Fade(ui::Graphic& g, float endAlpha, double duration) {
    ui::Graphic* p = &g;
    return Make<float>(g, [p] { return p->color().a; },
                       [p](const float& a) {
                           // Reads the current colour at every write and replaces only alpha, so
                           // red, green and blue changes made by other code during the fade
                           // survive. A ColorTo on the same graphic writes alpha too, so whichever
                           // of the two runs later in a pass decides it.
                           Color c = p->color();
                           c.a = a;
                           p->SetColor(c);
                       },
                       endAlpha, duration);
}

std::shared_ptr<Tweener<float>> Fade(ui::CanvasGroup& g, float endAlpha, double duration) {
    ui::CanvasGroup* p = &g;
    // The group's alpha is a plain field, so the setter assigns it directly, with no colour to
    // read back first.
    return Make<float>(g, [p] { return p->alpha; }, [p](const float& a) { p->alpha = a; }, endAlpha, duration);
}

}  // namespace engine::tween
