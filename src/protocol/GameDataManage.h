// GameDataManage: the signed-in user's values, class-wide, read and written by the scripts
// (GameFramework.GameDataManage). UserPWD and HeradUrl start absent (nil to scripts).
// Main thread only, like every script-visible value.
#pragma once

#include <optional>
#include <string>

namespace GameFramework {

class GameDataManage {
public:
    static inline int MessgeTime = 10;
    static inline int UserID = 0;
    static inline std::optional<std::string> UserPWD;
    static inline std::optional<std::string> HeradUrl;
    static inline std::string Address;
    static inline bool IsNewHand = true;
    static inline bool IsPlayAnima = true;
    static inline bool gameIsOnline = false;

    // Back to the initial values (used between sessions and by tests).
    static void Reset();
};

}  // namespace GameFramework
