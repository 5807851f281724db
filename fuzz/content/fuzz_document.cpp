// Fuzzes the scene/template reader with a schema that has a field of every kind, so the fuzzer
// can reach every value decoder. Any input must give a Document or a ContentError, nothing else.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/content/Document.h"

using namespace engine::content;

namespace {

// Accepts two type names that share one field table, so a field lookup gives the same answer for
// either type.
class FuzzSchema : public Schema {
public:
    FuzzSchema() {
        const FieldKind simple[] = {FieldKind::Bool, FieldKind::Int, FieldKind::Float, FieldKind::String,
                                    FieldKind::Vector2, FieldKind::Vector3, FieldKind::Vector4,
                                    FieldKind::Color, FieldKind::Curve, FieldKind::ObjectRef,
                                    FieldKind::ComponentRef, FieldKind::AssetRef, FieldKind::SpriteRef,
                                    FieldKind::Event};
        // Each simple field is keyed by its kind's own name, so a kind added to the array gets a
        // field without further edits.
        for (FieldKind k : simple) fields_[FieldKindName(k)] = FieldSchema::Of(k);
        fields_["list"] = FieldSchema::ListOf(FieldSchema::Of(FieldKind::Int));
        // Nests a list inside a struct inside a list, which the flat fields above cannot do.
        fields_["records"] = FieldSchema::ListOf(FieldSchema::StructOf(
            {{"name", FieldSchema::Of(FieldKind::String)},
             {"items", FieldSchema::ListOf(FieldSchema::Of(FieldKind::ObjectRef))}}));
    }
    bool HasType(std::string_view t) const override { return t == "T" || t == "U"; }
    // The returned pointer is still owned by `fields_`, so it is valid only while the schema
    // lives; an unknown type or field gives null.
    const FieldSchema* FindField(std::string_view t, std::string_view f) const override {
        if (!HasType(t)) return nullptr;
        // The map's default ordering cannot look up a string_view, hence the temporary string.
        auto it = fields_.find(std::string(f));
        return it == fields_.end() ? nullptr : it->second.get();
    }
    const MethodSchema* FindMethod(std::string_view t, std::string_view m) const override {
        // Static, because callers receive pointers to these objects.
        static const MethodSchema none{false, FieldKind::String}, one{true, FieldKind::ObjectRef};
        if (!HasType(t)) return nullptr;
        return m == "M" ? &none : m == "A" ? &one : nullptr;
    }

private:
    std::map<std::string, FieldSchemaPtr> fields_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused by later ones, which only read it.
    static FuzzSchema schema;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadOptions options;
    // The input's length picks the mode: 7 bytes warn about unknown types, 8 bytes make them
    // errors.
    options.unknownTypes = size % 2 ? UnknownTypes::Warn : UnknownTypes::Error;
    ReadResult r = TryReadDocument(bytes, "fuzz.json", schema, options);
    // `rfind` with position 0 matches only a prefix, so an empty error text without a document
    // aborts too.
    if (!r.document && r.error.rfind("fuzz.json", 0) != 0) std::abort();  // errors must name the file
    return 0;
}
