// QR codes read back by a decoder we did not write: zbarimg (zbar-tools) reads a PNG of the
// texture and must give the same text, for ASCII, UTF-8 Chinese text and a long URL. Also the
// texture's size and colours, and the texts and sizes that cannot make a readable code.
#include <gtest/gtest.h>

#include <set>

#include "engine/support/http_test_util.h"
#include "framework/support/EngineFixture.h"
#include "platform/BarcodeRenderer.h"

using platform::BarcodeRenderer;

namespace {

class BarcodeTest : public qbtest::EngineFixture {
protected:
    // The text zbarimg reads from the texture, or "<unreadable>".
    std::string ReadBack(const engine::image::Texture& tex) {
        const auto png = root / "code.png";
        qbtest::WriteFile(png, tex.EncodeToPNG());
        int status = -1;
        std::string out = qbtest::RunCapture("zbarimg --quiet --raw -Sbinary " + png.string() + " 2>/dev/null", &status);
        if (status != 0) return "<unreadable>";
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
};

TEST_F(BarcodeTest, ZbarReadsBackTheSameText) {
    if (qbtest::RunCapture("command -v zbarimg").empty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    std::string longUrl = "https://lobby.example.com/invite?ref=";
    while (longUrl.size() < 600) longUrl += "a1B2c3D4-_.~%20";
    struct Case {
        const char* name;
        std::string text;
        int width, height;
    };
    const Case cases[] = {
        {"ASCII", "HELLO quorbel 12345", 256, 256},
        {"UTF-8 Chinese", "扫码加入游戏：大厅 8888 号桌", 300, 300},
        {"long URL", longUrl, 512, 512},
        {"not square", "wide", 400, 250},
    };
    for (const auto& c : cases) {
        auto tex = BarcodeRenderer::GenerateBarcode(c.width, c.height, c.text);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->Width(), c.width) << c.name;
        EXPECT_EQ(tex->Height(), c.height) << c.name;
        EXPECT_GE(tex->ApplyCount(), 1) << c.name;
        std::set<std::uint32_t> colours;
        for (const auto& p : tex->GetPixels32()) colours.insert(p.r | p.g << 8 | p.b << 16 | static_cast<std::uint32_t>(p.a) << 24);
        EXPECT_EQ(colours, (std::set<std::uint32_t>{0xFF000000u, 0xFFFFFFFFu})) << c.name;
        EXPECT_EQ(ReadBack(*tex), c.text) << c.name;
    }
}

TEST_F(BarcodeTest, TextsAndSizesThatCannotMakeAReadableCode) {
    qbtest::LogCapture lines;
    auto blank = BarcodeRenderer::GenerateBarcode(64, 64, std::string(8000, 'x'));
    EXPECT_TRUE(lines.Contains("does not fit in a QR code", engine::LogType::Error));
    for (const auto& p : blank->GetPixels32()) ASSERT_EQ(p, (engine::image::Color32{255, 255, 255, 255}));
    auto tiny = BarcodeRenderer::GenerateBarcode(10, 10, "https://example.com/a/long/enough/address");
    EXPECT_EQ(tiny->Width(), 10);
    EXPECT_TRUE(lines.Contains("will not read", engine::LogType::Warning));
    auto clamped = BarcodeRenderer::GenerateBarcode(0, 100000, "x");
    EXPECT_EQ(clamped->Width(), 1);
    EXPECT_EQ(clamped->Height(), BarcodeRenderer::kMaxSide);
}

}  // namespace
