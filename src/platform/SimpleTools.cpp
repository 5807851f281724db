#include "platform/SimpleTools.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/SafePath.h"
#include "engine/log/LogStream.h"
#include "platform/NativeBridge.h"

namespace platform {
namespace {
// Steps shared by both: the current activity, the class, and the static method on the UI thread.
void RunOnUiThread(const std::string& method, const std::string& text) {
    CallNative(kPlayerClass, "getStatic", {{std::string("currentActivity"), false}});
    NativeCall call{kToolsClass, method, {{std::string("<currentActivity>"), false}, {text, false}}, true};
    NativeBridge::Current().Call(call);
}
}  // namespace

void SimpleTools::SaveToAlbum(const std::string& filename, const std::vector<std::uint8_t>& data) {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw std::runtime_error("SaveToAlbum: no engine");
    // Scripts choose the name; it must not lead out of the persistent data folder.
    if (!engine::fs::IsSafeRelativeName(filename))
        throw std::runtime_error("SaveToAlbum: \"" + filename + "\" is not a plain relative file name");
    const std::string path = e->GetApplication().PersistentDataPath() + "/" + filename;
    engine::Log().Error(path);
    auto st = engine::fs::EnsureFolder(std::filesystem::path(path).parent_path());
    if (st) st = engine::fs::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!st) throw std::runtime_error("SaveToAlbum: " + st.error);
    RunOnUiThread("SaveToAlbum", path);
}

void SimpleTools::SaveToClipboard(const std::string& text, const std::vector<std::uint8_t>&) {
    RunOnUiThread("SaveToClipboard", text);
}

}  // namespace platform
