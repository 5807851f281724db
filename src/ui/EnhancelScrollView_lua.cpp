// Script surface of the carousel: EnhancelScrollView (GetInstance, the turns, placing and depth
// sorting, the curves and track values) and its cards EnhanceItem (placing, selection, the
// images and ResDef records). Lists cross as 0-based arrays; writing one replaces the list.
#include "engine/anim/AnimationCurve.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "ui/EnhancelScrollView.h"

namespace {

using AppUI::EnhanceItem;
using AppUI::EnhancelScrollView;
using AppUI::ResDef;

// Turns stored handles into the plain pointers a script array holds. A handle whose object is gone
// gives a null entry instead of being dropped, so index i in the script stays index i in the C++
// list.
template <class T>
std::vector<T*> Objects(const std::vector<engine::Handle<T>>& handles) {
    std::vector<T*> out;
    for (const auto& h : handles) out.push_back(h.Get());
    return out;
}

// The way back for the setters: each pointer from the script is wrapped in a handle again, in the
// same order, so the component notices when an object is destroyed later.
template <class T>
std::vector<engine::Handle<T>> Handles(const std::vector<T*>& objects) {
    std::vector<engine::Handle<T>> out;
    for (T* o : objects) out.push_back(engine::Handle<T>(o));
    return out;
}

}  // namespace

QB_LUA_BINDING(EnhancelScrollView) {
    // Element type of EnhanceItem's resDef list; New lets scripts build records of their own.
    binder.Class<ResDef>("ResDef")
        .ValueType()
        .New<>()
        .Field("obj", &ResDef::obj)
        .Field("model", &ResDef::model)
        .Field("anima", &ResDef::anima);

    // mTextures goes through Objects and Handles because the card stores handles. Its setter only
    // swaps the list: no image is tinted until SetSelectColor runs again.
    binder.Class<EnhanceItem>("EnhanceItem")
        .Base<engine::Behaviour>()
        .Method<&EnhanceItem::UpdateScrollViewItems>("UpdateScrollViewItems")
        .Method<&EnhanceItem::SetSelectColor>("SetSelectColor")
        .Field("scrollViewItemIndex", &EnhanceItem::scrollViewItemIndex)
        .Property("mTextures", [](const EnhanceItem& i) { return Objects(i.mTextures); },
                  [](EnhanceItem& i, std::vector<engine::ui::Image*> v) { i.mTextures = Handles(v); })
        .Field("resDef", &EnhanceItem::resDef)
        .Field("isActivity", &EnhanceItem::isActivity);

    // Setting scrollViewItems only replaces the handles; it does not run Init, which builds the
    // track from that list. In the same way, assigning horizontalValue places no card by itself,
    // while UpdateEnhanceScrollView does. centerItem has a getter only and canChangeItem is
    // read-only, so scripts can watch the selection and the turn state but change them only
    // through the turn methods.
    binder.Class<EnhancelScrollView>("EnhancelScrollView")
        .Base<engine::Behaviour>()
        .Static<&EnhancelScrollView::GetInstance>("GetInstance")
        .Method<&EnhancelScrollView::UpdateEnhanceScrollView>("UpdateEnhanceScrollView")
        .Method<&EnhancelScrollView::SortDepth>("SortDepth")
        .Method<&EnhancelScrollView::SetHorizontalTargetItemIndex>("SetHorizontalTargetItemIndex")
        .Method<&EnhancelScrollView::OnBtnRightClick>("OnBtnRightClick")
        .Method<&EnhancelScrollView::OnBtnLeftClick>("OnBtnLeftClick")
        .Field("scaleCurve", &EnhancelScrollView::scaleCurve)
        .Field("positionCurve", &EnhancelScrollView::positionCurve)
        .Field("moveCurve", &EnhancelScrollView::moveCurve)
        .Field("posCurveFactor", &EnhancelScrollView::posCurveFactor)
        .Field("yPositionValue", &EnhancelScrollView::yPositionValue)
        .Property("scrollViewItems", [](const EnhancelScrollView& v) { return Objects(v.scrollViewItems); },
                  [](EnhancelScrollView& v, std::vector<EnhanceItem*> items) { v.scrollViewItems = Handles(items); })
        .Field("dFactor", &EnhancelScrollView::dFactor)
        .Field("horizontalValue", &EnhancelScrollView::horizontalValue)
        .Field("horizontalTargetValue", &EnhancelScrollView::horizontalTargetValue)
        .Field("duration", &EnhancelScrollView::duration)
        .Property("centerItem", [](const EnhancelScrollView& v) { return v.centerItem.Get(); })
        .ReadOnly("canChangeItem", &EnhancelScrollView::canChangeItem);
}
