// The UI components' content registration. Sections: [1] text effects  [2] animation components
// [3] widgets (record, enum and colour fields: ui/ContentFields.h).
#include "ui/UiComponents.h"

#include <functional>
#include <utility>

#include "ui/AnimationComponents.h"
#include "ui/Buttons.h"
#include "ui/ContentFields.h"
#include "ui/DragDrop.h"
#include "ui/EnhancelScrollView.h"
#include "ui/ListViews.h"
#include "ui/UIDynamic.h"
#include "ui/Relays.h"
#include "ui/SkeletonComponents.h"
#include "ui/TextEffects.h"

namespace AppUI {

using namespace engine::content;

namespace {

// ---------------------------------------------------------------------------------------------
// [1] text effects
// ---------------------------------------------------------------------------------------------
void RegisterTextEffects(ComponentRegistry& reg) {
    {
        // The quoted names are the keys that templates use, so they must stay as spelled even if a
        // member is renamed. The builder is kept in a variable because EnumField takes it as an
        // argument and cannot be chained like Field.
        auto b = reg.Register<TextSpacing>("TextSpacing");
        b.Field("_textSpacing", &TextSpacing::_textSpacing)
            .Field("_textSizeRate", &TextSpacing::_textSizeRate)
            .Field("_XiuZhengNum", &TextSpacing::_XiuZhengNum);
        // Pairs each enum value with the text a template uses for it, so a new Dir value needs an
        // entry here as well. Scripts set the same member by number, 0 to 2, and the range check
        // in UiComponents_lua.cpp has to grow with it.
        EnumField<TextSpacing, TextSpacing::Dir>(b, "dir", &TextSpacing::dir,
            {{"Left", TextSpacing::Dir::Left}, {"Mid", TextSpacing::Dir::Mid}, {"Right", TextSpacing::Dir::Right}});
    }
    // SingleWorldWidth can be set by a template, but scripts may only read it. The measured
    // textWidth is not a template field at all.
    reg.Register<TextSpacingAlignLeftAndRight>("TextSpacingAlignLeftAndRight")
        .Field("_textSpacing", &TextSpacingAlignLeftAndRight::_textSpacing)
        .Field("AutoSpace", &TextSpacingAlignLeftAndRight::AutoSpace)
        .Field("SingleWorldWidth", &TextSpacingAlignLeftAndRight::SingleWorldWidth);
    reg.Register<TextChangMesh>("TextChangMesh")
        .Field("posx", &TextChangMesh::posx)
        .Field("posy", &TextChangMesh::posy);
    {
        auto b = reg.Register<Gradient>("Gradient");
        // The colours go through the Color32 helper instead of a plain Field. The script class for
        // Gradient has no properties, so a template is where these two are set.
        Color32Field(b, "topColor", &Gradient::topColor);
        Color32Field(b, "bottomColor", &Gradient::bottomColor);
    }
}

// ---------------------------------------------------------------------------------------------
// [2] animation components
// ---------------------------------------------------------------------------------------------
void RegisterAnimationComponents(ComponentRegistry& reg) {
    // Only settings are registered. The running state, lifeTime and bFinish, is left out here and
    // is read-only for scripts, so a template cannot start an animation half way through.
    reg.Register<ScaleAnimation>("ScaleAnimation")
        .Field("curve", &ScaleAnimation::curve)
        .Field("duration", &ScaleAnimation::duration)
        .Field("ingoreTimeScale", &ScaleAnimation::ingoreTimeScale)
        .Field("from", &ScaleAnimation::from)
        .Field("to", &ScaleAnimation::to);
    // The start value is keyed "form" here but "from" in ScaleAnimation. Each key has to match its
    // own component, so a template cannot be copied from one to the other without changing it.
    reg.Register<AphaAnimation>("AphaAnimation")
        .Field("curve", &AphaAnimation::curve)
        .Field("duration", &AphaAnimation::duration)
        .Field("ingoreTimeScale", &AphaAnimation::ingoreTimeScale)
        .Field("form", &AphaAnimation::form)
        .Field("to", &AphaAnimation::to);
    reg.Register<RotationAnimation>("RotationAnimation")
        .Field("direction", &RotationAnimation::direction)
        .Field("speed", &RotationAnimation::speed);
    reg.Register<Background>("Background").Field("speed", &Background::speed);
    reg.Register<NcAutoDstroy>("NcAutoDstroy").Field("surTime", &NcAutoDstroy::surTime);
    {
        auto b = reg.Register<AnimationCurveManager>("AnimationCurveManager");
        using CI = AnimationCurveManager::CurveInfo;
        // Each list entry is a record, and M_ ties a key in that record to a member of CurveInfo.
        // A member added to the struct stays out of reach of templates until it gets a pair here.
        RecordListField<AnimationCurveManager, CI>(b, "curveInfoList", &AnimationCurveManager::curveInfoList,
                                                   {M_("name", &CI::name), M_("curve", &CI::curve)});
    }
    // No field is registered, because the component's CallBack is a script function that scripts
    // assign through their own binding; a template can name just the Die method.
    reg.Register<AnimationStateNotify>("AnimationStateNotify").Method("Die", &AnimationStateNotify::Die);
    reg.Register<CustomParas>("CustomParas")
        .Field("custom", &CustomParas::custom)
        .Field("showStr", &CustomParas::showStr);
    reg.Register<RunVisible>("RunVisible").Field("controlObj", &RunVisible::controlObj);
    reg.Register<AutoPlaySkeleton>("AutoPlaySkeleton")
        .Field("_skeletonName", &AutoPlaySkeleton::_skeletonName)
        .Field("_skeleton", &AutoPlaySkeleton::_skeleton)
        .Field("loop", &AutoPlaySkeleton::loop);
    {
        auto b = reg.Register<SkeletonPlayAnimationList>("SkeletonPlayAnimationList");
        using D = SkeletonPlayAnimationList::AnimaPlayData;
        // Loop and Delay belong to the single entry, so one list can mix looping and one-shot
        // animations. OnEnablePlay and _Skeleton, added below, apply to the whole component.
        RecordListField<SkeletonPlayAnimationList, D>(b, "_AnimaList", &SkeletonPlayAnimationList::_AnimaList,
                                                      {M_("Name", &D::Name), M_("Loop", &D::Loop), M_("Delay", &D::Delay)});
        b.Field("OnEnablePlay", &SkeletonPlayAnimationList::OnEnablePlay)
            .Field("_Skeleton", &SkeletonPlayAnimationList::_Skeleton)
            .Method("Play", &SkeletonPlayAnimationList::Play);
    }
    // The frames, direction and AutoPlay come from the template, while scripts can change FPS and
    // Loop later. IsPlaying and mCurFrame are running state and so are not registered as fields.
    reg.Register<UGUISpriteAnimation>("UGUISpriteAnimation")
        .Field("FPS", &UGUISpriteAnimation::FPS)
        .Field("SpriteFrames", &UGUISpriteAnimation::SpriteFrames)
        .Field("Foward", &UGUISpriteAnimation::Foward)
        .Field("AutoPlay", &UGUISpriteAnimation::AutoPlay)
        .Field("Loop", &UGUISpriteAnimation::Loop)
        .Method("Play", &UGUISpriteAnimation::Play)
        .Method("PlayReverse", &UGUISpriteAnimation::PlayReverse)
        .Method("Pause", &UGUISpriteAnimation::Pause)
        .Method("Resume", &UGUISpriteAnimation::Resume)
        .Method("Stop", &UGUISpriteAnimation::Stop)
        .Method("Rewind", &UGUISpriteAnimation::Rewind);
}

// ---------------------------------------------------------------------------------------------
// [3] widgets
// ---------------------------------------------------------------------------------------------

// A derived control takes its base's fields when the base is registered (the engine's types).
void InheritIfKnown(ComponentRegistry& reg, std::string_view derived, std::string_view base) {
    // Without the check, a registry that lacks the engine's control types would be asked to
    // inherit from an unknown name. A missing base is skipped silently: the derived control then
    // has just its own fields. The derived name must be registered before this is called.
    if (reg.Find(base)) reg.Inherit(derived, base);
}

void RegisterWidgets(ComponentRegistry& reg) {
    // The press, release, exit and drag events can be wired in a template; the script class
    // exposes just interval_InvokeRelease.
    reg.Register<RepeatButton>("RepeatButton")
        .Field("interval_InvokeRelease", &RepeatButton::interval_InvokeRelease)
        .Field("onPress", &RepeatButton::onPress)
        .Field("onRelease", &RepeatButton::onRelease)
        .Field("onExit", &RepeatButton::onExit)
        .Field("onBeginDrag", &RepeatButton::onBeginDrag)
        .Field("onDrag", &RepeatButton::onDrag)
        .Field("onEndDrag", &RepeatButton::onEndDrag);
    reg.Register<LongPress>("LongPress").Field("delay", &LongPress::delay);
    reg.Register<SelectionTapItem>("SelectionTapItem")
        .Field("hight", &SelectionTapItem::hight)
        .Field("btn", &SelectionTapItem::btn);
    reg.Register<SelectionTap>("SelectionTap")
        .Field("items", &SelectionTap::items)
        .Field("_defalutIndex", &SelectionTap::_defalutIndex);
    reg.Register<ChangeScale>("ChangeScale")
        .Field("target", &ChangeScale::target)
        .Field("targetScale", &ChangeScale::targetScale)
        .Field("timeTo", &ChangeScale::timeTo)
        .Field("timeBack", &ChangeScale::timeBack)
        .Field("exitZoomOut", &ChangeScale::exitZoomOut)
        .Field("isScroll", &ChangeScale::isScroll)
        .Method("ClickAnimation", &ChangeScale::ClickAnimation)
        .Method("ClearAnimation", &ChangeScale::ClearAnimation)
        .Method("PointerExit", &ChangeScale::PointerExit);
    // IsShow is the starting state as the template gives it. Scripts can read it but change it
    // through ClickBtn.
    reg.Register<ClickToChangePos>("ClickToChangePos")
        .Field("BtnControl", &ClickToChangePos::BtnControl)
        .Field("TargetOjb", &ClickToChangePos::TargetOjb)
        .Field("PosShow", &ClickToChangePos::PosShow)
        .Field("PosHide", &ClickToChangePos::PosHide)
        .Field("IsShow", &ClickToChangePos::IsShow)
        .Field("Duration", &ClickToChangePos::Duration)
        .Method("ClickBtn", &ClickToChangePos::ClickBtn);
    // Done in three steps: Register creates the entry, InheritIfKnown copies in the Toggle fields
    // when that type is known, and Extend reopens the entry to add the control's own fields. The
    // middle step needs the entry to exist, and the last one works whether or not a base was
    // found.
    reg.Register<UIToggle>("UIToggle");
    InheritIfKnown(reg, "UIToggle", "engine.ui.Toggle");
    reg.Extend<UIToggle>("UIToggle").Field("hight", &UIToggle::hight).Field("normal", &UIToggle::normal);
    // Same three steps as UIToggle, with the engine's Button as base.
    reg.Register<UIButton>("UIButton");
    InheritIfKnown(reg, "UIButton", "engine.ui.Button");
    reg.Extend<UIButton>("UIButton")
        .Field("OnButtonClick", &UIButton::OnButtonClick)
        .Field("OnButtonPress", &UIButton::OnButtonPress)
        .Field("OnButtonRelease", &UIButton::OnButtonRelease);
    // Registered without fields so that templates can still name the component.
    reg.Register<LineButton>("LineButton");
    reg.Register<IrregulaButton>("IrregulaButton").Field("alpahThreshold", &IrregulaButton::alpahThreshold);
    reg.Register<DragMe>("DragMe").Field("dragOnSurfaces", &DragMe::dragOnSurfaces);
    reg.Register<DropMe>("DropMe")
        .Field("containerImage", &DropMe::containerImage)
        .Field("receivingImage", &DropMe::receivingImage)
        .Field("normalColor", &DropMe::normalColor)
        .Field("highlightColor", &DropMe::highlightColor);
    {
        auto b = reg.Register<DynamicEvent>("DynamicEvent");
        // The members in this table are all std::string, so one loop registers them under their
        // own names. The list type is written out because nested braces alone give the compiler no
        // pair type to deduce. A member of another type needs its own Field call outside the loop.
        for (auto [name, member] : std::initializer_list<std::pair<const char*, std::string DynamicEvent::*>>{
                 {"triggerEnterName", &DynamicEvent::triggerEnterName}, {"triggerStayName", &DynamicEvent::triggerStayName},
                 {"triggerExitName", &DynamicEvent::triggerExitName}, {"CollisionEnterName", &DynamicEvent::CollisionEnterName},
                 {"CollisionStayName", &DynamicEvent::CollisionStayName}, {"CollisionExitName", &DynamicEvent::CollisionExitName},
                 {"triggerTagStr", &DynamicEvent::triggerTagStr}, {"triggerEnter2DName", &DynamicEvent::triggerEnter2DName},
                 {"triggerStay2DName", &DynamicEvent::triggerStay2DName}, {"triggerExit2DName", &DynamicEvent::triggerExit2DName},
                 {"CollisionEnter2DName", &DynamicEvent::CollisionEnter2DName},
                 {"CollisionStay2DName", &DynamicEvent::CollisionStay2DName},
                 {"CollisionExit2DName", &DynamicEvent::CollisionExit2DName}})
            b.Field(name, member);
    }
    reg.Register<InputChangeNotify>("InputChangeNotify").Method("onChange", &InputChangeNotify::onChange);
    reg.Register<ImageList>("ImageList").Field("sprites", &ImageList::sprites);
    reg.Register<LanguageComponent>("LanguageComponent")
        .Field("lanStr", &LanguageComponent::lanStr)
        .Method("SetLanguage", &LanguageComponent::SetLanguage);
    reg.Register<UIOperate>("UIOperate")
        .Field("panel", &UIOperate::panel)
        .Method("Show", &UIOperate::Show)
        .Method("Hide", &UIOperate::Hide)
        .Method("MyDestroy", &UIOperate::MyDestroy);
    // The registry passes an object as a handle while OnDrag takes a plain pointer, so the lambda
    // unwraps it. OnDrag receives null when the handle no longer leads to an object.
    reg.Register<UIMain>("UIMain").Method("OnDrag", [](UIMain& m, engine::Handle<engine::SceneObject> go) { m.OnDrag(go.Get()); });
}

}  // namespace

// Inheritance is resolved at the moment of the call, so the engine's Toggle and Button must
// already be in the registry; otherwise UIToggle and UIButton lack their base fields and no error
// is reported here.
void RegisterUiComponents(ComponentRegistry& registry) {
    RegisterTextEffects(registry);
    RegisterAnimationComponents(registry);
    RegisterWidgets(registry);
    RegisterListViews(registry);
    // These types are registered with the "GameLogic." prefix, unlike the bare names used above.
    // This call returns early if its component is already known.
    GameLogic::RegisterUIDynamic(registry);
    RegisterCarousel(registry);
}

}  // namespace AppUI
