// SimpleTools: the album save and the clipboard copy through the Android class
// "ziz.ezedev.adire.Tools". Both hand their work to the Android UI thread ("runOnUiThread") and
// return before it runs; no result comes back. Plain C++ API for the script utility library.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class SimpleTools {
public:
    // Writes the bytes to <persistent data>/filename (replacing any file there), then asks the
    // album to take it. Throws when the name leaves the folder or the file cannot be written, and
    // when the native side refuses the hand-over.
    static void SaveToAlbum(const std::string& filename, const std::vector<std::uint8_t>& data);
    // `data` is not used.
    static void SaveToClipboard(const std::string& text, const std::vector<std::uint8_t>& data = {});
};

}  // namespace platform
