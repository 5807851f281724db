// AudioInstall: the music manager as the manager "MusicManager", the loading music at the root
// behaviour's creation, and "SoundManager" as a component scenes may carry. Main thread, before the boot.
#pragma once

namespace AppFramework {
void InstallAudio();
}
