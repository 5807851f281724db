// Script surface of the engine's UI toolkit: rectangle transforms, canvases and their switches,
// graphics (Text, Image, RawImage) and masks, controls (Selectable, Button, Toggle, ToggleGroup, Slider,
// Scrollbar, InputField), the scroll view, the layout components, the event system, and the
// control events as objects with AddListener / RemoveListener / RemoveAllListeners / Invoke.
// Every class is a component (weak, null once destroyed) that scripts can add by class.
#include <memory>

#include "engine/core/RectTransform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "lua/engine/EngineBindings.h"
#include "lua/engine/ScriptTypes.h"

namespace lua {
namespace {

using namespace engine;
using namespace engine::ui;

// Describes the UI classes to the script binder, so that Lua can read, change and create them.
// OpenUiBindings runs five groups in turn, and each chains names to member pointers or to small
// lambdas where the C++ form does not suit a script. Lambdas turn weak handles into plain pointers
// and back, check integers before they become enum values, indices or byte channels, and throw
// Error for a bad one before anything is changed. Base classes defined in these groups are
// registered before the classes that derive from them, and a separate Addable or AddableUI call
// follows the classes that scripts may add to an object.
template <class T>
T* Get(const Handle<T>& h) { return h.Get(); }

// Besides the rectangle transform and its two enums, this group binds the layout rebuilder and the
// offset value type. The adder is written by hand here because adding this component changes the
// object's existing transform and does not create a second one.
void BindRectTransform(Binder& b) {
    // AddComponent(RectTransform) turns the object's plain transform into a rectangle transform
    // (as UI scripts do for a new object before sizing it); an existing one is returned as is.
    RegisterComponentAdder(&ClassOf<RectTransform>(),
                           [](engine::SceneObject& o) -> engine::Component* { return &o.EnsureRectTransform(); });
    // Most properties go through getter and setter pairs, so a write from a script takes the same
    // path as one from C++. rect has no setter: scripts change it through the anchors, offsets and
    // size.
    b.Class<RectTransform>("RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::AnchoredPosition3D, [](RectTransform& t, const Vector3& v) {
            // Only x and y have an anchored form; z is handled apart, through the local position.
            t.SetAnchoredPosition({v.x, v.y});
            // Read after the anchored position is set, so p already holds the new x and y. Reading
            // it earlier and writing it back would undo the line above. For v = (10, 20, 5), if
            // the local position is then (110, 70, 0), the object ends at (110, 70, 5).
            Vector3 p = t.LocalPosition();
            p.z = v.z;
            t.SetLocalPosition(p);
        })
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::GetRect)
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& t, int axis, float size) {
            // The axis comes in as a plain integer, and a cast would turn a 2 into an axis that
            // has no name. The check therefore stands before the cast.
            if (axis != 0 && axis != 1) throw Error("axis must be 0 (horizontal) or 1 (vertical)");
            t.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
        })
        .Method("SetInsetAndSizeFromParentEdge", [](RectTransform& t, int edge, float inset, float size) {
            // The same guard for four edges. The order in the message is the numbering scripts
            // rely on: 0 is Left, 3 is Bottom.
            if (edge < 0 || edge > 3) throw Error("edge must be 0..3 (Left, Right, Top, Bottom)");
            t.SetInsetAndSizeFromParentEdge(static_cast<RectTransform::Edge>(edge), inset, size);
        })
        .Method("GetWorldCorners", [](const RectTransform& t) {
            // The C++ call fills an array supplied by the caller, which a script cannot pass. The
            // lambda owns the array and returns its contents as a list.
            Vector3 c[4];
            t.GetWorldCorners(c);
            // c + 4 is one past the last corner, so exactly the four filled entries are copied.
            return std::vector<Vector3>(c, c + 4);
        })
        .Method("GetLocalCorners", [](const RectTransform& t) {
            // Same conversion as for GetWorldCorners; a script gets a new list on each call, and
            // changing it does not move the object.
            Vector3 c[4];
            t.GetLocalCorners(c);
            return std::vector<Vector3>(c, c + 4);
        });
    // Gives names to the two numbers that SetSizeWithCurrentAnchors accepts, 0 for horizontal and
    // 1 for vertical.
    b.Enum<RectTransform::Axis>("RectTransform.Axis")
        .Value("Horizontal", RectTransform::Axis::Horizontal)
        .Value("Vertical", RectTransform::Axis::Vertical);
    // Gives names to the edge numbers 0 to 3 of SetInsetAndSizeFromParentEdge. A further edge
    // would also need the range check there widened.
    b.Enum<RectTransform::Edge>("RectTransform.Edge")
        .Value("Left", RectTransform::Edge::Left)
        .Value("Right", RectTransform::Edge::Right)
        .Value("Top", RectTransform::Edge::Top)
        .Value("Bottom", RectTransform::Edge::Bottom);
    // Only static functions are bound, with no constructor and no adder, so scripts use the class
    // as a place to call from.
    b.Class<LayoutRebuilder>("LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate", [](RectTransform& rt) { LayoutRebuilder::ForceRebuildLayoutImmediate(rt); })
        .Static("MarkLayoutForRebuild", [](RectTransform& rt) { LayoutRebuilder::MarkLayoutForRebuild(rt); });
    // A value type, created empty or from four numbers in the order left, right, top, bottom: (10,
    // 20, 5, 0) puts 10 on the left, 20 on the right, 5 at the top and 0 at the bottom.
    b.Class<ui::RectOffset>("RectOffset")
        .ValueType()
        .New<>()
        .NewWith([](float l, float r, float t, float bo) { return ui::RectOffset{l, r, t, bo}; })
        .Field("left", &ui::RectOffset::left)
        .Field("right", &ui::RectOffset::right)
        .Field("top", &ui::RectOffset::top)
        .Field("bottom", &ui::RectOffset::bottom);
}

// Binds the canvas and the components that go with it: scaler, group and raycaster. Each of the
// four gets its own AddableUI call after its class.
void BindCanvas(Binder& b) {
    // Registered as plain RenderMode, without the owning class in front as in
    // CanvasScaler.ScaleMode, so scripts write RenderMode.WorldSpace.
    b.Enum<Canvas::RenderMode>("RenderMode")
        .Value("ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", Canvas::RenderMode::WorldSpace);
    // worldCamera is stored as a weak handle, so the canvas does not keep the camera alive, and
    // assigning nil stores an empty handle. rootCanvas hands out the address of a reference, so it
    // is not nil even on a root canvas. ForceUpdateCanvases lays out the canvases of the current
    // engine, not just one of them.
    b.Class<Canvas>("Canvas")
        .Base<Behaviour>()
        .Field("renderMode", &Canvas::renderMode)
        .Property("worldCamera", [](const Canvas& c) { return c.worldCamera.Get(); },
                  [](Canvas& c, Camera* cam) { c.worldCamera = Handle<Camera>(cam); })
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("planeDistance", &Canvas::planeDistance)
        .Property("isRootCanvas", &Canvas::IsRootCanvas)
        .Property("rootCanvas", [](Canvas& c) { return &c.RootCanvas(); })
        .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor)
        .Property("pixelRect", [](Canvas& c) { return c.PixelRect(); })
        .Static("ForceUpdateCanvases", [] { Canvas::LayoutAll(CurrentEngine()); });
    // Being a bound class and being addable are two separate registrations. Graphic, Selectable,
    // LayoutGroup and HorizontalOrVerticalLayoutGroup have the first but no such call in these
    // groups.
    AddableUI<Canvas>();
    b.Enum<CanvasScaler::ScaleMode>("CanvasScaler.ScaleMode")
        .Value("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // scaleFactor is a bare field here, while the property of that name on Canvas goes through a
    // setter.
    b.Class<CanvasScaler>("CanvasScaler")
        .Base<Behaviour>()
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    AddableUI<CanvasScaler>();
    // alpha is clamped without an error: 1.5 is stored as 1, -0.2 as 0 and 0.5 as it is. A fade
    // that overshoots its end by a step therefore needs no check in the script.
    b.Class<CanvasGroup>("CanvasGroup")
        .Base<Behaviour>()
        .Property("alpha", [](const CanvasGroup& g) { return g.alpha; },
                  [](CanvasGroup& g, float a) { g.alpha = a < 0 ? 0.f : (a > 1 ? 1.f : a); })
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    AddableUI<CanvasGroup>();
    b.Class<GraphicRaycaster>("GraphicRaycaster")
        .Base<Behaviour>()
        .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    AddableUI<GraphicRaycaster>();
}

// A vertex index a script passes: inside the helper's vertices, else an error naming the call.
int VertexIndex(const VertexHelper& vh, int i) {
    // Indices count from 0, unlike Lua lists. With 4 vertices 0 to 3 pass and 4 throws; with an
    // empty helper every index throws.
    if (i < 0 || i >= vh.currentVertCount())
        throw Error("vertex index " + std::to_string(i) + " out of range (0.." + std::to_string(vh.currentVertCount() - 1) + ")");
    // Hands the index back so that the check can wrap an argument in place, as the mesh methods
    // below do.
    return i;
}

// Narrows a script's integer to a colour byte. It takes a full int so that the range can still be
// tested; the properties and the constructor of Color32 all go through it.
std::uint8_t Channel(int v) {
    // Without this test the cast would wrap silently: 300 would become 44 and -1 would become 255.
    if (v < 0 || v > 255) throw Error("a colour channel must be 0..255, got " + std::to_string(v));
    return static_cast<std::uint8_t>(v);
}

// The mesh a graphic is building, as mesh effects edit it (ModifyMesh(vh)).
void BindMesh(Binder& b) {
    // Channels are properties and not fields, so that scripts see ordinary integers and each write
    // is range-checked. A bad value throws before the assignment and the colour keeps its old
    // channel. The __eq entry makes == compare the channels' colour values and not object
    // identity.
    b.Class<Color32>("Color32")
        .ValueType()
        .New<>()
        .NewWith([](int r, int g, int bl, int a) { return Color32{Channel(r), Channel(g), Channel(bl), Channel(a)}; })
        .Property("r", [](const Color32& c) { return int(c.r); }, [](Color32& c, int v) { c.r = Channel(v); })
        .Property("g", [](const Color32& c) { return int(c.g); }, [](Color32& c, int v) { c.g = Channel(v); })
        .Property("b", [](const Color32& c) { return int(c.b); }, [](Color32& c, int v) { c.b = Channel(v); })
        .Property("a", [](const Color32& c) { return int(c.a); }, [](Color32& c, int v) { c.a = Channel(v); })
        .Meta("__eq", [](const Color32& x, const Color32& y) { return x == y; });
    // Scripts work on vertices as values. A vertex read from a helper is a copy, so a changed
    // position or colour reaches the mesh only when it is written back with SetUIVertex.
    b.Class<UIVertex>("UIVertex")
        .ValueType()
        .New<>()
        .Field("position", &UIVertex::position)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0);
    // Has a constructor, so a script can build a mesh of its own as well as edit one it is given.
    // Both counts are read-only and follow from the calls that add or clear. The methods that take
    // an index pass it through VertexIndex first.
    b.Class<VertexHelper>("VertexHelper")
        .New<>()
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method<&VertexHelper::Clear>("Clear")
        .Method("AddVert", [](VertexHelper& vh, const UIVertex& v) { vh.AddVert(v); })
        .Method("AddVert", [](VertexHelper& vh, const Vector3& pos, const Color32& c, const Vector2& uv) { vh.AddVert(pos, c, uv); })
        .Method("AddTriangle", [](VertexHelper& vh, int i0, int i1, int i2) {
            // All three indices are checked before the call, so one bad index adds no triangle at
            // all. The vertices have to be added first: a quad takes four AddVert calls and then,
            // for instance, the triangles 0, 1, 2 and 2, 3, 0.
            vh.AddTriangle(VertexIndex(vh, i0), VertexIndex(vh, i1), VertexIndex(vh, i2));
        })
        // PopulateUIVertex(vertex, i) fills and returns the vertex (scripts pass one to reuse).
        .Method("PopulateUIVertex", [](const VertexHelper& vh, const UIVertex&, int i) { return vh.PopulateUIVertex(VertexIndex(vh, i)); })
        .Method("PopulateUIVertex", [](const VertexHelper& vh, int i) { return vh.PopulateUIVertex(VertexIndex(vh, i)); })
        .Method("SetUIVertex", [](VertexHelper& vh, const UIVertex& v, int i) { vh.SetUIVertex(v, VertexIndex(vh, i)); })
        .Method("GetUIVertexStream", [](const VertexHelper& vh) {
            // The C++ side fills a vector passed by reference; here it is local and returned as
            // the result, so the script receives a list of its own.
            std::vector<UIVertex> stream;
            vh.GetUIVertexStream(stream);
            return stream;
        })
        .Method("AddUIVertexTriangleStream", [](VertexHelper& vh, const std::vector<UIVertex>& stream) {
            // Vertices in a stream are not shared between triangles, so the length must divide by
            // 3. A quad is two triangles and needs 6 entries; 7 leave a remainder of 1 and throw.
            // An empty stream passes the check.
            if (stream.size() % 3 != 0) throw Error("a triangle stream holds 3 vertices per triangle, got " + std::to_string(stream.size()));
            vh.AddUIVertexTriangleStream(stream);
        });
}

// Binds the mesh types first, then Graphic and Mask, and then the three graphics that derive from
// Graphic, each with the enums it uses just before it.
void BindGraphics(Binder& b) {
    BindMesh(b);
    // Members with a setter here, such as color, go through it; raycastTarget is written directly.
    // The material is a shared pointer, so the graphic keeps it alive after the script lets go.
    // SetAllDirty is a second name for SetVerticesDirty and does exactly the same work.
    b.Class<Graphic>("Graphic")
        .Base<Behaviour>()
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("canvas", &Graphic::canvas)
        .Property("material", [](const Graphic& g) { return g.material; },
                  [](Graphic& g, std::shared_ptr<image::Material> m) { g.material = std::move(m); })
        .Property("materialForRendering", &Graphic::materialForRendering)
        .Method<&Graphic::SetVerticesDirty>("SetVerticesDirty")
        .Method<&Graphic::SetVerticesDirty>("SetAllDirty")
        .Method("SetNativeSize", [](Graphic& g) {
            // The method is offered on the base class, but only Image and RawImage have a native
            // size, so the real type is tested at run time. On another graphic, such as a Text,
            // the call does nothing and raises no error.
            if (auto* i = dynamic_cast<Image*>(&g)) i->SetNativeSize();
            else if (auto* r = dynamic_cast<RawImage*>(&g)) r->SetNativeSize();
        });

    // graphic has no setter, so scripts can look at the masked graphic but not replace it through
    // the mask.
    b.Class<Mask>("Mask")
        .Base<Behaviour>()
        .Field("showMaskGraphic", &Mask::showMaskGraphic)
        .Property("graphic", &Mask::graphic)
        .Method<&Mask::MaskEnabled>("MaskEnabled");
    AddableUI<Mask>();

    // Nine positions, row by row from the top and left to right within a row. The alignment
    // property of Text accepts the range 0 to 8, so the two must be kept in step.
    b.Enum<TextAnchor>("TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    // The new string is taken by value and moved into SetText, which avoids a second copy.
    // alignment is exchanged as an integer in both directions, so a value read from one text can
    // be assigned to another. The preferred sizes are read-only.
    b.Class<Text>("Text")
        .Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Field("font", &Text::font)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("supportRichText", &Text::supportRichText)
        .Property("alignment", [](const Text& t) { return static_cast<int>(t.alignment); }, [](Text& t, int a) {
            // -1 and 9 are refused before the cast, and the text then keeps the alignment it had.
            if (a < 0 || a > 8) throw Error("alignment must be a TextAnchor value (0..8)");
            t.alignment = static_cast<Text::Anchor>(a);
        })
        .Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight);
    AddableUI<Text>();

    // Names for the values of the type field of Image, which is bound as a bare field with no
    // range check at this place.
    b.Enum<Image::Type>("Image.Type")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled)
        .Value("Filled", Image::Type::Filled);
    // Names for the fillMethod field. Which way the fill runs is set apart from it, through
    // fillOrigin and fillClockwise.
    b.Enum<Image::FillMethod>("Image.FillMethod")
        .Value("Horizontal", Image::FillMethod::Horizontal)
        .Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial90", Image::FillMethod::Radial90)
        .Value("Radial180", Image::FillMethod::Radial180)
        .Value("Radial360", Image::FillMethod::Radial360);
    // sprite and fillAmount go through setters, the rest are direct member writes. The sprite
    // pointer is taken by value and moved in, so the image holds its own share of it.
    b.Class<Image>("Image")
        .Base<Graphic>()
        .Property("sprite", [](const Image& i) { return i.sprite(); }, [](Image& i, image::SpritePtr s) { i.SetSprite(std::move(s)); })
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
    AddableUI<Image>();

    // Shows a texture directly where Image takes a sprite; the texture pointer is moved into the
    // setter in the same way, and uvRect is a bare field.
    b.Class<RawImage>("RawImage")
        .Base<Graphic>()
        .Property("texture", [](const RawImage& r) { return r.texture(); },
                  [](RawImage& r, image::TexturePtr t) { r.SetTexture(std::move(t)); })
        .Field("uvRect", &RawImage::uvRect);
    AddableUI<RawImage>();
}

// Event types come first, then Selectable and the controls built on it. ToggleGroup sits among
// them although its base is Behaviour, because Toggle refers to it.
void BindControls(Binder& b) {
    // Each argument list gets its own script class: none, bool, float, string or Vector2. The
    // onClick, onValueChanged and onEndEdit properties further down hand out event objects.
    BindEvent<>(b, "UIEvent");
    BindEvent<bool>(b, "UIEventBool");
    BindEvent<float>(b, "UIEventFloat");
    BindEvent<std::string>(b, "UIEventString");
    BindEvent<Vector2>(b, "UIEventVector2");

    // currentSelectionState on Selectable returns its state as an integer, and these names are
    // what scripts compare it with.
    b.Enum<Selectable::SelectionState>("Selectable.SelectionState")
        .Value("Normal", Selectable::SelectionState::Normal)
        .Value("Highlighted", Selectable::SelectionState::Highlighted)
        .Value("Pressed", Selectable::SelectionState::Pressed)
        .Value("Selected", Selectable::SelectionState::Selected)
        .Value("Disabled", Selectable::SelectionState::Disabled);
    // The shared base of the controls, with no AddableUI call of its own. targetGraphic is held
    // weakly: it reads as nil once the graphic is gone, and assigning nil clears it.
    b.Class<Selectable>("Selectable")
        .Base<Behaviour>()
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Property("targetGraphic", [](const Selectable& s) { return s.targetGraphic.Get(); },
                  [](Selectable& s, Graphic* g) { s.targetGraphic = Handle<Graphic>(g); })
        .Property("currentSelectionState", [](const Selectable& s) { return static_cast<int>(s.CurrentSelectionState()); })
        .Method<&Selectable::IsInteractable>("IsInteractable")
        .Method<&Selectable::IsPressed>("IsPressed")
        .Method<&Selectable::IsHighlighted>("IsHighlighted")
        .Method<&Selectable::Select>("Select");

    // onClick has a getter and no setter, so a script adds or removes listeners but cannot swap
    // the event itself. EventOf receives the button together with the member pointer, not a bare
    // reference to the event.
    b.Class<Button>("Button")
        .Base<Selectable>()
        .Property("onClick", [](Button& x) { return EventOf(x, &Button::onClick); });
    AddableUI<Button>();

    // SetAllTogglesOff without an argument is the same as passing true, so listeners are told
    // unless the script asks for silence with false. RegisterToggle and UnregisterToggle take the
    // toggle by reference and need a real one.
    b.Class<ToggleGroup>("ToggleGroup")
        .Base<Behaviour>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(true); })
        .Method("SetAllTogglesOff", [](ToggleGroup& g, bool notify) { g.SetAllTogglesOff(notify); })
        .Method("RegisterToggle", [](ToggleGroup& g, Toggle& t) { g.Register(t); })
        .Method("UnregisterToggle", [](ToggleGroup& g, Toggle& t) { g.Unregister(t); });
    AddableUI<ToggleGroup>();

    // There are two ways to set the state: isOn goes through SetIsOn, and SetIsOnWithoutNotify is
    // there for scripts that sync the display and do not want their own listener called. group
    // goes through SetGroup and not a direct write; nil arrives as an empty handle, which takes
    // the toggle out of its group.
    b.Class<Toggle>("Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
        .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
        .Property("group", [](const Toggle& t) { return t.group().Get(); },
                  [](Toggle& t, ToggleGroup* g) { t.SetGroup(Handle<ToggleGroup>(g)); })
        .Property("graphic", [](const Toggle& t) { return t.graphic.Get(); },
                  [](Toggle& t, Graphic* g) { t.graphic = Handle<Graphic>(g); })
        .Property("onValueChanged", [](Toggle& x) { return EventOf(x, &Toggle::onValueChanged); });
    AddableUI<Toggle>();

    // The C++ enum stands on its own and is not nested in Slider; it is registered once, under the
    // slider's name.
    b.Enum<Direction>("Slider.Direction")
        .Value("LeftToRight", Direction::LeftToRight)
        .Value("RightToLeft", Direction::RightToLeft)
        .Value("BottomToTop", Direction::BottomToTop)
        .Value("TopToBottom", Direction::TopToBottom);
    // value and normalizedValue are two setters for one position, the first in the units of
    // minValue and maxValue. The limits and wholeNumbers use setters too, while direction is
    // written directly. fillRect and handleRect are weak handles to other objects' rectangles, so
    // a slider outlives the loss of either.
    b.Class<Slider>("Slider")
        .Base<Selectable>()
        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property("value", &Slider::value, &Slider::SetValue)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
        .Field("direction", &Slider::direction)
        .Property("fillRect", [](const Slider& s) { return s.fillRect.Get(); },
                  [](Slider& s, RectTransform* r) { s.fillRect = Handle<RectTransform>(r); })
        .Property("handleRect", [](const Slider& s) { return s.handleRect.Get(); },
                  [](Slider& s, RectTransform* r) { s.handleRect = Handle<RectTransform>(r); })
        .Property("onValueChanged", [](Slider& x) { return EventOf(x, &Slider::onValueChanged); });
    AddableUI<Slider>();

    // Follows the pattern of Slider but has no limits to set; it adds size, through a setter, and
    // numberOfSteps, as a bare field. Only the handle rectangle is linked, again weakly.
    b.Class<Scrollbar>("Scrollbar")
        .Base<Selectable>()
        .Property("value", &Scrollbar::value, &Scrollbar::SetValue)
        .Method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
        .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps)
        .Field("direction", &Scrollbar::direction)
        .Property("handleRect", [](const Scrollbar& s) { return s.handleRect.Get(); },
                  [](Scrollbar& s, RectTransform* r) { s.handleRect = Handle<RectTransform>(r); })
        .Property("onValueChanged", [](Scrollbar& x) { return EventOf(x, &Scrollbar::onValueChanged); });
    AddableUI<Scrollbar>();

    // Names for the contentType field of InputField, which is a bare field: assigning it runs no
    // code in this binding.
    b.Enum<InputField::ContentType>("InputField.ContentType")
        .Value("Standard", InputField::ContentType::Standard)
        .Value("Autocorrected", InputField::ContentType::Autocorrected)
        .Value("IntegerNumber", InputField::ContentType::IntegerNumber)
        .Value("DecimalNumber", InputField::ContentType::DecimalNumber)
        .Value("Alphanumeric", InputField::ContentType::Alphanumeric)
        .Value("Name", InputField::ContentType::Name)
        .Value("EmailAddress", InputField::ContentType::EmailAddress)
        .Value("Password", InputField::ContentType::Password)
        .Value("Pin", InputField::ContentType::Pin);
    // text and SetTextWithoutNotify form the same pair as on Toggle. textComponent is a Text,
    // while placeholder may be any Graphic, an image for example; both are weak handles. isFocused
    // is read-only, and scripts change the focus with ActivateInputField and DeactivateInputField.
    b.Class<InputField>("InputField")
        .Base<Selectable>()
        .Property("text", [](const InputField& f) { return f.text(); }, [](InputField& f, std::string t) { f.SetText(std::move(t)); })
        .Method("SetTextWithoutNotify", [](InputField& f, std::string t) { f.SetTextWithoutNotify(std::move(t)); })
        .Field("contentType", &InputField::contentType)
        .Property("characterLimit", [](const InputField& f) { return f.characterLimit; }, [](InputField& f, int n) {
            // 0 is a valid setting and means no limit, so only negative numbers are refused, and
            // the old limit then stays.
            if (n < 0) throw Error("characterLimit must be 0 (no limit) or more");
            // Writes only the number; the text already in the field is not touched here.
            f.characterLimit = n;
        })
        .Field("readOnly", &InputField::readOnly)
        .Property("isFocused", &InputField::isFocused)
        .Property("textComponent", [](const InputField& f) { return f.textComponent.Get(); },
                  [](InputField& f, Text* t) { f.textComponent = Handle<Text>(t); })
        .Property("placeholder", [](const InputField& f) { return f.placeholder.Get(); },
                  [](InputField& f, Graphic* g) { f.placeholder = Handle<Graphic>(g); })
        .Method<&InputField::ActivateInputField>("ActivateInputField")
        .Method<&InputField::DeactivateInputField>("DeactivateInputField")
        .Property("onValueChanged", [](InputField& x) { return EventOf(x, &InputField::onValueChanged); })
        .Property("onEndEdit", [](InputField& x) { return EventOf(x, &InputField::onEndEdit); });
    AddableUI<InputField>();
}

// Binds the scroll view, the layout components and the event system. It relies on names bound by
// the groups before it, such as Scrollbar and RectTransform.
void BindScrollAndLayout(Binder& b) {
    // Names for the movementType field; elasticity, next to it in the class, is a separate
    // setting.
    b.Enum<ScrollRect::MovementType>("ScrollRect.MovementType")
        .Value("Unrestricted", ScrollRect::MovementType::Unrestricted)
        .Value("Elastic", ScrollRect::MovementType::Elastic)
        .Value("Clamped", ScrollRect::MovementType::Clamped);
    // content, viewport and both scrollbars are weak handles, so each may be nil and a script
    // should expect that. The scroll position can be set for both axes at once or for one axis
    // through its own setter. velocity can be written, to start or change a glide, and
    // StopMovement ends one. viewRect is read-only.
    b.Class<ScrollRect>("ScrollRect")
        .Base<Behaviour>()
        .Property("content", [](const ScrollRect& s) { return s.content.Get(); },
                  [](ScrollRect& s, RectTransform* r) { s.content = Handle<RectTransform>(r); })
        .Property("viewport", [](const ScrollRect& s) { return s.viewport.Get(); },
                  [](ScrollRect& s, RectTransform* r) { s.viewport = Handle<RectTransform>(r); })
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("horizontalScrollbar", [](const ScrollRect& s) { return s.horizontalScrollbar.Get(); },
                  [](ScrollRect& s, Scrollbar* x) { s.horizontalScrollbar = Handle<Scrollbar>(x); })
        .Property("verticalScrollbar", [](const ScrollRect& s) { return s.verticalScrollbar.Get(); },
                  [](ScrollRect& s, Scrollbar* x) { s.verticalScrollbar = Handle<Scrollbar>(x); })
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
        .Property("viewRect", &ScrollRect::viewRect)
        .Method<&ScrollRect::StopMovement>("StopMovement")
        .Property("onValueChanged", [](ScrollRect& x) { return EventOf(x, &ScrollRect::onValueChanged); });
    AddableUI<ScrollRect>();

    // Three direct fields and no setter, so a write on its own runs no layout code in this
    // binding.
    b.Class<LayoutElement>("LayoutElement")
        .Base<Behaviour>()
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight);
    AddableUI<LayoutElement>();
    // Both layout names call the same SetLayout, which covers the two axes together, so a script
    // that calls one after the other lays the group out twice. preferredWidth and preferredHeight
    // each ask for the whole preferred size and return one part of it; a script that needs both
    // pays for two calculations.
    b.Class<LayoutGroup>("LayoutGroup")
        .Base<Behaviour>()
        .Field("padding", &LayoutGroup::padding)
        .Field("childAlignment", &LayoutGroup::childAlignment)
        .Method<&LayoutGroup::SetLayout>("SetLayoutHorizontal")
        .Method<&LayoutGroup::SetLayout>("SetLayoutVertical")
        .Property("preferredWidth", [](const LayoutGroup& g) { return g.PreferredSize().x; })
        .Property("preferredHeight", [](const LayoutGroup& g) { return g.PreferredSize().y; });
    // Holds the settings that the row and the column layout have in common. It has no AddableUI
    // call, unlike the two classes derived from it.
    b.Class<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    // Adds no members of its own: spacing and the child switches come from the base just above,
    // padding and alignment from LayoutGroup.
    b.Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    AddableUI<HorizontalLayoutGroup>();
    // Bound like the horizontal group, so a script can handle either through the same property
    // names.
    b.Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    AddableUI<VerticalLayoutGroup>();
    // The two fixed modes take their number from constraintCount; Flexible names no fixed count.
    b.Enum<GridLayoutGroup::Constraint>("GridLayoutGroup.Constraint")
        .Value("Flexible", GridLayoutGroup::Constraint::Flexible)
        .Value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount)
        .Value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
    // spacing is declared again here because the grid derives straight from LayoutGroup and does
    // not inherit the field of the row and column groups.
    b.Class<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Property("constraintCount", [](const GridLayoutGroup& g) { return g.constraintCount; }, [](GridLayoutGroup& g, int n) {
            // A grid cannot have zero columns or rows, so 1 is the smallest count. The check
            // applies in every constraint mode, including Flexible.
            if (n < 1) throw Error("constraintCount must be 1 or more");
            g.constraintCount = n;
        });
    AddableUI<GridLayoutGroup>();
    // Used by horizontalFit and verticalFit, which are set independently, so a text box can keep
    // its width and still grow in height.
    b.Enum<ContentSizeFitter::FitMode>("ContentSizeFitter.FitMode")
        .Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
        .Value("MinSize", ContentSizeFitter::FitMode::MinSize)
        .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
    // As on LayoutGroup, both layout names run one SetLayout for the two axes, and calling either
    // is enough.
    b.Class<ContentSizeFitter>("ContentSizeFitter")
        .Base<Behaviour>()
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit)
        .Method<&ContentSizeFitter::SetLayout>("SetLayoutHorizontal")
        .Method<&ContentSizeFitter::SetLayout>("SetLayoutVertical");
    AddableUI<ContentSizeFitter>();

    // current is looked up on each access for the engine running now, so scripts should not expect
    // an old value to follow a change; it may be nil. The selection is read through a property but
    // changed only through SetSelectedGameObject, where nil arrives as a null pointer.
    // IsPointerOverGameObject has a form without an argument and one that takes a pointer id.
    b.Class<EventSystem>("EventSystem")
        .Base<Behaviour>()
        .StaticProperty("current", [] { return EventSystem::Current(CurrentEngine()); })
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Property("alreadySelecting", &EventSystem::alreadySelecting)
        .Method("SetSelectedGameObject", [](EventSystem& e, SceneObject* o) { e.SetSelectedGameObject(o); })
        .Method("IsPointerOverGameObject", [](const EventSystem& e) { return e.IsPointerOverGameObject(); })
        .Method("IsPointerOverGameObject", [](const EventSystem& e, int id) { return e.IsPointerOverGameObject(id); });
    // The one component in these groups that is registered with Addable and not AddableUI.
    Addable<EventSystem>();
}

}  // namespace

// The only function visible outside. Its order lets later groups refer to classes bound earlier:
// the controls name Graphic, Text and RectTransform, and the scroll view names Scrollbar. A new
// group belongs after the ones whose classes it uses.
void OpenUiBindings(Binder& b) {
    BindRectTransform(b);
    BindCanvas(b);
    BindGraphics(b);
    BindControls(b);
    BindScrollAndLayout(b);
}

}  // namespace lua
