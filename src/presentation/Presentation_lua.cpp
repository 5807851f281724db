// Script surface of the presentation components: the card deals (StartMove, Init, ChangeState,
// DoFanPai, items, aniState), the chip glide, the tap ray cast's offsets, the swipe events, the
// camera shake, and the money text.
#include <vector>

#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "lua/engine/ScriptTypes.h"
#include "presentation/CardAnimations.h"
#include "presentation/RMBUtil.h"
#include "presentation/RenderComponents.h"
#include "presentation/SlotVisuals.h"
#include "presentation/TouchComponents.h"

using namespace presentation;
using engine::Transform;
using engine::Vector3;
using lua::LuaFunction;

namespace {

// Exposes the presentation components to Lua by adding classes, methods, fields and properties to
// a binder. BindDeal is a template that binds what the two card components share, and the binding
// body then adds what is particular to them. Plain members are bound directly, while lambdas stand
// where a type must change on the way: enums travel as integers, and handles become raw pointers
// going out and are wrapped again coming in. The names in quotes are what scripts call, so they
// must stay as they are even when the C++ side changes.
template <class C>
std::vector<Transform*> Items(const C& c) {
    std::vector<Transform*> out;
    // A card that no longer exists yields a null entry instead of being left out, so the positions
    // still match the dealing order. The vector is a new one: a script changes the cards by
    // assigning items, not by editing what it read.
    for (const auto& h : c.items) out.push_back(h.Get());
    return out;
}

// Replaces the whole list; the order given becomes the dealing order.
template <class C>
void SetItems(C& c, const std::vector<Transform*>& items) {
    c.items.clear();
    for (Transform* t : items) c.items.push_back(engine::Handle<Transform>(t));
}

template <class C>
void BindDeal(lua::Binder& binder, const char* name) {
    // StartMove drops the task handle, so a script gets nothing back to wait on or stop the deal
    // with. The states are the integers 1 (None), 2 (Rest) and 3 (Move). ChangeState(3) starts the
    // deal, whereas writing 3 to aniState stores the value and moves no card.
    binder.Class<C>(name)
        .template Base<engine::Behaviour>()
        .Method("StartMove", [](C& c) { c.StartMove(); })
        .Method("ChangeState", [](C& c, int state) { c.ChangeState(static_cast<typename C::AniState>(state)); })
        .template Method<&C::DoFanPai>("DoFanPai")
        .Property("items", &Items<C>, &SetItems<C>)
        .Property("aniState", [](const C& c) { return static_cast<int>(c.aniState); },
                  [](C& c, int s) { c.aniState = static_cast<typename C::AniState>(s); })
        .Property("_path", [](const C& c) { return c._path; }, [](C& c, std::vector<Vector3> p) { c._path = std::move(p); })
        .Property("_startScale", [](const C& c) { return c._startScale; }, [](C& c, Vector3 v) { c._startScale = v; })
        .Property("_startPos", [](const C& c) { return c._startPos; }, [](C& c, Vector3 v) { c._startPos = v; });
}

}  // namespace

QB_LUA_BINDING(Presentation) {
    BindDeal<TwoCattlePokerAni>(binder, "TwoCattlePokerAni");
    // Opens the same class again under the same name to add the members BindDeal cannot name,
    // because they differ between the two card types. The name must match the one passed to
    // BindDeal.
    binder.Class<TwoCattlePokerAni>("TwoCattlePokerAni")
        .Method<&TwoCattlePokerAni::Init>("Init")
        .Field("_startRotation", &TwoCattlePokerAni::_startRotation);
    BindDeal<TongBiCardAni>(binder, "TongBiCardAni");
    // Init is bound here and not in BindDeal because this one takes three arguments and the other
    // takes four.
    binder.Class<TongBiCardAni>("TongBiCardAni").Method<&TongBiCardAni::Init>("Init");

    // Both MoveToTarget overloads share one script name; Select picks the C++ overload by its
    // signature. The version with a function also replaces callBack, while the two-argument one
    // has no function to set.
    binder.Class<MoveChip>("MoveChip")
        .Base<engine::Behaviour>()
        .Method<&MoveChip::PlayAni>("PlayAni")
        .Method<lua::Select<void(Vector3, float)>(&MoveChip::MoveToTarget)>("MoveToTarget")
        .Method<lua::Select<void(Vector3, float, LuaFunction)>(&MoveChip::MoveToTarget)>("MoveToTarget")
        .Field("_speed", &MoveChip::_speed);

    binder.Class<GoodFlyTo>("GoodFlyTo").Base<engine::Behaviour>().Method<&GoodFlyTo::GoodsFlyTo>("GoodsFlyTo");

    // bClicked and targetPos have getters and no setters, so scripts can read them but not change
    // them.
    binder.Class<GameRayCast>("GameRayCast")
        .Base<engine::Behaviour>()
        .Static<&GameRayCast::AddTargetDis>("AddTargetDis")
        .Property("bClicked", [](const GameRayCast& g) { return g.bClicked; })
        .Property("targetPos", [](const GameRayCast& g) { return g.targetPos; });

    // RemoveEvent takes the function itself and no number, so a script has to keep hold of the
    // function it added.
    binder.Class<MouseMoveDirection>("MouseMoveDirection")
        .Base<engine::Behaviour>()
        .Method("AddLuaFuncToEvent", [](MouseMoveDirection& m, int v, LuaFunction f) { m.AddLuaFuncToEvent(v, std::move(f)); })
        .Method("RemoveEvent", [](MouseMoveDirection& m, const LuaFunction& f) { m.RemoveEvent(f); })
        .Field("offsetTime", &MouseMoveDirection::offsetTime)
        .Field("SlidingDistanceX", &MouseMoveDirection::SlidingDistanceX)
        .Field("SlidingDistanceY", &MouseMoveDirection::SlidingDistanceY);

    // The lambda asks for the instance on each read, so the binding itself stores no pointer that
    // could go stale.
    binder.Class<CameraShakeSingleton>("CameraShakeSingleton")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return CameraShakeSingleton::instance(); })
        .Method<&CameraShakeSingleton::DoSmallShake>("DoSmallShake");

    // The renderer is handed out as a plain Component. On the way in, the dynamic_cast turns a
    // component that is not a Renderer into null, so assigning one clears the field instead of
    // storing a wrong type.
    binder.Class<GBPai>("GBPai")
        .Base<engine::Behaviour>()
        .Method<&GBPai::SetTexture>("SetTexture")
        .Method<&GBPai::DoFlash>("DoFlash")
        .Method<&GBPai::HideFlash>("HideFlash")
        .Property("paiRenderer", [](const GBPai& p) { return static_cast<engine::Component*>(p.paiRenderer.Get()); },
                  [](GBPai& p, engine::Component* c) { p.paiRenderer = engine::Handle<engine::Renderer>(dynamic_cast<engine::Renderer*>(c)); })
        .Field("paiShader", &GBPai::paiShader)
        .Property("effectObject", [](const GBPai& p) { return p.effectObject.Get(); },
                  [](GBPai& p, engine::SceneObject* o) { p.effectObject = engine::Handle<engine::SceneObject>(o); })
        .Field("flashAnim", &GBPai::flashAnim);

    // Render and layout components.
    binder.Class<UIEffect>("UIEffect")
        .Base<engine::Behaviour>()
        .Method<&UIEffect::SetOffset>("SetOffset")
        .Field("offset", &UIEffect::offset);
    binder.Class<VisibleOrInvisible>("VisibleOrInvisible")
        .Base<engine::Behaviour>()
        .Method("IsVisible", [](VisibleOrInvisible&, const engine::Camera& camera, const std::vector<Vector3>& points) {
            // The test is a static function; the object a script calls it on plays no part in the
            // result.
            return VisibleOrInvisible::IsVisible(camera, points);
        });
    // isSelected is read-only because Update compares it with the current selection to decide when
    // to fire. A script writing it would suppress or repeat an event.
    binder.Class<MSelection>("MSelection")
        .Base<engine::Behaviour>()
        .ReadOnly("isSelected", &MSelection::isSelected)
        .Property("select", [](MSelection& m) { return lua::EventOf(m, &MSelection::select); })
        .Property("deselect", [](MSelection& m) { return lua::EventOf(m, &MSelection::deselect); });
    binder.Class<MmSetQueue>("MmSetQueue")
        .Base<engine::Behaviour>()
        .Field("queueIndex", &MmSetQueue::queueIndex)
        .Field("debugTest", &MmSetQueue::debugTest);
    binder.Class<MmTextureList>("MmTextureList")
        .Base<engine::Behaviour>()
        .Field("speed", &MmTextureList::speed)
        .Field("time", &MmTextureList::time)
        .Field("realTime", &MmTextureList::realTime);
    binder.Class<RowAnchorLayout>("RowAnchorLayout")
        .Base<engine::Behaviour>()
        .Field("Leftdis", &RowAnchorLayout::Leftdis)
        .Field("Rightdis", &RowAnchorLayout::Rightdis)
        .Field("Screenlength", &RowAnchorLayout::Screenlength);
    // Null until an Awake of this component has created the texture. The cast shares ownership, so
    // a script's reference can keep an older texture alive after a new one replaces it.
    binder.Class<ZXEnvirmentSystemInit>("ZXEnvirmentSystemInit")
        .Base<engine::Behaviour>()
        .StaticProperty("SceneImage", [] { return std::static_pointer_cast<engine::image::Texture>(ZXEnvirmentSystemInit::SceneImage); });

    // Select binds the overloads that take a number; the ones taking a decimal text stay on the
    // C++ side.
    binder.Class<RMBUtil>("RMBUtil")
        .Static<lua::Select<std::string(double)>(&RMBUtil::Convert)>("Convert")
        .Static<lua::Select<std::string(double)>(&RMBUtil::ConvertsChinaString)>("ConvertsChinaString");
}
