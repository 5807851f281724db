// The carousel and its cards. Sections: [1] EnhanceItem  [2] the track  [3] turns  [4] the frame
// and the swipe  [5] content registration.
#include "ui/EnhancelScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "ui/ContentFields.h"

namespace AppUI {

namespace {

// Runs a carousel in which every card reads its place and size from two shared curves, sampled at
// one scroll value plus the card's own fixed offset. Initialisation lays out the offsets and picks
// the middle card as centre. A click, a button or a swipe chooses a new centre and shifts the
// target scroll value; the frame update then blends towards it over the turn's duration. New turns
// are refused until the running one ends, when the highlight passes from the old centre to the new
// one. Cards reach the view through a single shared handle, set when a view awakes.
engine::Handle<EnhancelScrollView>& Instance() {
    static engine::Handle<EnhancelScrollView> instance;
    return instance;
}

// Tint of the cards that are not at the centre.
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};

}  // namespace

// ---------------------------------------------------------------------------------------------
// [1] EnhanceItem
// ---------------------------------------------------------------------------------------------

void EnhanceItem::Awake() { mTrs = engine::Handle<engine::RectTransform>(GetSceneObject().GetRectTransform()); }

// Sets position and scale outright each time, with z fixed at 1 for both. The transform cached at
// Awake or Init is preferred, and the component's own transform stands in when there is none.
void EnhanceItem::UpdateScrollViewItems(float xValue, float yValue, float scaleValue) {
    targetPos = {xValue, yValue, 1};
    targetScale = {scaleValue, scaleValue, 1};
    engine::Transform* t = mTrs.Get();
    if (t == nullptr) t = &GetTransform();
    t->SetLocalPosition(targetPos);
    t->SetLocalScale(targetScale);
}

// Switches a card between its centre look and its resting look. It must tolerate repeated calls
// with the same value, because Update calls it again on the frames after a turn has ended.
void EnhanceItem::SetSelectColor(bool isCenter) {
    isActivity = isCenter;
    for (const auto& h : mTextures)
        if (engine::ui::Image* image = h.Get()) image->SetColor(isCenter ? engine::Color::White() : kGrey);
    for (const ResDef& d : resDef) {
        // These objects are the resting look, so they are hidden while the card is at the centre.
        if (engine::SceneObject* o = d.obj.Get()) o->SetActive(!isCenter);
        engine::SceneObject* model = d.model.Get();
        auto* animation = model ? model->GetComponent<engine::anim::Animation>() : nullptr;
        // A record may leave out its model or clip name; its object has been switched by then, and
        // only the animation part is skipped.
        if (animation == nullptr || d.anima.empty()) continue;
        if (isCenter) {
            animation->Play(d.anima);  // already playing: it goes on without rewinding
        } else {
            // The clip is rewound before Sample so that its start is what gets sampled, and Stop
            // comes last. A clip name the animation does not know just skips the rewind.
            if (engine::anim::AnimationClipState* clip = (*animation)[d.anima]) clip->time = 0;
            animation->Sample();
            animation->Stop();
        }
    }
}

void EnhanceItem::OnClickScrollViewItem() {
    // The click only asks for a turn; the view ignores it while another turn runs or when this
    // card is already the centre.
    if (EnhancelScrollView* view = EnhancelScrollView::GetInstance()) view->SetHorizontalTargetItemIndex(scrollViewItemIndex);
}

void EnhanceItem::OnCloned(const engine::CloneMap& map) {
    mTrs = map.Remap(mTrs);
    for (auto& h : mTextures) h = map.Remap(h);
    for (ResDef& d : resDef) {
        d.obj = map.Remap(d.obj);
        d.model = map.Remap(d.model);
    }
}

// ---------------------------------------------------------------------------------------------
// [2] the track
// ---------------------------------------------------------------------------------------------

EnhancelScrollView* EnhancelScrollView::GetInstance() { return Instance().Get(); }

// The view that awoke last is the one the cards' clicks go to.
void EnhancelScrollView::Awake() { Instance() = engine::Handle<EnhancelScrollView>(this); }

void EnhancelScrollView::Start() { Init(); }

// Gives null both for an index past the end and for a card that has been destroyed, so callers
// need a single check.
EnhanceItem* EnhancelScrollView::Card(std::size_t i) const {
    return i < scrollViewItems.size() ? scrollViewItems[i].Get() : nullptr;
}

// Rebuilds the track from the card list and greys every card; the centre card gets its colour
// later, from Update. An even count is logged, yet the layout still goes ahead with the card at n
// / 2 as centre.
void EnhancelScrollView::Init() {
    const std::size_t n = scrollViewItems.size();
    const int c = static_cast<int>(n / 2);
    if (n % 2 == 0) engine::Log().Error("item count is invaild,please set odd count! just support odd count.");
    moveHorizontalValues.assign(n, 0.f);
    dHorizontalValues.assign(n, 0.f);
    textureTargets.clear();
    for (std::size_t i = 0; i < n; ++i) {
        EnhanceItem* card = Card(i);
        // Offsets fall from left to right in the list: with five cards and a dFactor of 0.2 they
        // are 0.4, 0.2, 0, -0.2 and -0.4.
        dHorizontalValues[i] = dFactor * static_cast<float>(c - static_cast<int>(i));
        if (static_cast<int>(i) == c) dHorizontalValues[i] = 0;
        // This is the scroll value that brings card i to the curves' midpoint of 0.5: an offset of
        // 0.2 gives 0.3, and 0.3 + 0.2 is 0.5.
        moveHorizontalValues[i] = 0.5f - dHorizontalValues[i];
        if (card == nullptr) continue;  // destroyed by the scripts: it keeps its slot on the track
        card->scrollViewItemIndex = static_cast<int>(i);
        if (!card->mTrs.Get()) card->mTrs = engine::Handle<engine::RectTransform>(card->GetSceneObject().GetRectTransform());
        textureTargets.push_back(card->mTrs);
        card->SetSelectColor(false);
    }
    // With an empty list there is no slot to read, so the centre becomes an empty handle.
    centerItem = n > 0 ? scrollViewItems[static_cast<std::size_t>(c)] : engine::Handle<EnhanceItem>();
    canChangeItem = true;
}

void EnhancelScrollView::UpdateEnhanceScrollView(float fValue) {
    for (const auto& h : scrollViewItems) {
        EnhanceItem* card = h.Get();
        if (card == nullptr) continue;
        // The offset is looked up by the index stored in the card, not by its place in this loop.
        // An index outside the track counts as offset 0, the same as the middle card.
        const int index = card->scrollViewItemIndex;
        const float d = index >= 0 && static_cast<std::size_t>(index) < dHorizontalValues.size()
                            ? dHorizontalValues[static_cast<std::size_t>(index)]
                            : 0.f;
        const float x = positionCurve.Evaluate(fValue + d) * posCurveFactor;
        const float s = scaleCurve.Evaluate(fValue + d);
        card->UpdateScrollViewItems(x, yPositionValue, s);
    }
}

void EnhancelScrollView::SortDepth() {
    // Dead handles must go first, since the comparison and the loop below dereference every entry
    // without a check.
    std::erase_if(textureTargets, [](const engine::Handle<engine::RectTransform>& h) { return !h.Get(); });
    // Stable, so cards of equal scale keep their order from one frame to the next.
    std::stable_sort(textureTargets.begin(), textureTargets.end(),
                     [](const auto& a, const auto& b) { return a.Get()->LocalScale().x < b.Get()->LocalScale().x; });
    // Order is by ascending scale, so the largest card gets the highest sibling index.
    for (std::size_t i = 0; i < textureTargets.size(); ++i) textureTargets[i].Get()->SetSiblingIndex(static_cast<int>(i));
}

// ---------------------------------------------------------------------------------------------
// [3] turns
// ---------------------------------------------------------------------------------------------

int EnhancelScrollView::GetMoveCurveFactorCount(float targetXPos) const {
    // Finds how many slots from the middle a given x lies, by comparing it with the x of each slot
    // at a scroll value of 0.5. With five cards and a dFactor of 0.2 the curve is read at 0.1,
    // 0.3, 0.5, 0.7 and 0.9; a match at 0.7 has k = -1 and returns 1. An x within 0.01 of no slot
    // returns -1.
    const int n = static_cast<int>(scrollViewItems.size());
    const int c = n / 2;
    for (int i = 0; i < n; ++i) {
        const int k = c - i;
        const float x = positionCurve.Evaluate(0.5f - dFactor * static_cast<float>(k)) * posCurveFactor;
        if (std::fabs(targetXPos - x) < 0.01f) return std::abs(k);
    }
    return -1;
}

void EnhancelScrollView::SetHorizontalTargetItemIndex(int itemIndex) {
    // The lock is released by Update once the turn's time has run out.
    if (!canChangeItem) return;
    EnhanceItem* card = itemIndex >= 0 ? Card(static_cast<std::size_t>(itemIndex)) : nullptr;
    if (card == nullptr) {
        engine::Log().Error("EnhancelScrollView.SetHorizontalTargetItemIndex: no card at index " + std::to_string(itemIndex) +
                            " (" + std::to_string(scrollViewItems.size()) + " cards)");
        return;
    }
    // Choosing the current centre starts no turn, so the lock stays open.
    if (centerItem.Get() == card) return;
    canChangeItem = false;
    // The old centre is remembered because it keeps its highlight until the turn ends, when Update
    // greys it.
    preCenterItem = centerItem;
    centerItem = engine::Handle<EnhanceItem>(card);
    const float middleX = positionCurve.Evaluate(0.5f) * posCurveFactor;
    const engine::Transform* t = card->mTrs.Get() ? static_cast<engine::Transform*>(card->mTrs.Get()) : &card->GetTransform();
    const float x = t->LocalPosition().x;
    // The distance is measured from where the card stands, not from its index. If the position
    // curve repeats every 1.0, a card at the far end of the list can therefore be just one slot
    // away.
    int k = GetMoveCurveFactorCount(x);
    // A card that matches no slot is treated as a direct neighbour.
    if (k == -1) k = 1;
    const float step = dFactor * static_cast<float>(k);
    // A card right of the middle needs a lower scroll value. With a rising curve, a target of 0.5
    // and a step of 0.2, the card with offset 0.2 moves from 0.7 to 0.5 on the curve as the target
    // drops to 0.3.
    if (x > middleX) horizontalTargetValue -= step;
    else horizontalTargetValue += step;
    currentDuration = 0;
    // The blend starts at the value now on display, so the cards do not jump when the turn begins.
    originHorizontalValue = horizontalValue;
}

int EnhancelScrollView::CenterIndex() const {
    const EnhanceItem* center = centerItem.Get();
    // Returns -1 when the centre card is gone, which makes both buttons do nothing.
    return center ? center->scrollViewItemIndex : -1;
}

void EnhancelScrollView::OnBtnLeftClick() {
    if (!canChangeItem || CenterIndex() < 0) return;
    const int n = static_cast<int>(scrollViewItems.size());
    int target = CenterIndex() - 1;
    // Wraps round the ends: from card 0 of five the target is card 4. A slot whose card was
    // destroyed is not skipped; the call below logs it and no turn starts.
    if (target < 0) target = n - 1;
    SetHorizontalTargetItemIndex(target);
}

void EnhancelScrollView::OnBtnRightClick() {
    if (!canChangeItem || CenterIndex() < 0) return;
    const int n = static_cast<int>(scrollViewItems.size());
    int target = CenterIndex() + 1;
    if (target > n - 1) target = 0;
    SetHorizontalTargetItemIndex(target);
}

// ---------------------------------------------------------------------------------------------
// [4] the frame and the swipe
// ---------------------------------------------------------------------------------------------

void EnhancelScrollView::Update() {
    currentDuration += static_cast<float>(GetEngine().GetTime().DeltaTime());
    // Time is clamped to the duration, so any further frame with a positive delta enters this
    // branch again and repeats the highlight calls.
    if (currentDuration > duration) {
        currentDuration = duration;
        if (EnhanceItem* center = centerItem.Get()) center->SetSelectColor(true);
        if (EnhanceItem* pre = preCenterItem.Get()) pre->SetSelectColor(false);
        canChangeItem = true;
    }
    // Runs before the cards are updated below, so the order follows the scales they already have.
    SortDepth();
    // A duration of zero or less (or not a number) ends the turn at once instead of dividing by it.
    const float fraction = duration > 0 ? currentDuration / duration : 1.f;
    // Linear blend: from 0.5 to 0.3 with 0.05 of 0.2 seconds gone, the fraction is 0.25 and the
    // value 0.45.
    horizontalValue = originHorizontalValue + (horizontalTargetValue - originHorizontalValue) * fraction;
    UpdateEnhanceScrollView(horizontalValue);
    Swipe();
}

void EnhancelScrollView::Swipe() {
    const engine::Input& in = GetEngine().GetInput();
    const engine::Touch* touch = in.GetTouch(0);
    // On a device the pointer follows the first touch.
    const engine::Vector2 pointer = touch ? touch->position : in.MousePosition();
    // This check comes before the press and release handling, so the frame that starts a swipe
    // only records its point and movement counts from the next one.
    if (isMove) {
        speed = pointer.x - first.x;
        isLeft = speed <= 0;
        // Moving the reference point every frame makes speed the movement of one frame, not of the
        // whole swipe. A pointer going from 300 to 340 gives 40, a move to the right.
        first = pointer;
        if (std::fabs(speed) > kSwipeThreshold) {
            if (isLeft) OnBtnLeftClick();
            else OnBtnRightClick();
        }
    }
    const float now = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
    if (in.GetMouseButtonDown(1)) {
        first = pointer;
        isMove = true;
        timeTouchPhaseEnded = now;
    } else if (in.GetMouseButtonUp(1)) {
        isMove = false;
    }
    if (touch != nullptr) {
        if (touch->phase == engine::TouchPhase::Moved) {
            first = pointer;
            isMove = true;
            timeTouchPhaseEnded = now;
        } else if (touch->phase == engine::TouchPhase::Ended || touch->phase == engine::TouchPhase::Canceled) {
            isMove = false;  // a finger the system took away ends the swipe too
        }
    }
}

void EnhancelScrollView::OnCloned(const engine::CloneMap& map) {
    // The copied handles still name the source's cards, so each is mapped to its counterpart for
    // the copy.
    for (auto& h : scrollViewItems) h = map.Remap(h);
    for (auto& h : textureTargets) h = map.Remap(h);
    centerItem = map.Remap(centerItem);
    preCenterItem = map.Remap(preCenterItem);
}

// ---------------------------------------------------------------------------------------------
// [5] content registration
// ---------------------------------------------------------------------------------------------

void RegisterCarousel(engine::content::ComponentRegistry& reg) {
    // A second call finds the type already present and leaves both registrations as they are.
    if (reg.Find("EnhancelScrollView") != nullptr) return;
    reg.Register<EnhancelScrollView>("EnhancelScrollView")
        .Field("scaleCurve", &EnhancelScrollView::scaleCurve)
        .Field("positionCurve", &EnhancelScrollView::positionCurve)
        .Field("moveCurve", &EnhancelScrollView::moveCurve)
        .Field("posCurveFactor", &EnhancelScrollView::posCurveFactor)
        .Field("yPositionValue", &EnhancelScrollView::yPositionValue)
        .Field("scrollViewItems", &EnhancelScrollView::scrollViewItems)
        .Field("dFactor", &EnhancelScrollView::dFactor)
        .Field("horizontalValue", &EnhancelScrollView::horizontalValue)
        .Field("horizontalTargetValue", &EnhancelScrollView::horizontalTargetValue)
        .Field("originHorizontalValue", &EnhancelScrollView::originHorizontalValue)
        .Field("duration", &EnhancelScrollView::duration)
        .Method("OnBtnLeftClick", &EnhancelScrollView::OnBtnLeftClick)
        .Method("OnBtnRightClick", &EnhancelScrollView::OnBtnRightClick)
        .Method("SetHorizontalTargetItemIndex", &EnhancelScrollView::SetHorizontalTargetItemIndex);
    auto item = reg.Register<EnhanceItem>("EnhanceItem");
    item.Field("scrollViewItemIndex", &EnhanceItem::scrollViewItemIndex)
        .Field("mTextures", &EnhanceItem::mTextures)
        .Method("OnClickScrollViewItem", &EnhanceItem::OnClickScrollViewItem);
    // Applying this field replaces the whole list, and a value that is not a list leaves it empty.
    RecordListField<EnhanceItem, ResDef>(item, "resDef", &EnhanceItem::resDef,
                                         {M_("obj", &ResDef::obj), M_("model", &ResDef::model), M_("anima", &ResDef::anima)});
}

}  // namespace AppUI
