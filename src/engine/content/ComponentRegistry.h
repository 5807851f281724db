// ComponentRegistry: component types by namespace-qualified name ("engine.ui.Image",
// "AppFramework.LuaBehaviour"), each with the fields a content file may set and the methods an
// event in a content file may call. It is the Schema the document reader checks files against,
// and the factory the instantiator adds components with.
//
//   auto& reg = content::ComponentRegistry::Global();
//   reg.Register<Image>("engine.ui.Image")
//       .Field("color", &Image::color)                 // kind from the member's type
//       .Setter<float>("fillAmount", &Image::SetFillAmount)
//       .Method("SetNativeSize", &Image::SetNativeSize);
//
// Registration happens at start-up on the main thread (RegisterBuiltinTypes and the system's own
// registration call); lookups afterwards are read-only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/content/ApplyContext.h"
#include "engine/content/Document.h"
#include "engine/core/Engine.h"

namespace engine::content {

class ComponentRegistry;

struct FieldInfo {
    std::string name;
    FieldSchemaPtr schema;
    std::function<void(Component&, const Value&, ApplyContext&)> apply;
};

struct MethodInfo {
    std::string name;
    MethodSchema schema;
    // Called on a component of the registered type with the bound call (its argument).
    std::function<void(Component&, const BoundCall&)> invoke;
};

struct TypeInfo {
    std::string name;
    // Adds a component of this type to `object` (Awake runs as the engine decides: content
    // objects are built inactive, so after the fields are set). Null for types that cannot be
    // added (the transform).
    std::function<Component*(SceneObject&)> add;
    // Finds the first component of this type on `object`.
    std::function<Component*(const SceneObject&)> find;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    const FieldInfo* Field(std::string_view n) const;
    const MethodInfo* Method(std::string_view n) const;
};

// Fluent registration of one type. T is the C++ component class.
template <class T>
class TypeBuilder {
public:
    using Type = T;
    TypeBuilder(TypeInfo& info) : info_(info) {}

    // A public data member; its kind follows from its C++ type (ValueTraits.h).
    template <class M, class B>
        requires std::is_base_of_v<B, T>
    TypeBuilder& Field(std::string name, M B::*member) {
        info_.fields.push_back({std::move(name), ValueTraits<M>::Schema(),
                                [member](Component& c, const Value& v, ApplyContext& ctx) {
                                    static_cast<T&>(c).*member = ValueTraits<M>::From(v, ctx);
                                }});
        return *this;
    }
    // A setter taking V (by value or const reference).
    template <class V, class F>
    TypeBuilder& Setter(std::string name, F setter) {
        using D = std::decay_t<V>;
        info_.fields.push_back({std::move(name), ValueTraits<D>::Schema(),
                                [setter](Component& c, const Value& v, ApplyContext& ctx) {
                                    std::invoke(setter, static_cast<T&>(c), ValueTraits<D>::From(v, ctx));
                                }});
        return *this;
    }
    // Any schema with a hand-written apply (records, controller definitions).
    TypeBuilder& Custom(std::string name, FieldSchemaPtr schema,
                        std::function<void(T&, const Value&, ApplyContext&)> apply) {
        info_.fields.push_back({std::move(name), std::move(schema),
                                [apply = std::move(apply)](Component& c, const Value& v, ApplyContext& ctx) {
                                    apply(static_cast<T&>(c), v, ctx);
                                }});
        return *this;
    }
    // A method an event can call: no argument, or one argument of type A.
    template <class F>
    TypeBuilder& Method(std::string name, F fn) {
        if constexpr (std::is_invocable_v<F, T&>) {
            info_.methods.push_back({std::move(name), MethodSchema{false, FieldKind::String},
                                     [fn](Component& c, const BoundCall&) { std::invoke(fn, static_cast<T&>(c)); }});
        } else {
            using A = typename MethodArg<F>::type;
            info_.methods.push_back({std::move(name), MethodSchema{true, ValueTraits<A>::Schema()->kind},
                                     [fn](Component& c, const BoundCall& call) {
                                         if constexpr (std::is_same_v<A, Handle<SceneObject>>) {
                                             std::invoke(fn, static_cast<T&>(c), call.objectArgument);
                                         } else {
                                             ApplyContext none;
                                             std::invoke(fn, static_cast<T&>(c), ValueTraits<A>::From(call.argument, none));
                                         }
                                     }});
        }
        return *this;
    }

private:
    template <class F, class = void>
    struct MethodArg : MethodArg<decltype(&F::operator())> {};
    template <class C, class R, class A>
    struct MethodArg<R (C::*)(A)> { using type = std::decay_t<A>; };
    template <class C, class R, class A>
    struct MethodArg<R (C::*)(A) const> { using type = std::decay_t<A>; };
    template <class C, class R, class Self, class A>
    struct MethodArg<R (C::*)(Self, A) const> { using type = std::decay_t<A>; };
    template <class C, class R, class Self, class A>
    struct MethodArg<R (C::*)(Self, A)> { using type = std::decay_t<A>; };
    template <class R, class Self, class A>
    struct MethodArg<R (*)(Self, A)> { using type = std::decay_t<A>; };

    TypeInfo& info_;
};

class ComponentRegistry final : public Schema {
public:
    // The process-wide registry the player and the asset decoders use. Tests may make their own.
    static ComponentRegistry& Global();

    // Registers T under `name` (replacing an earlier registration of that name). T must be
    // default-constructible to be added from content.
    template <class T>
    TypeBuilder<T> Register(std::string name) {
        TypeInfo& info = Slot(name);
        info = TypeInfo{};
        info.name = std::move(name);
        if constexpr (std::is_default_constructible_v<T>)
            info.add = [](SceneObject& o) -> Component* { return &o.AddComponent<T>(); };
        info.find = [](const SceneObject& o) -> Component* { return o.GetComponent<T>(); };
        return TypeBuilder<T>(info);
    }
    // Adds to a registered type's fields or methods (a derived type inheriting its base's).
    template <class T>
    TypeBuilder<T> Extend(std::string_view name) { return TypeBuilder<T>(Slot(std::string(name))); }
    // Copies the fields and methods of `base` into `derived` (both registered).
    void Inherit(std::string_view derived, std::string_view base);

    const TypeInfo* Find(std::string_view name) const;
    std::vector<std::string> TypeNames() const;

    bool HasType(std::string_view type) const override { return Find(type) != nullptr; }
    const FieldSchema* FindField(std::string_view type, std::string_view field) const override;
    const MethodSchema* FindMethod(std::string_view type, std::string_view method) const override;

private:
    TypeInfo& Slot(const std::string& name);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

}  // namespace engine::content
