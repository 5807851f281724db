// Graphic and its kinds: Text, Image, RawImage. A graphic is what the event system hits (its
// rectangle) and what would be drawn: its mesh is rebuilt when marked dirty, in the frame's
// render phase, and every enabled IMeshModifier on the same object then edits it (text effects).
// Text uses a deterministic headless font model: an advance of half the font size for characters
// below U+2E80 and the full font size above (CJK), a line height of font size × line spacing.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/image/Material.h"
#include "engine/image/Sprite.h"
#include "engine/ui/EventData.h"

namespace engine::ui {

class Canvas;

struct UIVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv0;
};

// The mesh of a graphic under construction: vertices and a triangle index list.
class VertexHelper {
public:
    void Clear() { verts_.clear(); indices_.clear(); }
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddVert(Vector3 pos, Color32 color, Vector2 uv) { verts_.push_back({pos, color, uv}); }
    void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
    // Four vertices as a quad: triangles (0,1,2) and (2,3,0).
    void AddQuad(const UIVertex (&quad)[4]);
    // Out-of-range indices are ignored (read gives a default vertex).
    UIVertex PopulateUIVertex(int i) const;
    void SetUIVertex(const UIVertex& v, int i);
    // The triangle-list stream: three entries per triangle, in index order (6 per quad).
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // Replaces the mesh with a triangle-list stream.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    const std::vector<UIVertex>& Vertices() const { return verts_; }
    const std::vector<int>& Indices() const { return indices_; }

private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

Color32 ToColor32(const Color& c);

class Graphic : public Behaviour {
public:
    ~Graphic() override;

    const Color& color() const { return color_; }
    void SetColor(const Color& c);
    bool raycastTarget = true;
    // The graphic's own material; null draws with defaultGraphicMaterial().
    std::shared_ptr<image::Material> material;
    static const std::shared_ptr<image::Material>& defaultGraphicMaterial();
    // The material the graphic actually draws with: its own (or the default), replaced by the
    // shared stencil material of the masks above it, or of its own mask (engine/ui/Mask.h).
    std::shared_ptr<image::Material> materialForRendering() const;

    RectTransform* rectTransform() const { return GetSceneObject().GetRectTransform(); }
    // The nearest canvas on this object or an ancestor.
    Canvas* canvas() const;
    // Is the point (screen pixels) a valid hit: raycast filters on this object and canvas groups
    // that do not block say no. The rectangle test is the event system's.
    bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    void SetVerticesDirty();
    bool IsVerticesDirty() const { return dirty_; }
    // Rebuilds the mesh now: OnPopulateMesh, then every enabled IMeshModifier on this object.
    void Rebuild();
    const VertexHelper& Mesh() const { return mesh_; }
    // Rebuilds every dirty (or resized) graphic of the engine (the render phase calls it).
    static void RebuildDirty(Engine& engine);

    // Subclasses that override OnEnable call Graphic::OnEnable.
    void OnEnable() override;

protected:
    Graphic() = default;
    Graphic(const Graphic& o);
    virtual void OnPopulateMesh(VertexHelper& vh);

    Color color_ = Color::White();

private:
    bool dirty_ = true;
    // Keeps the stencil material last handed out alive while the graphic uses it (the shared
    // table holds stencil materials weakly).
    mutable std::shared_ptr<image::Material> stencilMaterial_;
    Rect builtRect_{};  // the rectangle the mesh was built for: a resize rebuilds it
    VertexHelper mesh_;
};

class Text : public Graphic {
public:
    enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s);
    std::string font = "Arial";
    float lineSpacing = 1.f;
    bool supportRichText = true;
    Anchor alignment = Anchor::UpperLeft;

    // Width and height the text would need on one line per line feed (font model above).
    float preferredWidth() const;
    float preferredHeight() const;
    // The text as displayed: rich-text tags (<color=..>, <b>, <i>, <size=..>) removed when rich
    // text is on.
    std::string DisplayedText() const;
    // Advance of one code point in this text's font size.
    float Advance(char32_t cp) const;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
    // One quad per code point of the displayed text, spaces and line feeds included, in order,
    // placed by the alignment (lines are aligned one by one; a line feed's quad is empty).
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::string text_;
    int fontSize_ = 14;
};

class Image : public Graphic, public ICanvasRaycastFilter {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    const image::SpritePtr& sprite() const { return sprite_; }
    void SetSprite(image::SpritePtr s);
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);  // clamped to 0..1
    // Pointer hits on pixels whose alpha is below this pass through (0: every pixel hits).
    float alphaHitTestMinimumThreshold = 0.f;

    // Sizes the rectangle to the sprite's pixel size.
    void SetNativeSize();
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    image::SpritePtr sprite_;
    float fillAmount_ = 1.f;
};

class RawImage : public Graphic {
public:
    const image::TexturePtr& texture() const { return texture_; }
    void SetTexture(image::TexturePtr t);
    Rect uvRect{0, 0, 1, 1};
    void SetNativeSize();

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    image::TexturePtr texture_;
};

// Screen point -> local point of a rectangle transform (canvas space is screen pixels for screen
// space canvases). False when the transform is degenerate.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screenPoint,
                                        const Camera* eventCamera, Vector2& local);
// Screen point -> the world point where the pointer's ray meets the rectangle's plane (what a
// dragged object is placed at). False when the ray runs parallel to the plane.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screenPoint,
                                        const Camera* eventCamera, Vector3& world);
bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screenPoint, const Camera* eventCamera);

}  // namespace engine::ui
