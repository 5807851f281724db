/*
 * Keeps the boot's optional callbacks in one function-local record that setters fill and getters
 * copy out. An unset hook comes back as an empty std::function, so the caller tests it before
 * calling. Setting a hook again replaces the earlier one.
 */
#include "shell/BootHooks.h"

#include <map>

namespace AppFramework::BootHooks {
namespace {
struct Hooks {
    std::map<std::string, ManagerAdder> managers;
    ViewAdder progressView;
    RootStep update, music;
    Action bundleCache;
};
Hooks& H() {
    static Hooks h;
    return h;
}
}  // namespace

void SetManagerAdder(const std::string& key, ManagerAdder adder) { H().managers[key] = std::move(adder); }
// Uses find because operator[] would insert an empty entry for each key merely asked about.
ManagerAdder GetManagerAdder(const std::string& key) {
    auto it = H().managers.find(key);
    return it == H().managers.end() ? ManagerAdder() : it->second;
}
void SetProgressViewAdder(ViewAdder adder) { H().progressView = std::move(adder); }
ViewAdder GetProgressViewAdder() { return H().progressView; }
void SetUpdateStarter(RootStep step) { H().update = std::move(step); }
RootStep GetUpdateStarter() { return H().update; }
void SetLoginMusic(RootStep step) { H().music = std::move(step); }
RootStep GetLoginMusic() { return H().music; }
void SetBundleCacheClearer(Action a) { H().bundleCache = std::move(a); }
Action GetBundleCacheClearer() { return H().bundleCache; }
void ResetForTests() { H() = Hooks(); }

}  // namespace AppFramework::BootHooks
