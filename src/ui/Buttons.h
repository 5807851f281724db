// Button-like widgets the templates carry: RepeatButton (timed press listeners), LongPress,
// SelectionTap with its SelectionTapItem (a tab bar), ChangeScale (pressed-scale feedback with a
// click fallback), ClickToChangePos (a toolbar sliding between two places), UIToggle (asks before
// switching on), UIButton (click, press and release events), LineButton (an underlined link),
// IrregulaButton (alpha-shaped hit area). Driven by the event system's pointer hooks (UI events
// phase) and their own update / late update, on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"
#include "lua/LuaFunction.h"
#include "engine/tween/Tween.h"

namespace AppUI {

using engine::ui::PointerEventData;

// A press-and-hold button. Each timed listener fires at most once per press, in the first frame
// whose elapsed press time is strictly greater than its interval; nothing repeats, and the button
// itself never raises onPress (scripts may still bind to it).
class RepeatButton : public engine::Behaviour,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler,
                     public engine::ui::IPointerExitHandler,
                     public engine::ui::IBeginDragHandler,
                     public engine::ui::IDragHandler,
                     public engine::ui::IEndDragHandler {
public:
    struct PressEvent {
        float interval = 0.f;
        std::function<void()> action;
        bool hadInvoke = false;
    };

    // -1: onRelease on every release; otherwise only for presses of at most this many seconds.
    float interval_InvokeRelease = -1.f;
    bool isPointerDown = false;
    float recordTime = 0.f;  // game time of the last pointer-down
    engine::ui::UIEvent<> onPress, onRelease, onExit, onBeginDrag, onDrag, onEndDrag;
    std::vector<PressEvent> pressEventList;

    void AddPressListener(float _interval, std::function<void()> call);

    void Update() override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override { onDrag.Invoke(); }
    void OnEndDrag(PointerEventData&) override { onEndDrag.Invoke(); }
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    float Now() const;
    void ResetPressEvents();
};

// Long press: the long-press callback fires once per press after `delay` seconds held; a press
// in which it fired does not also click.
class LongPress : public engine::Behaviour,
                  public engine::ui::IPointerDownHandler,
                  public engine::ui::IPointerUpHandler,
                  public engine::ui::IPointerExitHandler,
                  public engine::ui::IPointerClickHandler {
public:
    float delay = 0.5f;
    bool isDown = false;
    float lastIsDownTime = 0.f;
    bool longPress = false;
    lua::LuaFunction clickCallback;
    lua::LuaFunction longPressCallback;

    void AddCallback(lua::LuaFunction func1, lua::LuaFunction func2);

    void Update() override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override { isDown = false; }
    void OnPointerExit(PointerEventData&) override { isDown = false; }
    void OnPointerClick(PointerEventData&) override;
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class SelectionTap;

// One tab: `hight` is shown while selected, `btn` while not.
class SelectionTapItem : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> hight;
    engine::Handle<engine::ui::Button> btn;
    int _index = 0;
    engine::Handle<SelectionTap> _st;

    // Takes its place and back reference; its button's runtime click listeners are replaced by
    // the item's own click.
    void Init(int index, SelectionTap* st);
    void OnItemClick();
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// A tab bar: one item highlighted at a time; the callback receives the 1-based index.
class SelectionTap : public engine::Behaviour {
public:
    using Callback = std::function<void(int, engine::SceneObject*)>;

    std::vector<engine::Handle<SelectionTapItem>> items;
    int _defalutIndex = 1;  // 1-based until Init, the 0-based current index after it
    Callback _callBack;

    // delfalutIndex: 1-based, or -1 for the stored one (the configured default before any
    // selection, the current item after one). An index outside the items is logged and selects
    // nothing.
    void Init(Callback callBack, int delfalutIndex);
    void OnClick(int index, SelectionTapItem* item);
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    bool selected_ = false;
};

// Pressed-scale feedback with a fallback click: a release over the button that the UI toolkit
// did not turn into a click (a drag in between) still clicks, unless isScroll says the button
// sits in a scroll view. The real click arrives in the UI events phase, the fallback is decided
// in late update of the same frame, so at most one click happens per press.
class ChangeScale : public engine::Behaviour,
                    public engine::ui::IPointerDownHandler,
                    public engine::ui::IPointerEnterHandler,
                    public engine::ui::IPointerExitHandler {
public:
    engine::Handle<engine::Transform> target;  // own transform when not set
    engine::Vector3 targetScale{0.9f, 0.9f, 0.9f};
    float timeTo = 0.2f;
    float timeBack = 0.1f;
    bool exitZoomOut = true;
    bool isScroll = false;
    bool isClick = false, isAnimation = false, isEnter = false, clickEvent = false, isUp = false,
         isPointerExit = false;
    engine::Handle<engine::ui::Button> button;
    std::shared_ptr<engine::tween::Tween> tweener;  // the running scale tween

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;

    void ClickAnimation();
    void ClearAnimation();
    void PointerExit();
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    void ZoomIn();
    void ZoomOut();
    void ScaleTo(engine::Vector3 to, float seconds);
    void OnButtonClick();
    engine::ui::ListenerId clickListener_ = 0;
};

// A toolbar that slides between PosShow and PosHide (local positions) on its button's click;
// clicks during a move are ignored.
class ClickToChangePos : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Button> BtnControl;
    engine::Handle<engine::Transform> TargetOjb;
    engine::Vector3 PosShow, PosHide;
    bool IsShow = true;
    float Duration = 1.f;
    bool _isShowing = false;

    void Start() override;
    void ClickBtn();
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    std::shared_ptr<engine::tween::Tween> move_;
};

// A toggle that cannot be switched off by a click, and that asks `check` before switching on
// (the script switches it on itself when it agrees).
class UIToggle : public engine::ui::Toggle {
public:
    lua::LuaFunction check;
    engine::Handle<engine::SceneObject> hight, normal;

    void SetCheck(lua::LuaFunction c) { check = std::move(c); }
    engine::SceneObject* GetHightObj() const { return hight.Get(); }
    engine::SceneObject* GetNormalObj() const { return normal.Get(); }
    void OnPointerClick(PointerEventData& e) override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// A button with three events of its own that templates wire: click (after the button's own
// click), press and release.
class UIButton : public engine::ui::Button {
public:
    engine::ui::UIEvent<> OnButtonClick, OnButtonPress, OnButtonRelease;

    void OnPointerClick(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnCloned(const engine::CloneMap& map) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// An underlined link text: at start a child label "Underline" of as many "_" as span the label
// (its preferred width over that of "_", rounded half to even), and a button whose click logs
// "onClick" (scripts add their own handlers to it).
class LineButton : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Text> linkText;
    void Awake() override;
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Sets the object's image alpha hit-test threshold: pointer events over pixels whose alpha is
// below it pass through.
class IrregulaButton : public engine::Behaviour {
public:
    float alpahThreshold = 0.5f;
    void Awake() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace AppUI
