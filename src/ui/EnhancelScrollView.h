// The carousel: EnhancelScrollView turns a small, odd number of cards (EnhanceItem) on a curved
// track; the middle card is large, in front and selected, the others shrink and recede to both
// sides. Card x and scale come from the track curves; a turn (a click on a card, the left and
// right operations, a horizontal swipe) moves the track value linearly over `duration` seconds of
// game time, frame by frame in Update, so scripts reading horizontalValue see the same values the
// cards are placed for. One carousel at a time: `instance` is the one created last.
//
// Never unsafe on odd data: no cards, an index outside the cards, cards destroyed by the scripts
// and a duration of zero or less do nothing harmful (no index out of range, no division by zero:
// a turn with no duration ends at once). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RectTransform.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"

namespace engine::content {
class ComponentRegistry;
}

namespace AppUI {

class EnhancelScrollView;

// What a card shows or animates by selection: `obj` is shown while the card is not selected;
// `model`'s legacy animation plays the clip named `anima` while it is.
struct ResDef {
    engine::Handle<engine::SceneObject> obj;
    engine::Handle<engine::SceneObject> model;
    std::string anima;
};

class EnhanceItem : public engine::Behaviour, public engine::ui::IPointerClickHandler {
public:
    int scrollViewItemIndex = 0;
    engine::Vector3 targetPos{1, 1, 1};
    engine::Vector3 targetScale{1, 1, 1};
    engine::Handle<engine::RectTransform> mTrs;
    std::vector<engine::Handle<engine::ui::Image>> mTextures;
    std::vector<ResDef> resDef;
    bool isActivity = false;

    void Awake() override;
    // Places the card: local position (x, y, 1), local scale (scale, scale, 1).
    void UpdateScrollViewItems(float xValue, float yValue, float scaleValue);
    // Selection: images tinted white (selected) or grey, `obj`s hidden or shown, models' clips
    // played or put back to their first pose and stopped.
    void SetSelectColor(bool isCenter);
    // The card's click: asks the class-wide carousel to turn this card to the middle.
    void OnClickScrollViewItem();
    void OnPointerClick(engine::ui::PointerEventData&) override { OnClickScrollViewItem(); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
    void OnCloned(const engine::CloneMap& map) override;
};

class EnhancelScrollView : public engine::Behaviour {
public:
    static constexpr float kSwipeThreshold = 3;  // pixels between two frames

    engine::anim::AnimationCurve scaleCurve;
    engine::anim::AnimationCurve positionCurve;
    engine::anim::AnimationCurve moveCurve;  // kept for the scripts; the carousel does not use it
    float posCurveFactor = 500;
    float yPositionValue = 46;
    std::vector<engine::Handle<EnhanceItem>> scrollViewItems;
    std::vector<engine::Handle<engine::RectTransform>> textureTargets;
    engine::Handle<EnhanceItem> centerItem, preCenterItem;
    bool canChangeItem = true;
    float dFactor = 0.2f;
    std::vector<float> moveHorizontalValues, dHorizontalValues;
    float horizontalValue = 0;
    float horizontalTargetValue = 0.1f;
    float originHorizontalValue = 0.1f;
    float duration = 0.2f;
    float currentDuration = 0;
    engine::Vector2 first{0, 0};
    float speed = 0;
    bool isMove = false, isLeft = true;
    float timeTouchPhaseEnded = 0;

    // The carousel created last (null when it is gone).
    static EnhancelScrollView* GetInstance();

    void Awake() override;
    void Start() override;
    void Update() override;

    // Builds the track from scrollViewItems (their order is the track order).
    void Init();
    // Places every card for track value fValue.
    void UpdateEnhanceScrollView(float fValue);
    // Orders the cards' drawing by their x scale: larger cards are drawn on top.
    void SortDepth();
    // Turns card itemIndex to the middle; ignored during a turn and for the middle card.
    void SetHorizontalTargetItemIndex(int itemIndex);
    void OnBtnRightClick();
    void OnBtnLeftClick();

    // The number of track steps between the middle and x (its distance count), or -1.
    int GetMoveCurveFactorCount(float targetXPos) const;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    EnhanceItem* Card(std::size_t i) const;
    int CenterIndex() const;
    void Swipe();
};

// Content registration: "EnhancelScrollView" (curves, factors, the cards, the track values) and
// "EnhanceItem" (mTextures, resDef records {obj, model, anima}, OnClickScrollViewItem).
void RegisterCarousel(engine::content::ComponentRegistry& registry);

}  // namespace AppUI
