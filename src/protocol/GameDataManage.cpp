// GameDataManage: initial values in one place.
#include "protocol/GameDataManage.h"

namespace GameFramework {

void GameDataManage::Reset() {
    MessgeTime = 10;
    UserID = 0;
    UserPWD.reset();
    HeradUrl.reset();
    Address.clear();
    IsNewHand = true;
    IsPlayAnima = true;
    gameIsOnline = false;
}

}  // namespace GameFramework
