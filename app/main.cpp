// quorbel: the player executable.
#include "Player.h"

int main(int argc, char** argv) { return player::RunPlayer(argc, argv); }
