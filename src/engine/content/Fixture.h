// Fixture: builds scene and template files in code, for tests and tools, so a test states the
// tree it needs in a few lines instead of a JSON string:
//
//   auto f = content::Fixture::Template("Panel");
//   auto& btn = f.Root().Rect().Child("Button").Id("btn").Rect();
//   btn.Component("engine.ui.Button", {{"onClick", content::fx::Calls({{"panel", "x.Y", "Close"}})}});
//   content::Document doc = f.Read(registry);     // or f.Json() for the file text
//
// Values are JSON as the file format writes them; the helpers in fx:: spell references.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Document.h"

namespace engine::content {

namespace fx {
using Json = nlohmann::ordered_json;
inline Json Ref(const std::string& id) { return Json{{"ref", id}}; }
inline Json ComponentRef(const std::string& id, const std::string& type) { return Json{{"ref", id}, {"component", type}}; }
inline Json Asset(const std::string& path) { return Json(path); }
inline Json Vec(std::initializer_list<float> v) { return Json(std::vector<float>(v)); }
struct CallSpec {
    std::string target, component, method;
    Json argument = nullptr;
};
inline Json Calls(std::initializer_list<CallSpec> calls) {
    Json out = Json::array();
    for (const CallSpec& c : calls) {
        Json j{{"target", c.target}, {"component", c.component}, {"method", c.method}};
        if (!c.argument.is_null()) j["argument"] = c.argument;
        out.push_back(std::move(j));
    }
    return out;
}
}  // namespace fx

class Fixture {
public:
    class Object {
    public:
        Object& Id(std::string id) { json_["id"] = std::move(id); return *this; }
        Object& Tag(std::string tag) { json_["tag"] = std::move(tag); return *this; }
        Object& Layer(int layer) { json_["layer"] = layer; return *this; }
        Object& Active(bool active) { json_["active"] = active; return *this; }
        Object& Position(float x, float y, float z = 0) { json_["transform"]["position"] = {x, y, z}; return *this; }
        Object& Scale(float x, float y, float z = 1) { json_["transform"]["scale"] = {x, y, z}; return *this; }
        // A rectangle transform; defaults: centred anchors, 100 × 100.
        Object& Rect(float width = 100, float height = 100, float x = 0, float y = 0) {
            json_["rect"]["sizeDelta"] = {width, height};
            json_["rect"]["anchoredPosition"] = {x, y};
            return *this;
        }
        Object& Stretch() {  // anchors at the parent's corners, no offset
            json_["rect"]["anchorMin"] = {0, 0};
            json_["rect"]["anchorMax"] = {1, 1};
            json_["rect"]["sizeDelta"] = {0, 0};
            return *this;
        }
        Object& Component(const std::string& type,
                          std::initializer_list<std::pair<const std::string, fx::Json>> fields = {},
                          bool enabled = true) {
            fx::Json c{{"type", type}};
            if (!enabled) c["enabled"] = false;
            if (fields.size()) {
                fx::Json f = fx::Json::object();
                for (const auto& [k, v] : fields) f[k] = v;
                c["fields"] = std::move(f);
            }
            json_["components"].push_back(std::move(c));
            return *this;
        }
        // Adds a child and returns it (the builder keeps it; the reference stays valid).
        Object& Child(std::string name) {
            children_.emplace_back(std::move(name), this);
            return children_.back();
        }
        Object& Parent() { return parent_ ? *parent_ : *this; }

        Object(std::string name, Object* parent) : parent_(parent) { json_["name"] = std::move(name); }
        fx::Json ToJson() const {
            fx::Json j = json_;
            for (const Object& c : children_) j["children"].push_back(c.ToJson());
            return j;
        }

    private:
        fx::Json json_ = fx::Json::object();
        std::list<Object> children_;
        Object* parent_;
    };

    static Fixture Template(std::string rootName) {
        Fixture f(DocumentKind::Template);
        f.objects_.emplace_back(std::move(rootName), nullptr);
        return f;
    }
    static Fixture Scene(std::string name) {
        Fixture f(DocumentKind::Scene);
        f.name_ = std::move(name);
        return f;
    }

    // The template's root.
    Object& Root() { return objects_.front(); }
    // A root object of a scene.
    Object& Add(std::string name) {
        objects_.emplace_back(std::move(name), nullptr);
        return objects_.back();
    }

    std::string Json() const {
        fx::Json j{{"format", kind_ == DocumentKind::Scene ? kSceneFormat : kTemplateFormat}, {"version", kFormatVersion}};
        if (!name_.empty()) j["name"] = name_;
        if (kind_ == DocumentKind::Template) {
            j["root"] = objects_.front().ToJson();
        } else {
            j["objects"] = fx::Json::array();
            for (const Object& o : objects_) j["objects"].push_back(o.ToJson());
        }
        return j.dump(2);
    }
    Document Read(const Schema& schema, const std::string& file = "fixture.json") const {
        return ReadDocument(Json(), file, schema);
    }

private:
    explicit Fixture(DocumentKind k) : kind_(k) {}
    DocumentKind kind_;
    std::string name_;
    std::list<Object> objects_;
};

}  // namespace engine::content
