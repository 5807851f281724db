// Field helpers for registering the UI components with the content registry: lists of records
// (each member with its own kind; members a file leaves out keep the record's defaults), enums
// written by name, and 32-bit colours. Header-only; used at start-up on the main thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Graphic.h"

namespace AppUI {

// One member of a record kind: its schema and how it lands in the C++ record.
template <class R>
struct Member {
    std::string name;
    engine::content::FieldSchemaPtr schema;
    std::function<void(R&, const engine::content::Value&, engine::content::ApplyContext&)> apply;
};

// A member stored as the C++ member's own kind.
template <class R, class M>
Member<R> M_(std::string name, M R::*member) {
    using engine::content::ValueTraits;
    return {std::move(name), ValueTraits<M>::Schema(),
            [member](R& r, const engine::content::Value& v, engine::content::ApplyContext& ctx) {
                r.*member = ValueTraits<M>::From(v, ctx);
            }};
}

// A member read as kind V and handed to `set` (for members whose C++ type differs from the kind).
template <class R, class V, class F>
Member<R> MemberAs(std::string name, F set) {
    using engine::content::ValueTraits;
    return {std::move(name), ValueTraits<V>::Schema(),
            [set](R& r, const engine::content::Value& v, engine::content::ApplyContext& ctx) { set(r, ValueTraits<V>::From(v, ctx)); }};
}

template <class R>
engine::content::FieldSchemaPtr RecordSchema(const std::vector<Member<R>>& members) {
    std::vector<engine::content::StructMemberSchema> s;
    for (const Member<R>& m : members) s.push_back({m.name, m.schema});
    return engine::content::FieldSchema::StructOf(std::move(s));
}

template <class R>
std::vector<R> RecordList(const std::vector<Member<R>>& members, const engine::content::Value& v,
                          engine::content::ApplyContext& ctx) {
    std::vector<R> out;
    const engine::content::Value::List* l = v.Get<engine::content::Value::List>();
    if (!l) return out;
    for (const engine::content::Value& item : *l) {
        R r{};
        if (const engine::content::StructValue* sv = item.Get<engine::content::StructValue>())
            for (const Member<R>& m : members)
                if (const engine::content::Value* mv = sv->Find(m.name)) m.apply(r, *mv, ctx);
        out.push_back(std::move(r));
    }
    return out;
}

template <class T, class R>
void RecordListField(engine::content::TypeBuilder<T>& b, std::string name, std::vector<R> T::*field,
                     std::vector<Member<R>> members) {
    auto schema = engine::content::FieldSchema::ListOf(RecordSchema(members));
    b.Custom(std::move(name), schema,
             [field, members](T& t, const engine::content::Value& v, engine::content::ApplyContext& ctx) {
                 t.*field = RecordList(members, v, ctx);
             });
}

// An enum written by the names in `table`.
template <class T, class E>
void EnumField(engine::content::TypeBuilder<T>& b, std::string name, E T::*field, std::vector<std::pair<std::string, E>> table) {
    std::vector<std::string> names;
    for (const auto& [n, e] : table) names.push_back(n);
    b.Custom(std::move(name), engine::content::FieldSchema::EnumOf(std::move(names)),
             [field, table](T& t, const engine::content::Value& v, engine::content::ApplyContext&) {
                 if (const std::string* s = v.Get<std::string>())
                     for (const auto& [n, e] : table)
                         if (*s == n) t.*field = e;
             });
}

template <class T>
void Color32Field(engine::content::TypeBuilder<T>& b, std::string name, engine::Color32 T::*field) {
    b.Custom(std::move(name), engine::content::FieldSchema::Of(engine::content::FieldKind::Color),
             [field](T& t, const engine::content::Value& v, engine::content::ApplyContext& ctx) {
                 t.*field = engine::ui::ToColor32(engine::content::ValueTraits<engine::Color>::From(v, ctx));
             });
}

}  // namespace AppUI
