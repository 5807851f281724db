// quorbel: the player executable. Boots the system's first scene.
#include "Player.h"
#include "SystemBoot.h"

int main(int argc, char** argv) {
    player::SetBoot(player::SystemBoot);
    player::SetApiExport(player::WriteApiFiles);
    return player::RunPlayer(argc, argv);
}
