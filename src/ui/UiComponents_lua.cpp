// Script surface of the UI components: the members scripts call on text effects, animation
// components, widgets and relays. The UI toolkit classes they derive from (Toggle, Button,
// VertexHelper) are bound with the engine's types.
#include "engine/anim/AnimationCurve.h"
#include "engine/ui/EventData.h"
#include "lua/Array.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "ui/AnimationComponents.h"
#include "ui/Buttons.h"
#include "ui/DragDrop.h"
#include "ui/Relays.h"
#include "ui/SkeletonComponents.h"
#include "ui/TextEffects.h"

using namespace AppUI;
using engine::Behaviour;
using lua::LuaFunction;

namespace {

// A text effect's setting: writing it rebuilds the label's mesh at the next render phase.
template <class T, class M>
auto EffectSetter(M T::*member) {
    // The value is not compared with the old one, so writing the same setting again also marks the
    // effect dirty. The member pointer is captured by value and stays valid after this function
    // returns.
    return [member](T& t, M v) {
        t.*member = v;
        t.MarkDirty();
    };
}
template <class T, class M>
auto Getter(M T::*member) {
    // Returns a copy, because the return type is a plain auto; a script cannot change the setting
    // through what it reads.
    return [member](const T& t) { return t.*member; };
}

}  // namespace

QB_LUA_BINDING(UiTextEffects) {
    // The text effects edit a graphic's mesh: scripts may run one on a mesh of their own.
    binder.Class<MeshEffect>("BaseMeshEffect")
        .Base<Behaviour>()
        .Method("ModifyMesh", [](MeshEffect& e, engine::ui::VertexHelper& vh) { e.ModifyMesh(vh); });
    // The numeric settings pair Getter with EffectSetter. The enum dir needs its own lambdas,
    // since scripts see it as an integer.
    binder.Class<TextSpacing>("TextSpacing")
        .Base<MeshEffect>()
        .Property("_textSpacing", Getter(&TextSpacing::_textSpacing), EffectSetter(&TextSpacing::_textSpacing))
        .Property("_textSizeRate", Getter(&TextSpacing::_textSizeRate), EffectSetter(&TextSpacing::_textSizeRate))
        .Property("_XiuZhengNum", Getter(&TextSpacing::_XiuZhengNum), EffectSetter(&TextSpacing::_XiuZhengNum))
        .Property("dir", [](const TextSpacing& t) { return static_cast<int>(t.dir); },
                  [](TextSpacing& t, int d) {
                      // A cast accepts any integer, so 3 would store a Dir with no name. The check
                      // throws before the write, which leaves the old direction in place and the
                      // mesh unmarked.
                      if (d < 0 || d > 2) throw lua::Error("dir must be 0 (Left), 1 (Mid) or 2 (Right), got " + std::to_string(d));
                      t.dir = static_cast<TextSpacing::Dir>(d);
                      t.MarkDirty();
                  });
    // The two settings can be written and mark the mesh dirty. textWidth and SingleWorldWidth are
    // for reading only, so a script cannot put them out of step with the effect.
    binder.Class<TextSpacingAlignLeftAndRight>("TextSpacingAlignLeftAndRight")
        .Base<MeshEffect>()
        .Property("_textSpacing", Getter(&TextSpacingAlignLeftAndRight::_textSpacing),
                  EffectSetter(&TextSpacingAlignLeftAndRight::_textSpacing))
        .Property("AutoSpace", Getter(&TextSpacingAlignLeftAndRight::AutoSpace),
                  EffectSetter(&TextSpacingAlignLeftAndRight::AutoSpace))
        .ReadOnly("textWidth", &TextSpacingAlignLeftAndRight::textWidth)
        .ReadOnly("SingleWorldWidth", &TextSpacingAlignLeftAndRight::SingleWorldWidth);
    // Both offsets use EffectSetter; a plain Field would store the number but leave the mesh as it
    // was until something else marked it dirty.
    binder.Class<TextChangMesh>("TextChangMesh")
        .Base<MeshEffect>()
        .Property("posx", Getter(&TextChangMesh::posx), EffectSetter(&TextChangMesh::posx))
        .Property("posy", Getter(&TextChangMesh::posy), EffectSetter(&TextChangMesh::posy));
    binder.Class<Gradient>("Gradient").Base<MeshEffect>();
}

QB_LUA_BINDING(UiAnimationComponents) {
    binder.Class<AnimationCurveManager::CurveInfo>("CurveInfo")
        .ValueType()
        .Field("name", &AnimationCurveManager::CurveInfo::name)
        .Field("curve", &AnimationCurveManager::CurveInfo::curve);
    binder.Class<AnimationCurveManager>("AnimationCurveManager")
        .Base<Behaviour>()
        .Method<&AnimationCurveManager::GetAnimationCurve>("GetAnimationCurve")
        // fun({name, curve}) for each entry in list order: one argument, a two-element array.
        .Method("Traverse", [](AnimationCurveManager& m, LuaFunction fun) {
            // An empty function ends the call before any entry is visited, so passing none is
            // harmless.
            if (!fun) return;
            lua::Value<lua::Array<lua::ScriptValue>>::EnsureClass();  // the pair crosses as an array object
            // The lambda holds fun by reference, so it may run only while this call is active;
            // Traverse must not keep it for later.
            m.Traverse([&fun](const AnimationCurveManager::CurveInfo& c) {
                // The curve is copied into the pair, as is the pair on its way to the script, so
                // changes a script makes to its array do not reach curveInfoList.
                lua::Array<lua::ScriptValue> pair(std::vector<lua::ScriptValue>{c.name, lua::ScriptValue::Copy(c.curve)});
                fun(lua::ScriptValue::Copy(pair));
            });
        })
        .Property("curveInfoList", [](const AnimationCurveManager& m) { return m.curveInfoList; });
    binder.Class<AnimationStateNotify>("AnimationStateNotify")
        .Base<Behaviour>()
        .Method<&AnimationStateNotify::Die>("Die")
        .Property("CallBack", [](const AnimationStateNotify& n) { return n.CallBack; },
                  [](AnimationStateNotify& n, LuaFunction f) {
                      // Releases the function being replaced, unless the script assigns the same
                      // one again: in that case the release would hit the very function about to
                      // be stored. The check must come before the move, which empties f.
                      if (!f.SameFunction(n.CallBack)) n.CallBack.Release();
                      n.CallBack = std::move(f);
                  });
    // custom and showStr belong to one component, while the two Static entries are called on the
    // class, without an instance.
    binder.Class<CustomParas>("CustomParas")
        .Base<Behaviour>()
        .Field("custom", &CustomParas::custom)
        .Field("showStr", &CustomParas::showStr)
        .Static<&CustomParas::AddCustomParas>("AddCustomParas")
        .Static<&CustomParas::GetCustomParas>("GetCustomParas");
    // Scripts may change the duration, but lifeTime and bFinish are the animation's own progress
    // and can just be read. The curve and the end values are set by templates.
    binder.Class<ScaleAnimation>("ScaleAnimation")
        .Base<Behaviour>()
        .Field("duration", &ScaleAnimation::duration)
        .ReadOnly("lifeTime", &ScaleAnimation::lifeTime)
        .ReadOnly("bFinish", &ScaleAnimation::bFinish);
    binder.Class<AphaAnimation>("AphaAnimation")
        .Base<Behaviour>()
        .Field("duration", &AphaAnimation::duration)
        .ReadOnly("lifeTime", &AphaAnimation::lifeTime)
        .ReadOnly("bFinish", &AphaAnimation::bFinish);
    // FrameCount is bound as a property, so scripts read it without call brackets although a
    // member function supplies it. IsPlaying and mCurFrame are read-only; playback is changed
    // through the methods below.
    binder.Class<UGUISpriteAnimation>("UGUISpriteAnimation")
        .Base<Behaviour>()
        .Field("FPS", &UGUISpriteAnimation::FPS)
        .Field("Loop", &UGUISpriteAnimation::Loop)
        .ReadOnly("IsPlaying", &UGUISpriteAnimation::IsPlaying)
        .ReadOnly("mCurFrame", &UGUISpriteAnimation::mCurFrame)
        .Property("FrameCount", &UGUISpriteAnimation::FrameCount)
        .Method<&UGUISpriteAnimation::Play>("Play")
        .Method<&UGUISpriteAnimation::PlayReverse>("PlayReverse")
        .Method<&UGUISpriteAnimation::Pause>("Pause")
        .Method<&UGUISpriteAnimation::Resume>("Resume")
        .Method<&UGUISpriteAnimation::Stop>("Stop")
        .Method<&UGUISpriteAnimation::Rewind>("Rewind");
    binder.Class<SkeletonPlayAnimationList>("SkeletonPlayAnimationList")
        .Base<Behaviour>()
        .Method<&SkeletonPlayAnimationList::Play>("Play");
    binder.Class<AutoPlaySkeleton>("AutoPlaySkeleton").Base<Behaviour>().Field("_skeletonName", &AutoPlaySkeleton::_skeletonName);
}

QB_LUA_BINDING(UiWidgets) {
    binder.Class<UIToggle>("UIToggle")
        .Base<engine::ui::Toggle>()
        .Method("SetCheck", [](UIToggle& t, LuaFunction f) {
            // Same rule as for CallBack above: the old check function is released unless it is the
            // one being set again, and this happens before SetCheck takes over f.
            if (!f.SameFunction(t.check)) t.check.Release();
            t.SetCheck(std::move(f));
        })
        .Method<&UIToggle::GetHightObj>("GetHightObj")
        .Method<&UIToggle::GetNormalObj>("GetNormalObj")
        .Method("OnPointerClick", [](UIToggle& t, engine::ui::PointerEventData& e) { t.OnPointerClick(e); })
        .Property("isOn", [](const UIToggle& t) { return t.isOn(); }, [](UIToggle& t, bool on) { t.SetIsOn(on); });
    binder.Class<InputChangeNotify>("InputChangeNotify")
        .Base<Behaviour>()
        .Method("RegChangeNotify", [](InputChangeNotify& n, LuaFunction f) {
            // The release is done here in the binding, ahead of RegChangeNotify, so code that
            // calls RegChangeNotify directly does not go through this step.
            if (!f.SameFunction(n.callback)) n.callback.Release();
            n.RegChangeNotify(std::move(f));
        })
        .Method<&InputChangeNotify::onChange>("onChange");
    binder.Class<ImageList>("ImageList").Base<Behaviour>().Method<&ImageList::GetSprite>("GetSprite");
    binder.Class<LongPress>("LongPress")
        .Base<Behaviour>()
        .Field("delay", &LongPress::delay)
        .Method("AddCallback", [](LongPress& p, LuaFunction click, LuaFunction hold) {
            // Each callback is compared with its own slot, so a script can replace the click
            // function and pass the same hold function again without having the latter released.
            if (!click.SameFunction(p.clickCallback)) p.clickCallback.Release();
            if (!hold.SameFunction(p.longPressCallback)) p.longPressCallback.Release();
            p.AddCallback(std::move(click), std::move(hold));
        });
    // Of the settings a template can give, scripts get just isScroll; target, scale and timing
    // stay as loaded.
    binder.Class<ChangeScale>("ChangeScale")
        .Base<Behaviour>()
        .Field("isScroll", &ChangeScale::isScroll)
        .Method<&ChangeScale::ClickAnimation>("ClickAnimation")
        .Method<&ChangeScale::ClearAnimation>("ClearAnimation")
        .Method<&ChangeScale::PointerExit>("PointerExit");
    // IsShow can be read but not written, so scripts move the target by calling ClickBtn rather
    // than by changing the flag.
    binder.Class<ClickToChangePos>("ClickToChangePos")
        .Base<Behaviour>()
        .ReadOnly("IsShow", &ClickToChangePos::IsShow)
        .Method<&ClickToChangePos::ClickBtn>("ClickBtn");
    binder.Class<UIOperate>("UIOperate")
        .Base<Behaviour>()
        .Method<&UIOperate::Show>("Show")
        .Method<&UIOperate::Hide>("Hide")
        .Method<&UIOperate::MyDestroy>("MyDestroy");
    binder.Class<LanguageComponent>("LanguageComponent")
        .Base<Behaviour>()
        .Field("lanStr", &LanguageComponent::lanStr)
        .Method<&LanguageComponent::SetLanguage>("SetLanguage");
    // Binds the member function directly, where the registration in UiComponents.cpp needs a
    // lambda to unwrap an object handle first.
    binder.Class<UIMain>("UIMain").Base<Behaviour>().Method<&UIMain::OnDrag>("OnDrag");
    binder.Class<RepeatButton>("RepeatButton").Base<Behaviour>().Field("interval_InvokeRelease", &RepeatButton::interval_InvokeRelease);
    // Bound with a base and no members of its own: scripts can hold the component and use what
    // Behaviour offers, while its items and default index come from the template. DropMe,
    // LineButton, IrregulaButton and DynamicEvent below follow the same pattern.
    binder.Class<SelectionTap>("SelectionTap").Base<Behaviour>();
    binder.Class<DragMe>("DragMe").Base<Behaviour>().Field("dragOnSurfaces", &DragMe::dragOnSurfaces);
    binder.Class<DropMe>("DropMe").Base<Behaviour>();
    // Its base is the engine's Button, not Behaviour, so scripts reach the Button members through
    // it; the three events of its own are template fields and are not bound here.
    binder.Class<UIButton>("UIButton").Base<engine::ui::Button>();
    binder.Class<LineButton>("LineButton").Base<Behaviour>();
    binder.Class<IrregulaButton>("IrregulaButton").Base<Behaviour>();
    binder.Class<DynamicEvent>("DynamicEvent").Base<Behaviour>();
}
