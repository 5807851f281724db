// Mesh effects on UI graphics: TextSpacing (letter spacing anchored left, centre or right),
// TextSpacingAlignLeftAndRight (each line stretched to the label's width), TextChangMesh (a fixed
// offset) and Gradient (bottom-to-top colour blend on any graphic). The UI toolkit calls
// ModifyMesh after every rebuild of the graphic's mesh, in the render phase; effects read the
// triangle stream (six entries per character quad) and write positions back to the quad vertices.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

namespace AppUI {

// Shared by the effects: marks the graphic dirty when the effect is switched on or off or a
// field changes, so the next render phase rebuilds the mesh with the new values.
class MeshEffect : public engine::Behaviour, public engine::ui::IMeshModifier {
public:
    void OnEnable() override { MarkDirty(); }
    void OnDisable() override { MarkDirty(); }
    void MarkDirty();

protected:
    MeshEffect() = default;
    MeshEffect(const MeshEffect&) = default;
    // A stream entry's position written back to the vertex it stands for: entries 6c+0..2 go to
    // vertices 4c+0..2, entry 6c+4 to 4c+3; the repeated entries 6c+3 and 6c+5 are not written.
    static void WriteBack(engine::ui::VertexHelper& vh, const std::vector<engine::ui::UIVertex>& stream, int entry);
    static void Shift(engine::ui::VertexHelper& vh, std::vector<engine::ui::UIVertex>& stream, int entry,
                      engine::Vector3 by);
};

class TextSpacing : public MeshEffect {
public:
    enum class Dir { Left = 0, Mid = 1, Right = 2 };

    float _textSpacing = 1.f;
    float _textSizeRate = 1.f;  // scales moved positions (left anchoring only)
    float _XiuZhengNum = 0.f;   // correction for the characters after the first (left anchoring only)
    Dir dir = Dir::Left;

    void ModifyMesh(engine::ui::VertexHelper& vh) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    void Left(engine::ui::VertexHelper& vh, std::vector<engine::ui::UIVertex>& stream) const;
    void Mid(engine::ui::VertexHelper& vh, std::vector<engine::ui::UIVertex>& stream) const;
    void Right(engine::ui::VertexHelper& vh, std::vector<engine::ui::UIVertex>& stream) const;
};

class TextSpacingAlignLeftAndRight : public MeshEffect {
public:
    // One line of the label as the effect sees it: stream entries StartVertexIndex to
    // EndVertexIndex inclusive (a line feed's quad belongs to the line it ends).
    struct Line {
        int WorldCount = 0;
        int StartVertexIndex = 0;
        int EndVertexIndex = 0;
        int VertexCount = 0;
    };

    float _textSpacing = 1.f;
    engine::Handle<engine::ui::Text> text;
    float textWidth = 0.f;  // the label's rectangle width, read once at start
    bool AutoSpace = false;
    int SingleWorldWidth = 14;  // the label's font size, refreshed at every rebuild

    void Start() override;
    void ModifyMesh(engine::ui::VertexHelper& vh) override;
    // The lines of a text (split at line feeds, counted in characters), as ModifyMesh builds them.
    static std::vector<Line> Lines(const std::string& displayed);

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    void ReadLabel();
    bool readLabel_ = false;
};

class TextChangMesh : public MeshEffect {
public:
    float posx = 1.f;
    float posy = 1.f;
    void ModifyMesh(engine::ui::VertexHelper& vh) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class Gradient : public MeshEffect {
public:
    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};
    // A mesh whose vertices all share one y (no span to blend over) takes topColor.
    void ModifyMesh(engine::ui::VertexHelper& vh) override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace AppUI
