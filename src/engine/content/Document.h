// Document: a scene or template file read into plain data: the object tree with names, ids,
// transforms and components whose field values are typed Values. Reading checks everything a file
// can get wrong (syntax, structure, sizes, unknown types and fields, value kinds, references to
// ids that do not exist) and reports the first fault as a ContentError naming file and JSON path.
// No engine objects are made here; see SceneLoader for that. Safe on untrusted bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/Value.h"

namespace engine::content {

// What a reader needs to know about component types: implemented by ComponentRegistry.
struct FieldSchema;
using FieldSchemaPtr = std::shared_ptr<const FieldSchema>;

struct StructMemberSchema {
    std::string name;
    FieldSchemaPtr schema;
};

struct FieldSchema {
    FieldKind kind = FieldKind::Float;
    FieldSchemaPtr element;                   // List: the schema of every item
    std::vector<StructMemberSchema> members;  // Struct: the members a record may have
    std::vector<std::string> enumValues;      // String: when not empty, the only texts allowed

    static FieldSchemaPtr Of(FieldKind kind);
    static FieldSchemaPtr EnumOf(std::vector<std::string> values);
    static FieldSchemaPtr ListOf(FieldSchemaPtr element);
    static FieldSchemaPtr StructOf(std::vector<StructMemberSchema> members);
    const FieldSchema* Member(std::string_view name) const;
};

struct MethodSchema {
    bool takesArgument = false;
    FieldKind argumentKind = FieldKind::String;
};

class Schema {
public:
    virtual ~Schema() = default;
    virtual bool HasType(std::string_view type) const = 0;
    virtual const FieldSchema* FindField(std::string_view type, std::string_view field) const = 0;
    virtual const MethodSchema* FindMethod(std::string_view type, std::string_view method) const = 0;
};

enum class DocumentKind { Scene, Template };

struct ComponentDesc {
    std::string type;
    bool enabled = true;
    // False only under UnknownTypes::Warn for a type the schema does not know: kept so tools can
    // show it, skipped when instantiating.
    bool known = true;
    std::vector<std::pair<std::string, Value>> fields;  // in file order
    std::string jsonPath;
};

struct TransformDesc {
    Vec position{{0.f, 0.f, 0.f, 0.f}, 3};
    Vec rotation{{0.f, 0.f, 0.f, 0.f}, 3};  // Euler angles in degrees
    Vec scale{{1.f, 1.f, 1.f, 0.f}, 3};
};

struct RectDesc {
    Vec anchorMin{{0.5f, 0.5f, 0.f, 0.f}, 2};
    Vec anchorMax{{0.5f, 0.5f, 0.f, 0.f}, 2};
    Vec pivot{{0.5f, 0.5f, 0.f, 0.f}, 2};
    Vec sizeDelta{{100.f, 100.f, 0.f, 0.f}, 2};
    Vec anchoredPosition{{0.f, 0.f, 0.f, 0.f}, 2};
};

struct ObjectDesc {
    std::string name;
    std::string id;  // unique within the file when not empty; the target of references
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    TransformDesc transform;
    std::optional<RectDesc> rect;  // present: the object has a rectangle transform
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
    std::string jsonPath;
};

enum class UnknownTypes {
    Error,  // the default: a file naming a type this build lacks is refused
    Warn,   // keep the component as unknown, record a warning, skip it when instantiating
};

struct ReadOptions {
    UnknownTypes unknownTypes = UnknownTypes::Error;
    std::optional<DocumentKind> expect;  // refuse the other kind when set
};

struct Document {
    std::string file;
    DocumentKind kind = DocumentKind::Scene;
    std::string name;
    std::vector<ObjectDesc> roots;  // a template has exactly one
    std::vector<std::string> warnings;
};

// Limits that keep a hostile file from exhausting memory or stack.
inline constexpr std::size_t kMaxContentFileBytes = 32u << 20;
inline constexpr int kMaxObjectDepth = 64;
inline constexpr int kMaxJsonDepth = 256;
inline constexpr std::size_t kMaxObjects = 100000;
inline constexpr std::size_t kMaxListItems = 100000;

inline constexpr const char* kSceneFormat = "quorbel-scene";
inline constexpr const char* kTemplateFormat = "quorbel-template";
inline constexpr int kFormatVersion = 1;

// Throws ContentError. `file` names the source in messages (a path, or "bundle:asset").
Document ReadDocument(std::string_view bytes, const std::string& file, const Schema& schema,
                      const ReadOptions& options = {});

struct ReadResult {
    std::optional<Document> document;
    std::string error;  // ContentError::what() when document is empty
};
ReadResult TryReadDocument(std::string_view bytes, const std::string& file, const Schema& schema,
                           const ReadOptions& options = {}) noexcept;

// Reads a whole file with the size limit; throws ContentError naming the file when it is missing,
// unreadable or too large.
std::string ReadContentFile(const std::string& path);

// Counts and finds in a document, for loaders and tests.
const ObjectDesc* FindById(const Document& doc, std::string_view id);

}  // namespace engine::content
