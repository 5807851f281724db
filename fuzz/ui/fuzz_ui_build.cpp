// Fuzzes templates that carry the UI components: any document the reader accepts (engine and UI
// types, unknown types skipped) must build, take pointer input over a few frames (press, drag,
// release) and be destroyed without a fault, whatever numbers and references its fields hold.
#include <cstdint>

#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "ui/UiComponents.h"

using namespace engine;

namespace {
Engine& TheEngine() {
    static Engine* e = [] {
        EngineOptions o;
        o.clock = std::make_shared<VirtualClock>();
        o.settingsPath = ":memory:";
        o.application.persistentDataPath = "/nonexistent/persistent";
        o.application.dataPath = "/nonexistent/data";
        o.application.temporaryCachePath = "/nonexistent/cache";
        AppUI::RegisterUiComponents(content::ComponentRegistry::Global());
        return new Engine(o);
    }();
    return *e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = TheEngine();
    content::ReadOptions ro;
    ro.unknownTypes = content::UnknownTypes::Warn;
    auto r = content::TryReadDocument(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json",
                                      content::ComponentRegistry::Global(), ro);
    if (!r.document) return 0;
    auto built = content::InstantiateDocument(engine, *r.document);
    std::vector<Handle<SceneObject>> roots(built.roots.begin(), built.roots.end());
    Input& in = engine.GetInput();
    in.SetMousePosition({667, 375});
    in.SetMouseButton(0, true);
    engine.Step(1.0 / 60);
    in.SetMousePosition({690, 400});
    engine.Step(1.0 / 60);
    in.SetMouseButton(0, false);
    engine.Step(1.0 / 60);
    engine.Step(1.0);
    for (auto& h : roots)
        if (SceneObject* o = h.Get()) engine.DestroyImmediate(*o);
    return 0;
}
