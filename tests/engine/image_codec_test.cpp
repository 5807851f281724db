// labels: decoder
// Textures, sprites and materials; PNG and JPEG round trips cross-read by independent decoders
// (a zlib-only PNG reader in python3, djpeg/cjpeg from libjpeg-turbo).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <zlib.h>

#include "engine/image/ImageCodec.h"
#include "engine/image/Material.h"
#include "engine/image/RenderTexture.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "support/http_test_util.h"

using namespace engine::image;

namespace {

// A 7x5 texture whose every pixel differs, alpha included (odd sizes catch stride mistakes).
TexturePtr PatternTexture(int w = 7, int h = 5) {
    // At 7x5 no channel wraps: red reaches 180, green 200, blue 86, and alpha falls to 191. At 8x8
    // green does wrap, as 7 * 50 = 350 is stored as 94, while alpha still stays at 178 or above.
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, Color32{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50),
                                      static_cast<std::uint8_t>(x * 7 + y * 11),
                                      static_cast<std::uint8_t>(255 - x * 10 - y)});
    return t;
}

// Two lowercase digits per byte, high half first, so that 200 becomes "c8". This has to match what
// png_tool.py prints, because the two strings are compared directly.
std::string Hex(const std::vector<std::uint8_t>& v) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (auto b : v) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

// Reads a binary PPM (P6) as written by djpeg -pnm.
bool ReadPpm(const std::string& bytes, int& w, int& h, std::vector<std::uint8_t>& rgb) {
    std::istringstream in(bytes);
    std::string magic;
    int maxv;
    in >> magic >> w >> h >> maxv;
    // A maximum of 255 means one byte per sample, which the size computed below relies on.
    if (magic != "P6" || maxv != 255) return false;
    // Formatted reads stop in front of the single whitespace byte that ends the header. Left
    // unread, it would become the first red sample and shift all the others by one.
    in.get();
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A file with fewer samples than its header promises counts as a failure.
    return static_cast<std::size_t>(in.gcount()) == rgb.size();
}

// A smooth image (JPEG is lossy; sharp edges would need a loose tolerance).
TexturePtr SmoothTexture() {
    // The largest values are 31 * 8 = 248 and 23 * 10 = 230, so neither ramp wraps around and
    // makes a sharp edge.
    auto t = std::make_shared<Texture>(32, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            t->SetPixel(x, y, Color32{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 10),
                                      static_cast<std::uint8_t>(128), 255});
    return t;
}

}  // namespace

TEST(ImageCodec, PngEncodeIsReadExactlyByIndependentDecoder) {
    qbtest::TempDir dir;
    auto tex = PatternTexture();
    const auto png = tex->EncodeToPNG();
    ASSERT_FALSE(png.empty());
    qbtest::WriteFile(dir / "a.png", png);
    int st = 0;
    // The tool prints width, height and the RGBA bytes in hex, separated by whitespace, which is
    // how they are read back below.
    const std::string out = qbtest::RunCapture(
        "python3 " + (qbtest::DataDir() / "png_tool.py").string() + " decode " + (dir / "a.png").string(), &st);
    ASSERT_EQ(st, 0) << out;
    std::istringstream in(out);
    int w = 0, h = 0;
    std::string hex;
    in >> w >> h >> hex;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // File rows run top to bottom, texture rows bottom to top.
    EXPECT_EQ(hex, Hex(tex->ToImage().rgba));
    // From the pattern at x = 0, y = 4: green 4 * 50 = 200, blue 4 * 11 = 44, alpha 255 - 4 = 251.
    // The fixed numbers tie down the row order, which the comparison above could not do if ToImage
    // itself were flipped.
    EXPECT_EQ(hex.substr(0, 8), Hex({0, 200, 44, 251}));  // texture (0, 4): the top-left pixel
}

TEST(ImageCodec, PngWrittenIndependentlyDecodesExactlyAndBottomUp) {
    qbtest::TempDir dir;
    // 2x2: top row red, green; bottom row blue, half-transparent white.
    const std::string hex = "ff0000ff00ff00ff0000ffffffffff80";
    int st = 0;
    qbtest::RunCapture("python3 " + (qbtest::DataDir() / "png_tool.py").string() + " encode 2 2 " + hex + " " +
                           (dir / "b.png").string(),
                       &st);
    ASSERT_EQ(st, 0);
    const std::string bytes = qbtest::ReadFile(dir / "b.png");
    Texture tex(4, 4);
    std::string err;
    ASSERT_TRUE(tex.LoadImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &err)) << err;
    EXPECT_EQ(tex.Width(), 2);  // the decoded size replaces the blank one
    // The second file row, blue and white, becomes y = 0, and the red and green row becomes y = 1.
    // The alpha byte 80 in hex reads back as 128.
    EXPECT_EQ(tex.GetPixel(0, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(tex.GetPixel(1, 0), (Color32{255, 255, 255, 128}));
    EXPECT_EQ(tex.GetPixel(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(tex.GetPixel(1, 1), (Color32{0, 255, 0, 255}));
    // Our own encoder reproduces the same pixels.
    Texture again(1, 1);
    const auto png = tex.EncodeToPNG();
    ASSERT_TRUE(again.LoadImage(png));
    // PNG is lossless, so the round trip must match exactly, partial alpha included.
    EXPECT_EQ(again.GetPixels32(), tex.GetPixels32());
}

TEST(ImageCodec, JpegEncodeIsReadByDjpegWithinTolerance) {
    qbtest::TempDir dir;
    auto tex = SmoothTexture();
    const auto jpg = tex->EncodeToJPG(90);
    ASSERT_EQ(SniffImageFormat(jpg), ImageFormat::Jpeg);
    qbtest::WriteFile(dir / "c.jpg", jpg);
    int st = 0;
    const std::string ppm = qbtest::RunCapture("djpeg -pnm " + (dir / "c.jpg").string(), &st);
    ASSERT_EQ(st, 0);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(ReadPpm(ppm, w, h, rgb));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 24);
    // ToImage lists rows from the top, as the PPM does, so pixel i is the same place in both. Only
    // the stride differs: four bytes per pixel here and three in rgb, which is why alpha is left
    // out.
    const auto ref = tex->ToImage().rgba;
    int worst = 0;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(rgb[i * 3 + c]) - int(ref[i * 4 + c])));
    // The limit holds for the single worst channel value of the whole image, not for an average.
    EXPECT_LE(worst, 12);
}

TEST(ImageCodec, JpegFromCjpegDecodesWithinTolerance) {
    qbtest::TempDir dir;
    auto tex = SmoothTexture();
    const auto im = tex->ToImage();
    std::string ppm = "P6\n32 24\n255\n";
    // Copies red, green and blue of each RGBA pixel and skips alpha, since P6 has three samples
    // per pixel: 768 pixels give 2304 bytes.
    for (int i = 0; i < 32 * 24; ++i) ppm.append(reinterpret_cast<const char*>(&im.rgba[i * 4]), 3);
    qbtest::WriteFile(dir / "src.ppm", ppm);
    int st = 0;
    qbtest::RunCapture("cjpeg -quality 95 -outfile " + (dir / "d.jpg").string() + " " + (dir / "src.ppm").string(), &st);
    ASSERT_EQ(st, 0);
    const std::string jpg = qbtest::ReadFile(dir / "d.jpg");
    Texture out(2, 2);
    std::string err;
    ASSERT_TRUE(out.LoadImage({reinterpret_cast<const std::uint8_t*>(jpg.data()), jpg.size()}, &err)) << err;
    // The sizes differ on purpose: the 2x2 texture has to take on the decoded width before its
    // pixels are compared.
    ASSERT_EQ(out.Width(), 32);
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto a = out.GetPixel(x, y), b = tex->GetPixel(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            // JPEG stores no alpha, so the decoder has to fill in opaque.
            EXPECT_EQ(a.a, 255);
        }
    EXPECT_LE(worst, 8);
}

TEST(ImageCodec, BadImageBytesFailCleanlyAndKeepTheTexture) {
    const auto png = PatternTexture()->EncodeToPNG();
    const auto jpg = SmoothTexture()->EncodeToJPG(80);
    // A PNG whose IHDR claims 100000 x 100000 pixels (CRC left wrong: the size check comes first).
    std::vector<std::uint8_t> huge(png.begin(), png.begin() + 33);
    // Width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the 4-byte
    // type; height follows at byte 20. Both are big-endian, and 0x000186A0 is 100000. The 33 bytes
    // kept are the signature plus the complete 25-byte IHDR chunk.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
    huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xA0;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"png truncated in the data", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png lying about its size", huge},
        {"jpeg header only", std::vector<std::uint8_t>(jpg.begin(), jpg.begin() + 20)},
    };
    for (const auto& c : cases) {
        // A new texture with a marked pixel for each case, so that a failed load which had already
        // resized or cleared it would show up below.
        Texture t(3, 2);
        t.SetPixel(0, 0, Color32{1, 2, 3, 4});
        std::string err;
        EXPECT_FALSE(t.LoadImage(c.bytes, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        EXPECT_EQ(t.Width(), 3) << c.what;
        EXPECT_EQ(t.GetPixel(0, 0), (Color32{1, 2, 3, 4})) << c.what;
    }
}

namespace {

// Appends the highest byte first, as PNG stores its integers: 100000 becomes 00 01 86 A0.
void PutBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}
// One PNG chunk; `claim` replaces the true length in the header.
void PutChunk(std::vector<std::uint8_t>& v, const char* type, const std::vector<std::uint8_t>& data, long long claim = -1) {
    // The length field counts the data alone, without the type or the CRC.
    PutBe32(v, claim >= 0 ? static_cast<std::uint32_t>(claim) : static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so those two are joined first.
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    v.insert(v.end(), body.begin(), body.end());
    PutBe32(v, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
// Each entry of idats becomes an IDAT chunk of its own and must already be compressed, because the
// bytes are written as given. A decoder joins them into one stream, so a single Deflate result may
// be split across entries.
std::vector<std::uint8_t> PngOf(int w, int h, const std::vector<std::vector<std::uint8_t>>& idats) {
    std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, static_cast<std::uint32_t>(w));
    PutBe32(ihdr, static_cast<std::uint32_t>(h));
    // Eight bits per channel and colour type 6, which is RGBA, followed by the standard
    // compression and filter methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(v, "IHDR", ihdr);
    for (const auto& d : idats) PutChunk(v, "IDAT", d);
    PutChunk(v, "IEND", {});
    return v;
}
// Produces a zlib stream, header and checksum included, which is what IDAT data holds.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw) {
    // compressBound gives the largest size the output can need. compress2 then sets n to the
    // length it really used, and the buffer is cut down to that.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> out(n);
    compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(n);
    return out;
}

}  // namespace

// The lengths a PNG claims are checked before the decoder reserves anything for them: a
// 76-byte 2x2 image whose second IDAT claims 0x40000017 bytes, and image data that inflates
// far past what its dimensions allow, are refused; an image split over several IDAT chunks
// still decodes.
TEST(ImageCodec, PngClaimsAreCheckedBeforeAnyAllocation) {
    // Also in the fuzz corpus (fuzz/corpus/fuzz_image_decode/idat_claims_1gib.png).
    const std::vector<std::uint8_t> claims1GiB = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x05, 0x49,
        0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0x51, 0xe8, 0x6a, 0xd7, 0x40, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41,
        0x54, 0xc0, 0xf0, 0x1f, 0x84, 0x41, 0x08, 0x0c, 0x01, 0x45, 0xcc, 0x07, 0xf9, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The cut at 61 below depends on this exact layout: the second IDAT header ends at byte 58,
    // which leaves the 3 data bytes that the error message must mention. The claimed 0x40000017 is
    // 1073741847 in decimal.
    ASSERT_EQ(claims1GiB.size(), 76u);
    // The same claim with the file cut three bytes after the chunk header (found by the fuzzer).
    const std::vector<std::uint8_t> claimsTruncated(claims1GiB.begin(), claims1GiB.begin() + 61);
    // A 16x16 RGBA image inflates to 16 * (1 + 16 * 4) = 1040 bytes, while this stream inflates to
    // 8388608. The file itself stays small because zeros compress well.
    const auto bomb = PngOf(16, 16, {Deflate(std::vector<std::uint8_t>(8 << 20, 0))});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"IDAT claiming 1 GiB", claims1GiB, "claims 1073741847 bytes"},
        {"IDAT claiming 1 GiB, file cut after its header", claimsTruncated, "claims 1073741847 bytes, 3 follow"},
        {"8 MiB of image data for 16x16", bomb, "inflates beyond"},
    };
    for (const auto& c : cases) {
        ImageData im;
        std::string err;
        EXPECT_FALSE(DecodeImage(c.bytes, im, &err)) << c.what;
        // Matching part of the message shows that the intended check refused the input and not
        // some later decoding error.
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(im.rgba.empty()) << c.what;
    }

    std::vector<std::uint8_t> raw;
    for (int y = 0; y < 3; ++y) {
        // Every PNG row begins with a filter byte, and 0 means the row is stored unfiltered. A row
        // is thus 1 + 4 * 4 = 17 bytes, and the three rows make 51.
        raw.push_back(0);
        for (int x = 0; x < 4; ++x) raw.insert(raw.end(), {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 90), 7, 255});
    }
    const auto z = Deflate(raw);
    const std::size_t cut = z.size() / 2;
    // The stream is cut in the middle with an empty chunk in between, so the decoder has to carry
    // its state across chunks and accept one of length zero.
    const auto split = PngOf(4, 3, {{z.begin(), z.begin() + cut}, {}, {z.begin() + cut, z.end()}});
    ImageData im;
    std::string err;
    ASSERT_TRUE(DecodeImage(split, im, &err)) << err;
    ASSERT_EQ(im.width, 4);
    // The last pixel, x = 3 in row 2, starts at byte 4 * (2 * 4 + 3) = 44. Its red is 3 * 60 and
    // its green 2 * 90, both 180. It comes from the end of the stream, so the later chunk must
    // have been used.
    EXPECT_EQ(im.rgba[4 * (2 * 4 + 3) + 0], 180);
    EXPECT_EQ(im.rgba[4 * (2 * 4 + 3) + 1], 180);
}

TEST(Texture, PixelsFormatsAndRelease) {
    Texture t(2, 2, TextureFormatFromInt(5));
    EXPECT_EQ(t.Format(), TextureFormat::ARGB32);
    EXPECT_EQ(static_cast<int>(TextureFormatFromInt(77)), 77);  // any code converts unchanged
    std::vector<Color32> px = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
    // Three pixels for a 2x2 texture: the count has to match the size, or the call is refused.
    EXPECT_FALSE(t.SetPixels32(std::span<const Color32>(px.data(), 3)));
    ASSERT_TRUE(t.SetPixels32(px));
    t.Apply();
    EXPECT_EQ(t.ApplyCount(), 1);
    // Pixels are stored row by row from y = 0, so (1, 1) is index 1 * 2 + 1 = 3, the last entry.
    EXPECT_EQ(t.GetPixel(1, 1), (Color32{4, 4, 4, 4}));
    EXPECT_EQ(t.GetPixel(9, -3), (Color32{2, 2, 2, 2}));  // clamped to (1, 0)
    t.SetPixel(5, 5, Color32{9, 9, 9, 9});                // ignored
    // Reads outside the texture are clamped to the edge, but writes outside change nothing;
    // otherwise the corner pixel would now be 9.
    EXPECT_EQ(t.GetPixels32(), px);
    t.Release();
    EXPECT_TRUE(t.IsReleased());
    // A released texture can still be queried and reports a width of 1.
    EXPECT_EQ(t.Width(), 1);
}

TEST(Sprite, RectanglePivotAndAlpha) {
    auto tex = PatternTexture(8, 8);
    std::string err;
    // The rectangle is x, y, width, height: 4 + 5 = 9 reaches past the 8-pixel width.
    EXPECT_EQ(Sprite::Create(tex, {4, 4, 5, 2}, {}, 100, &err), nullptr);
    EXPECT_NE(err.find("outside"), std::string::npos);
    // An empty rectangle and a null texture also give null, and the error string may be left out.
    EXPECT_EQ(Sprite::Create(tex, {0, 0, 0, 2}), nullptr);
    EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}), nullptr);
    auto s = Sprite::Create(tex, {2, 3, 4, 2}, {0.5f, 1.f});
    ASSERT_NE(s, nullptr);
    // The pivot is given as a fraction of the rectangle: 0.5 * 4 = 2 and 1 * 2 = 2 pixels.
    EXPECT_EQ(s->PivotPixels(), (Vec2{2.f, 2.f}));
    // The size in units is pixels divided by the default of 100 pixels per unit: 4 / 100 and 2 /
    // 100.
    EXPECT_EQ(s->Bounds(), (Vec2{0.04f, 0.02f}));
    // Coordinates are relative to the rectangle, so (1, 1) is texture pixel (2 + 1, 3 + 1), whose
    // alpha is 255 - 30 - 4 = 221.
    EXPECT_FLOAT_EQ(s->AlphaAt(1, 1), tex->GetPixel(3, 4).a / 255.f);
    EXPECT_EQ(s->AlphaAt(4, 0), 0.f);  // outside the rectangle
    auto full = Sprite::CreateFull(tex);
    EXPECT_EQ(full->GetRect(), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(full->Pivot(), (Vec2{0, 0}));
}

TEST(Material, InstanceCopyPropertiesAndGlobals) {
    // Shader globals are static state, so values left by another test would spoil the checks for
    // unset names below.
    Shader::ResetGlobals();
    EXPECT_EQ(Shader::Find("UI/Default"), nullptr);
    auto sh = Shader::Register("UI/Default", 3000);
    EXPECT_EQ(Shader::Find("UI/Default"), sh);
    Material shared(sh);
    auto tex = PatternTexture();
    shared.SetMainTexture(tex);
    shared.SetFloat("_Alpha", 1.f);
    shared.SetTextureScale(Material::kMainTex, {0.25f, 0.5f});
    shared.SetTextureOffset(Material::kMainTex, {0.75f, 0.f});
    // Copying separates the property values but not the texture: both materials still point at the
    // same tex.
    Material own = shared;  // the renderer's own copy
    own.SetFloat("_Alpha", 0.3f);
    EXPECT_FLOAT_EQ(shared.GetFloat("_Alpha"), 1.f);
    EXPECT_FLOAT_EQ(own.GetFloat("_Alpha"), 0.3f);
    EXPECT_EQ(own.MainTexture(), tex);
    EXPECT_EQ(own.GetTextureScale("_MainTex"), (Vec2{0.25f, 0.5f}));
    EXPECT_EQ(own.GetTextureOffset("_MainTex"), (Vec2{0.75f, 0.f}));
    // A texture slot that was never set reads as scale (1, 1).
    EXPECT_EQ(own.GetTextureScale("_Other"), (Vec2{1, 1}));
    EXPECT_EQ(own.EffectiveRenderQueue(), 3000);
    // Until renderQueue is set on the material, the queue registered with the shader applies.
    own.renderQueue = 3100;
    EXPECT_EQ(own.EffectiveRenderQueue(), 3100);
    EXPECT_FALSE(own.HasProperty("_Nope"));

    Shader::SetGlobalFloat("_paiUpClip", 2.5f);
    Shader::SetGlobalVector("MainLightPos", {1, 2, 3, 1});
    Mat4 m = kIdentity;
    // One changed element is enough to tell this matrix from the identity that an unset global
    // returns.
    m[12] = 5;
    Shader::SetGlobalMatrix("_ShadowView", m);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_paiUpClip"), 2.5f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_paiDownClip"), 0.f);
    EXPECT_EQ(Shader::GetGlobalVector("MainLightPos"), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(Shader::GetGlobalMatrix("_ShadowView"), m);
    EXPECT_EQ(Shader::GetGlobalMatrix("_ShadowViewProj"), kIdentity);
}

TEST(RenderTexture, IsATextureWithTargetSettings) {
    auto rt = std::make_shared<RenderTexture>(64, 32, 1, FilterMode::Point);
    // One depth bit was asked for and 16 are reported, so the request is raised to a real depth
    // size.
    EXPECT_EQ(rt->DepthBits(), 16);
    EXPECT_EQ(rt->filterMode, FilterMode::Point);
    rt->SetSize(1280, 720);
    EXPECT_EQ(rt->Width(), 1280);
    // A material can be built without a shader.
    Material m(nullptr);
    m.SetMainTexture(rt);  // usable wherever a texture is
    // Read through the base texture pointer, the height is the one given to SetSize, not the
    // original 32.
    EXPECT_EQ(m.MainTexture()->Height(), 720);
}
