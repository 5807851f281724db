// Selectable and the interactive controls: Button, Toggle (+ ToggleGroup), Slider, Scrollbar,
// InputField. Each keeps its visual state (normal, highlighted, pressed, selected, disabled) as
// data and raises its UIEvent listeners; none draws. A control is interactable when its own flag
// and every canvas group above it allow it. Programmatic value changes notify like user ones
// (the *WithoutNotify setters do not). Main thread only.
#pragma once

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"

namespace engine::ui {

// Turns pointer, selection and submit events into control state, clamped or filtered values, and
// listener calls. Selectable keeps the press, hover and selection flags, and the derived controls
// build on it, calling its handlers where they override them. In the controls that hold a value,
// user input and the public setters meet in a private Set, which stores the result, updates the
// linked graphics and raises the event when asked. Graphics and rectangles are reached through
// handles that may be empty. After a clone, OnCloned has to remap those handles and the event
// targets, base class first.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    // Worked out on request by CurrentSelectionState and not stored, so it cannot drift from the
    // flags below.
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable() const { return interactable_; }
    // Changes the flag alone. Press, hover and selection are kept and show again once the control
    // is interactable.
    void SetInteractable(bool v) { interactable_ = v; }
    Handle<Graphic> targetGraphic;

    bool IsInteractable() const;
    SelectionState CurrentSelectionState() const;
    // Unlike CurrentSelectionState, this and IsHighlighted test that the control is active but not
    // that it is interactable.
    bool IsPressed() const { return IsActiveAndEnabled() && isPointerDown_ && isPointerInside_; }
    bool IsHighlighted() const { return IsActiveAndEnabled() && isPointerInside_ && !isPointerDown_; }
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override { targetGraphic = map.Remap(targetGraphic); }

protected:
    Selectable() = default;
    // Leaves out the press, hover and selection flags, which take their defaults, so a clone made
    // under the pointer does not start out pressed or selected.
    Selectable(const Selectable& o)
        : Behaviour(o), targetGraphic(o.targetGraphic), interactable_(o.interactable_) {}

private:
    bool interactable_ = true;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnCloned(const CloneMap& map) override {
        Selectable::OnCloned(map);
        onClick.Remap(map);
    }

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void Press();
};

class Toggle;

// Keeps at most one of its toggles on as they change, and refuses to let the last one go off
// unless allowSwitchOff is set. The rule itself is applied in Toggle::Set, which reads toggles_
// directly as a friend.
class ToggleGroup : public Behaviour {
public:
    // Read at each switch-off. Clearing it does not turn a toggle on in a group that has none on.
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle& toggle);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool notify = true);
    void Register(Toggle& t);
    void Unregister(Toggle& t);

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    friend class Toggle;
    // Handles do not own the toggles and may outlive them, so each use checks for an empty one.
    std::vector<Handle<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<bool> onValueChanged;
    Handle<Graphic> graphic;  // shown (enabled) while on

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    const Handle<ToggleGroup>& group() const { return group_; }
    void SetGroup(Handle<ToggleGroup> g);

    // Overridable click hook: the base flips the state when active and interactable.
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void Awake() override;
    void OnDestroy() override;
    void OnCloned(const CloneMap& map) override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
    // Common path of click and submit. An override of OnPointerClick can call it to keep the
    // normal flip.
    void InternalToggle();

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void UpdateGraphic();
    // A new toggle starts on, so putting it into a group with SetGroup switches the others off
    // unless it was turned off first.
    bool isOn_ = true;
    Handle<ToggleGroup> group_;
};

// Names the way the value grows. The two reversed cases, RightToLeft and TopToBottom, are handled
// by mirroring positions as 1 - n.
enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// Maps a pointer position to a value between two limits and shows it by moving the anchors of the
// fill and handle. A press moves the value at once and drags go on from there.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    UIEvent<float> onValueChanged;
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // Passes the current value through Set again so it fits the new range, without an event. With
    // value 3 on 0 to 10, SetMinValue(5) moves the value to 5 silently.
    void SetMinValue(float v) { min_ = v; Set(value_, false); }
    void SetMaxValue(float v) { max_ = v; Set(value_, false); }
    bool wholeNumbers() const { return whole_; }
    // Switching this on rounds the current value at once, 2.6 to 3, with no event. Switching it
    // off does not bring the fraction back.
    void SetWholeNumbers(bool w) { whole_ = w; Set(value_, false); }
    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Drops the drag threshold because the value follows the pointer itself, and small movements
    // should count.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnCloned(const CloneMap& map) override;
    // Places the fill and handle from the stored value, which a clone receives by copy without
    // going through Set.
    void Awake() override { UpdateVisuals(); }

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    float min_ = 0.f, max_ = 1.f, value_ = 0.f;
    bool whole_ = false;
};

// Holds a position from 0 to 1 and a handle length as a fraction of the track. Pressing does not
// move the value as it does on a slider; dragging does.
class Scrollbar : public Selectable, public IDragHandler, public IBeginDragHandler,
                  public IInitializePotentialDragHandler {
public:
    UIEvent<float> onValueChanged;
    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    // Number of stops, both ends included: 5 gives 0, 0.25, 0.5, 0.75 and 1. A change takes effect
    // at the next Set and does not move the current value.
    int numberOfSteps = 0;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    // Moves the handle's edges but keeps the value, so no event is raised.
    void SetSize(float s);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnCloned(const CloneMap& map) override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    float value_ = 0.f, size_ = 0.2f;
};

// Holds UTF-8 text that is edited at its end while focused. A click starts the edit, and a submit
// or deselect finishes it. Typed text is filtered by InsertText, while SetText applies the
// character limit only.
class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler,
                   public ISubmitHandler {
public:
    enum class ContentType { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric,
                             Name, EmailAddress, Password, Pin };

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    Handle<Text> textComponent;
    // Enabled only while the text is empty, whether or not the field is focused.
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // code points; 0 is no limit
    // Blocks InsertText and Backspace. Focus and SetText still work.
    bool readOnly = false;

    const std::string& text() const { return text_; }
    void SetText(std::string t) { Set(std::move(t), true); }
    void SetTextWithoutNotify(std::string t) { Set(std::move(t), false); }
    bool isFocused() const { return focused_; }

    // Editing, as a keyboard would drive it (tests and the platform's text input inject here).
    void ActivateInputField();
    void DeactivateInputField();   // ends the edit: onEndEdit with the final text
    void InsertText(const std::string& typed);  // filtered by content type and limit
    void Backspace();

    void OnPointerClick(PointerEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void OnSubmit(BaseEventData&) override { DeactivateInputField(); }
    void OnDeselect(BaseEventData& e) override;
    void OnCloned(const CloneMap& map) override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void Set(std::string t, bool notify);
    void UpdateLabel();
    bool Accepts(char32_t cp, std::size_t position) const;
    std::string text_;
    // Gates typing and makes sure onEndEdit is raised once per edit. It is separate from the
    // selection flag in Selectable.
    bool focused_ = false;
};

}  // namespace engine::ui
