// Graphics: mesh population (quads), hit filters, the headless text model and screen <-> local
// mapping. Sections: [1] vertex helper  [2] graphic  [3] text  [4] image  [5] raw image
// [6] rectangle utilities.
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

// ---------------------------------------------------------------------------------------------
// [1] vertex helper
// ---------------------------------------------------------------------------------------------

void VertexHelper::AddQuad(const UIVertex (&quad)[4]) {
    // The start index is taken before the push, so the triangle indices stay right when the mesh
    // already holds vertices: with 8 present, the new quad uses (8,9,10) and (10,11,8).
    const int start = currentVertCount();
    for (const UIVertex& v : quad) verts_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

// A bad index yields a value-initialized vertex rather than an error, so a caller that must tell
// the two apart has to check currentVertCount itself.
UIVertex VertexHelper::PopulateUIVertex(int i) const {
    if (i < 0 || i >= currentVertCount()) return {};
    return verts_[static_cast<std::size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i < 0 || i >= currentVertCount()) return;
    verts_[static_cast<std::size_t>(i)] = v;
}

// Expands the indexed mesh into a flat list, so a vertex shared by two triangles appears twice:
// one quad of 4 vertices and 6 indices gives 6 entries. Whatever the stream held before is
// dropped.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (int i : indices_) stream.push_back(PopulateUIVertex(i));
}

// The counterpart of GetUIVertexStream, but shared vertices are not merged again: a quad that goes
// out and comes back has 6 vertices instead of 4. Code that counts four vertices per quad no
// longer holds after this call.
void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    Clear();
    for (std::size_t i = 0; i < stream.size(); ++i) {
        verts_.push_back(stream[i]);
        indices_.push_back(static_cast<int>(i));
    }
    // Drops the indices of an incomplete last triangle: a stream of 7 entries leaves 6 indices.
    // The seventh vertex stays in the vertex list, unreferenced.
    indices_.resize(indices_.size() - indices_.size() % 3);
}

// Each channel is clamped to 0..1 before scaling, since a value outside it would wrap in eight
// bits. Rounding is to nearest: 0.5 gives 127.5 and so 128.
Color32 ToColor32(const Color& c) {
    auto b = [](float f) {
        f = std::clamp(f, 0.f, 1.f);
        return static_cast<std::uint8_t>(std::lround(f * 255.f));
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// ---------------------------------------------------------------------------------------------
// [2] graphic
// ---------------------------------------------------------------------------------------------

Graphic::~Graphic() = default;

// Used by cloning. The material is copied deeply, so changing the clone's material leaves the
// source alone. The mesh, the built rectangle and the stencil material are deliberately absent
// from the list: they start at their defaults with dirty_ true, and the clone builds its own mesh
// on the first rebuild.
Graphic::Graphic(const Graphic& o)
    : Behaviour(o), raycastTarget(o.raycastTarget),
      material(o.material ? std::make_shared<image::Material>(*o.material) : nullptr),
      color_(o.color_) {}

// An equal color returns early, so setting the same value every frame costs no mesh rebuild.
void Graphic::SetColor(const Color& c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

Canvas* Graphic::canvas() const { return GetSceneObject().GetComponentInParent<Canvas>(); }

// Canvas groups are asked first, then each enabled filter on the object, and a single refusal ends
// the search. An Image is itself an ICanvasRaycastFilter, so its alpha test is reached through
// this loop and needs no override here.
bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    if (!CanvasGroup::BlocksRaycasts(GetSceneObject())) return false;
    for (Component* c : GetSceneObject().GetComponents<Component>()) {
        auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
        if (!filter) continue;
        // A filter that is also a Behaviour counts only while active and enabled; one that is not
        // a Behaviour has no such switch and is always asked.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) continue;
        if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    }
    return true;
}

void Graphic::SetVerticesDirty() { dirty_ = true; }

// Marking the mesh dirty makes the next RebuildDirty refresh it even if nothing on the graphic
// changed while it was disabled.
void Graphic::OnEnable() {
    SetVerticesDirty();
    EnsureUIFrameHooks(GetEngine());
}

// The base mesh is one quad over the whole rectangle, with corners in the order lower left, upper
// left, upper right, lower right. Image::OnPopulateMesh moves edges by these positions, so the
// order must not change alone. Without a rectangle transform the mesh stays empty.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->GetRect();
    const Color32 c = ToColor32(color_);
    const UIVertex quad[4] = {{{r.x, r.y, 0}, c, {0, 0}},
                              {{r.x, r.y + r.height, 0}, c, {0, 1}},
                              {{r.x + r.width, r.y + r.height, 0}, c, {1, 1}},
                              {{r.x + r.width, r.y, 0}, c, {1, 0}}};
    vh.AddQuad(quad);
}

void Graphic::Rebuild() {
    // Cleared before the mesh is built, so that a SetVerticesDirty call made by OnPopulateMesh or
    // a modifier survives and causes another rebuild later. Clearing it at the end would lose that
    // request.
    dirty_ = false;
    // Remembering the rectangle is what lets RebuildDirty notice a resize, which sets no dirty
    // flag by itself.
    if (const RectTransform* rt = rectTransform()) builtRect_ = rt->GetRect();
    OnPopulateMesh(mesh_);
    // Modifiers run in the order GetComponents returns them, and each one edits the result of the
    // one before, so their order can change the final mesh.
    for (Component* c : GetSceneObject().GetComponents<Component>()) {
        auto* m = dynamic_cast<IMeshModifier*>(c);
        if (!m) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) continue;
        m->ModifyMesh(mesh_);
    }
}

// A disabled graphic is passed over with its dirty flag untouched, so the pending rebuild happens
// once it is enabled again. The rectangle comparison is exact: any change in position or size
// within GetRect triggers a rebuild.
void Graphic::RebuildDirty(Engine& engine) {
    for (Graphic* g : engine.FindObjectsOfType<Graphic>()) {
        if (!g->Enabled()) continue;
        const RectTransform* rt = g->rectTransform();
        if (g->dirty_ || (rt && !(rt->GetRect() == g->builtRect_))) g->Rebuild();
    }
}

// ---------------------------------------------------------------------------------------------
// [3] text
// ---------------------------------------------------------------------------------------------

namespace {

// Decodes UTF-8; an invalid byte becomes U+FFFD and decoding resumes at the next byte.
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. Zero marks a byte that cannot start a sequence, such as
        // a stray continuation byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For the bytes E4 B8 AD the length is
        // 3, 0x7F >> 3 is 0x0F and E4 leaves 4; the two continuation bytes then add six bits each,
        // giving U+4E2D.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Tells whether a known tag starts at the given byte. One leading slash and anything from the
// equals sign on are cut off, so "<color=red>" and "</color>" both reduce to "color". The match is
// case-sensitive. The end position, one past the closing bracket, is written only when the result
// is true.
bool IsRichTag(const std::string& s, std::size_t at, std::size_t& end) {
    static const char* kTags[] = {"color", "b", "i", "size", "material", "quad"};
    if (s[at] != '<') return false;
    const std::size_t close = s.find('>', at);
    if (close == std::string::npos) return false;
    std::string name = s.substr(at + 1, close - at - 1);
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    if (auto eq = name.find('='); eq != std::string::npos) name.resize(eq);
    for (const char* t : kTags)
        if (name == t) {
            end = close + 1;
            return true;
        }
    return false;
}

}  // namespace

void Text::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
}

// Clamping comes before the comparison, so asking for 2000 when the size is already 1000 changes
// nothing and triggers no rebuild.
void Text::SetFontSize(int s) {
    s = std::clamp(s, 0, 1000);
    if (s == fontSize_) return;
    fontSize_ = s;
    SetVerticesDirty();
}

// Copies byte by byte and jumps over recognised tags: "<b>Hi</b>" becomes "Hi", while "a<x>b"
// stays as it is. Working on bytes does not split characters, because '<' cannot occur inside a
// multi-byte UTF-8 sequence. Tags need not be paired to be removed.
std::string Text::DisplayedText() const {
    if (!supportRichText) return text_;
    std::string out;
    for (std::size_t i = 0; i < text_.size();) {
        std::size_t end;
        if (IsRichTag(text_, i, end)) {
            i = end;
            continue;
        }
        out += text_[i++];
    }
    return out;
}

// At font size 14 a Latin letter advances 7 and U+4E2D advances 14. Both the measuring methods and
// the mesh rely on this one function, which keeps them in step.
float Text::Advance(char32_t cp) const {
    if (cp == U'\n') return 0.f;
    return static_cast<float>(fontSize_) * (cp < 0x2E80 ? 0.5f : 1.f);
}

// The widest line wins: at size 14, "ab", a line feed and "cde" give 14 and 21, so 21. The last
// line has no feed after it, hence the second comparison at the end.
float Text::preferredWidth() const {
    float best = 0, line = 0;
    for (char32_t cp : DecodeUtf8(DisplayedText())) {
        if (cp == U'\n') {
            best = std::max(best, line);
            line = 0;
            continue;
        }
        line += Advance(cp);
    }
    return std::max(best, line);
}

float Text::preferredHeight() const {
    const std::string shown = DisplayedText();
    // Lines are feeds plus one, so empty text is still one line high and a trailing feed adds an
    // empty line.
    const float lines = 1.f + static_cast<float>(std::count(shown.begin(), shown.end(), '\n'));
    return lines * static_cast<float>(fontSize_) * lineSpacing;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->GetRect() : Rect{};
    const float size = static_cast<float>(fontSize_);
    const float lineHeight = size * lineSpacing;
    const Color32 c = ToColor32(color_);
    const std::u32string cps = DecodeUtf8(DisplayedText());
    // Line widths first, for the alignment.
    std::vector<float> widths(1, 0.f);
    for (char32_t cp : cps) {
        if (cp == U'\n') widths.push_back(0.f);
        else widths.back() += Advance(cp);
    }
    // The enum order is row by row, three columns each, which this arithmetic depends on:
    // MiddleRight is 5, so column 2 and row 1.
    const int a = static_cast<int>(alignment);
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    // Only the steps between lines use the spacing; the last line adds just the font size. Size 20
    // with spacing 1.5 and two lines gives 30 + 20 = 50. Local y grows upward, so top is the
    // highest edge and lines run down from it.
    const float blockHeight = static_cast<float>(widths.size() - 1) * lineHeight + size;
    const float top = row == 0 ? r.y + r.height
                    : row == 1 ? r.y + (r.height + blockHeight) / 2
                               : r.y + blockHeight;
    auto lineStart = [&](std::size_t line) {
        const float w = widths[line];
        return column == 0 ? r.x : column == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
    };
    std::size_t line = 0;
    float x = lineStart(0), y = top;
    // Each code point, including a line feed, adds exactly four vertices, so before modifiers run
    // code point i owns vertices 4i to 4i + 3. These quads start at the upper left corner, unlike
    // the base graphic's, which start at the lower left.
    for (char32_t cp : cps) {
        const float w = cp == U'\n' ? 0.f : Advance(cp);
        const UIVertex quad[4] = {{{x, y, 0}, c, {0, 1}},
                                  {{x + w, y, 0}, c, {1, 1}},
                                  {{x + w, y - size, 0}, c, {1, 0}},
                                  {{x, y - size, 0}, c, {0, 0}}};
        vh.AddQuad(quad);
        if (cp == U'\n') {
            // The increment stays in range because widths gained one entry for every feed in this
            // same string.
            x = lineStart(++line);
            y -= lineHeight;
        } else {
            x += w;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [4] image
// ---------------------------------------------------------------------------------------------

void Image::SetSprite(image::SpritePtr s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    SetVerticesDirty();
}

void Image::SetFillAmount(float f) {
    // NaN passes through clamp unchanged and never equals the stored value, so it is turned into 0
    // first.
    if (!(f == f)) f = 0.f;  // NaN
    f = std::clamp(f, 0.f, 1.f);
    if (f == fillAmount_) return;
    fillAmount_ = f;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return;
    // With both anchors at one point, the size delta is the size itself; with stretched anchors it
    // would be added to the anchored span.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({sprite_->GetRect().width, sprite_->GetRect().height});
    SetVerticesDirty();
}

// Maps the pointer to a fraction of the rectangle and then to a sprite pixel: the centre of a 100
// x 50 rectangle is (0.5, 0.5), which on a 32 x 32 sprite samples (16, 16). A threshold of zero or
// less accepts every point without sampling, and one above 1 rejects every point. With no sprite,
// a threshold up to 1 lets the hit through.
bool Image::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    if (alphaHitTestMinimumThreshold <= 0.f) return true;
    if (alphaHitTestMinimumThreshold > 1.f) return false;
    const RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return true;
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) return false;
    const Rect r = rt->GetRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const float u = (local.x - r.x) / r.width, v = (local.y - r.y) / r.height;
    const image::Rect& sr = sprite_->GetRect();
    return sprite_->AlphaAt(u * sr.width, v * sr.height) >= alphaHitTestMinimumThreshold;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    Graphic::OnPopulateMesh(vh);
    // The vertex count differs from four when the base found no rectangle transform and left the
    // mesh empty.
    if (type != Type::Filled || vh.currentVertCount() != 4) return;
    // Horizontal and vertical fills shrink the quad; radial fills keep it (their wedge shape is
    // not modelled) and are represented by fillAmount alone.
    UIVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = vh.PopulateUIVertex(i);
    if (fillMethod == FillMethod::Horizontal) {
        // For edges at 10 and 110 and a fill of 0.25, w is 25: origin 0 moves the right edge to
        // 35, any other origin moves the left edge to 85.
        const float x0 = v[0].position.x, x1 = v[2].position.x, w = (x1 - x0) * fillAmount_;
        if (fillOrigin == 0) { v[2].position.x = v[3].position.x = x0 + w; }
        else { v[0].position.x = v[1].position.x = x1 - w; }
    } else if (fillMethod == FillMethod::Vertical) {
        const float y0 = v[0].position.y, y1 = v[1].position.y, h = (y1 - y0) * fillAmount_;
        if (fillOrigin == 0) { v[1].position.y = v[2].position.y = y0 + h; }
        else { v[0].position.y = v[3].position.y = y1 - h; }
    }
    for (int i = 0; i < 4; ++i) vh.SetUIVertex(v[i], i);
}

// ---------------------------------------------------------------------------------------------
// [5] raw image
// ---------------------------------------------------------------------------------------------

void RawImage::SetTexture(image::TexturePtr t) {
    if (t == texture_) return;
    texture_ = std::move(t);
    SetVerticesDirty();
}

// The size covers only the part of the texture that uvRect selects: 256 x 128 pixels with a uvRect
// width of 0.5 and height of 1 gives 128 x 128. A changed rectangle is picked up by RebuildDirty's
// comparison, so no dirty mark is set here.
void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!texture_ || !rt) return;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({static_cast<float>(texture_->Width()) * uvRect.width,
                      static_cast<float>(texture_->Height()) * uvRect.height});
}

// ---------------------------------------------------------------------------------------------
// [6] rectangle utilities
// ---------------------------------------------------------------------------------------------

bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screenPoint,
                                        const Camera* eventCamera, Vector3& world) {
    // The pointer's ray (the camera's, or straight along z for an overlay canvas) meets the
    // rectangle's plane.
    Vector3 a{screenPoint.x, screenPoint.y, 0}, d{0, 0, 1};
    if (eventCamera) {
        a = eventCamera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, eventCamera->nearClipPlane});
        // The direction runs from the near to the far plane and is not normalized; the division by
        // denom below cancels its length.
        d = eventCamera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, eventCamera->farClipPlane}) - a;
    }
    const Vector3 n = rt.Forward();
    const float denom = Vector3::Dot(d, n);
    // A denominator near zero means the ray runs along the plane. The output is written only on
    // success, so callers keep their old value on failure.
    if (!std::isfinite(denom) || std::fabs(denom) < 1e-12f) return false;
    // Solves for the point on the ray whose offset from the rectangle's position is perpendicular
    // to the normal. For an overlay point (30, 40) and an unrotated rectangle at z 5, the factor
    // is 5 and the result (30, 40, 5). The factor is not limited, so a plane behind the start also
    // meets the ray.
    const Vector3 p = a + d * (Vector3::Dot(rt.Position() - a, n) / denom);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    world = p;
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screenPoint,
                                        const Camera* eventCamera, Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rt, screenPoint, eventCamera, world)) return false;
    const Vector3 l = rt.InverseTransformPoint(world);
    if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;
    local = {l.x, l.y};
    return true;
}

// All four edges are inclusive, so a point on the border shared by two touching rectangles lies in
// both.
bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screenPoint, const Camera* eventCamera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rt, screenPoint, eventCamera, local)) return false;
    const Rect r = rt.GetRect();
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

}  // namespace engine::ui
