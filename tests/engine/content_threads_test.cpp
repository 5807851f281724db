// labels: threads decoder
// Bundle decoders run on worker threads: reading template documents and audio clips against the
// shared registry from several threads at once must be race-free (run under ThreadSanitizer).
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/Fixture.h"

using namespace engine;
using namespace engine::content;

TEST(ContentThreads, DocumentsAndClipsDecodeConcurrently) {
    ComponentRegistry& registry = ComponentRegistry::Global();  // lazily built: first use races too
    auto f = Fixture::Template("Panel");
    f.Root().Id("p").Rect().Component("engine.ui.Image", {{"color", "#FF0000FF"}})
        .Component("engine.ui.Button", {{"targetGraphic", fx::ComponentRef("p", "engine.ui.Image")}});
    f.Root().Child("Text").Rect().Component("engine.ui.Text", {{"text", "hello"}, {"alignment", "MiddleCenter"}});
    const std::string text = f.Json();
    const std::string wav = audio::EncodeWav16(audio::AudioClip("c", 1, 8000, std::vector<std::int16_t>(800, 5)));

    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                ReadResult r = TryReadDocument(text, "Panel.template.json", registry);
                auto clip = audio::DecodeAudio(wav, "c.wav", "c");
                if (r.document && r.document->roots.size() == 1 && clip->frames() == 800) ++ok;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 200);
}
