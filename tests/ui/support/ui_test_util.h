// Test helpers for the UI components: an engine on a virtual clock with the engine's and the UI
// components' types registered, templates built from their JSON text, sprites made on request,
// pointer input injected between frames, and a capture of the log. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "engine/ui/EventSystem.h"
#include "ui/UiComponents.h"

namespace uitest {

inline constexpr double kFrame = 1.0 / 64;  // exact in binary: sums of frames stay exact

// Sprites by path: "sprites/<w>x<h>" gives a sprite of that pixel size (fully opaque unless the
// path ends in "/hole", whose left half is transparent).
class SpriteMaker : public engine::content::AssetResolver {
public:
    engine::image::SpritePtr LoadSprite(const engine::content::SpriteRef& ref) override {
        auto& s = made_[ref.asset.path + "#" + ref.sprite];
        if (s) return s;
        int w = 8, h = 8;
        std::sscanf(ref.asset.path.c_str(), "sprites/%dx%d", &w, &h);
        auto tex = std::make_shared<engine::image::Texture>(w, h);
        const bool hole = ref.asset.path.size() > 5 && ref.asset.path.ends_with("/hole");
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(hole && x < w / 2 ? 0 : 255)});
        s = engine::image::Sprite::CreateFull(tex);
        s->name = ref.asset.path;
        return s;
    }

private:
    std::map<std::string, engine::image::SpritePtr> made_;
};

inline engine::EngineOptions VirtualOptions() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.application.persistentDataPath = "/nonexistent/persistent";
    o.application.dataPath = "/nonexistent/data";
    o.application.temporaryCachePath = "/nonexistent/cache";
    o.application.deviceUniqueIdentifier = "test-device";
    return o;
}

struct LogCapture {
    std::mutex mutex;
    std::vector<std::pair<engine::LogType, std::string>> lines;
    engine::LogStream::ListenerId id;
    LogCapture() {
        id = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.emplace_back(t, m);
        });
    }
    ~LogCapture() { engine::Log().RemoveListener(id); }
    int Count(const std::string& contains) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& [type, m] : lines) n += m.find(contains) != std::string::npos;
        return n;
    }
};

// An engine with a screen-space canvas "Canvas" (1334 × 750, so canvas units are pixels and the
// centre is (667, 375)) and an event system; templates are instantiated under the canvas.
struct UiWorld : ::testing::Test {
    UiWorld() : engine(VirtualOptions()) {
        engine::content::RegisterEngineTypes(registry);
        AppUI::RegisterUiComponents(registry);
        engine.GetScreen().SetSize(1334, 750);
        const char* scene = R"({"format": "quorbel-template", "version": 1, "root":
            {"name": "Canvas", "rect": {}, "components": [{"type": "engine.ui.Canvas"},
             {"type": "engine.ui.GraphicRaycaster"}],
             "children": [{"name": "EventSystem", "components": [{"type": "engine.ui.EventSystem"}]}]}})";
        canvas = Build(scene, nullptr);
    }
    // Reads a template's JSON and builds one copy (under the canvas once it exists).
    engine::SceneObject* Build(const std::string& json, engine::SceneObject* parent) {
        auto doc = engine::content::ReadDocument(json, "test.template.json", registry);
        engine::content::InstantiateOptions o;
        o.registry = &registry;
        o.assets = &sprites;
        o.parent = parent;
        auto r = engine::content::InstantiateDocument(engine, doc, o);
        warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
        return r.roots.empty() ? nullptr : r.roots.front();
    }
    engine::SceneObject* Build(const std::string& json) { return Build(json, canvas); }
    template <class T>
    T& Get(engine::SceneObject* o) {
        T* t = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(t, nullptr);
        return *t;
    }
    engine::SceneObject* Find(const std::string& path) {
        engine::Transform* t = canvas->GetTransform().Find(path);
        return t ? &t->GetSceneObject() : nullptr;
    }
    void Frames(int n = 1) { engine.StepFrames(n, kFrame); }
    // Pointer input (the mouse) in canvas pixels; each call runs one frame.
    void Down(engine::Vector2 p) {
        engine.GetInput().SetMousePosition(p);
        engine.GetInput().SetMouseButton(0, true);
        Frames();
    }
    void MoveTo(engine::Vector2 p) {
        engine.GetInput().SetMousePosition(p);
        Frames();
    }
    void Up() {
        engine.GetInput().SetMouseButton(0, false);
        Frames();
    }
    void Tap(engine::Vector2 p) { Down(p); Up(); }

    engine::content::ComponentRegistry registry;
    SpriteMaker sprites;
    engine::Engine engine;
    engine::SceneObject* canvas = nullptr;
    std::vector<std::string> warnings;
    engine::Vector2 centre{667, 375};
};

}  // namespace uitest
