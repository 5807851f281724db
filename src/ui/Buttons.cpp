// The button-like widgets. Sections: [1] RepeatButton  [2] LongPress  [3] SelectionTap
// [4] ChangeScale  [5] ClickToChangePos  [6] UIToggle and UIButton  [7] LineButton and
// IrregulaButton.
#include "ui/Buttons.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "engine/tween/TweenShortcuts.h"

namespace AppUI {

using engine::Handle;
using engine::Vector3;

namespace {
float GameTime(const engine::Component& c) { return static_cast<float>(c.GetEngine().GetTime().TimeSinceStart()); }
// Tween durations from content or scripts: not a number counts as 0 (the tween ends at once).
double Seconds(float s) { return std::isfinite(s) ? s : 0.0; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// [1] RepeatButton
// ---------------------------------------------------------------------------------------------

float RepeatButton::Now() const { return GameTime(*this); }

void RepeatButton::AddPressListener(float _interval, std::function<void()> call) {
    // A listener added during a press joins that press: its interval counts from the pointer-down,
    // not from the moment it was added.
    pressEventList.push_back({_interval, std::move(call), false});
}

void RepeatButton::ResetPressEvents() {
    for (PressEvent& e : pressEventList) e.hadInvoke = false;
}

void RepeatButton::OnPointerDown(PointerEventData&) {
    isPointerDown = true;
    recordTime = Now();
    ResetPressEvents();
}

void RepeatButton::Update() {
    if (!isPointerDown) return;
    const float elapsed = Now() - recordTime;  // once per frame, before the listeners run
    Handle<engine::Component> self(this);
    // A listener may add listeners or end the press: index, and re-check each time.
    for (std::size_t i = 0; i < pressEventList.size() && self && isPointerDown; ++i) {
        PressEvent& e = pressEventList[i];
        // Each listener runs at most once per press, in the first frame past its interval: with
        // 0.5, an elapsed time of exactly 0.5 does not fire but 0.52 does.
        if (e.hadInvoke || !(elapsed > e.interval)) continue;
        e.hadInvoke = true;
        // The action is copied before the call because a listener that adds another can make the
        // vector reallocate, which would destroy the function while it runs and leave e dangling.
        if (auto action = e.action) action();
    }
}

void RepeatButton::OnPointerUp(PointerEventData&) {
    // A press already ended by OnPointerExit gives no onRelease.
    if (!isPointerDown) return;
    isPointerDown = false;
    ResetPressEvents();
    // An interval_InvokeRelease of -1 means no limit. With 0.3, a release 0.2 s after the
    // pointer-down invokes onRelease and one after 0.5 s ends the press silently.
    if (interval_InvokeRelease == -1.f || Now() - recordTime <= interval_InvokeRelease) onRelease.Invoke();
}

void RepeatButton::OnPointerExit(PointerEventData&) {
    if (!isPointerDown) return;
    isPointerDown = false;
    ResetPressEvents();
    onExit.Invoke();
}

void RepeatButton::OnBeginDrag(PointerEventData&) {
    // This can bring back a press that OnPointerExit ended. The exit has cleared the hadInvoke
    // marks, so listeners whose interval has passed run again on the next Update.
    isPointerDown = true;  // the press time stays that of the pointer-down
    onBeginDrag.Invoke();
}

void RepeatButton::OnCloned(const engine::CloneMap& map) {
    for (engine::ui::UIEvent<>* e : {&onPress, &onRelease, &onExit, &onBeginDrag, &onDrag, &onEndDrag}) e->Remap(map);
}

// ---------------------------------------------------------------------------------------------
// [2] LongPress
// ---------------------------------------------------------------------------------------------

void LongPress::AddCallback(lua::LuaFunction func1, lua::LuaFunction func2) {
    clickCallback = std::move(func1);
    longPressCallback = std::move(func2);
}

void LongPress::OnPointerDown(PointerEventData&) {
    isDown = true;
    // longPress is cleared only here, so it still holds when the click that follows a long press
    // arrives.
    longPress = false;
    lastIsDownTime = GameTime(*this);
}

void LongPress::Update() {
    if (!isDown) return;
    const float now = GameTime(*this);
    if (!(delay < now - lastIsDownTime)) return;
    // The wait starts over, so while no longPressCallback is set, isDown stays true and this
    // branch is reached again after each further delay.
    lastIsDownTime = now;
    longPress = true;
    if (longPressCallback) {
        // Cleared before the call, so the press is already over when the script runs.
        isDown = false;  // once per press
        longPressCallback();
    }
}

void LongPress::OnPointerClick(PointerEventData&) {
    // A press that outlasted delay gives no click as well, and isDown must already be false when
    // the click arrives.
    if (!longPress && !isDown && clickCallback) clickCallback();
}

void LongPress::OnDestroy() {
    clickCallback.Release();
    longPressCallback.Release();
}

// ---------------------------------------------------------------------------------------------
// [3] SelectionTap
// ---------------------------------------------------------------------------------------------

void SelectionTapItem::Init(int index, SelectionTap* st) {
    _index = index;
    _st = Handle<SelectionTap>(st);
    if (engine::ui::Button* b = btn.Get()) {
        // Init may run again on the same items; without this each run would add one more click
        // handler. It also drops listeners that others put on this button.
        b->onClick.RemoveAllListeners();
        // The button may outlive this item, so the listener holds a handle and not a bare this.
        Handle<SelectionTapItem> self(this);
        b->onClick.AddListener([self] {
            if (SelectionTapItem* item = self.Get()) item->OnItemClick();
        });
    }
}

void SelectionTapItem::OnItemClick() {
    if (SelectionTap* st = _st.Get()) st->OnClick(_index, this);
}

void SelectionTapItem::OnCloned(const engine::CloneMap& map) {
    hight = map.Remap(hight);
    btn = map.Remap(btn);
    _st = map.Remap(_st);
}

void SelectionTap::Init(Callback callBack, int delfalutIndex) {
    _callBack = std::move(callBack);
    // Callers count from 1 and the stored index from 0, so 3 selects items[2]. With -1 and nothing
    // selected yet, the preset field itself is read as counted from 1 and converted below.
    if (delfalutIndex != -1) {
        _defalutIndex = delfalutIndex - 1;
    } else if (!selected_) {
        _defalutIndex -= 1;
    }  // -1 after a selection: the current item stays selected
    // The items must be wired before the selection at the end, since OnItemClick finds its way
    // back through the _st and _index set here.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (SelectionTapItem* item = items[i].Get()) item->Init(static_cast<int>(i), this);
    // An argument of 0 becomes -1 and lands here. The items stay wired and clickable, but nothing
    // is selected and the callback does not run.
    if (_defalutIndex < 0 || _defalutIndex >= static_cast<int>(items.size()) || !items[static_cast<std::size_t>(_defalutIndex)]) {
        engine::Log().Error("SelectionTap.Init: index " + std::to_string(_defalutIndex + 1) + " is not one of the " +
                            std::to_string(items.size()) + " items on " + GetSceneObject().Name());
        return;
    }
    // The first selection takes the same path as a user's click, so _callBack runs before Init
    // returns.
    items[static_cast<std::size_t>(_defalutIndex)]->OnItemClick();
}

void SelectionTap::OnClick(int index, SelectionTapItem* item) {
    _defalutIndex = index;
    selected_ = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SelectionTapItem* it = items[i].Get();
        if (!it) continue;
        // The chosen item shows its highlight and hides its button object, so it cannot be clicked
        // again until another item is chosen.
        const bool on = static_cast<int>(i) == index;
        if (engine::SceneObject* h = it->hight.Get()) h->SetActive(on);
        if (engine::ui::Button* b = it->btn.Get()) b->GetSceneObject().SetActive(!on);
    }
    // Called last, when the state and all the items already show the new selection; the index goes
    // out counted from 1.
    if (_callBack) _callBack(index + 1, item ? &item->GetSceneObject() : nullptr);
}

void SelectionTap::OnCloned(const engine::CloneMap& map) {
    for (auto& h : items) h = map.Remap(h);
}

// ---------------------------------------------------------------------------------------------
// [4] ChangeScale
// ---------------------------------------------------------------------------------------------

void ChangeScale::Awake() {
    button = Handle<engine::ui::Button>(GetSceneObject().GetComponent<engine::ui::Button>());
    // Only an empty handle falls back to the component's own transform, so a target set in advance
    // is kept.
    if (!target) target = Handle<engine::Transform>(&GetTransform());
}

void ChangeScale::ScaleTo(Vector3 to, float seconds) {
    engine::Transform* t = target.Get();
    if (!t) return;  // the target was destroyed: nothing to scale
    tweener = engine::tween::LocalScale(*t, to, Seconds(seconds));  // killed if the target dies
}

void ChangeScale::ClearAnimation() {
    // The running tween jumps to its end before a new one starts, so two tweens never pull at the
    // same scale.
    if (tweener) tweener->Complete();
}

void ChangeScale::ZoomIn() {
    // isAnimation means zoomed in, not moving: it stays true after the tween has ended, until
    // ZoomOut. That makes repeated ZoomIn calls harmless and lets ZoomOut run only after a ZoomIn.
    if (isAnimation) return;
    ClearAnimation();
    ScaleTo(targetScale, timeTo);
    isAnimation = true;
}

void ChangeScale::ZoomOut() {
    if (!isAnimation) return;
    ClearAnimation();
    // The way back leads to scale 1, whatever scale the target had before the press.
    ScaleTo({1, 1, 1}, timeBack);
    isAnimation = false;
}

void ChangeScale::OnPointerDown(PointerEventData&) {
    engine::ui::Button* b = button.Get();
    if (b && !b->IsInteractable()) return;
    isClick = isEnter = true;
    clickEvent = isUp = false;
    ZoomIn();
    // An id of 0 means no listener is registered. One left by a press that ended without a click
    // is used again by the next press instead of being doubled.
    if (b && clickListener_ == 0) {
        Handle<ChangeScale> self(this);
        clickListener_ = b->onClick.AddListener([self] {
            if (ChangeScale* c = self.Get()) c->OnButtonClick();
        });
    }
}

void ChangeScale::OnButtonClick() {
    // Tells LateUpdate that the real click came, so it does not raise the fallback click as well.
    clickEvent = true;
    if (isClick) {
        ZoomOut();
        isClick = false;
    }
    if (engine::ui::Button* b = button.Get()) b->onClick.RemoveListener(clickListener_);
    clickListener_ = 0;
}

void ChangeScale::OnPointerEnter(PointerEventData&) {
    // Coming back with the press still held zooms in again, after an exit that may have zoomed
    // out.
    if (!isClick) return;
    isEnter = true;
    ZoomIn();
}

void ChangeScale::OnPointerExit(PointerEventData&) {
    // Only noted here; LateUpdate handles it after the release, so when both fall in one frame the
    // release still counts as inside.
    if (isClick) isPointerExit = true;
}

void ChangeScale::Update() {
    if (!isClick) return;
    const engine::Input& in = GetEngine().GetInput();
    const engine::Touch* first = in.GetTouch(0);
    // The release is read from the input state, so it is noticed wherever the pointer is; only
    // mouse button 0 and the first touch count.
    if (in.GetMouseButtonUp(0) || (first && first->phase == engine::TouchPhase::Ended)) isUp = true;
}

void ChangeScale::LateUpdate() {
    // The click invoked below may destroy this component, so the handle is checked before any
    // member is touched again.
    Handle<engine::Component> self(this);
    if (isUp) {
        isUp = false;
        // Raises the click itself when the release came inside, no real click arrived and no
        // scroll is under way. The listener added on pointer-down then runs OnButtonClick, which
        // zooms out and clears isClick, leaving nothing for the block below.
        if (isEnter && !clickEvent && !isScroll)
            if (engine::ui::Button* b = button.Get()) b->onClick.Invoke();  // the fallback click
        if (!self) return;
        if (isClick) {
            ZoomOut();
            isClick = false;
        }
    }
    PointerExit();
}

void ChangeScale::PointerExit() {
    if (!isPointerExit) return;
    isPointerExit = false;
    isEnter = false;
    // With exitZoomOut off, the target stays enlarged until the press ends.
    if (exitZoomOut) ZoomOut();
}

void ChangeScale::ClickAnimation() {
    if (!isClick) return;
    ZoomOut();
    isClick = false;
}

void ChangeScale::OnDisable() {
    // Ends the press, since a release may go unnoticed while the component is disabled.
    isClick = false;
    ZoomOut();
}

void ChangeScale::OnCloned(const engine::CloneMap& map) {
    target = map.Remap(target);
    button = map.Remap(button);
    // The id belongs to a listener registered by the source object; keeping it would stop the
    // clone from adding its own on the first press.
    clickListener_ = 0;
    tweener.reset();
}

// ---------------------------------------------------------------------------------------------
// [5] ClickToChangePos
// ---------------------------------------------------------------------------------------------

void ClickToChangePos::Start() {
    engine::ui::Button* b = BtnControl.Get();
    if (!b) return;
    Handle<ClickToChangePos> self(this);
    b->onClick.AddListener([self] {
        if (ClickToChangePos* c = self.Get()) c->ClickBtn();
    });
    // The first placement follows IsShow at once, without a tween.
    if (engine::Transform* t = TargetOjb.Get()) t->SetLocalPosition(IsShow ? PosShow : PosHide);
}

void ClickToChangePos::ClickBtn() {
    // _isShowing means a move is under way, in either direction; clicks until its completion are
    // ignored, so IsShow always names the place the target is heading for.
    if (_isShowing) return;
    engine::Transform* t = TargetOjb.Get();
    if (!t) return;  // the toolbar is gone
    IsShow = !IsShow;
    _isShowing = true;
    Handle<ClickToChangePos> self(this);
    move_ = engine::tween::LocalMove(*t, IsShow ? PosShow : PosHide, Seconds(Duration));
    move_->SetEase(engine::tween::Ease::Linear).OnComplete([self] {
        if (ClickToChangePos* c = self.Get()) c->_isShowing = false;
    });
}

void ClickToChangePos::OnCloned(const engine::CloneMap& map) {
    BtnControl = map.Remap(BtnControl);
    TargetOjb = map.Remap(TargetOjb);
    // No completion callback would ever clear a flag copied in mid-move, and the clone would
    // ignore all clicks.
    _isShowing = false;
    move_.reset();
}

// ---------------------------------------------------------------------------------------------
// [6] UIToggle and UIButton
// ---------------------------------------------------------------------------------------------

void UIToggle::OnPointerClick(PointerEventData& e) {
    if (isOn()) return;  // a click cannot switch it off
    // With a check function set, the click only calls it and leaves the toggle unchanged, so the
    // script decides whether to switch it on.
    if (check) {
        check();
        return;
    }
    Toggle::OnPointerClick(e);
}

void UIToggle::OnDestroy() {
    check.Release();
    Toggle::OnDestroy();
}

void UIToggle::OnCloned(const engine::CloneMap& map) {
    Toggle::OnCloned(map);
    hight = map.Remap(hight);
    normal = map.Remap(normal);
}

void UIButton::OnPointerClick(PointerEventData& e) {
    // The base class may run listeners that destroy this button, so its own event is raised only
    // if the handle still holds. The press and release handlers below follow the same order.
    Handle<engine::Component> self(this);
    Button::OnPointerClick(e);
    if (self) OnButtonClick.Invoke();
}

void UIButton::OnPointerDown(PointerEventData& e) {
    Handle<engine::Component> self(this);
    Button::OnPointerDown(e);
    if (self) OnButtonPress.Invoke();
}

void UIButton::OnPointerUp(PointerEventData& e) {
    Handle<engine::Component> self(this);
    Button::OnPointerUp(e);
    if (self) OnButtonRelease.Invoke();
}

void UIButton::OnCloned(const engine::CloneMap& map) {
    Button::OnCloned(map);
    OnButtonClick.Remap(map);
    OnButtonPress.Remap(map);
    OnButtonRelease.Remap(map);
}

// ---------------------------------------------------------------------------------------------
// [7] LineButton and IrregulaButton
// ---------------------------------------------------------------------------------------------

void LineButton::Awake() { linkText = Handle<engine::ui::Text>(GetSceneObject().GetComponent<engine::ui::Text>()); }

void LineButton::Start() {
    engine::ui::Text* label = linkText.Get();
    if (!label) return;
    engine::SceneObject& line = GetEngine().CreateObject("Underline", engine::TransformKind::Rect, &label->GetSceneObject());
    engine::RectTransform& rt = *line.GetRectTransform();
    // Anchors at both corners with a zero size delta make the underline cover the label's whole
    // rectangle and follow its size.
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetSizeDelta({0, 0});
    rt.SetAnchoredPosition({0, 0});
    rt.SetLocalPosition({0, 0, 0});
    auto& u = line.AddComponent<engine::ui::Text>();
    // The text settings must match the label before anything is measured, or the width of one
    // underscore would not fit the label's font.
    u.SetColor(label->color());
    u.SetFontSize(label->fontSize());
    u.font = label->font;
    u.lineSpacing = label->lineSpacing;
    u.supportRichText = label->supportRichText;
    u.alignment = label->alignment;
    u.raycastTarget = label->raycastTarget;
    u.SetText("_");
    const float one = u.preferredWidth();
    if (one > 0) {
        // A label 103 wide with underscores of 10 gives 10.3, so 10 of them; 25 wide gives 2.5,
        // which rounds to 2.
        const double n = std::nearbyint(static_cast<double>(label->preferredWidth()) / one);  // halves to even
        // A count of 0 or 1 keeps the single underscore already set. The upper bound keeps a huge
        // or infinite width from becoming an enormous string, and NaN fails both tests.
        if (n > 1 && n < 100000) u.SetText(std::string(static_cast<std::size_t>(n), '_'));
    }
    auto& b = GetSceneObject().GetComponent<engine::ui::Button>() ? *GetSceneObject().GetComponent<engine::ui::Button>()
                                                                  : GetSceneObject().AddComponent<engine::ui::Button>();
    b.onClick.AddListener([] { engine::Log().Info("onClick"); });
}

void IrregulaButton::Awake() {
    if (auto* image = GetSceneObject().GetComponent<engine::ui::Image>())
        image->alphaHitTestMinimumThreshold = std::isfinite(alpahThreshold) ? alpahThreshold : 0.f;
}

}  // namespace AppUI
