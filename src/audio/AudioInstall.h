// AudioInstall: the music manager as the manager "MusicManager" and the loading music at the
// root behaviour's creation. Main thread, before the boot.
#pragma once

namespace AppFramework {
void InstallAudio();
}
