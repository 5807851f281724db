// Input: the device state as the frame sees it. Tests and the player inject raw state (buttons,
// keys, pointer, fingers) at any time; at the start of each frame the engine takes a snapshot and
// derives the edges ("pressed this frame", "released this frame") and the touch phases. Queries
// answer from the snapshot. Main thread only.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class KeyCode : std::uint16_t {
    None = 0,
    Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift = 304, RightShift = 303, LeftControl = 306, RightControl = 305,
    Menu = 319,
    Count = 512
};
// The device's back key arrives as Escape.

// Key names as scripts write them ("Escape", "A", "Alpha1", "LeftShift"); every named key.
const std::vector<std::pair<std::string_view, KeyCode>>& KeyCodeNames();
std::optional<KeyCode> ParseKeyCode(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

class Input {
public:
    // --- injection (raw state; applied at the next frame start) ---
    void SetMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
    void SetMousePosition(Vector2 screenPos);     // origin lower left, pixels
    void AddScroll(Vector2 delta);                // accumulated until the next frame
    void SetKey(KeyCode key, bool down);
    // A press and release between two frames: both edges show in the next frame.
    void TapMouseButton(int button);
    void TapKey(KeyCode key);
    // Fingers: a new id begins, a changed position moves, Release ends (shown for one frame).
    void SetFinger(int fingerId, Vector2 screenPos);
    void ReleaseFinger(int fingerId, bool canceled = false);

    // --- queries (the current frame's snapshot) ---
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 MousePosition() const { return mousePos_; }
    Vector2 MouseDelta() const { return mouseDelta_; }  // "Mouse X"/"Mouse Y" axes, pixels
    Vector2 MouseScrollDelta() const { return scroll_; }
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool AnyKey() const;
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    const Touch* GetTouch(int index) const;  // null when out of range
    const std::vector<Touch>& Touches() const { return touches_; }
    // "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical" (keys WASD / arrows).
    float GetAxis(std::string_view name) const;

    // Engine side.
    void BeginFrame();

private:
    static constexpr int kButtons = 3;
    static constexpr int kKeys = static_cast<int>(KeyCode::Count);
    // raw
    std::array<bool, kButtons> rawButtons_{};
    std::array<bool, kButtons> tappedButtons_{};
    std::bitset<kKeys> rawKeys_, tappedKeys_;
    Vector2 rawMouse_{};
    Vector2 rawScroll_{};
    struct Finger {
        Vector2 pos;
        bool released = false;
        bool canceled = false;
    };
    std::map<int, Finger> rawFingers_;
    // snapshot
    std::array<bool, kButtons> buttons_{}, down_{}, up_{};
    std::bitset<kKeys> keys_, keysDown_, keysUp_;
    Vector2 mousePos_{}, mouseDelta_{}, scroll_{};
    std::vector<Touch> touches_;
    std::map<int, Vector2> lastFingerPos_;
};

}  // namespace engine
