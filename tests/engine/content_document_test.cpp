// labels: decoder
// Reading scene and template files: a well-formed file yields the tree with typed values; a file
// that is malformed, truncated or lies (unknown types and fields, wrong kinds, dangling references,
// duplicate ids, absurd nesting) is refused with an error naming the file, the JSON path and the
// problem, never a crash.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/content/Document.h"

using namespace engine::content;

namespace {

// A small schema standing in for the registry: two types with a field of every kind.
class TestSchema : public Schema {
public:
    // The reference w stays good while test.Other is added below, because inserting into a
    // std::map does not move the entries already there.
    TestSchema() {
        auto& w = types_["test.Widget"];
        w.fields["on"] = FieldSchema::Of(FieldKind::Bool);
        w.fields["count"] = FieldSchema::Of(FieldKind::Int);
        w.fields["amount"] = FieldSchema::Of(FieldKind::Float);
        w.fields["label"] = FieldSchema::Of(FieldKind::String);
        w.fields["offset"] = FieldSchema::Of(FieldKind::Vector3);
        w.fields["tint"] = FieldSchema::Of(FieldKind::Color);
        w.fields["curve"] = FieldSchema::Of(FieldKind::Curve);
        w.fields["target"] = FieldSchema::Of(FieldKind::ObjectRef);
        w.fields["peer"] = FieldSchema::Of(FieldKind::ComponentRef);
        w.fields["clip"] = FieldSchema::Of(FieldKind::AssetRef);
        w.fields["sprite"] = FieldSchema::Of(FieldKind::SpriteRef);
        w.fields["onClick"] = FieldSchema::Of(FieldKind::Event);
        w.fields["tips"] = FieldSchema::ListOf(FieldSchema::Of(FieldKind::String));
        // A list of records: each element may hold only the members named here. A member may be
        // left out, as the state "out" does with its length, but a misspelt one such as "lenght"
        // is refused.
        w.fields["states"] = FieldSchema::ListOf(FieldSchema::StructOf(
            {{"name", FieldSchema::Of(FieldKind::String)}, {"length", FieldSchema::Of(FieldKind::Float)}}));
        // The flag says whether a call must carry an argument and the kind says which type it has.
        // With these two entries the good file can call Close bare, while Say without an
        // "argument", or with the number 5, is an error.
        w.methods["Close"] = {false, FieldKind::String};
        w.methods["Say"] = {true, FieldKind::String};
        // Indexing alone creates the entry, so this type is known but has no fields or methods. It
        // gives the file a second component type for "peer" to point at.
        types_["test.Other"];
    }
    // The map compares std::string keys only, so the view has to be copied into a string for the
    // lookup; the two finders below do the same.
    bool HasType(std::string_view t) const override { return types_.count(std::string(t)) > 0; }
    // An unknown type and an unknown field both give null. The pointer returned is owned by the
    // schema's map, so it must not be used after the schema is gone.
    const FieldSchema* FindField(std::string_view t, std::string_view f) const override {
        auto it = types_.find(std::string(t));
        if (it == types_.end()) return nullptr;
        auto f2 = it->second.fields.find(std::string(f));
        return f2 == it->second.fields.end() ? nullptr : f2->second.get();
    }
    // Returns the address of the entry inside the map, with the same null result and lifetime as
    // FindField.
    const MethodSchema* FindMethod(std::string_view t, std::string_view m) const override {
        auto it = types_.find(std::string(t));
        if (it == types_.end()) return nullptr;
        auto m2 = it->second.methods.find(std::string(m));
        return m2 == it->second.methods.end() ? nullptr : &m2->second;
    }

private:
    struct Type {
        std::map<std::string, FieldSchemaPtr> fields;
        std::map<std::string, MethodSchema> methods;
    };
    std::map<std::string, Type> types_;
};

const char* kGood = R"({
  "format": "quorbel-template", "version": 1,
  "root": {
    "name": "Panel", "id": "panel", "tag": "UI", "layer": 5,
    "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
    "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    "components": [
      {"type": "test.Widget", "fields": {
        "on": true, "count": 3, "amount": 0.25, "label": "打鱼要稳住心态",
        "offset": [-357, 0, 0], "tint": "#FF000080",
        "curve": {"keys": [[0, 0], [1, 1, 2, 0]], "postWrap": "loop"},
        "target": {"ref": "button"}, "peer": {"ref": "button", "component": "test.Other"},
        "clip": "Audio/BGM/music_loading", "sprite": {"asset": "UI/atlas", "sprite": "bar"},
        "onClick": [{"target": "panel", "component": "test.Widget", "method": "Say", "argument": "hi"},
                    {"target": "panel", "component": "test.Widget", "method": "Close"}],
        "tips": ["a", "b"], "states": [{"name": "in", "length": 0.5}, {"name": "out"}]
      }}
    ],
    "children": [
      {"name": "Fill Area", "children": [{"name": "Button", "id": "button", "active": false,
        "components": [{"type": "test.Other", "enabled": false}]}]}
    ]
  }
})";

// Gives the error text, or an empty string when the file was accepted, so one comparison covers
// both outcomes. The file name is fixed because callers check that errors begin with it.
std::string ErrorOf(const std::string& text, ReadOptions options = {}) {
    TestSchema schema;
    ReadResult r = TryReadDocument(text, "content/ui/Panel.json", schema, options);
    return r.document ? std::string() : r.error;
}

}  // namespace

// Uses the call that returns the document directly, where ErrorOf goes through TryReadDocument.
// The ASSERT lines guard what follows: roots[0] or the button pointer would be invalid to use if
// they failed.
TEST(ContentDocument, ReadsTreeAndTypedValues) {
    TestSchema schema;
    Document doc = ReadDocument(kGood, "Panel.json", schema);
    ASSERT_EQ(doc.kind, DocumentKind::Template);
    ASSERT_EQ(doc.roots.size(), 1u);
    const ObjectDesc& panel = doc.roots[0];
    EXPECT_EQ(doc.name, "Panel");
    EXPECT_EQ(panel.tag, "UI");
    EXPECT_EQ(panel.layer, 5);
    EXPECT_EQ(panel.transform.position.v[2], 3.f);
    ASSERT_TRUE(panel.rect.has_value());
    EXPECT_EQ(panel.rect->anchorMax.v[0], 1.f);
    EXPECT_EQ(panel.rect->pivot.v[0], 0.5f);  // default kept
    // The button sits two levels down, under "Fill Area", so this also shows that the search goes
    // into nested children.
    const ObjectDesc* button = FindById(doc, "button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->active);
    EXPECT_FALSE(button->components[0].enabled);
    EXPECT_EQ(panel.children[0].name, "Fill Area");

    const auto& fields = panel.components[0].fields;
    // Looks a field up by name in the list of name and value pairs, so the checks do not depend on
    // their order.
    auto field = [&](const char* name) -> const Value& {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        ADD_FAILURE() << "no field " << name;
        // Static because the function returns a reference, which would dangle if it named an
        // ordinary local.
        static Value none;
        return none;
    };
    EXPECT_EQ(*field("count").Get<std::int64_t>(), 3);
    EXPECT_EQ(*field("label").Get<std::string>(), "打鱼要稳住心态");
    // Colours come out as four parts from 0 to 1, read from hex pairs: in #FF000080 the first pair
    // FF gives 255/255 = 1, and the last pair 80 gives the alpha 128/255, about 0.502.
    const Vec& tint = *field("tint").Get<Vec>();
    EXPECT_EQ(tint.v[0], 1.f);
    EXPECT_NEAR(tint.v[3], 128.f / 255.f, 1e-6);
    const auto& curve = *field("curve").Get<engine::anim::AnimationCurve>();
    EXPECT_EQ(curve.Keys().size(), 2u);
    // A key is written with two or four numbers. In [1, 1, 2, 0] the third is the incoming
    // tangent, 2; the table below shows that three numbers are refused.
    EXPECT_EQ(curve.Keys()[1].inTangent, 2.f);
    EXPECT_EQ(curve.postWrapMode, engine::anim::WrapMode::Loop);
    EXPECT_EQ(field("target").Get<ObjectRef>()->id, "button");
    EXPECT_EQ(field("clip").Get<AssetRef>()->path, "Audio/BGM/music_loading");
    EXPECT_EQ(field("sprite").Get<SpriteRef>()->sprite, "bar");
    const EventValue& ev = *field("onClick").Get<EventValue>();
    ASSERT_EQ(ev.calls.size(), 2u);
    // The argument is held as a sequence that is empty when the call has none, as for Close in the
    // next check.
    EXPECT_EQ(*ev.calls[0].argument.at(0).Get<std::string>(), "hi");
    EXPECT_TRUE(ev.calls[1].argument.empty());
    const auto& states = *field("states").Get<Value::List>();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(*states[0].Get<StructValue>()->Find("length")->Get<double>(), 0.5);
    // A member the file leaves out is absent from the record, not filled with a default, so code
    // that reads records has to handle null.
    EXPECT_EQ(states[1].Get<StructValue>()->Find("length"), nullptr);
}

// Each case edits the good file (replacing one text) and names the path and problem expected.
TEST(ContentDocument, BadFilesNameFilePathAndProblem) {
    // An empty "to" deletes the text, and an empty path means that no path is expected. Some edits
    // break more than one rule: renaming the id "button" to "panel" also leaves both refs to
    // "button" dangling, yet the duplicate id is the error expected. The 1e39 case is a valid
    // double but lies above the largest float, about 3.4e38.
    struct Case {
        const char* what;
        std::string from, to;
        const char* path;
        const char* problem;
    } cases[] = {
        {"unknown type", "\"type\": \"test.Other\", \"enabled\"", "\"type\": \"test.Missing\", \"enabled\"",
         "/root/children/0/children/0/components/0/type", "unknown component type \"test.Missing\""},
        {"unknown field", "\"amount\":", "\"amont\":", "/root/components/0/fields/amont", "has no field \"amont\""},
        {"wrong kind", "\"count\": 3", "\"count\": \"3\"", "/root/components/0/fields/count", "expected an integer"},
        {"fractional int", "\"count\": 3", "\"count\": 3.5", "/root/components/0/fields/count", "expected an integer"},
        {"short vector", "[-357, 0, 0]", "[-357, 0]", "/root/components/0/fields/offset", "array of 3 numbers"},
        {"bad colour", "#FF000080", "#FF00008G", "/root/components/0/fields/tint", "non-hex"},
        {"bad wrap", "\"loop\"", "\"bounce\"", "/root/components/0/fields/curve/postWrap", "wrap mode"},
        {"bad key", "[1, 1, 2, 0]", "[1, 1, 2]", "/root/components/0/fields/curve/keys/1", "a key is"},
        {"dangling ref", "{\"ref\": \"button\"}", "{\"ref\": \"nobody\"}", "/root/components/0/fields/target/ref",
         "no object of this file has"},
        {"ref to missing component", "\"component\": \"test.Other\"}", "\"component\": \"test.Widget\"}",
         "/root/components/0/fields/peer", "has no component of type \"test.Widget\""},
        {"unknown method", "\"method\": \"Close\"", "\"method\": \"Open\"", "/root/components/0/fields/onClick/1/method",
         "has no method \"Open\""},
        {"missing argument", ", \"argument\": \"hi\"", "", "/root/components/0/fields/onClick/0",
         "needs an \"argument\""},
        {"argument kind", "\"argument\": \"hi\"", "\"argument\": 5", "/root/components/0/fields/onClick/0/argument",
         "must be a string"},
        {"duplicate id", "\"id\": \"button\"", "\"id\": \"panel\"", "/root/children/0/children/0/id",
         "already used at /root/id"},
        {"missing name", "\"name\": \"Fill Area\", ", "", "/root/children/0", "missing \"name\""},
        {"slash in name", "\"Fill Area\"", "\"Fill/Area\"", "/root/children/0/name", "contains '/'"},
        {"unknown object key", "\"tag\": \"UI\"", "\"tags\": \"UI\"", "/root/tags", "unknown object key"},
        {"layer range", "\"layer\": 5", "\"layer\": 99", "/root/layer", "layer must be 0..31"},
        {"wrong format", "quorbel-template", "quorbel-scene", "/root", "\"objects\""},
        {"future version", "\"version\": 1", "\"version\": 2", "/version", "unsupported version 2"},
        {"record member", "\"length\": 0.5", "\"lenght\": 0.5", "/root/components/0/fields/states/0/lenght",
         "no member \"lenght\""},
        {"struct kind", "{\"name\": \"out\"}", "\"out\"", "/root/components/0/fields/states/1", "expected a record"},
        {"syntax", "\"on\": true,", "\"on\": true,,", "", "invalid JSON: parse error at line 9"},
        {"huge number", "\"amount\": 0.25", "\"amount\": 1e39", "/root/components/0/fields/amount", "out of range"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that edits do not pile up.
        std::string text = kGood;
        auto pos = text.find(c.from);
        // Stops the test if the good file has changed and the text to replace is no longer there;
        // otherwise the case would have no edit to test.
        ASSERT_NE(pos, std::string::npos) << c.what;
        text.replace(pos, c.from.size(), c.to);
        const std::string err = ErrorOf(text);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error begins with the file name.
        EXPECT_EQ(err.rfind("content/ui/Panel.json", 0), 0u) << c.what << ": " << err;
        // Only the syntax case has no path: when the JSON does not parse there is no tree to point
        // into.
        if (*c.path) {
            // The colon ends the path, so an error at a deeper place does not pass for its parent:
            // .../onClick/0/argument is not accepted where .../onClick/0 is expected.
            EXPECT_NE(err.find(std::string("at ") + c.path + ":"), std::string::npos) << c.what << ": " << err;
        }
        EXPECT_NE(err.find(c.problem), std::string::npos) << c.what << ": " << err;
    }
}

TEST(ContentDocument, UnknownTypesCanBeDowngradedToWarnings) {
    std::string text = kGood;
    // The 31 is the length of the text searched for and has to change with it. The type name
    // inside "peer" is a separate match and stays as it was.
    text.replace(text.find("\"type\": \"test.Other\", \"enabled\""), 31, "\"type\": \"sys.Later\", \"enabled\"");
    // The component ref to test.Other on "button" now dangles: that stays an error even when
    // unknown types only warn, because the field's type is known.
    ReadOptions warn;
    warn.unknownTypes = UnknownTypes::Warn;
    EXPECT_NE(ErrorOf(text, warn).find("has no component of type"), std::string::npos);
    // With the dangling reference gone, the unknown type is the only problem left, so the read can
    // succeed with a single warning.
    text.replace(text.find("\"peer\": {\"ref\": \"button\", \"component\": \"test.Other\"},"), 55, "");
    TestSchema schema;
    ReadResult r = TryReadDocument(text, "Panel.json", schema, warn);
    ASSERT_TRUE(r.document) << r.error;
    ASSERT_EQ(r.document->warnings.size(), 1u);
    EXPECT_NE(r.document->warnings[0].find("unknown component type \"sys.Later\" skipped"), std::string::npos);
    // Although the warning says skipped, the component keeps its place in the list and is marked
    // as not known, so code walking the components has to check that flag.
    EXPECT_FALSE(FindById(*r.document, "button")->components[0].known);
    // The same text with default options is still refused, so the leniency has to be asked for.
    EXPECT_NE(ErrorOf(text).find("unknown component type \"sys.Later\""), std::string::npos);
}

TEST(ContentDocument, EveryTruncationIsAnErrorNotACrash) {
    const std::string good = kGood;
    // Starts with the empty file and stops one byte short of the whole. Cutting by bytes also
    // splits the multi-byte characters of the label, so broken UTF-8 is covered too.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const std::string err = ErrorOf(good.substr(0, n));
        ASSERT_FALSE(err.empty()) << "prefix of " << n << " bytes was accepted";
        ASSERT_EQ(err.rfind("content/ui/Panel.json", 0), 0u) << err;
    }
    // The whole text is accepted, which shows that the errors above come from the cuts and not
    // from the file itself.
    EXPECT_EQ(ErrorOf(good), "");
}

TEST(ContentDocument, HostileNestingAndSizesAreRefused) {
    // JSON nesting beyond the parser's limit.
    std::string deep = "{\"format\": \"quorbel-scene\", \"version\": 1, \"objects\": " +
                       std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_NE(ErrorOf(deep).find("nested deeper than"), std::string::npos);
    // Object nesting within the JSON limit but beyond the object limit.
    std::string objects = "{\"format\": \"quorbel-template\", \"version\": 1, \"root\": ";
    // Each round opens an object and an array, two JSON levels for one object level. The parser's
    // own limit must therefore stay above about twice kMaxObjectDepth, or its message would appear
    // in place of the one expected here.
    for (int i = 0; i < kMaxObjectDepth + 2; ++i) objects += "{\"name\": \"n\", \"children\": [";
    objects += "{\"name\": \"leaf\"}";
    for (int i = 0; i < kMaxObjectDepth + 2; ++i) objects += "]}";
    objects += "}";
    EXPECT_NE(ErrorOf(objects).find("objects nested deeper than"), std::string::npos);
    EXPECT_NE(ErrorOf("").find("file is empty"), std::string::npos);
    EXPECT_NE(ErrorOf("[1, 2]").find("must hold a JSON object"), std::string::npos);
    EXPECT_NE(ErrorOf("{\"format\": \"quorbel-scene\", \"version\": 1, \"objects\": [], \"x\": 1}")
                  .find("unknown key \"x\""), std::string::npos);
    // The byte FF never occurs in valid UTF-8, so the text is refused as JSON before its keys
    // matter.
    EXPECT_NE(ErrorOf(std::string("{\"a\": \"\xff\"}")).find("invalid JSON"), std::string::npos);
}
