// The immediate-mode GUI pass: one OnGUI call per pointer event of the frame (mouse or the
// first touch), then one for the repaint, with GUI coordinates (y down).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GuiEvent.h"
#include "support/core_test_util.h"

using namespace engine;

namespace {

struct Recorder : Behaviour {
    std::vector<std::string> seen;
    void OnGUI() override {
        const GuiEvent* e = GuiEvent::Current();
        if (!e) return seen.push_back("none");
        const char* names[] = {"down", "up", "drag", "repaint"};
        std::string s = names[static_cast<int>(e->type)];
        if (e->type != GuiEventType::Repaint)
            s += " " + std::to_string(static_cast<int>(e->mousePosition.x)) + "," + std::to_string(static_cast<int>(e->mousePosition.y)) +
                 " b" + std::to_string(e->button);
        if (e->type == GuiEventType::MouseDrag)
            s += " d" + std::to_string(static_cast<int>(e->delta.x)) + "," + std::to_string(static_cast<int>(e->delta.y));
        seen.push_back(s);
    }
};

TEST(GuiPass, PointerEventsThenRepaintInGuiCoordinates) {
    Engine eng(coretest::VirtualOptions());  // screen 1334 x 750
    auto& r = eng.CreateObject("gui").AddComponent<Recorder>();
    eng.Step(0.02);
    r.seen.clear();
    Input& in = eng.GetInput();
    struct Step { std::function<void()> act; std::vector<std::string> expected; };
    const std::vector<Step> steps = {
        {[] {}, {"repaint"}},
        {[&] { in.SetMousePosition({100, 700}); in.SetMouseButton(0, true); }, {"down 100,50 b0", "repaint"}},
        {[&] { in.SetMousePosition({130, 690}); }, {"drag 130,60 b0 d30,10", "repaint"}},
        {[] {}, {"repaint"}},  // held still: no drag
        {[&] { in.SetMouseButton(0, false); }, {"up 130,60 b0", "repaint"}},
        // The first touch stands for the mouse.
        {[&] { in.SetFinger(3, {10, 740}); }, {"down 10,10 b0", "repaint"}},
        {[&] { in.SetFinger(3, {40, 740}); }, {"drag 40,10 b0 d30,0", "repaint"}},
        {[&] { in.ReleaseFinger(3); }, {"up 40,10 b0", "repaint"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        eng.Step(0.02);
        EXPECT_EQ(r.seen, steps[i].expected) << "step " << i;
        r.seen.clear();
    }
    EXPECT_EQ(GuiEvent::Current(), nullptr);  // outside the pass
}

}  // namespace
