/*
 * Turns device state reported at arbitrary moments into a snapshot that holds still for a whole
 * frame. The setters here write only raw state, BeginFrame compares it with the previous snapshot
 * to derive presses, releases, deltas and touch phases, and the getters read only the result. A
 * value set after BeginFrame therefore stays invisible until the next call.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace engine {

const std::vector<std::pair<std::string_view, KeyCode>>& KeyCodeNames() {
    static const std::vector<std::pair<std::string_view, KeyCode>> names = {
        {"None", KeyCode::None},
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"Return", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Alpha0", KeyCode::Alpha0},
        {"Alpha1", KeyCode::Alpha1},
        {"Alpha2", KeyCode::Alpha2},
        {"Alpha3", KeyCode::Alpha3},
        {"Alpha4", KeyCode::Alpha4},
        {"Alpha5", KeyCode::Alpha5},
        {"Alpha6", KeyCode::Alpha6},
        {"Alpha7", KeyCode::Alpha7},
        {"Alpha8", KeyCode::Alpha8},
        {"Alpha9", KeyCode::Alpha9},
        {"A", KeyCode::A},
        {"B", KeyCode::B},
        {"C", KeyCode::C},
        {"D", KeyCode::D},
        {"E", KeyCode::E},
        {"F", KeyCode::F},
        {"G", KeyCode::G},
        {"H", KeyCode::H},
        {"I", KeyCode::I},
        {"J", KeyCode::J},
        {"K", KeyCode::K},
        {"L", KeyCode::L},
        {"M", KeyCode::M},
        {"N", KeyCode::N},
        {"O", KeyCode::O},
        {"P", KeyCode::P},
        {"Q", KeyCode::Q},
        {"R", KeyCode::R},
        {"S", KeyCode::S},
        {"T", KeyCode::T},
        {"U", KeyCode::U},
        {"V", KeyCode::V},
        {"W", KeyCode::W},
        {"X", KeyCode::X},
        {"Y", KeyCode::Y},
        {"Z", KeyCode::Z},
        {"Delete", KeyCode::Delete},
        {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow},
        {"RightArrow", KeyCode::RightArrow},
        {"LeftArrow", KeyCode::LeftArrow},
        {"F1", KeyCode::F1},
        {"F2", KeyCode::F2},
        {"F3", KeyCode::F3},
        {"F4", KeyCode::F4},
        {"F5", KeyCode::F5},
        {"F6", KeyCode::F6},
        {"F7", KeyCode::F7},
        {"F8", KeyCode::F8},
        {"F9", KeyCode::F9},
        {"F10", KeyCode::F10},
        {"F11", KeyCode::F11},
        {"F12", KeyCode::F12},
        {"LeftShift", KeyCode::LeftShift},
        {"RightShift", KeyCode::RightShift},
        {"LeftControl", KeyCode::LeftControl},
        {"RightControl", KeyCode::RightControl},
        {"Menu", KeyCode::Menu},
    };
    return names;
}

// Matches the exact, case-sensitive name by linear search. "None" parses successfully to
// KeyCode::None, so callers must test the optional, not the key, to detect an unknown name.
std::optional<KeyCode> ParseKeyCode(std::string_view name) {
    for (const auto& [n, k] : KeyCodeNames())
        if (n == name) return k;
    return std::nullopt;
}

namespace {
bool ValidButton(int b) { return b >= 0 && b < 3; }
// Gives -1 for zero, negative values and anything from Count up, so callers must check the sign
// before indexing the key bitsets.
int KeyIndex(KeyCode k) {
    int i = static_cast<int>(k);
    return (i > 0 && i < static_cast<int>(KeyCode::Count)) ? i : -1;
}
}  // namespace

void Input::SetMouseButton(int button, bool down) {
    if (ValidButton(button)) rawButtons_[button] = down;
}
void Input::SetMousePosition(Vector2 p) { rawMouse_ = p; }
// Adds up between frames, unlike the mouse position, where the last write wins: scrolls of 1 and 2
// before one BeginFrame read as 3.
void Input::AddScroll(Vector2 d) { rawScroll_ += d; }
void Input::SetKey(KeyCode key, bool down) {
    if (int i = KeyIndex(key); i >= 0) rawKeys_[i] = down;
}
// Records a press and release that both fall between two snapshots; SetMouseButton keeps only the
// last level and would lose them.
void Input::TapMouseButton(int button) {
    if (ValidButton(button)) tappedButtons_[button] = true;
}
void Input::TapKey(KeyCode key) {
    if (int i = KeyIndex(key); i >= 0) tappedKeys_[i] = true;
}
// Setting a finger again before the next BeginFrame clears a pending release, so the touch
// continues.
void Input::SetFinger(int id, Vector2 p) {
    Finger& f = rawFingers_[id];
    f.pos = p;
    f.released = false;
    f.canceled = false;
}
// Only marks the finger, because BeginFrame must still report its final touch before erasing it.
// Unknown ids are ignored.
void Input::ReleaseFinger(int id, bool canceled) {
    auto it = rawFingers_.find(id);
    if (it == rawFingers_.end()) return;
    it->second.released = true;
    it->second.canceled = canceled;
}

bool Input::GetMouseButton(int b) const { return ValidButton(b) && buttons_[b]; }
bool Input::GetMouseButtonDown(int b) const { return ValidButton(b) && down_[b]; }
bool Input::GetMouseButtonUp(int b) const { return ValidButton(b) && up_[b]; }
bool Input::GetKey(KeyCode k) const {
    int i = KeyIndex(k);
    return i >= 0 && keys_[i];
}
bool Input::GetKeyDown(KeyCode k) const {
    int i = KeyIndex(k);
    return i >= 0 && keysDown_[i];
}
bool Input::GetKeyUp(KeyCode k) const {
    int i = KeyIndex(k);
    return i >= 0 && keysUp_[i];
}
bool Input::AnyKey() const {
    // keysDown_ is needed for a key that was only tapped, since it never enters keys_.
    return keys_.any() || keysDown_.any() || buttons_[0] || buttons_[1] || buttons_[2];
}
// The pointer refers into touches_, which BeginFrame rebuilds, so it must not be kept across
// frames.
const Touch* Input::GetTouch(int index) const {
    if (index < 0 || index >= static_cast<int>(touches_.size())) return nullptr;
    return &touches_[static_cast<std::size_t>(index)];
}

float Input::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return mouseDelta_.x;
    if (name == "Mouse Y") return mouseDelta_.y;
    if (name == "Mouse ScrollWheel") return scroll_.y;
    // Opposite keys cancel and doubled ones do not add up: D with RightArrow gives 1, and adding A
    // gives 0.
    auto key = [&](KeyCode k) { return GetKey(k) ? 1.0f : 0.0f; };
    if (name == "Horizontal")
        return std::max(key(KeyCode::D), key(KeyCode::RightArrow)) - std::max(key(KeyCode::A), key(KeyCode::LeftArrow));
    if (name == "Vertical")
        return std::max(key(KeyCode::W), key(KeyCode::UpArrow)) - std::max(key(KeyCode::S), key(KeyCode::DownArrow));
    return 0.0f;
}

// Must run once per frame: a second call with unchanged input would clear the press and release
// edges.
void Input::BeginFrame() {
    for (int b = 0; b < kButtons; ++b) {
        bool was = buttons_[b];
        bool now = rawButtons_[b];
        bool tap = tappedButtons_[b];
        // A tap on an idle button sets down_ and up_ in the same frame while buttons_ stays false.
        // A tap on a button that stays held sets neither.
        down_[b] = (now && !was) || (tap && !was);
        up_[b] = (!now && was) || (tap && !now);
        buttons_[b] = now;
        tappedButtons_[b] = false;
    }
    // Copied before keys_ is overwritten, as both edge masks need the old state. The masks apply
    // the button rules to all keys at once.
    std::bitset<kKeys> was = keys_;
    keysDown_ = (rawKeys_ & ~was) | (tappedKeys_ & ~was);
    keysUp_ = (~rawKeys_ & was) | (tappedKeys_ & ~rawKeys_);
    keys_ = rawKeys_;
    tappedKeys_.reset();

    // Taken before mousePos_ is updated: a move from x 100 to 130 gives 30, and the reverse order
    // would always give 0.
    mouseDelta_ = rawMouse_ - mousePos_;
    mousePos_ = rawMouse_;
    scroll_ = rawScroll_;
    rawScroll_ = {};

    touches_.clear();
    for (auto it = rawFingers_.begin(); it != rawFingers_.end();) {
        Touch t;
        t.fingerId = it->first;
        t.position = it->second.pos;
        auto last = lastFingerPos_.find(it->first);
        // lastFingerPos_ holds only fingers already reported and not yet released, so a missing
        // entry means a new touch.
        if (last == lastFingerPos_.end()) {
            t.phase = TouchPhase::Began;
        } else {
            t.deltaPosition = t.position - last->second;
            t.phase = (t.deltaPosition == Vector2{}) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        // A release overrides the phase chosen above but keeps deltaPosition.
        if (it->second.released) t.phase = it->second.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        touches_.push_back(t);
        if (it->second.released) {
            // Forgetting the position lets a reused id start as Began. This must precede the next
            // erase, which invalidates the iterator that supplies the id.
            lastFingerPos_.erase(it->first);
            it = rawFingers_.erase(it);
        } else {
            lastFingerPos_[it->first] = t.position;
            ++it;
        }
    }
}

}  // namespace engine
