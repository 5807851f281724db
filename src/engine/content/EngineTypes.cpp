// The engine's component types as content sees them. Field names follow the members' names so a
// content author can read them off the headers. Sections: [1] helpers  [2] transforms and camera
// [3] UI  [4] animation and audio  [5] decoders.
#include "engine/content/EngineTypes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonGraphic.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/SceneLoader.h"
#include "engine/image/Renderer.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine::content {

namespace {

// ---------------------------------------------------------------------------------------------
// [1] helpers
// ---------------------------------------------------------------------------------------------

template <class E>
using EnumTable = std::vector<std::pair<const char*, E>>;

// Lists the table's names in table order as the allowed values of a string field. Only the names
// are used here; EnumValue does the mapping back to enumerators, so both must be given the same
// table.
template <class E>
FieldSchemaPtr EnumSchema(const EnumTable<E>& table) {
    std::vector<std::string> names;
    for (const auto& [n, v] : table) names.emplace_back(n);
    return FieldSchema::EnumOf(std::move(names));
}

// Looks the string up by exact, case-sensitive comparison, and the first matching entry wins. A
// value that is not a string, or a name missing from the table, yields the fallback and raises
// nothing here, so "solidcolor" does not match "SolidColor".
template <class E>
E EnumValue(const Value& v, const EnumTable<E>& table, E fallback) {
    if (const std::string* s = v.Get<std::string>())
        for (const auto& [n, e] : table)
            if (*s == n) return e;
    return fallback;
}

// Registers an enum member as a named string field. The schema and the apply step come from the
// same table, so the names offered and the names understood cannot drift apart. Call sites spell
// out T and E, which lets the member pointer convert to T even when a base class declares the
// member.
template <class T, class E>
void EnumField(TypeBuilder<T>& b, std::string name, E T::*member, EnumTable<E> table) {
    auto schema = EnumSchema(table);
    // The table is captured by value because callers pass temporaries or locals that are gone by
    // the time content is applied. The copy still holds plain const char* names, so these must be
    // string literals or live as long.
    b.Custom(std::move(name), schema, [member, table](T& t, const Value& v, ApplyContext&) {
        // The member's current value is the fallback, so an unknown name leaves the component as
        // it was. The write goes straight to the member, and no setter runs.
        t.*member = EnumValue(v, table, t.*member);
    });
}

// Reads a rectangle written as four numbers and hands them to Rect in the order given: [0, 0.5, 1,
// 0.25] becomes {0, 0.5, 1, 0.25}. Camera's rect and RawImage's uvRect both go through here, so
// they share one notation.
Rect RectOf(const Value& v, ApplyContext& ctx) {
    const Vector4 r = ValueTraits<Vector4>::From(v, ctx);
    return {r.x, r.y, r.z, r.w};
}

// Shared by Slider and Scrollbar. The vector is built during static initialisation, so
// RegisterEngineTypes has to be called after that and not from another source file's static
// initialiser, where this table might not exist yet.
const EnumTable<ui::Direction> kDirections = {{"LeftToRight", ui::Direction::LeftToRight},
                                              {"RightToLeft", ui::Direction::RightToLeft},
                                              {"BottomToTop", ui::Direction::BottomToTop},
                                              {"TopToBottom", ui::Direction::TopToBottom}};

// Adds the fields shared by the graphic components, so that Text, Image and RawImage expose them
// under the same names.
template <class T>
void GraphicFields(TypeBuilder<T>& b) {
    // The colour goes through SetColor, so whatever the setter does besides storing also happens
    // when content is applied; raycastTarget is written directly. The word template is required
    // because b's type depends on T.
    b.template Setter<Color>("color", &ui::Graphic::SetColor).Field("raycastTarget", &T::raycastTarget);
}

// The counterpart of GraphicFields for interactive controls: Button, Toggle, Slider, Scrollbar and
// InputField call it before adding their own fields.
template <class T>
void SelectableFields(TypeBuilder<T>& b) {
    // As with color above, interactable runs through its setter while targetGraphic is a plain
    // member write.
    b.template Setter<bool>("interactable", &ui::Selectable::SetInteractable).Field("targetGraphic", &T::targetGraphic);
}

// Animator controller records: {"name", "length", "loop", "speed", "next"}.
FieldSchemaPtr StateSchema() {
    // The keys here must stay in step with the ones StateOf looks up: a key added only here would
    // be described to authors and then ignored. Both the "states" field and the nested list inside
    // "layers" use this schema.
    return FieldSchema::StructOf({{"name", FieldSchema::Of(FieldKind::String)},
                                  {"length", FieldSchema::Of(FieldKind::Float)},
                                  {"loop", FieldSchema::Of(FieldKind::Bool)},
                                  {"speed", FieldSchema::Of(FieldKind::Float)},
                                  {"next", FieldSchema::Of(FieldKind::String)}});
}

// Turns one record into a state. Each key is optional, and an absent one keeps the default that
// AnimatorStateDef gives the member.
anim::AnimatorStateDef StateOf(const Value& v, ApplyContext& ctx) {
    anim::AnimatorStateDef s;
    // An item that is not a record still returns a default state, and LayerOf appends it. The
    // state list therefore has as many entries as the content list, unlike EachRecord, which drops
    // such items.
    if (const StructValue* r = v.Get<StructValue>()) {
        if (auto* m = r->Find("name")) s.name = ValueTraits<std::string>::From(*m, ctx);
        if (auto* m = r->Find("length")) s.length = ValueTraits<float>::From(*m, ctx);
        if (auto* m = r->Find("loop")) s.loop = ValueTraits<bool>::From(*m, ctx);
        if (auto* m = r->Find("speed")) s.speed = ValueTraits<float>::From(*m, ctx);
        if (auto* m = r->Find("next")) s.next = ValueTraits<std::string>::From(*m, ctx);
    }
    return s;
}

// Builds a layer from a list of state records. Nothing here checks that def names one of the
// states.
anim::AnimatorLayerDef LayerOf(const Value& states, const std::string& name, const std::string& def, ApplyContext& ctx) {
    anim::AnimatorLayerDef layer;
    layer.name = name;
    layer.defaultState = def;
    // A value that is not a list leaves the layer without states; the "layers" field relies on
    // this when a record has no "states" key.
    if (const Value::List* l = states.Get<Value::List>())
        for (const Value& s : *l) layer.states.push_back(StateOf(s, ctx));
    return layer;
}


// Skeleton data as a record: bones (parents by name, earlier in the list), animations of keyed
// bone values and events.
FieldSchemaPtr SkeletonDataSchema() {
    // Shorthand for a schema of one plain kind, which keeps the nested records below readable. The
    // nested schemas are built from the inside out, and their keys must match those read in
    // SkeletonDataOf.
    const auto F = [](FieldKind k) { return FieldSchema::Of(k); };
    auto bone = FieldSchema::StructOf({{"name", F(FieldKind::String)}, {"parent", F(FieldKind::String)},
                                       {"x", F(FieldKind::Float)}, {"y", F(FieldKind::Float)},
                                       {"rotation", F(FieldKind::Float)}, {"scaleX", F(FieldKind::Float)},
                                       {"scaleY", F(FieldKind::Float)}});
    // A timeline refers to its bone by name. Its keys are number pairs, declared as Vector2 so
    // that each one can be written as a two-element value.
    auto timeline = FieldSchema::StructOf({{"bone", F(FieldKind::String)},
                                           {"property", FieldSchema::EnumOf({"rotate", "x", "y", "scaleX", "scaleY"})},
                                           {"keys", FieldSchema::ListOf(F(FieldKind::Vector2))}});
    // An event carries an integer, a float and a string payload side by side, so a record may fill
    // in whichever it needs.
    auto event = FieldSchema::StructOf({{"time", F(FieldKind::Float)}, {"name", F(FieldKind::String)},
                                        {"int", F(FieldKind::Int)}, {"float", F(FieldKind::Float)},
                                        {"string", F(FieldKind::String)}});
    auto animation = FieldSchema::StructOf({{"name", F(FieldKind::String)}, {"duration", F(FieldKind::Float)},
                                            {"timelines", FieldSchema::ListOf(timeline)},
                                            {"events", FieldSchema::ListOf(event)}});
    // The top-level record. SkeletonDataOf accepts "bones" and "animations" in either order in the
    // content, because it looks them up by key.
    return FieldSchema::StructOf({{"name", F(FieldKind::String)}, {"bones", FieldSchema::ListOf(bone)},
                                  {"animations", FieldSchema::ListOf(animation)}});
}

// Calls fn(record) for each record of a list value.
template <class Fn>
void EachRecord(const Value* list, Fn fn) {
    // Accepts null, so the result of Find can be passed in directly and an absent key means no
    // calls at all.
    const Value::List* l = list ? list->Get<Value::List>() : nullptr;
    if (!l) return;
    // Items that are not records are skipped silently. A position in the result can therefore
    // differ from the position in the content list, which is why bones are resolved by name and
    // not by list index.
    for (const Value& item : *l)
        if (const StructValue* r = item.Get<StructValue>()) fn(*r);
}

// Reads one optional key into out. When the key is absent out is left alone, so callers set their
// default beforehand, as the timeline code does with "rotate". T is deduced from out, which also
// selects the conversion.
template <class T>
void Member(const StructValue& r, const char* name, T& out, ApplyContext& ctx) {
    if (const Value* v = r.Find(name)) out = ValueTraits<T>::From(*v, ctx);
}

// Converts a skeleton record to SkeletonData and never returns null: a value that is not a record
// gives an empty object. Bones are read completely before animations, because timelines turn bone
// names into indices and FindBone can only see bones already added.
std::shared_ptr<anim::SkeletonData> SkeletonDataOf(const Value& v, ApplyContext& ctx) {
    auto data = std::make_shared<anim::SkeletonData>();
    const StructValue* root = v.Get<StructValue>();
    if (!root) return data;
    Member(*root, "name", data->name, ctx);
    // Bones are appended one at a time and looked up among those already present, so a parent has
    // to come earlier in the list. With "hip" first and "leg" naming "hip" as its parent, leg gets
    // index 0.
    EachRecord(root->Find("bones"), [&](const StructValue& r) {
        anim::BoneData b;
        // Stays empty when the record has no "parent" key, which below means a root bone with
        // parent -1.
        std::string parent;
        Member(r, "name", b.name, ctx);
        Member(r, "parent", parent, ctx);
        Member(r, "x", b.x, ctx);
        Member(r, "y", b.y, ctx);
        Member(r, "rotation", b.rotation, ctx);
        Member(r, "scaleX", b.scaleX, ctx);
        Member(r, "scaleY", b.scaleY, ctx);
        // An unknown parent is marked as a later bone: Normalize makes it a root and says so.
        b.parent = parent.empty() ? -1 : data->FindBone(parent);
        // The current size is the index this bone is about to take, so the mark can never equal a
        // valid earlier parent: the third bone with an unknown parent gets 2. This must run before
        // the push_back, which changes the size. A bone naming itself lands here too, unless an
        // earlier bone has the same name.
        if (!parent.empty() && b.parent < 0) b.parent = static_cast<int>(data->bones.size());
        data->bones.push_back(std::move(b));
    });
    // Runs once data->bones is complete, so a timeline may refer to any bone whatever its place in
    // the list.
    EachRecord(root->Find("animations"), [&](const StructValue& r) {
        anim::SkeletonAnimation a;
        Member(r, "name", a.name, ctx);
        Member(r, "duration", a.duration, ctx);
        EachRecord(r.Find("timelines"), [&](const StructValue& t) {
            anim::BoneTimeline tl;
            // The default applies when "property" is absent, so a timeline without one rotates its
            // bone.
            std::string bone, prop = "rotate";
            Member(t, "bone", bone, ctx);
            Member(t, "property", prop, ctx);
            // Stores an index, so the order of data->bones must not change afterwards. When the
            // name is not found the timeline is still kept, with FindBone's negative result in
            // tl.bone.
            tl.bone = data->FindBone(bone);
            // Compares against the names in the schema's enum. "rotate" needs no test of its own
            // because it shares the final branch with unrecognised names: "scaleX" gives ScaleX,
            // while "spin" gives Rotate.
            tl.property = prop == "x" ? anim::BoneProperty::TranslateX : prop == "y" ? anim::BoneProperty::TranslateY
                        : prop == "scaleX" ? anim::BoneProperty::ScaleX : prop == "scaleY" ? anim::BoneProperty::ScaleY
                        : anim::BoneProperty::Rotate;
            // Keys are read as Vector2 first and then rebuilt as the timeline's own key type from
            // x and y. Their order is that of the content; nothing is sorted here.
            std::vector<Vector2> keys;
            Member(t, "keys", keys, ctx);
            for (const Vector2& k : keys) tl.keys.emplace_back(k.x, k.y);
            a.timelines.push_back(std::move(tl));
        });
        // Events are kept in content order as well, and absent payload keys leave the defaults of
        // SkeletonEventKey.
        EachRecord(r.Find("events"), [&](const StructValue& e) {
            anim::SkeletonEventKey k;
            Member(e, "time", k.time, ctx);
            Member(e, "name", k.name, ctx);
            Member(e, "int", k.intValue, ctx);
            Member(e, "float", k.floatValue, ctx);
            Member(e, "string", k.stringValue, ctx);
            a.events.push_back(std::move(k));
        });
        data->animations.push_back(std::move(a));
    });
    // The parent marks set above are still in the data at this point; they have to pass through
    // Normalize before parent indices can be followed.
    return data;
}
}  // namespace

// Describes each component type to the registry under a fixed name that content files refer to, so
// renaming one breaks existing content. Setter routes a value through a component function, Field
// writes a member, Custom parses the value itself, and Method exposes a call by name. The
// callbacks run later, when content is applied, so whatever they capture must be held by value.
void RegisterEngineTypes(ComponentRegistry& reg) {
    // -----------------------------------------------------------------------------------------
    // [2] transforms and camera (transforms are never added: their fields edit the existing one)
    // -----------------------------------------------------------------------------------------
    reg.Register<Transform>("engine.Transform");
    reg.Register<RectTransform>("engine.RectTransform");
    // With add cleared, content has no function for adding a second transform, while lookups and
    // field edits still work. Both types must be registered before this loop, because the result
    // of Find is dereferenced directly.
    for (const char* t : {"engine.Transform", "engine.RectTransform"})
        const_cast<TypeInfo*>(reg.Find(t))->add = nullptr;

    {
        // The builder gets a name because EnumField takes it by non-const reference; the
        // surrounding braces let each type reuse the name b.
        auto b = reg.Register<Camera>("engine.Camera");
        // A custom field because the content form is four numbers while the member is a Rect;
        // RectOf does the conversion.
        b.Custom("rect", FieldSchema::Of(FieldKind::Vector4), [](Camera& c, const Value& v, ApplyContext& ctx) { c.rect = RectOf(v, ctx); })
            .Field("orthographic", &Camera::orthographic)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("depth", &Camera::depth)
            .Field("cullingMask", &Camera::cullingMask)
            .Field("backgroundColor", &Camera::backgroundColor);
        // The names left of the enumerators are the content format. Renaming one here makes old
        // content fall back to the camera's current clearFlags, without an error from EnumField.
        EnumField<Camera, Camera::ClearFlags>(b, "clearFlags", &Camera::clearFlags,
            {{"Skybox", Camera::ClearFlags::Skybox}, {"SolidColor", Camera::ClearFlags::SolidColor},
             {"Depth", Camera::ClearFlags::Depth}, {"Nothing", Camera::ClearFlags::Nothing}});
    }

    // -----------------------------------------------------------------------------------------
    // [3] UI
    // -----------------------------------------------------------------------------------------
    using namespace ui;
    {
        auto b = reg.Register<Canvas>("engine.ui.Canvas");
        b.Field("worldCamera", &Canvas::worldCamera)
            .Field("sortingOrder", &Canvas::sortingOrder)
            .Field("overrideSorting", &Canvas::overrideSorting)
            .Field("planeDistance", &Canvas::planeDistance);
        // Each enumerator that content may choose has to be listed. One left out of the table can
        // still be set from code but not from content.
        EnumField<Canvas, Canvas::RenderMode>(b, "renderMode", &Canvas::renderMode,
            {{"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
             {"ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera},
             {"WorldSpace", Canvas::RenderMode::WorldSpace}});
    }
    {
        auto b = reg.Register<CanvasScaler>("engine.ui.CanvasScaler");
        b.Field("scaleFactor", &CanvasScaler::scaleFactor)
            .Field("referenceResolution", &CanvasScaler::referenceResolution)
            .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
        EnumField<CanvasScaler, CanvasScaler::ScaleMode>(b, "uiScaleMode", &CanvasScaler::uiScaleMode,
            {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
             {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}});
    }
    // This type needs neither EnumField nor a shared helper, so the calls chain straight off the
    // builder that Register returns.
    reg.Register<CanvasGroup>("engine.ui.CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    reg.Register<GraphicRaycaster>("engine.ui.GraphicRaycaster").Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    reg.Register<EventSystem>("engine.ui.EventSystem").Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);

    {
        auto b = reg.Register<Text>("engine.ui.Text");
        GraphicFields(b);
        // Text and size go through setters, so any work those do runs on load too. The fields that
        // follow, and alignment below, are stored without a call into the component.
        b.Setter<std::string>("text", &Text::SetText)
            .Setter<int>("fontSize", &Text::SetFontSize)
            .Field("font", &Text::font)
            .Field("lineSpacing", &Text::lineSpacing)
            .Field("supportRichText", &Text::supportRichText);
        EnumField<Text, Text::Anchor>(b, "alignment", &Text::alignment,
            {{"UpperLeft", Text::Anchor::UpperLeft}, {"UpperCenter", Text::Anchor::UpperCenter},
             {"UpperRight", Text::Anchor::UpperRight}, {"MiddleLeft", Text::Anchor::MiddleLeft},
             {"MiddleCenter", Text::Anchor::MiddleCenter}, {"MiddleRight", Text::Anchor::MiddleRight},
             {"LowerLeft", Text::Anchor::LowerLeft}, {"LowerCenter", Text::Anchor::LowerCenter},
             {"LowerRight", Text::Anchor::LowerRight}});
    }
    {
        auto b = reg.Register<Image>("engine.ui.Image");
        GraphicFields(b);
        // Sprite and fill amount use setters; the other fill options are plain writes.
        // SetNativeSize is registered as a method, so content invokes it as a call and does not
        // store a value for it.
        b.Setter<image::SpritePtr>("sprite", &Image::SetSprite)
            .Setter<float>("fillAmount", &Image::SetFillAmount)
            .Field("fillOrigin", &Image::fillOrigin)
            .Field("fillClockwise", &Image::fillClockwise)
            .Field("preserveAspect", &Image::preserveAspect)
            .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold)
            .Method("SetNativeSize", &Image::SetNativeSize);
        EnumField<Image, Image::Type>(b, "type", &Image::type,
            {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Tiled", Image::Type::Tiled},
             {"Filled", Image::Type::Filled}});
        // Independent of "type": content may set a fill method on an image that is not Filled, and
        // the value is simply stored.
        EnumField<Image, Image::FillMethod>(b, "fillMethod", &Image::fillMethod,
            {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical},
             {"Radial90", Image::FillMethod::Radial90}, {"Radial180", Image::FillMethod::Radial180},
             {"Radial360", Image::FillMethod::Radial360}});
    }
    {
        auto b = reg.Register<RawImage>("engine.ui.RawImage");
        GraphicFields(b);
        // The explicit template argument names the type that the content value is converted to
        // before SetTexture receives it.
        b.Setter<image::TexturePtr>("texture", &RawImage::SetTexture)
            .Custom("uvRect", FieldSchema::Of(FieldKind::Vector4),
                    [](RawImage& r, const Value& v, ApplyContext& ctx) { r.uvRect = RectOf(v, ctx); });
    }
    {
        auto b = reg.Register<Button>("engine.ui.Button");
        SelectableFields(b);
        b.Field("onClick", &Button::onClick).Method("Select", &Button::Select);
    }
    reg.Register<ToggleGroup>("engine.ui.ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    {
        auto b = reg.Register<Toggle>("engine.ui.Toggle");
        SelectableFields(b);
        // Loading uses the WithoutNotify setter, so that restoring a saved state is kept apart
        // from a change made at run time. Content that wants the ordinary path calls the "SetIsOn"
        // method instead. Slider, Scrollbar and InputField draw the same line for their values.
        b.Setter<bool>("isOn", &Toggle::SetIsOnWithoutNotify)
            .Field("graphic", &Toggle::graphic)
            .Setter<Handle<ToggleGroup>>("group", &Toggle::SetGroup)
            .Field("onValueChanged", &Toggle::onValueChanged)
            .Method("SetIsOn", [](Toggle& t, bool on) { t.SetIsOn(on); });
    }
    {
        auto b = reg.Register<Slider>("engine.ui.Slider");
        SelectableFields(b);
        // Limits, whole-number mode and value each go through a setter, so the slider's own rules
        // apply to loaded numbers. The "SetValue" method is a lambda with exactly one float
        // parameter, which fixes the signature that content calls.
        b.Setter<float>("minValue", &Slider::SetMinValue)
            .Setter<float>("maxValue", &Slider::SetMaxValue)
            .Setter<bool>("wholeNumbers", &Slider::SetWholeNumbers)
            .Setter<float>("value", &Slider::SetValueWithoutNotify)
            .Field("fillRect", &Slider::fillRect)
            .Field("handleRect", &Slider::handleRect)
            .Field("onValueChanged", &Slider::onValueChanged)
            .Method("SetValue", [](Slider& s, float v) { s.SetValue(v); });
        // EnumField receives its own copy of the shared table, so Slider and Scrollbar do not
        // depend on each other.
        EnumField<Slider, Direction>(b, "direction", &Slider::direction, kDirections);
    }
    {
        auto b = reg.Register<Scrollbar>("engine.ui.Scrollbar");
        SelectableFields(b);
        b.Setter<float>("value", &Scrollbar::SetValueWithoutNotify)
            .Setter<float>("size", &Scrollbar::SetSize)
            .Field("numberOfSteps", &Scrollbar::numberOfSteps)
            .Field("handleRect", &Scrollbar::handleRect)
            .Field("onValueChanged", &Scrollbar::onValueChanged);
        EnumField<Scrollbar, Direction>(b, "direction", &Scrollbar::direction, kDirections);
    }
    {
        auto b = reg.Register<InputField>("engine.ui.InputField");
        SelectableFields(b);
        // Like Toggle's isOn, the initial text takes the setter that does not notify, while
        // onValueChanged and onEndEdit are fields in their own right.
        b.Setter<std::string>("text", &InputField::SetTextWithoutNotify)
            .Field("characterLimit", &InputField::characterLimit)
            .Field("readOnly", &InputField::readOnly)
            .Field("textComponent", &InputField::textComponent)
            .Field("placeholder", &InputField::placeholder)
            .Field("onValueChanged", &InputField::onValueChanged)
            .Field("onEndEdit", &InputField::onEndEdit);
        using CT = InputField::ContentType;
        EnumField<InputField, CT>(b, "contentType", &InputField::contentType,
            {{"Standard", CT::Standard}, {"Autocorrected", CT::Autocorrected}, {"IntegerNumber", CT::IntegerNumber},
             {"DecimalNumber", CT::DecimalNumber}, {"Alphanumeric", CT::Alphanumeric}, {"Name", CT::Name},
             {"EmailAddress", CT::EmailAddress}, {"Password", CT::Password}, {"Pin", CT::Pin}});
    }
    {
        auto b = reg.Register<ScrollRect>("engine.ui.ScrollRect");
        // ScrollRect is registered without SelectableFields, so "interactable" and "targetGraphic"
        // are not among the fields added here. Content, viewport and both scrollbars are
        // references to other objects and are written directly.
        b.Field("content", &ScrollRect::content)
            .Field("viewport", &ScrollRect::viewport)
            .Field("horizontal", &ScrollRect::horizontal)
            .Field("vertical", &ScrollRect::vertical)
            .Field("elasticity", &ScrollRect::elasticity)
            .Field("inertia", &ScrollRect::inertia)
            .Field("decelerationRate", &ScrollRect::decelerationRate)
            .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
            .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
            .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
            .Field("onValueChanged", &ScrollRect::onValueChanged);
        EnumField<ScrollRect, ScrollRect::MovementType>(b, "movementType", &ScrollRect::movementType,
            {{"Unrestricted", ScrollRect::MovementType::Unrestricted}, {"Elastic", ScrollRect::MovementType::Elastic},
             {"Clamped", ScrollRect::MovementType::Clamped}});
    }

    {
        // Used by all three layout groups below. It is local to this block, which is fine because
        // EnumField copies it into each callback.
        const EnumTable<TextAnchor> anchors = {
            {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}};
        // padding is [left, right, top, bottom]
        auto padding = [](LayoutGroup& g, const Value& v, ApplyContext& ctx) {
            // Written once against the LayoutGroup base so that the three groups share it. For
            // example [10, 20, 4, 8] gives left 10, right 20, top 4 and bottom 8, which differs
            // from the x, y order that rectangles use.
            const Vector4 p = ValueTraits<Vector4>::From(v, ctx);
            g.padding = {p.x, p.y, p.z, p.w};
        };
        for (const char* name : {"engine.ui.HorizontalLayoutGroup", "engine.ui.VerticalLayoutGroup"}) {
            // The registered name decides which class is registered, so the names in the loop and
            // this test belong together: a new name without "Vertical" in it would be registered
            // as a HorizontalLayoutGroup.
            const bool vertical = std::string(name).find("Vertical") != std::string::npos;
            // A generic lambda, instantiated once per builder type. G is taken from the builder,
            // so the same field list yields member pointers for the horizontal and the vertical
            // class.
            auto add = [&](auto b) {
                using G = typename decltype(b)::Type;
                // Captures padding by value because the callback outlives this block. G& converts
                // to LayoutGroup& in the call.
                b.Custom("padding", FieldSchema::Of(FieldKind::Vector4), [padding](G& g, const Value& v, ApplyContext& c) { padding(g, v, c); })
                    .Field("spacing", &G::spacing)
                    .Field("childControlWidth", &G::childControlWidth)
                    .Field("childControlHeight", &G::childControlHeight)
                    .Field("childForceExpandWidth", &G::childForceExpandWidth)
                    .Field("childForceExpandHeight", &G::childForceExpandHeight);
                // Naming G explicitly matters here: if a base class declares childAlignment,
                // deduction would find two different classes and fail.
                EnumField<G, TextAnchor>(b, "childAlignment", &G::childAlignment, anchors);
            };
            // The choice is made at run time but both branches are compiled, so add must be valid
            // for either builder.
            if (vertical) add(reg.Register<VerticalLayoutGroup>(name));
            else add(reg.Register<HorizontalLayoutGroup>(name));
        }
        auto g = reg.Register<GridLayoutGroup>("engine.ui.GridLayoutGroup");
        // The grid repeats padding and childAlignment instead of going through add, because its
        // remaining fields are different: it has a cell size and a constraint, and no child
        // control or expand flags.
        g.Custom("padding", FieldSchema::Of(FieldKind::Vector4), [padding](GridLayoutGroup& x, const Value& v, ApplyContext& c) { padding(x, v, c); })
            .Field("cellSize", &GridLayoutGroup::cellSize)
            .Field("spacing", &GridLayoutGroup::spacing)
            .Field("constraintCount", &GridLayoutGroup::constraintCount);
        EnumField<GridLayoutGroup, TextAnchor>(g, "childAlignment", &GridLayoutGroup::childAlignment, anchors);
        // The constraint and constraintCount are separate fields, and nothing here checks that
        // they fit together.
        EnumField<GridLayoutGroup, GridLayoutGroup::Constraint>(g, "constraint", &GridLayoutGroup::constraint,
            {{"Flexible", GridLayoutGroup::Constraint::Flexible},
             {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
             {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
        auto f = reg.Register<ContentSizeFitter>("engine.ui.ContentSizeFitter");
        // One table serves both axes, and each EnumField call below copies it.
        const EnumTable<ContentSizeFitter::FitMode> fits = {{"Unconstrained", ContentSizeFitter::FitMode::Unconstrained},
                                                            {"MinSize", ContentSizeFitter::FitMode::MinSize},
                                                            {"PreferredSize", ContentSizeFitter::FitMode::PreferredSize}};
        EnumField<ContentSizeFitter, ContentSizeFitter::FitMode>(f, "horizontalFit", &ContentSizeFitter::horizontalFit, fits);
        EnumField<ContentSizeFitter, ContentSizeFitter::FitMode>(f, "verticalFit", &ContentSizeFitter::verticalFit, fits);
        reg.Register<LayoutElement>("engine.ui.LayoutElement")
            .Field("ignoreLayout", &LayoutElement::ignoreLayout)
            .Field("preferredWidth", &LayoutElement::preferredWidth)
            .Field("preferredHeight", &LayoutElement::preferredHeight);
    }

    // -----------------------------------------------------------------------------------------
    // [4] animation and audio
    // -----------------------------------------------------------------------------------------
    {
        auto b = reg.Register<anim::Animator>("engine.anim.Animator");
        b.Field("speed", &anim::Animator::speed);
        EnumField<anim::Animator, anim::Animator::UpdateMode>(b, "updateMode", &anim::Animator::updateMode,
            {{"Normal", anim::Animator::UpdateMode::Normal}, {"UnscaledTime", anim::Animator::UpdateMode::UnscaledTime}});
        // One layer: "states" (+ "defaultState"); several: "layers" of {name, defaultState, states}.
        b.Custom("states", FieldSchema::ListOf(StateSchema()), [](anim::Animator& a, const Value& v, ApplyContext& ctx) {
            // Copies the current controller, edits the copy and sets it back. "states" and
            // "defaultState" can therefore arrive in either order: whichever comes first creates
            // the layer, and the other fills in its part.
            anim::AnimatorControllerDef def = a.Controller();
            std::string dflt = def.layers.empty() ? std::string() : def.layers[0].defaultState;
            auto layer = LayerOf(v, "Base Layer", dflt, ctx);
            // Without layers the new one is added whole. Otherwise only the states of layer 0 are
            // replaced, so its name, its default state and any further layers survive.
            if (def.layers.empty()) def.layers.push_back(layer);
            else def.layers[0].states = layer.states;
            a.SetController(std::move(def));
        });
        b.Custom("defaultState", FieldSchema::Of(FieldKind::String), [](anim::Animator& a, const Value& v, ApplyContext& ctx) {
            anim::AnimatorControllerDef def = a.Controller();
            // Creates the same "Base Layer" as the states callback, with an empty default and no
            // states, so that layers[0] exists for the next line. The two names should stay
            // identical, or the layer's name would depend on field order.
            if (def.layers.empty()) def.layers.push_back({"Base Layer", {}, {}});
            def.layers[0].defaultState = ValueTraits<std::string>::From(v, ctx);
            a.SetController(std::move(def));
        });
        b.Custom("layers",
                 FieldSchema::ListOf(FieldSchema::StructOf({{"name", FieldSchema::Of(FieldKind::String)},
                                                            {"defaultState", FieldSchema::Of(FieldKind::String)},
                                                            {"states", FieldSchema::ListOf(StateSchema())}})),
                 [](anim::Animator& a, const Value& v, ApplyContext& ctx) {
                     // Starts from an empty definition, so this field replaces the whole
                     // controller, including anything "states" or "defaultState" set before it.
                     // Applied before them, it leaves those two to edit its first layer.
                     anim::AnimatorControllerDef def;
                     if (const Value::List* l = v.Get<Value::List>())
                         for (const Value& item : *l) {
                             const StructValue* r = item.Get<StructValue>();
                             // An item that is not a record produces no layer, so the layers after
                             // it move down by one index.
                             if (!r) continue;
                             // Stands in for an absent "states" key, since LayerOf takes a
                             // reference. Being a const Value like *states, it lets the
                             // conditional below bind without copying the list.
                             static const Value none;
                             const Value* states = r->Find("states");
                             const Value* name = r->Find("name");
                             const Value* d = r->Find("defaultState");
                             // Missing names become empty strings; unlike the single-layer form,
                             // no "Base Layer" name is filled in.
                             def.layers.push_back(LayerOf(states ? *states : none,
                                                          name ? ValueTraits<std::string>::From(*name, ctx) : "",
                                                          d ? ValueTraits<std::string>::From(*d, ctx) : "", ctx));
                         }
                     a.SetController(std::move(def));
                 });
        // The lambda narrows Play to a single state name, which is the only argument content
        // passes.
        b.Method("Play", [](anim::Animator& a, std::string state) { a.Play(state); });
    }
    {
        // Legacy clips: "clips" is a list of {name, length, wrapMode ("clamp" | "loop" | "pingpong")}.
        auto b = reg.Register<anim::Animation>("engine.anim.Animation");
        b.Field("playAutomatically", &anim::Animation::playAutomatically)
            .Field("defaultClip", &anim::Animation::defaultClip)
            .Custom("clips",
                    FieldSchema::ListOf(FieldSchema::StructOf({{"name", FieldSchema::Of(FieldKind::String)},
                                                               {"length", FieldSchema::Of(FieldKind::Float)},
                                                               {"wrapMode", FieldSchema::EnumOf({"clamp", "loop", "pingpong"})}})),
                    [](anim::Animation& a, const Value& v, ApplyContext& ctx) {
                        // A value that is not a list changes nothing. Otherwise AddClip is called
                        // for each record, and nothing is cleared first, so these calls come on
                        // top of the clips the component already has.
                        const Value::List* l = v.Get<Value::List>();
                        if (!l) return;
                        for (const Value& item : *l) {
                            const StructValue* r = item.Get<StructValue>();
                            if (!r) continue;
                            const Value* n = r->Find("name");
                            const Value* len = r->Find("length");
                            const Value* w = r->Find("wrapMode");
                            // An absent mode means "clamp", and so does any string other than
                            // "loop" or "pingpong" in the test below. The comparison is
                            // case-sensitive, so "PingPong" also ends up as Clamp.
                            const std::string wrap = w ? ValueTraits<std::string>::From(*w, ctx) : "clamp";
                            // A record of just {name: "open", wrapMode: "loop"} becomes
                            // AddClip("open", 1, Loop), as a missing length counts as 1. A missing
                            // name is passed on as an empty string.
                            a.AddClip(n ? ValueTraits<std::string>::From(*n, ctx) : "", len ? ValueTraits<float>::From(*len, ctx) : 1.f,
                                      wrap == "loop" ? anim::WrapMode::Loop : wrap == "pingpong" ? anim::WrapMode::PingPong : anim::WrapMode::Clamp);
                        }
                    })
            .Method("Play", [](anim::Animation& a, std::string name) { a.Play(name); })
            .Method("Stop", [](anim::Animation& a) { a.Stop(); });
    }
    // Each time the field is applied, SkeletonDataOf builds a new object, so graphics loaded from
    // the same content do not share skeleton data through this path.
    reg.Register<anim::SkeletonGraphic>("engine.anim.SkeletonGraphic")
        .Custom("skeletonData", SkeletonDataSchema(),
                [](anim::SkeletonGraphic& g, const Value& v, ApplyContext& ctx) { g.SetSkeletonData(SkeletonDataOf(v, ctx)); })
        .Field("timeScale", &anim::SkeletonGraphic::timeScale)
        .Field("startingAnimation", &anim::SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &anim::SkeletonGraphic::startingLoop);
    reg.Register<Renderer>("engine.Renderer").Field("shader", &Renderer::shader);
    // Clip, volume, pitch and priority pass through the source's setters; loop, mute and
    // playOnAwake are stored directly. Play and Stop are exposed as calls.
    reg.Register<audio::AudioSource>("engine.audio.AudioSource")
        .Setter<audio::AudioClipPtr>("clip", &audio::AudioSource::SetClip)
        .Setter<float>("volume", &audio::AudioSource::SetVolume)
        .Setter<float>("pitch", &audio::AudioSource::SetPitch)
        .Setter<int>("priority", &audio::AudioSource::SetPriority)
        .Field("loop", &audio::AudioSource::loop)
        .Field("mute", &audio::AudioSource::mute)
        .Field("playOnAwake", &audio::AudioSource::playOnAwake)
        .Method("Play", &audio::AudioSource::Play)
        .Method("Stop", &audio::AudioSource::Stop);
    // Registered without fields or methods: the name alone is enough for content to refer to the
    // component.
    reg.Register<audio::AudioListener>("engine.audio.AudioListener");
}

// ---------------------------------------------------------------------------------------------
// [5] decoders
// ---------------------------------------------------------------------------------------------

void RegisterContentDecoders(assets::AssetDecoderRegistry& decoders, const ComponentRegistry* registry) {
    // Registers a decoder for component templates. The callback keeps the registry pointer, so a
    // registry passed in must outlive the decoders; passing null selects the global one.
    decoders.Register(
        assets::AssetKind::Template,
        [registry](const assets::AssetSource& src, std::string& error) -> assets::AssetPtr {
            // Resolved on each decode and not at registration, so with a null pointer the global
            // registry is not touched until a template is actually loaded.
            const ComponentRegistry& reg = registry ? *registry : ComponentRegistry::Global();
            ReadOptions ro;
            // Tells the reader which kind of document this asset has to be, since the same reader
            // handles other kinds too.
            ro.expect = DocumentKind::Template;
            // A view over the source's bytes, not a copy. It is only used within this call, while
            // src is alive.
            std::string_view bytes(reinterpret_cast<const char*>(src.bytes.data()), src.bytes.size());
            // The second argument labels the input as bundle and entry, for example
            // "ui:menus/main.template.json", so a message can point at its origin.
            ReadResult r = TryReadDocument(bytes, src.bundle + ":" + src.entry, reg, ro);
            // Failure is reported by a null result together with the error text; the reader's
            // message is passed on unchanged.
            if (!r.document) {
                error = r.error;
                return nullptr;
            }
            // Moves the document out of the read result and into shared const ownership, so the
            // template can hand it out without anyone changing it. r.document must not be used
            // after this.
            return std::make_shared<Template>(src.name, std::make_shared<const Document>(std::move(*r.document)));
        },
        {".template.json"});
    decoders.Register(
        assets::AssetKind::AudioClip,
        [](const assets::AssetSource& src, std::string& error) -> assets::AssetPtr {
            std::string_view bytes(reinterpret_cast<const char*>(src.bytes.data()), src.bytes.size());
            // Takes the part after the last slash. Without a slash find_last_of returns npos, and
            // adding 1 wraps to 0, so the whole entry is kept.
            std::string stem = src.entry.substr(src.entry.find_last_of('/') + 1);
            // Cuts at the first dot, so "sfx/door.open.wav" becomes "door.open.wav" and then
            // "door". Removing the folders first matters, because a dot in a folder name would
            // otherwise end the stem too early. Without a dot the name stays whole.
            stem = stem.substr(0, stem.find('.'));
            try {
                // The decoder gets the origin label as well as the stem, and the clip asset is
                // created only after decoding has succeeded.
                return std::make_shared<AudioClipAsset>(src.name, audio::DecodeAudio(bytes, src.bundle + ":" + src.entry, stem));
            } catch (const ContentError& e) {
                // Turns the exception into the same null-plus-message result that the template
                // decoder gives. Only ContentError is caught; other exceptions, such as a failed
                // allocation, pass through to the caller.
                error = e.Problem();
                return nullptr;
            }
        },
        {".wav", ".ogg"});
}

}  // namespace engine::content
