// Controls: state tracking, value clamping and notification, drag-to-value mapping, text entry.
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

// --- Selectable -------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    // The control's own flag is tested first, so a control switched off by itself never asks the
    // canvas groups above it.
    return interactable_ && CanvasGroup::AllowsInteraction(GetSceneObject());
}

// Order decides when several flags are set. Disabled hides everything else, and Selected comes
// before Highlighted, so a control that was clicked and is still hovered reports Selected. A press
// dragged off the control has isPointerInside_ false and falls through to Selected or Normal.
Selectable::SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    // Skipped while the event system reports a selection already in progress, so a handler that
    // calls Select during that change does not start a nested one.
    if (EventSystem* es = EventSystem::Current(GetEngine()); es && !es->alreadySelecting())
        es->SetSelectedGameObject(&GetSceneObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    // Only selection needs the control to be interactable. The press is recorded either way, and
    // CurrentSelectionState masks it as Disabled for as long as interaction is refused.
    if (IsInteractable()) {
        if (e.eventSystem && !e.eventSystem->alreadySelecting()) e.eventSystem->SetSelectedGameObject(&GetSceneObject(), e);
    }
    isPointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    isPointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { isPointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { isPointerInside_ = false; }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

void Selectable::OnDisable() {
    // Clears all three flags so a control that is enabled again does not show a press, hover or
    // selection left from before.
    isPointerDown_ = isPointerInside_ = hasSelection_ = false;
}

// --- Button -----------------------------------------------------------------------------------

void Button::Press() {
    // Clicks and submits both end here, so this one test keeps an inactive or non-interactable
    // button from raising onClick.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

// --- Toggle -----------------------------------------------------------------------------------

void ToggleGroup::Register(Toggle& t) {
    // A toggle already in the list is left where it is, which lets SetGroup and Awake both
    // register the same toggle without a second entry.
    for (auto& h : toggles_)
        if (h.Get() == &t) return;
    toggles_.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
    // Handles whose toggle is gone are swept out in the same pass.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const Handle<Toggle>& h) { return !h || h.Get() == &t; }),
                   toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle& on) {
    // Works on a copy because SetIsOn runs listeners, and a listener that registers or unregisters
    // a toggle would change toggles_ under the loop.
    auto copy = toggles_;
    for (auto& h : copy)
        if (Toggle* t = h.Get(); t && t != &on && t->isOn()) t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& h : toggles_)
        if (h && h->isOn()) return true;
    return false;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool old = allowSwitchOff;
    // Toggle::Set refuses to switch off the last toggle of a group unless allowSwitchOff is set.
    // It is raised for the loop and put back afterwards, so listeners run by the loop see it as
    // true.
    allowSwitchOff = true;
    auto copy = toggles_;
    for (auto& h : copy)
        if (Toggle* t = h.Get()) notify ? t->SetIsOn(false) : t->SetIsOnWithoutNotify(false);
    allowSwitchOff = old;
}

void Toggle::SetGroup(Handle<ToggleGroup> g) {
    // Leaves the old group before group_ is overwritten, since the handle is the only way back to
    // it.
    if (ToggleGroup* old = group_.Get()) old->Unregister(*this);
    group_ = std::move(g);
    if (ToggleGroup* now = group_.Get()) {
        now->Register(*this);
        // A toggle that arrives switched on wins: the others in the new group are switched off. It
        // must be registered first, because their Set looks through the group's list for another
        // toggle that is on.
        if (isOn_) now->NotifyToggleOn(*this);
    }
}

void Toggle::Awake() {
    // Covers a group_ that was filled in without SetGroup, as on a clone, where OnCloned remaps
    // the handle but does not register.
    if (ToggleGroup* g = group_.Get()) g->Register(*this);
    UpdateGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->Unregister(*this);
}

void Toggle::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    onValueChanged.Remap(map);
    graphic = map.Remap(graphic);
    group_ = map.Remap(group_);
}

// Shared path of the setters, clicks and submits. A refused or unchanged value returns early, with
// no graphic update and no event.
void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.Get();
    // In a group that must keep one on, the last one on cannot switch off.
    if (!on && g && g->IsActiveAndEnabled() && !g->allowSwitchOff) {
        bool other = false;
        // Looks for another live toggle that is on. With A on and B off, switching A off finds
        // none and is refused, so A stays on.
        for (auto& h : g->toggles_) other = other || (h && h.Get() != this && h->isOn());
        if (!other) return;
    }
    // Must be set before the group is told. With A on, switching B on makes the group switch A
    // off, and A's own check passes only because B already counts as on. A's listeners therefore
    // run before B's.
    isOn_ = on;
    if (on && g && g->IsActiveAndEnabled()) g->NotifyToggleOn(*this);
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateGraphic() {
    if (Graphic* gr = graphic.Get()) gr->SetEnabled(isOn_);
}

void Toggle::InternalToggle() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

// --- Slider -----------------------------------------------------------------------------------

namespace {
bool Horizontal(Direction d) { return d == Direction::LeftToRight || d == Direction::RightToLeft; }
bool Reversed(Direction d) { return d == Direction::RightToLeft || d == Direction::TopToBottom; }
// Replaces NaN and both infinities by the fallback. A NaN let through would pass std::clamp
// unchanged and compare unequal to itself, so every Set would look like a change.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Normalised position of a pointer along a rectangle (0..1), or -1 when it cannot be mapped.
float AlongRect(const RectTransform& rt, const PointerEventData& e, Direction d) {
    Vector2 local;
    // The camera stays null except under a root canvas in world space, where the screen point has
    // to be projected through the event camera.
    const Camera* cam = nullptr;
    if (auto* c = rt.GetSceneObject().GetComponentInParent<Canvas>();
        c && c->RootCanvas().renderMode == Canvas::RenderMode::WorldSpace)
        cam = c->EventCamera();
    if (!ScreenPointToLocalPointInRectangle(rt, e.position, cam, local)) return -1.f;
    const Rect r = rt.GetRect();
    // Measures from the rectangle's low edge. With r.x = -50, width 200 and local.x = 0, t is 50 /
    // 200 = 0.25, and RightToLeft turns that into 0.75. A zero-sized axis gives 0 before reversal
    // instead of dividing by zero.
    float t = Horizontal(d) ? (r.width > 0 ? (local.x - r.x) / r.width : 0.f)
                            : (r.height > 0 ? (local.y - r.y) / r.height : 0.f);
    // Clamping keeps each mapped result at 0 or above, so callers can take a negative value as the
    // failure mark.
    t = std::clamp(t, 0.f, 1.f);
    return Reversed(d) ? 1.f - t : t;
}
}  // namespace

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A range given backwards still works: min 10, max 0 and
    // value 4 give -6 / -10 = 0.6.
    if (max_ == min_) return 0.f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

// A non-finite n counts as 0, so it lands on min_. On a range of 0 to 10, n = 0.25 sets 2.5.
void Slider::SetNormalizedValue(float n) { SetValue(min_ + (max_ - min_) * std::clamp(Finite(n, 0.f), 0.f, 1.f)); }

void Slider::Set(float v, bool notify) {
    v = Finite(v, min_);
    // The bounds are ordered first because min_ and max_ are set separately and may cross for a
    // while, and std::clamp is undefined when the low bound is above the high one.
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    const bool changed = v != value_;
    value_ = v;
    // Runs even when the value is unchanged, because the range may have moved. Value 5 on 0 to 10
    // sits at 0.5, and after SetMaxValue(20) it sits at 0.25.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 amin{0, 0}, amax{1, 1};
        // The conditional picks which anchor edge to move, and the opposite edge stays at the end
        // where the fill starts. At n = 0.25, LeftToRight spans 0 to 0.25 and RightToLeft spans
        // 0.75 to 1.
        if (Horizontal(direction)) (Reversed(direction) ? amin.x : amax.x) = Reversed(direction) ? 1 - n : n;
        else (Reversed(direction) ? amin.y : amax.y) = Reversed(direction) ? 1 - n : n;
        fill->SetAnchorMin(amin);
        fill->SetAnchorMax(amax);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 a{0, 0};
        if (Horizontal(direction)) a = {Reversed(direction) ? 1 - n : n, 0};
        else a = {0, Reversed(direction) ? 1 - n : n};
        // Both anchors share one position along the slide axis and span the full width across it.
        // At n = 0.25, LeftToRight gives (0.25, 0) and (0.25, 1).
        Vector2 amax = Horizontal(direction) ? Vector2{a.x, 1} : Vector2{1, a.y};
        handle->SetAnchorMin(a);
        handle->SetAnchorMax(amax);
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    const RectTransform* area = nullptr;
    // Uses the parent of the handle, or else of the fill, because UpdateVisuals places both by
    // anchors, which are fractions of the parent's rectangle. The slider's own rectangle is the
    // last resort.
    if (RectTransform* h = handleRect.Get()) area = h->Parent() ? h->Parent()->AsRect() : nullptr;
    if (!area)
        if (RectTransform* f = fillRect.Get()) area = f->Parent() ? f->Parent()->AsRect() : nullptr;
    if (!area) area = GetSceneObject().GetRectTransform();
    if (!area) return;
    const float t = AlongRect(*area, e, direction);
    if (t >= 0.f) SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base call comes first so that selection and press state are handled even when the value
    // may not move. The value then jumps to the pointer without waiting for a drag.
    Selectable::OnPointerDown(e);
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    onValueChanged.Remap(map);
    fillRect = map.Remap(fillRect);
    handleRect = map.Remap(handleRect);
}

// --- Scrollbar --------------------------------------------------------------------------------

void Scrollbar::Set(float v, bool notify) {
    v = std::clamp(Finite(v, 0.f), 0.f, 1.f);
    // Snaps to evenly spaced stops. With 5 steps, 0.3 * 4 = 1.2 rounds to 1 and gives 0.25. Counts
    // of 1 or less leave the value continuous and keep the divisor from reaching zero.
    if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    const bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
    size_ = std::clamp(Finite(s, 0.f), 0.f, 1.f);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    // The handle covers size_ of the track and value_ shares out what is left. Value 0.25 with
    // size 0.2 starts at 0.25 * 0.8 = 0.2 and ends at 0.4.
    const float start = value_ * (1.f - size_), end = start + size_;
    Vector2 amin{0, 0}, amax{1, 1};
    // Mirroring swaps the two ends so that s stays below e: 0.2 to 0.4 becomes 0.6 to 0.8.
    const float s = Reversed(direction) ? 1.f - end : start, e = Reversed(direction) ? 1.f - start : end;
    if (Horizontal(direction)) { amin.x = s; amax.x = e; }
    else { amin.y = s; amax.y = e; }
    handle->SetAnchorMin(amin);
    handle->SetAnchorMax(amax);
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    const RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.Get()) area = h->Parent() ? h->Parent()->AsRect() : nullptr;
    if (!area) area = GetSceneObject().GetRectTransform();
    if (!area) return;
    const float t = AlongRect(*area, e, direction);
    if (t < 0.f) return;
    // The handle's centre follows the pointer.
    const float free = 1.f - size_;
    // Inverts the placement in UpdateVisuals. With size 0.2, a pointer at 0.3 gives (0.3 - 0.1) /
    // 0.8 = 0.25. Pointers near the ends fall outside 0 to 1 and are clamped by Set. A handle that
    // fills the track has nowhere to go and gives 0.
    SetValue(free > 0 ? (t - size_ / 2) / free : 0.f);
}

void Scrollbar::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    onValueChanged.Remap(map);
    handleRect = map.Remap(handleRect);
}

// --- InputField -------------------------------------------------------------------------------

namespace {
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9
    // count as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

void InputField::Set(std::string t, bool notify) {
    if (characterLimit > 0) {
        // Cut at the limit on a code-point boundary.
        std::size_t count = 0, i = 0;
        for (; i < t.size(); ++i) {
            if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
                // Stops at the lead byte of the first code point over the limit. With limit 2, the
                // bytes 61 C3 A9 62 stop at index 3 and keep the first three.
                if (count == static_cast<std::size_t>(characterLimit)) break;
                ++count;
            }
        }
        t.resize(i);
    }
    // Compared after the cut, so text that differs only beyond the limit raises no event.
    if (t == text_) return;
    text_ = std::move(t);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            label->SetText(std::string(CodePoints(text_), '*'));
        else
            label->SetText(text_);
    }
    if (Graphic* ph = placeholder.Get()) ph->SetEnabled(text_.empty());
}

// Position matters only for a minus sign, which must come first. Code points above ASCII fail the
// digit and Alphanumeric cases, while the default case refuses just line breaks.
bool InputField::Accepts(char32_t cp, std::size_t position) const {
    switch (contentType) {
    case ContentType::IntegerNumber:
    case ContentType::Pin:
        return (cp >= '0' && cp <= '9') || (cp == '-' && position == 0 && contentType == ContentType::IntegerNumber);
    case ContentType::DecimalNumber:
        return (cp >= '0' && cp <= '9') || cp == '.' || (cp == '-' && position == 0);
    case ContentType::Alphanumeric:
        return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    default:
        return cp != '\n' && cp != '\r';
    }
}

void InputField::ActivateInputField() {
    if (!IsActiveAndEnabled() || !IsInteractable() || focused_) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that ends the edit again, or a deselect that follows
    // a submit, does not raise onEndEdit twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

// Appends to the end of the text one code point at a time. Refused characters are dropped and the
// rest go on: "12-3" typed into an empty IntegerNumber field leaves "123".
void InputField::InsertText(const std::string& typed) {
    if (!focused_ || readOnly) return;
    std::string next = text_;
    std::size_t pos = CodePoints(text_);
    for (std::size_t i = 0; i < typed.size();) {
        const auto b = static_cast<unsigned char>(typed[i]);
        // Reads the sequence length from the lead byte: C3 >> 5 is 6, so two bytes. A byte that
        // cannot lead a sequence is taken alone, which keeps the loop advancing.
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        const std::string ch = typed.substr(i, len);
        i += len;
        if (characterLimit > 0 && pos >= static_cast<std::size_t>(characterLimit)) break;
        const char32_t cp = len == 1 ? b : 0x80;  // non-ASCII is letter-like for the filters
        // Checks next, not text_, so a second point within the same typed string is caught too:
        // "1.2.5" becomes "1.25".
        if (len == 1 && (cp == '.' && contentType == ContentType::DecimalNumber) &&
            next.find('.') != std::string::npos)
            continue;
        if (!Accepts(cp, pos)) continue;
        next += ch;
        ++pos;
    }
    // One Set for the whole string, so listeners hear of at most one change per call, and of none
    // when everything was refused.
    Set(std::move(next), true);
}

void InputField::Backspace() {
    if (!focused_ || readOnly || text_.empty()) return;
    std::string next = text_;
    // Drop the last code point: its continuation bytes, then its lead byte.
    std::size_t i = next.size();
    // Stepping back before the test relies on the text being non-empty, as checked above. From 61
    // C3 A9 it passes A9, stops on C3 and leaves 61.
    do --i;
    while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80);
    next.resize(i);
    Set(std::move(next), true);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData&) {}

void InputField::OnDeselect(BaseEventData& e) {
    // The edit ends before the base clears the selection, so onEndEdit listeners run while
    // hasSelection_ is still set.
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    onValueChanged.Remap(map);
    onEndEdit.Remap(map);
    textComponent = map.Remap(textComponent);
    placeholder = map.Remap(placeholder);
}

}  // namespace engine::ui
