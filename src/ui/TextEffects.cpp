// The text effects' arithmetic on the triangle stream. Sections: [1] shared  [2] TextSpacing
// [3] TextSpacingAlignLeftAndRight  [4] TextChangMesh  [5] Gradient.
// A field that is not finite (a script wrote NaN) makes the effect leave the mesh as it is.
#include "ui/TextEffects.h"

#include <cmath>

#include "engine/log/LogStream.h"

namespace AppUI {

using engine::Vector3;
using engine::ui::UIVertex;
using engine::ui::VertexHelper;

namespace {
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// [1] shared
// ---------------------------------------------------------------------------------------------

void MeshEffect::MarkDirty() {
    if (auto* g = GetSceneObject().GetComponent<engine::ui::Graphic>()) g->SetVerticesDirty();
}

void MeshEffect::WriteBack(VertexHelper& vh, const std::vector<UIVertex>& stream, int entry) {
    if (entry < 0 || entry >= static_cast<int>(stream.size())) return;
    // c is the character and k the corner within its six entries. Entry 10 gives c = 1 and k = 4,
    // so it writes vertex 7; entry 9 gives k = 3 and writes nothing.
    const int c = entry / 6, k = entry % 6;
    int vertex;
    if (k <= 2) vertex = 4 * c + k;
    else if (k == 4) vertex = 4 * c + 3;
    else return;
    vh.SetUIVertex(stream[static_cast<std::size_t>(entry)], vertex);  // ignores out-of-range vertices
}

void MeshEffect::Shift(VertexHelper& vh, std::vector<UIVertex>& stream, int entry, Vector3 by) {
    if (entry < 0 || entry >= static_cast<int>(stream.size())) return;
    // The stream is changed first because WriteBack copies the vertex from it. Repeated entries
    // move too, which keeps the stream consistent although they are not written.
    stream[static_cast<std::size_t>(entry)].position = stream[static_cast<std::size_t>(entry)].position + by;
    WriteBack(vh, stream, entry);
}

// ---------------------------------------------------------------------------------------------
// [2] TextSpacing
// ---------------------------------------------------------------------------------------------

void TextSpacing::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.currentVertCount() == 0) return;
    if (!Finite({_textSpacing, _textSizeRate, _XiuZhengNum})) return;
    std::vector<UIVertex> stream;
    // The stream is a working copy: changes reach the mesh only through WriteBack.
    vh.GetUIVertexStream(stream);
    switch (dir) {
        case Dir::Left: Left(vh, stream); break;
        case Dir::Mid: Mid(vh, stream); break;
        case Dir::Right: Right(vh, stream); break;
    }
}

void TextSpacing::Left(VertexHelper& vh, std::vector<UIVertex>& stream) const {
    const int n = static_cast<int>(stream.size());
    if (n < 7) return;  // one character: nothing moves
    const float s = _textSpacing, g = _XiuZhengNum;
    for (int i = 6; i < n; ++i) {
        // With s = 2 and g = 5, entry 6 moves by 2 * 1 + 5 = 7, entries 7 to 11 by 2, and
        // character 2 by 2 * 2 + 5 = 9.
        const int c = i / 6;
        // The correction applies from character 1's first vertex on, but not to the rest of
        // character 1 (titles rely on that kink).
        const float a = (g != 0 && i >= 7 && i <= 11) ? s : s * static_cast<float>(c) + g;
        UIVertex& v = stream[static_cast<std::size_t>(i)];
        // The shift comes before the scale, and the scale works about the mesh origin on all axes.
        // With a shift of 4 and a rate of 0.5, x = 20 becomes 12. Character 0 is neither moved nor
        // scaled.
        v.position = (v.position + Vector3{a, 0, 0}) * _textSizeRate;
        WriteBack(vh, stream, i);
    }
}

void TextSpacing::Mid(VertexHelper& vh, std::vector<UIVertex>& stream) const {
    const int n = static_cast<int>(stream.size());
    // h is half the character count rounded down: the middle character when the count is odd, the
    // first one right of the centre when it is even.
    const int chars = n / 6, h = n / 12;
    const float s = _textSpacing;
    auto shiftChar = [&](int c, float a) {
        for (int i = 6 * c; i < 6 * c + 6; ++i) Shift(vh, stream, i, {a, 0, 0});
    };
    // Odd count: the middle character stays put. Five characters with s = 2 move by -4, -2, 0, 2
    // and 4.
    if (chars % 2 == 1) {
        if (n >= 12)
            for (int c = h - 1; c >= 0; --c) shiftChar(c, -s * static_cast<float>(h - c));
        for (int c = h + 1; c < chars; ++c) shiftChar(c, s * static_cast<float>(c - h));
    } else {
        // Even count: the centre falls between two characters, so each side starts half a spacing
        // away. Four characters with s = 2 move by -3, -1, 1 and 3.
        if (n >= 12)
            for (int c = h - 1; c >= 0; --c) shiftChar(c, -(s * static_cast<float>(h - 1 - c) + s / 2));
        for (int c = h; c < chars; ++c) shiftChar(c, s * static_cast<float>(c - h) + s / 2);
    }
}

void TextSpacing::Right(VertexHelper& vh, std::vector<UIVertex>& stream) const {
    const int n = static_cast<int>(stream.size());
    if (n < 12) return;
    const int chars = n / 6;
    // The last character is the anchor and the shift grows towards the left: four characters with
    // a spacing of 2 move by -6, -4, -2 and 0.
    for (int c = chars - 2; c >= 0; --c)
        for (int i = 6 * c; i < 6 * c + 6; ++i)
            Shift(vh, stream, i, {-_textSpacing * static_cast<float>(chars - 1 - c), 0, 0});
}

// ---------------------------------------------------------------------------------------------
// [3] TextSpacingAlignLeftAndRight
// ---------------------------------------------------------------------------------------------

void TextSpacingAlignLeftAndRight::Start() { ReadLabel(); }

// Also called from ModifyMesh, since a rebuild can come before Start or after the label is gone.
// While no label is found the handle stays empty, so each rebuild tries again. A later resize of
// the label is not picked up as long as the handle is live.
void TextSpacingAlignLeftAndRight::ReadLabel() {
    readLabel_ = true;
    text = engine::Handle<engine::ui::Text>(GetSceneObject().GetComponent<engine::ui::Text>());
    if (engine::ui::Text* t = text.Get())
        if (const engine::RectTransform* rt = t->rectTransform()) textWidth = rt->GetRect().width;
}

std::vector<TextSpacingAlignLeftAndRight::Line> TextSpacingAlignLeftAndRight::Lines(const std::string& displayed) {
    // Characters per line, counted in code points (one quad each).
    std::vector<int> widths(1, 0);
    for (unsigned char ch : displayed) {
        // UTF-8 continuation bytes have the top bits 10, so a three-byte character counts once, by
        // its lead byte.
        if ((ch & 0xC0) == 0x80) continue;  // continuation byte
        if (ch == '\n') widths.push_back(0);
        else ++widths.back();
    }
    const int count = static_cast<int>(widths.size());
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        const int w = widths[static_cast<std::size_t>(i)];
        Line l;
        l.WorldCount = w;
        if (count == 1) {
            l.StartVertexIndex = 0;
            l.VertexCount = 6 * w;
        } else {
            // Each line starts right after the previous one's last entry. "abc" and "de" split by
            // a line feed give entries 0 to 23 (three characters plus the line feed) and 24 to 35.
            l.StartVertexIndex = i == 0 ? 0 : lines.back().EndVertexIndex + 1;
            l.VertexCount = i == count - 1 ? 6 * w : 6 * w + 6;  // the line feed has its own quad
        }
        // An empty last line ends one before its start, so a loop over its entries runs zero
        // times.
        l.EndVertexIndex = l.StartVertexIndex + l.VertexCount - 1;
        lines.push_back(l);
    }
    return lines;
}

void TextSpacingAlignLeftAndRight::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.currentVertCount() == 0) return;
    if (!readLabel_ || !text) ReadLabel();
    engine::ui::Text* label = text.Get();
    if (!label) {
        engine::Log().Error("Missing Text component");
        return;
    }
    SingleWorldWidth = label->fontSize();
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    const int n = static_cast<int>(stream.size());
    const std::vector<Line> lines = Lines(label->DisplayedText());
    // Size of the tail whose shift is capped below: one quad for a single line, two when there are
    // several lines, because a line feed's quad may follow the last character.
    const int o = lines.size() < 2 ? 6 : 12;
    for (const Line& line : lines) {
        const int w = line.WorldCount;
        if (w < 3) continue;  // nothing to spread (and no division by w - 2)
        // Every character is taken to be one font size wide. A width of 190, size 20 and 5
        // characters give (190 - 100) / 3 = 30. The result overwrites the public field, which
        // afterwards holds the value of the last line spread.
        if (AutoSpace) _textSpacing = (textWidth - static_cast<float>(w * SingleWorldWidth)) / static_cast<float>(w - 2);
        if (!std::isfinite(_textSpacing)) return;
        // Starting six entries in keeps the line's first character at the left edge. The test
        // against n covers a mesh with fewer quads than the text has characters.
        for (int i = line.StartVertexIndex + 6; i <= line.EndVertexIndex && i < n; ++i) {
            const int d = i - line.StartVertexIndex;
            // t is the number of spacings to move by, the character's position in its line, held
            // at w - 2 for the tail. In a single line of five, characters 1 to 3 move by 1, 2 and
            // 3 spacings and the last one by 3.
            const int t = (d < o || d < line.VertexCount - o) ? d / 6 : w - 2;
            Shift(vh, stream, i, {_textSpacing * static_cast<float>(t), 0, 0});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [4] TextChangMesh
// ---------------------------------------------------------------------------------------------

void TextChangMesh::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.currentVertCount() == 0 || !Finite({posx, posy})) return;
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    // Walks all stream entries, yet each quad vertex is written once because WriteBack skips the
    // repeats.
    for (int i = 0; i < static_cast<int>(stream.size()); ++i) Shift(vh, stream, i, {posx, posy, 0});
}

// ---------------------------------------------------------------------------------------------
// [5] Gradient
// ---------------------------------------------------------------------------------------------

void Gradient::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.currentVertCount() == 0) return;
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    if (stream.empty()) return;
    // The stream serves only to find the lowest and highest y of the whole mesh, so the blend runs
    // across all lines together, not per character.
    float bottom = stream.front().position.y, top = bottom;
    for (const UIVertex& v : stream) {
        bottom = std::min(bottom, v.position.y);
        top = std::max(top, v.position.y);
    }
    const float span = top - bottom;
    auto mix = [](std::uint8_t a, std::uint8_t b, float t) {
        // With t between 0 and 1 the result stays between a and b, so the cast cannot wrap.
        // Blending 0 to 255 at t = 0.25 gives 63.75, rounded to 64.
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
    };
    // Colours are set per mesh vertex rather than per stream entry. Reading the vertex first keeps
    // its other attributes.
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        UIVertex v = vh.PopulateUIVertex(i);
        const float t = span > 0 ? std::clamp((v.position.y - bottom) / span, 0.f, 1.f) : 1.f;
        // Replaces the vertex colour, alpha included, so the graphic's own tint does not show
        // through.
        v.color = {mix(bottomColor.r, topColor.r, t), mix(bottomColor.g, topColor.g, t),
                   mix(bottomColor.b, topColor.b, t), mix(bottomColor.a, topColor.a, t)};
        vh.SetUIVertex(v, i);
    }
}

}  // namespace AppUI
