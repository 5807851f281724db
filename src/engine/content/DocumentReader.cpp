// Reads scene and template files (JSON) into Documents. Every check names the JSON path of the
// value at fault. Sections:
//   [1] JSON parsing with limits      [2] value decoding by field kind
//   [3] objects and components        [4] reference checks   [5] entry points
// Invariant: nothing here trusts a count or a nesting level from the file; the JSON parser runs
// with a depth limit, the object walk with its own, and lists with an item limit.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/content/Document.h"

namespace engine::content {

using json = nlohmann::json;

// Turns the bytes of a JSON scene or template file into a Document, or throws a ContentError at
// the first fault found. ReadDocument parses the text into a JSON tree; a Reader made for that one
// file then checks the header and walks objects, components and field values, asking the Schema
// which types, fields and methods may appear. During the walk it collects ids, component types and
// references, and CheckRefs compares them once the tree is complete, so a reference may name a
// later object. TryReadDocument takes the same route but returns errors as text.
const char* FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vector2: return "vector2";
    case FieldKind::Vector3: return "vector3";
    case FieldKind::Vector4: return "vector4";
    case FieldKind::Color: return "color";
    case FieldKind::Curve: return "curve";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::AssetRef: return "asset reference";
    case FieldKind::SpriteRef: return "sprite reference";
    case FieldKind::Event: return "event";
    case FieldKind::List: return "list";
    case FieldKind::Struct: return "record";
    }
    // Reached only by a value outside the cases above; messages still get printable text.
    return "?";
}

// Sets the kind alone, which is enough for kinds without further structure. A List made this way
// has no element schema, and Decode refuses it.
FieldSchemaPtr FieldSchema::Of(FieldKind kind) {
    auto s = std::make_shared<FieldSchema>();
    s->kind = kind;
    return s;
}

// An enumeration is a String schema with a list of allowed texts. An empty list lifts the
// restriction, so it accepts any string.
FieldSchemaPtr FieldSchema::EnumOf(std::vector<std::string> values) {
    auto s = std::make_shared<FieldSchema>();
    s->kind = FieldKind::String;
    s->enumValues = std::move(values);
    return s;
}

FieldSchemaPtr FieldSchema::ListOf(FieldSchemaPtr element) {
    auto s = std::make_shared<FieldSchema>();
    s->kind = FieldKind::List;
    s->element = std::move(element);
    return s;
}

FieldSchemaPtr FieldSchema::StructOf(std::vector<StructMemberSchema> members) {
    auto s = std::make_shared<FieldSchema>();
    s->kind = FieldKind::Struct;
    s->members = std::move(members);
    return s;
}

// Returns a pointer owned by the member's schema, valid while this schema lives. A member stored
// with a null schema looks the same to callers as an unknown name.
const FieldSchema* FieldSchema::Member(std::string_view name) const {
    for (const StructMemberSchema& m : members)
        if (m.name == name) return m.schema.get();
    return nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------------
// [1] JSON parsing with limits
// ---------------------------------------------------------------------------------------------

struct DepthExceeded {};

// JSON pointers use '/' between steps and '~' as the escape sign, so both must be replaced inside
// a key: "a/b~c" becomes "a~1b~0c". Working character by character keeps an inserted '~' from
// being escaped again.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Adds one step to a JSON pointer: "/objects/0" and "name" give "/objects/0/name". Keys come from
// the file, so they need escaping; the index overload below produces digits only.
std::string Join(const std::string& path, std::string_view key) { return path + "/" + Escape(key); }
std::string Join(const std::string& path, std::size_t index) {
    return path + "/" + std::to_string(index);
}

// The three numeric storage types share one text, since the difference means nothing to an author.
const char* TypeName(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "an unsupported value";
    }
}

// Size and emptiness are checked before the parser runs, so its work is bounded by the input
// limit. 32u << 20 is 33,554,432 bytes, and a file of exactly that size still passes.
json ParseJson(std::string_view bytes, const std::string& file) {
    if (bytes.size() > kMaxContentFileBytes)
        throw ContentError(file, "", "file is " + std::to_string(bytes.size()) +
                                         " bytes, more than the limit of " +
                                         std::to_string(kMaxContentFileBytes));
    if (bytes.empty()) throw ContentError(file, "", "file is empty");
    // Throwing from the callback ends the parse at once. Returning false would only discard the
    // current value and let the parser go on through the nested input.
    json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxJsonDepth) throw DepthExceeded{};
        return true;
    };
    try {
        return json::parse(bytes.begin(), bytes.end(), limit, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const DepthExceeded&) {
        throw ContentError(file, "", "JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                                         " levels");
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so this handler has to stand before the
        // general one below or it would never run.
        std::string msg = e.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " prefix: the rest says line and column.
        if (auto p = msg.find("] "); p != std::string::npos && msg.rfind("[json.", 0) == 0)
            msg = msg.substr(p + 2);
        throw ContentError(file, "", "invalid JSON: " + msg);
    } catch (const json::exception& e) {
        // Takes the library's other errors, such as a number literal too large for a double.
        throw ContentError(file, "", std::string("invalid JSON: ") + e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// [2] value decoding by field kind
// ---------------------------------------------------------------------------------------------

struct PendingRef {
    // Noted while decoding and settled in CheckRefs, because the target may be declared further
    // down the file.
    std::string id;
    std::string type;  // component type for ComponentRef; empty for ObjectRef
    // Where a failed check is reported; by then the JSON value itself is no longer at hand.
    std::string path;
};

struct PendingCall {
    PersistentCall call;
    std::string path;
};

// Holds the state of reading one file. Counts, ids, references and warnings pile up and are not
// reset, so use a new Reader for each document. The schema and options are held by reference and
// must outlive it.
class Reader {
public:
    Reader(std::string file, const Schema& schema, const ReadOptions& options)
        : file_(std::move(file)), schema_(schema), options_(options) {}

    Document Read(const json& root);

private:
    // The [[noreturn]] mark lets functions that return a value end in a Fail call without a dummy
    // return, so Fail must keep throwing on every path.
    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw ContentError(file_, path, problem);
    }

    // A missing key has no location of its own, so the error names the object that should contain
    // it. The returned reference points into the JSON tree and lives as long as the tree does.
    const json& Require(const json& obj, const char* key, const std::string& path) const {
        auto it = obj.find(key);
        if (it == obj.end()) Fail(path, std::string("missing \"") + key + "\"");
        return *it;
    }

    // `what` is the subject of the error sentence; callers pass a key with its quotes, giving
    // texts like "\"name\" must be a string, not a number".
    std::string String(const json& j, const std::string& path, const char* what) const {
        if (!j.is_string()) Fail(path, std::string(what) + " must be a string, not " + TypeName(j));
        return j.get<std::string>();
    }

    float Number(const json& j, const std::string& path) const {
        if (!j.is_number()) Fail(path, std::string("expected a number, not ") + TypeName(j));
        double d = j.get<double>();
        // The bound lies just below the largest float, about 3.4028e38, so the cast cannot
        // overflow. 1e39 is a valid double but is refused here.
        if (!std::isfinite(d) || std::fabs(d) > 3.4e38) Fail(path, "number out of range");
        return static_cast<float>(d);
    }

    std::int64_t Integer(const json& j, const std::string& path) const {
        if (j.is_number_integer()) return j.get<std::int64_t>();
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX)) Fail(path, "integer out of range");
            return static_cast<std::int64_t>(u);
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // A number written as a float is accepted when it is whole: 3.0 and 3e2 pass, 3.5 does
            // not. The bound stays below 2^53, about 9.007e15, where a double still holds every
            // integer exactly, so the cast loses nothing.
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
                Fail(path, "expected an integer, not " + j.dump());
            return static_cast<std::int64_t>(d);
        }
        Fail(path, std::string("expected an integer, not ") + TypeName(j));
    }

    // The count must match exactly; two numbers for a three-part vector are refused, not padded.
    // Callers pass 2, 3 or 4 for `n`, and a bad component is reported with its own index in the
    // path.
    Vec Vector(const json& j, int n, const std::string& path) const {
        if (!j.is_array() || static_cast<int>(j.size()) != n)
            Fail(path, "expected an array of " + std::to_string(n) + " numbers, not " +
                           (j.is_array() ? "an array of " + std::to_string(j.size())
                                         : std::string(TypeName(j))));
        Vec v;
        v.size = n;
        for (int i = 0; i < n; ++i) v.v[i] = Number(j[i], Join(path, static_cast<std::size_t>(i)));
        return v;
    }

    // Returns -1 for anything that is not a hex digit, which the caller must test before combining
    // two digits.
    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    Vec Color(const json& j, const std::string& path) const {
        Vec c;
        c.size = 4;
        // Alpha starts opaque, so "#RRGGBB" and three-number arrays need not mention it; a fourth
        // component overwrites it.
        c.v[3] = 1.f;
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            // The length test comes first, so s[0] is never read from an empty string.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
                Fail(path, "colour text must be \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + s + "\"");
            // Takes two digits at a time from i = 1, 3, 5 and perhaps 7, which (i - 1) / 2 maps to
            // components 0 to 3. "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with
            // alpha left at 1.
            for (std::size_t i = 1; i + 1 < s.size(); i += 2) {
                int hi = Hex(s[i]), lo = Hex(s[i + 1]);
                if (hi < 0 || lo < 0) Fail(path, "colour \"" + s + "\" has a non-hex digit");
                c.v[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
            }
            return c;
        }
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            // Array components are stored as written, without the division by 255 that hex text
            // gets: half red is 0.5, not 128.
            for (std::size_t i = 0; i < j.size(); ++i) c.v[i] = Number(j[i], Join(path, i));
            return c;
        }
        Fail(path, std::string("expected a colour (\"#RRGGBBAA\" or [r, g, b, a]), not ") +
                       TypeName(j));
    }

    // A missing key means clamp, but a key that is present must hold one of the three exact,
    // lower-case texts.
    anim::WrapMode Wrap(const json& obj, const char* key, const std::string& path) const {
        auto it = obj.find(key);
        if (it == obj.end()) return anim::WrapMode::Clamp;
        std::string s = String(*it, Join(path, key), key);
        if (s == "clamp") return anim::WrapMode::Clamp;
        if (s == "loop") return anim::WrapMode::Loop;
        if (s == "pingpong") return anim::WrapMode::PingPong;
        Fail(Join(path, key), "wrap mode must be \"clamp\", \"loop\" or \"pingpong\", not \"" + s +
                                  "\"");
    }

    // JSON has no literal for infinity, so infinite tangents are spelled as strings. Number would
    // refuse a non-finite value, which is why these two texts are handled before it.
    float Tangent(const json& j, const std::string& path) const {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s == "inf") return INFINITY;
            if (s == "-inf") return -INFINITY;
            Fail(path, "tangent must be a number, \"inf\" or \"-inf\"");
        }
        return Number(j, path);
    }

    // Accepts each key in a short array form or a longer object form, and one curve may mix them.
    // Keys are passed to the curve in file order, and an empty array is accepted.
    anim::AnimationCurve Curve(const json& j, const std::string& path) const {
        if (!j.is_object()) Fail(path, std::string("expected a curve object, not ") + TypeName(j));
        const json& keys = Require(j, "keys", path);
        const std::string kp = Join(path, "keys");
        if (!keys.is_array()) Fail(kp, "\"keys\" must be an array");
        if (keys.size() > kMaxListItems) Fail(kp, "too many keys");
        std::vector<anim::Keyframe> out;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const json& k = keys[i];
            const std::string p = Join(kp, i);
            anim::Keyframe key;
            if (k.is_array()) {
                // Three numbers are refused because a lone tangent would not say which side it
                // belongs to. With two, the tangents keep the Keyframe defaults.
                if (k.size() != 2 && k.size() != 4)
                    Fail(p, "a key is [time, value] or [time, value, inTangent, outTangent]");
                key.time = Number(k[0], Join(p, std::size_t{0}));
                key.value = Number(k[1], Join(p, std::size_t{1}));
                if (k.size() == 4) {
                    key.inTangent = Tangent(k[2], Join(p, std::size_t{2}));
                    key.outTangent = Tangent(k[3], Join(p, std::size_t{3}));
                }
            } else if (k.is_object()) {
                key.time = Number(Require(k, "time", p), Join(p, "time"));
                key.value = Number(Require(k, "value", p), Join(p, "value"));
                // The contains test is required: operator[] on a const JSON object must not be
                // used with an absent key.
                if (k.contains("inTangent")) key.inTangent = Tangent(k["inTangent"], Join(p, "inTangent"));
                if (k.contains("outTangent")) key.outTangent = Tangent(k["outTangent"], Join(p, "outTangent"));
            } else {
                Fail(p, std::string("a key must be an array or an object, not ") + TypeName(k));
            }
            out.push_back(key);
        }
        anim::AnimationCurve curve(std::move(out));
        curve.preWrapMode = Wrap(j, "preWrap", path);
        curve.postWrapMode = Wrap(j, "postWrap", path);
        return curve;
    }

    // Null gives an empty reference, a string gives a path without a bundle, and an object may
    // name both. Other keys are not refused, which lets the SpriteRef case read "sprite" from the
    // same object. Whether the asset exists is not checked here.
    AssetRef Asset(const json& j, const std::string& path) const {
        AssetRef a;
        if (j.is_null()) return a;
        if (j.is_string()) {
            a.path = j.get<std::string>();
            return a;
        }
        if (!j.is_object()) Fail(path, std::string("expected an asset path or object, not ") + TypeName(j));
        a.path = String(Require(j, "asset", path), Join(path, "asset"), "\"asset\"");
        if (auto it = j.find("bundle"); it != j.end())
            a.bundle = String(*it, Join(path, "bundle"), "\"bundle\"");
        return a;
    }

    // Checks one JSON value against its schema and stores it as the C++ type that belongs to the
    // kind. Lists and records call back into it for each item or member, so a fault deep inside is
    // reported with the full path. References are also queued for CheckRefs.
    Value Decode(const json& j, const FieldSchema& schema, const std::string& path, int depth = 0) {
        // Depth grows by one for each list or record level the schema describes, so a schema that
        // contains itself cannot recurse without end. Depth 16 is still decoded; 17 fails.
        if (depth > 16) Fail(path, "field schema nested too deeply");
        Value v;
        const FieldKind kind = schema.kind;
        v.kind = kind;
        switch (kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) Fail(path, std::string("expected true or false, not ") + TypeName(j));
            v.data = j.get<bool>();
            break;
        case FieldKind::Int: v.data = Integer(j, path); break;
        // The value passes through float first, so the stored double carries float rounding: 0.1
        // is kept as about 0.1000000015.
        case FieldKind::Float: v.data = static_cast<double>(Number(j, path)); break;
        case FieldKind::String: {
            std::string text = String(j, path, "value");
            if (!schema.enumValues.empty()) {
                bool ok = false;
                std::string allowed;
                // The loop runs on after a match because it also builds the list of allowed texts
                // for the error message.
                for (const std::string& e : schema.enumValues) {
                    ok = ok || e == text;
                    allowed += (allowed.empty() ? "\"" : ", \"") + e + "\"";
                }
                if (!ok) Fail(path, "\"" + text + "\" is not one of " + allowed);
            }
            v.data = std::move(text);
            break;
        }
        case FieldKind::Vector2: v.data = Vector(j, 2, path); break;
        case FieldKind::Vector3: v.data = Vector(j, 3, path); break;
        case FieldKind::Vector4: v.data = Vector(j, 4, path); break;
        case FieldKind::Color: v.data = Color(j, path); break;
        case FieldKind::Curve: v.data = Curve(j, path); break;
        case FieldKind::ObjectRef: {
            ObjectRef r;
            // Null is a valid "no object" value; it leaves the id empty and queues nothing to
            // check.
            if (!j.is_null()) {
                if (!j.is_object()) Fail(path, std::string("expected {\"ref\": id} or null, not ") + TypeName(j));
                r.id = String(Require(j, "ref", path), Join(path, "ref"), "\"ref\"");
                // The empty type tells CheckRefs to test only that the id exists.
                refs_.push_back({r.id, "", Join(path, "ref")});
            }
            v.data = r;
            break;
        }
        case FieldKind::ComponentRef: {
            ComponentRef r;
            if (!j.is_null()) {
                if (!j.is_object())
                    Fail(path, std::string("expected {\"ref\": id, \"component\": type} or null, not ") + TypeName(j));
                r.objectId = String(Require(j, "ref", path), Join(path, "ref"), "\"ref\"");
                r.type = String(Require(j, "component", path), Join(path, "component"), "\"component\"");
                // Reported at the whole value, not at "ref", because either the id or the
                // component type may turn out to be wrong.
                refs_.push_back({r.objectId, r.type, path});
            }
            v.data = r;
            break;
        }
        case FieldKind::AssetRef: v.data = Asset(j, path); break;
        case FieldKind::SpriteRef: {
            SpriteRef s;
            s.asset = Asset(j, path);
            // Only the object form can carry a sprite name; a plain path or null leaves it empty.
            if (j.is_object())
                if (auto it = j.find("sprite"); it != j.end())
                    s.sprite = String(*it, Join(path, "sprite"), "\"sprite\"");
            v.data = s;
            break;
        }
        case FieldKind::Event: v.data = Event(j, path); break;
        case FieldKind::List: {
            if (!j.is_array()) Fail(path, std::string("expected an array, not ") + TypeName(j));
            if (j.size() > kMaxListItems) Fail(path, "list has more than " + std::to_string(kMaxListItems) + " items");
            // Guards the dereference below. It points to a mistake in the registered schema, not
            // in the file, and applies to an empty array as well.
            if (!schema.element) Fail(path, "list field has no element schema");
            Value::List items;
            // The item limit was checked above, so the size of this reservation is bounded.
            items.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i)
                items.push_back(Decode(j[i], *schema.element, Join(path, i), depth + 1));
            v.data = std::move(items);
            break;
        }
        case FieldKind::Struct: {
            if (!j.is_object()) Fail(path, std::string("expected a record (JSON object), not ") + TypeName(j));
            StructValue sv;
            // nlohmann::json keeps object keys sorted, so members arrive in key order. Members the
            // file leaves out are simply absent from the result; nothing is filled in for them.
            for (auto it = j.begin(); it != j.end(); ++it) {
                const FieldSchema* ms = schema.Member(it.key());
                if (!ms) Fail(Join(path, it.key()), "record has no member \"" + it.key() + "\"");
                sv.members.push_back({it.key(), Decode(it.value(), *ms, Join(path, it.key()), depth + 1)});
            }
            v.data = std::move(sv);
            break;
        }
        }
        return v;
    }

    // Decodes the calls of one event, checking component type, method and argument against the
    // schema. The target id is only queued, since its object may not have been read yet.
    EventValue Event(const json& j, const std::string& path) {
        if (!j.is_array()) Fail(path, std::string("an event is an array of calls, not ") + TypeName(j));
        if (j.size() > kMaxListItems) Fail(path, "too many calls");
        EventValue ev;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const json& c = j[i];
            const std::string p = Join(path, i);
            if (!c.is_object()) Fail(p, std::string("a call must be an object, not ") + TypeName(c));
            PersistentCall call;
            call.jsonPath = p;
            call.target = String(Require(c, "target", p), Join(p, "target"), "\"target\"");
            call.component = String(Require(c, "component", p), Join(p, "component"), "\"component\"");
            call.method = String(Require(c, "method", p), Join(p, "method"), "\"method\"");
            const MethodSchema* m = schema_.FindMethod(call.component, call.method);
            // `m` is null for an unknown type as well as for an unknown method, so the type is
            // tested first to give the right message.
            if (!schema_.HasType(call.component)) {
                if (options_.unknownTypes == UnknownTypes::Error)
                    Fail(Join(p, "component"), "unknown component type \"" + call.component + "\"");
                warnings_.push_back(ContentError::Format(file_, p, "call to unknown component type \"" +
                                                                     call.component + "\" dropped"));
                // Skips the call before its target is queued, so a dropped call cannot cause a
                // reference error later.
                continue;
            }
            if (!m)
                Fail(Join(p, "method"), "component type \"" + call.component + "\" has no method \"" +
                                            call.method + "\"");
            auto arg = c.find("argument");
            // The argument must be present exactly when the method takes one. The call's argument
            // list therefore ends up with one value or none.
            if (m->takesArgument) {
                if (arg == c.end()) Fail(p, "method \"" + call.method + "\" needs an \"argument\"");
                // The method schema stores just a kind, so a temporary field schema is made for
                // Decode; it lives until the full expression ends.
                call.argument.push_back(Decode(*arg, *FieldSchema::Of(m->argumentKind), Join(p, "argument")));
            } else if (arg != c.end()) {
                Fail(Join(p, "argument"), "method \"" + call.method + "\" takes no argument");
            }
            // Carries the component type too, so CheckRefs verifies that the target has the
            // component whose method is called, not just that the object exists.
            refs_.push_back({call.target, call.component, Join(p, "target")});
            ev.calls.push_back(std::move(call));
        }
        return ev;
    }

    // -----------------------------------------------------------------------------------------
    // [3] objects and components
    // -----------------------------------------------------------------------------------------

    ComponentDesc Component(const json& j, const std::string& path) {
        if (!j.is_object()) Fail(path, std::string("a component must be an object, not ") + TypeName(j));
        ComponentDesc c;
        c.jsonPath = path;
        c.type = String(Require(j, "type", path), Join(path, "type"), "\"type\"");
        if (c.type.empty()) Fail(Join(path, "type"), "component type is empty");
        // Runs before the type is looked up, so a misspelled key is refused even on a component
        // that would only be skipped with a warning.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                Fail(Join(path, it.key()), "unknown component key \"" + it.key() + "\"");
        if (auto it = j.find("enabled"); it != j.end()) {
            if (!it->is_boolean()) Fail(Join(path, "enabled"), "\"enabled\" must be true or false");
            c.enabled = it->get<bool>();
        }
        if (!schema_.HasType(c.type)) {
            if (options_.unknownTypes == UnknownTypes::Error)
                Fail(Join(path, "type"), "unknown component type \"" + c.type + "\"");
            // Returned without its fields, because there is no schema to decode them with.
            // References inside them are not queued either.
            c.known = false;
            warnings_.push_back(ContentError::Format(file_, Join(path, "type"),
                                                     "unknown component type \"" + c.type +
                                                         "\" skipped"));
            return c;
        }
        if (auto it = j.find("fields"); it != j.end()) {
            const std::string fp = Join(path, "fields");
            if (!it->is_object()) Fail(fp, "\"fields\" must be an object");
            // Fields are visited in sorted key order, as nlohmann::json stores them, so c.fields
            // follows that order too. When several fields are bad, the alphabetically first one is
            // reported.
            for (auto f = it->begin(); f != it->end(); ++f) {
                const FieldSchema* fs = schema_.FindField(c.type, f.key());
                if (!fs)
                    Fail(Join(fp, f.key()), "component type \"" + c.type + "\" has no field \"" +
                                                f.key() + "\"");
                c.fields.emplace_back(f.key(), Decode(f.value(), *fs, Join(fp, f.key())));
            }
        }
        return c;
    }

    // Callers pass the field's current value as `def`, so an absent key keeps the struct's
    // default. A key that is present must hold a full vector; null does not count as absent.
    Vec OptVector(const json& obj, const char* key, int n, const std::string& path, Vec def) const {
        auto it = obj.find(key);
        if (it == obj.end()) return def;
        return Vector(*it, n, Join(path, key));
    }

    // Reads one object and, by recursion, its children. The object's id and component types are
    // recorded before the children are read, and the vectors keep the file's order of components
    // and children.
    ObjectDesc Object(const json& j, const std::string& path, int depth) {
        // Roots start at depth 1, so 64 levels are read and an object on the 65th fails. This
        // bounds the recursion separately from the JSON depth limit.
        if (depth > kMaxObjectDepth)
            Fail(path, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        // The counter covers the whole file, not one parent, so many small branches reach the same
        // limit as one long list.
        if (++objectCount_ > kMaxObjects)
            Fail(path, "more than " + std::to_string(kMaxObjects) + " objects");
        if (!j.is_object()) Fail(path, std::string("an object must be a JSON object, not ") + TypeName(j));
        static const std::set<std::string> kKeys = {"name", "id", "tag", "layer", "active",
                                                    "transform", "rect", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kKeys.count(it.key())) Fail(Join(path, it.key()), "unknown object key \"" + it.key() + "\"");
        ObjectDesc o;
        o.jsonPath = path;
        o.name = String(Require(j, "name", path), Join(path, "name"), "\"name\"");
        if (o.name.find('/') != std::string::npos)
            Fail(Join(path, "name"), "object name \"" + o.name + "\" contains '/', the path separator");
        if (auto it = j.find("id"); it != j.end()) {
            o.id = String(*it, Join(path, "id"), "\"id\"");
            // Since no object can declare an empty id, an empty "ref" or "target" also fails in
            // CheckRefs.
            if (o.id.empty()) Fail(Join(path, "id"), "id is empty");
            // emplace leaves an existing entry alone, so on a duplicate `pos` still points to the
            // first declaration, whose path goes into the message.
            auto [pos, fresh] = ids_.emplace(o.id, Join(path, "id"));
            if (!fresh) Fail(Join(path, "id"), "id \"" + o.id + "\" is already used at " + pos->second);
        }
        if (auto it = j.find("tag"); it != j.end()) o.tag = String(*it, Join(path, "tag"), "\"tag\"");
        if (auto it = j.find("layer"); it != j.end()) {
            auto l = Integer(*it, Join(path, "layer"));
            // Tested on the 64-bit value, before the cast to int, so a huge number cannot wrap
            // into the valid range.
            if (l < 0 || l > 31) Fail(Join(path, "layer"), "layer must be 0..31");
            o.layer = static_cast<int>(l);
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) Fail(Join(path, "active"), "\"active\" must be true or false");
            o.active = it->get<bool>();
        }
        if (auto it = j.find("transform"); it != j.end()) {
            const std::string tp = Join(path, "transform");
            if (!it->is_object()) Fail(tp, "\"transform\" must be an object");
            // Without this test a misspelled key such as "postion" would be ignored and the
            // default used in silence.
            for (auto k = it->begin(); k != it->end(); ++k)
                if (k.key() != "position" && k.key() != "rotation" && k.key() != "scale")
                    Fail(Join(tp, k.key()), "unknown transform key \"" + k.key() + "\"");
            o.transform.position = OptVector(*it, "position", 3, tp, o.transform.position);
            o.transform.rotation = OptVector(*it, "rotation", 3, tp, o.transform.rotation);
            o.transform.scale = OptVector(*it, "scale", 3, tp, o.transform.scale);
        }
        if (auto it = j.find("rect"); it != j.end()) {
            const std::string rp = Join(path, "rect");
            if (!it->is_object()) Fail(rp, "\"rect\" must be an object");
            static const std::set<std::string> kRect = {"anchorMin", "anchorMax", "pivot", "sizeDelta",
                                                        "anchoredPosition"};
            for (auto k = it->begin(); k != it->end(); ++k)
                if (!kRect.count(k.key())) Fail(Join(rp, k.key()), "unknown rect key \"" + k.key() + "\"");
            // Starts from the RectDesc defaults, so an empty "rect" object gives a 100 by 100
            // rectangle with anchors and pivot at 0.5.
            RectDesc r;
            r.anchorMin = OptVector(*it, "anchorMin", 2, rp, r.anchorMin);
            r.anchorMax = OptVector(*it, "anchorMax", 2, rp, r.anchorMax);
            r.pivot = OptVector(*it, "pivot", 2, rp, r.pivot);
            r.sizeDelta = OptVector(*it, "sizeDelta", 2, rp, r.sizeDelta);
            r.anchoredPosition = OptVector(*it, "anchoredPosition", 2, rp, r.anchoredPosition);
            o.rect = r;
        }
        // Every object has a transform; one with "rect" has a rectangle transform.
        std::vector<std::string> types{"engine.Transform"};
        // These names are listed although no component in the file declares them, so references
        // and event calls can target the transform. An object with "rect" answers to both names.
        if (o.rect) types.emplace_back("engine.RectTransform");
        if (auto it = j.find("components"); it != j.end()) {
            const std::string cp = Join(path, "components");
            if (!it->is_array()) Fail(cp, "\"components\" must be an array");
            if (it->size() > kMaxListItems) Fail(cp, "too many components");
            for (std::size_t i = 0; i < it->size(); ++i) {
                o.components.push_back(Component((*it)[i], Join(cp, i)));
                // A skipped component is not listed, so a component reference to it fails in
                // CheckRefs.
                if (o.components.back().known) types.push_back(o.components.back().type);
            }
        }
        // Objects without an id cannot be referenced and are left out. `types` is moved from here
        // and must not be used afterwards.
        if (!o.id.empty()) componentsById_[o.id] = std::move(types);
        if (auto it = j.find("children"); it != j.end()) {
            const std::string chp = Join(path, "children");
            if (!it->is_array()) Fail(chp, "\"children\" must be an array");
            for (std::size_t i = 0; i < it->size(); ++i)
                o.children.push_back(Object((*it)[i], Join(chp, i), depth + 1));
        }
        return o;
    }

    // -----------------------------------------------------------------------------------------
    // [4] reference checks
    // -----------------------------------------------------------------------------------------

    void CheckRefs() const {
        // Runs after the whole tree has been read, since only then are the ids and component types
        // complete. References are checked in the order they were queued, and the first bad one
        // ends the read.
        for (const PendingRef& r : refs_) {
            auto it = componentsById_.find(r.id);
            if (it == componentsById_.end())
                Fail(r.path, "reference to id \"" + r.id + "\", which no object of this file has");
            // An empty type marks an object reference, for which finding the id is enough.
            if (!r.type.empty()) {
                bool found = false;
                for (const auto& t : it->second) found = found || t == r.type;
                if (!found)
                    Fail(r.path, "object \"" + r.id + "\" has no component of type \"" + r.type + "\"");
            }
        }
    }

    std::string file_;
    const Schema& schema_;
    const ReadOptions& options_;
    std::size_t objectCount_ = 0;
    std::map<std::string, std::string> ids_;  // id -> path where it was declared
    // Component types per id, transform names included. Ids are unique, so each entry is written
    // once.
    std::map<std::string, std::vector<std::string>> componentsById_;
    std::vector<PendingRef> refs_;
    // Copied into the document at the end of Read, so they reach the caller only when the read
    // succeeds.
    std::vector<std::string> warnings_;
};

// Checks the header first: format decides the document kind, then the expected kind and the
// version are compared before objects are walked. A file of the wrong kind or version is thus
// reported as such, not by some fault inside it.
Document Reader::Read(const json& root) {
    if (!root.is_object()) Fail("", std::string("the file must hold a JSON object, not ") + TypeName(root));
    Document doc;
    doc.file = file_;
    const std::string format = String(Require(root, "format", ""), "/format", "\"format\"");
    if (format == kSceneFormat) doc.kind = DocumentKind::Scene;
    else if (format == kTemplateFormat) doc.kind = DocumentKind::Template;
    else
        Fail("/format", "format must be \"" + std::string(kSceneFormat) + "\" or \"" + kTemplateFormat +
                            "\", not \"" + format + "\"");
    if (options_.expect && *options_.expect != doc.kind)
        Fail("/format", std::string("expected a ") +
                            (*options_.expect == DocumentKind::Scene ? "scene" : "template") +
                            " file, found \"" + format + "\"");
    const json& version = Require(root, "version", "");
    // The type test protects the get call after it and also refuses 1.0 and "1"; only the JSON
    // integer 1 passes.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kFormatVersion)
        Fail("/version", "unsupported version " + version.dump() + " (this build reads version " +
                             std::to_string(kFormatVersion) + ")");
    // Both "objects" and "root" pass here, whatever the kind. The branches below refuse the wrong
    // one with a message that says which key belongs to the format.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "format" && it.key() != "version" && it.key() != "name" &&
            it.key() != "objects" && it.key() != "root")
            Fail("/" + Escape(it.key()), "unknown key \"" + it.key() + "\"");
    if (auto it = root.find("name"); it != root.end()) doc.name = String(*it, "/name", "\"name\"");
    if (doc.kind == DocumentKind::Scene) {
        if (root.contains("root")) Fail("/root", "a scene lists its objects under \"objects\"");
        const json& objects = Require(root, "objects", "");
        if (!objects.is_array()) Fail("/objects", "\"objects\" must be an array");
        // An empty array is accepted and gives a scene without roots.
        for (std::size_t i = 0; i < objects.size(); ++i)
            doc.roots.push_back(Object(objects[i], Join("/objects", i), 1));
    } else {
        if (root.contains("objects")) Fail("/objects", "a template has one \"root\" object");
        doc.roots.push_back(Object(Require(root, "root", ""), "/root", 1));
        // Only templates borrow a name from their root object; a scene without "name" keeps an
        // empty one.
        if (doc.name.empty()) doc.name = doc.roots.front().name;
    }
    // Has to come after every Object call, or references to objects declared later would be
    // refused.
    CheckRefs();
    doc.warnings = warnings_;
    return doc;
}

// Depth-first search that tests an object before its children. An empty `id` matches the first
// object that has none. The result points into the given vector and is valid only while that stays
// unchanged.
const ObjectDesc* FindIn(const std::vector<ObjectDesc>& objects, std::string_view id) {
    for (const ObjectDesc& o : objects) {
        if (o.id == id) return &o;
        if (const ObjectDesc* c = FindIn(o.children, id)) return c;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [5] entry points
// ---------------------------------------------------------------------------------------------

Document ReadDocument(std::string_view bytes, const std::string& file, const Schema& schema,
                      const ReadOptions& options) {
    // The tree is local to this call. The Document holds its own copies of the strings and values,
    // so nothing in it refers back to the JSON.
    json root = ParseJson(bytes, file);
    Reader reader(file, schema, options);
    return reader.Read(root);
}

ReadResult TryReadDocument(std::string_view bytes, const std::string& file, const Schema& schema,
                           const ReadOptions& options) noexcept {
    // The function is noexcept, so an exception that escaped it would end the program; hence the
    // handlers run from the specific types to std::exception, their common base.
    ReadResult r;
    try {
        r.document = ReadDocument(bytes, file, schema, options);
    } catch (const ContentError& e) {
        // The document stays empty on failure, which is how callers tell an error from a result.
        r.error = e.what();
    } catch (const std::bad_alloc&) {
        r.error = ContentError::Format(file, "", "out of memory while reading");
    } catch (const std::exception& e) {
        r.error = ContentError::Format(file, "", e.what());
    }
    return r;
}

// Reads in binary mode so that the measured size equals the number of bytes read, with no line-end
// translation on any platform.
std::string ReadContentFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path, "", "cannot open the file");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the position cannot be found; testing it here also keeps the unsigned
    // cast below from seeing a negative size.
    if (size < 0) throw ContentError(path, "", "cannot read the file");
    // Compared before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(size) > kMaxContentFileBytes)
        throw ContentError(path, "", "file is " + std::to_string(size) + " bytes, more than the limit of " +
                                         std::to_string(kMaxContentFileBytes));
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and gives an empty string. That is fine for a text asset, while
    // ParseJson refuses it. A short read counts as a failure.
    if (size > 0 && !in.read(bytes.data(), size)) throw ContentError(path, "", "cannot read the file");
    return bytes;
}

// Null when no object has the id; otherwise the pointer belongs to `doc` and must not outlive it.
const ObjectDesc* FindById(const Document& doc, std::string_view id) {
    return FindIn(doc.roots, id);
}

}  // namespace engine::content
