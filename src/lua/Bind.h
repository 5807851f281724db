// Bind: the declarative binder. A class's script surface is a flat list in its own X_lua.cpp:
//
//   QB_LUA_BINDING(ByteBuffer) {
//       binder.Class<ByteBuffer>("ByteBuffer")
//           .New<>()
//           .New<lua::Bytes>()
//           .Method("WriteInt", &ByteBuffer::WriteInt)
//           .Method("ReadString", lua::Select<std::string()>(&ByteBuffer::ReadString))
//           .Method("ReadString", lua::Select<std::string(int)>(&ByteBuffer::ReadString))
//           .Property("Length", &ByteBuffer::Length);
//   }
//
// The binder does the stack work (conversions, overload choice, errors that name the call,
// stack balance). See docs/lua-binding.md for the full list of declarations and rules.
// Main thread only: registration and calls run on the thread that owns the Lua state.
//
// [SECTION] function wrapping   [SECTION] overload sets   [SECTION] class builder   [SECTION] registry
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/ApiTypes.h"
#include "lua/Array.h"
#include "lua/Stack.h"

namespace lua {

// Picks one C++ overload for a declaration: lua::Select<int(float)>(&Util::Random).
template <class Sig, class C>
constexpr auto Select(Sig C::*m) { return m; }
template <class Sig>
constexpr auto Select(Sig* f) { return f; }

// A function named at compile time, as a type: .Method<&Thing::Run>("Run") binds through it, so
// the call reaches the function directly instead of through a pointer kept in the closure.
template <auto P>
struct Fn {
    template <class... A>
    decltype(auto) operator()(A&&... a) const {
        return std::invoke(P, std::forward<A>(a)...);
    }
};

// ============================================================================================
// [SECTION] function wrapping
// ============================================================================================
namespace detail {

template <class T, class = void>
struct IsBoundClass : std::false_type {};
template <class T>
struct IsBoundClass<T, std::void_t<decltype(&Value<T>::GetRef)>> : std::true_type {};

// Normalised signature of anything callable: R(A...), with member functions as R(C&, A...).
template <class F, class = void>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> { using Ret = R; using Args = std::tuple<A...>; };
template <class R, class... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...)> { using Ret = R; using Args = std::tuple<C&, A...>; };
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const> { using Ret = R; using Args = std::tuple<const C&, A...>; };
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (C::*)(A...) const> {};
template <class M>
struct LambdaSig;
template <class R, class C, class... A>
struct LambdaSig<R (C::*)(A...) const> { using Ret = R; using Args = std::tuple<A...>; };
template <class R, class C, class... A>
struct LambdaSig<R (C::*)(A...)> { using Ret = R; using Args = std::tuple<A...>; };
template <class R, class C, class... A>
struct LambdaSig<R (C::*)(A...) const noexcept> : LambdaSig<R (C::*)(A...) const> {};
template <class F>
struct Sig<F, std::void_t<decltype(&F::operator())>> : LambdaSig<decltype(&F::operator())> {};
template <auto P>
struct Sig<Fn<P>> : Sig<decltype(P)> {};

// One parameter: converts the Lua argument and keeps it alive for the call.
template <class P, class = void>
struct Arg {
    using D = std::decay_t<P>;
    static constexpr bool kOptional = false;
    static constexpr bool kOut = false;
    D v;
    Arg(lua_State* L, int i) : v(Value<D>::Get(L, i)) {}
    D&& get() { return std::move(v); }
    static int Match(lua_State* L, int i) { return Value<D>::Match(L, i); }
};
template <class P>
struct Arg<P, std::enable_if_t<std::is_reference_v<P> && std::is_const_v<std::remove_reference_t<P>> &&
                               !IsBoundClass<std::decay_t<P>>::value>> {
    using D = std::decay_t<P>;
    static constexpr bool kOptional = false;
    static constexpr bool kOut = false;
    D v;
    Arg(lua_State* L, int i) : v(Value<D>::Get(L, i)) {}
    const D& get() { return v; }
    static int Match(lua_State* L, int i) { return Value<D>::Match(L, i); }
};
template <class T>
struct Arg<std::optional<T>> {
    static constexpr bool kOptional = true;
    static constexpr bool kOut = false;
    std::optional<T> v;
    Arg(lua_State* L, int i) : v(Value<std::optional<T>>::Get(L, i)) {}
    std::optional<T>&& get() { return std::move(v); }
    static int Match(lua_State* L, int i) { return Value<std::optional<T>>::Match(L, i); }
};
// Bound class by reference or value: the object stays in its box, no copy until the call.
template <class P>
struct Arg<P, std::enable_if_t<IsBoundClass<std::decay_t<P>>::value>> {
    using D = std::decay_t<P>;
    static constexpr bool kOptional = false;
    static constexpr bool kOut = false;
    D* p;
    Arg(lua_State* L, int i) : p(&Value<D>::GetRef(L, i)) {}
    D& get() { return *p; }
    static int Match(lua_State* L, int i) { return Value<D>::Match(L, i); }
};
// Out and ref parameters (non-const lvalue references to scalars, text, byte strings): the
// argument, when given and not nil, is the initial value; the final value is returned as an
// extra result after the function's own result.
template <class P>
struct Arg<P, std::enable_if_t<std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                               IsByValue<std::decay_t<P>>::value>> {
    using D = std::decay_t<P>;
    static constexpr bool kOptional = true;
    static constexpr bool kOut = true;
    D v{};
    Arg(lua_State* L, int i) {
        if (!lua_isnoneornil(L, i)) v = Value<D>::Get(L, i);
    }
    D& get() { return v; }
    static int Match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 2 : Value<D>::Match(L, i); }
};

template <class R>
int PushResult(lua_State* L, R&& r) {
    using D = std::decay_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && IsBoundClass<D>::value && !std::is_const_v<std::remove_reference_t<R>>) {
        PushPointer(L, &r);  // a reference to a bound object: the object itself, not a copy
        return 1;
    } else if constexpr (requires { std::tuple_size<D>::value; }) {
        return std::apply([L](auto&&... e) { return (0 + ... + PushResult(L, std::forward<decltype(e)>(e))); },
                          std::forward<R>(r));
    } else {
        Value<D>::Push(L, std::forward<R>(r));
        return 1;
    }
}

template <class ArgsTuple>
struct Invoker;
template <class... A>
struct Invoker<std::tuple<A...>> {
    static constexpr int kCount = sizeof...(A);
    // The script-visible signature: every parameter (out-parameters are results as well).
    template <class R>
    static ApiSignature Describe() {
        ApiSignature s;
        (s.params.push_back(ApiParam{ApiTypeName<A>(), Arg<A>::kOptional}), ...);
        if constexpr (!std::is_void_v<R>) AppendResults<R>(s.returns);
        ((Arg<A>::kOut ? s.returns.push_back(ApiTypeName<A>()) : void()), ...);
        return s;
    }
    template <class R>
    static void AppendResults(std::vector<std::string>& out) {
        using D = std::decay_t<R>;
        if constexpr (requires { std::tuple_size<D>::value; }) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (out.push_back(ApiTypeName<std::tuple_element_t<I, D>>()), ...);
            }(std::make_index_sequence<std::tuple_size_v<D>>{});
        } else {
            out.push_back(ApiTypeName<R>());
        }
    }
    static constexpr int MinArgs() {
        int min = 0, i = 0;
        ((++i, min = Arg<A>::kOptional ? min : i), ...);
        return min;
    }
    // Score of the Lua arguments at base..base+n-1 for this signature, or -1.
    static int Match(lua_State* L, int base, int n) {
        if (n > kCount || n < MinArgs()) return -1;
        int score = 0, i = 0;
        bool ok = true;
        (void)L, (void)base, (void)i;  // unused for a function without parameters
        ((ok = ok && [&] {
              int m = (i < n) ? Arg<A>::Match(L, base + i) : (Arg<A>::kOptional ? 2 : 0);
              ++i;
              score += m;
              return m > 0;
          }()),
         ...);
        return ok ? score : -1;
    }
    template <class R, class F>
    static int Call(lua_State* L, F& f, int base) {
        return Impl<R>(L, f, base, std::index_sequence_for<A...>{});
    }
    template <class R, class F, std::size_t... I>
    static int Impl(lua_State* L, F& f, int base, std::index_sequence<I...>) {
        std::tuple<Arg<A>...> args{Arg<A>(L, base + int(I))...};
        int n = 0;
        if constexpr (std::is_void_v<R>) {
            std::invoke(f, std::get<I>(args).get()...);
        } else {
            n = PushResult<R>(L, std::invoke(f, std::get<I>(args).get()...));
        }
        ((n += PushOut<A>(L, std::get<I>(args))), ...);
        return n;
    }
    template <class P, class AS>
    static int PushOut(lua_State* L, AS& a) {
        if constexpr (AS::kOut) {
            Value<typename AS::D>::Push(L, a.v);
            return 1;
        } else {
            return 0;
        }
    }
};

}  // namespace detail

// ============================================================================================
// [SECTION] overload sets
// ============================================================================================
namespace detail {

struct Candidate {
    virtual ~Candidate() = default;
    virtual int Match(lua_State* L, int n) const = 0;  // -1 when the arguments don't fit
    virtual int Call(lua_State* L) = 0;
    virtual std::string Describe() const = 0;           // for "no overload" errors
    virtual ApiSignature Signature() const = 0;         // for the API description
    virtual int MaxArgs() const = 0;
    virtual lua_CFunction FastThunk() const = 0;        // the closure's function while alone
    virtual void OnShared() {}                          // its set now holds more than one
};
struct FunctionSet;

template <class F>
struct CallableCandidate final : Candidate {
    using S = Sig<F>;
    using Inv = Invoker<typename S::Args>;
    F f;
    explicit CallableCandidate(F fn) : f(std::move(fn)) {}
    int Match(lua_State* L, int n) const override { return Inv::Match(L, 1, n); }
    int Call(lua_State* L) override { return Inv::template Call<typename S::Ret>(L, f, 1); }
    std::string Describe() const override {
        return std::to_string(Inv::MinArgs()) + (Inv::MinArgs() == Inv::kCount ? "" : "-" + std::to_string(Inv::kCount)) +
               " argument(s)";
    }
    int MaxArgs() const override { return Inv::kCount; }
    ApiSignature Signature() const override { return Inv::template Describe<typename S::Ret>(); }
    // A name with one C++ function skips overload resolution and the virtual call.
    static int Thunk(lua_State* L);
    // A callable without state (a capture-less lambda, lua::Fn<&F>) is known from its type
    // alone: its thunk does not read the closure on the common path and calls it directly. Once
    // a set whose closure runs this thunk gets a second overload, every closure of this type
    // goes the general way (a flag per type: a false "shared" only costs speed).
    static constexpr bool kStateless = std::is_empty_v<F> && std::is_default_constructible_v<F>;
    static inline std::atomic<bool> shared{false};
    static int StatelessThunk(lua_State* L);
    lua_CFunction FastThunk() const override {
        if constexpr (kStateless) return &StatelessThunk;
        return &Thunk;
    }
    void OnShared() override { shared.store(true, std::memory_order_relaxed); }
};

// All the C++ functions behind one script name. Held by a userdata (upvalue 1 of the closure).
struct FunctionSet {
    std::string name;  // "AppFramework.Util.GetInt", used in every error message
    std::vector<std::unique_ptr<Candidate>> candidates;
    Candidate* alone = nullptr;  // the only candidate while there is one; read by the fast thunk
    void Add(std::unique_ptr<Candidate> c) {
        candidates.push_back(std::move(c));
        alone = candidates.size() == 1 ? candidates.front().get() : nullptr;
        if (candidates.size() == 2) candidates.front()->OnShared();  // its thunk is the closure's
    }
    // Extra arguments are an error, as they are when overloads are matched: a call that passes
    // more than the function takes is a mistake the script should hear about. Metamethods are
    // exempt (Lua passes the operand twice to __unm and __len).
    bool extraArgumentsOk = false;
};
// Throws the "takes N argument(s), got M" error unless the set accepts extra arguments.
void CheckArgumentCount(lua_State* L, const FunctionSet& set, int takes);

int CallFunctionSet(lua_State* L);  // the lua_CFunction behind every bound function

// Pushes the closure for a new set holding `first`; returns it so more overloads can be added.
FunctionSet* PushFunctionSet(lua_State* L, std::string name, std::unique_ptr<Candidate> first);

template <class F>
int CallableCandidate<F>::Thunk(lua_State* L) {
    auto* set = static_cast<FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    // While alone, the candidate is the one this thunk was taken from: it is never replaced.
    auto* self = static_cast<CallableCandidate*>(set->alone);
    if (self == nullptr) return CallFunctionSet(L);
    return Guard(L, set->name.c_str(), [&] {
        if (lua_gettop(L) > Inv::kCount) CheckArgumentCount(L, *set, Inv::kCount);
        return Inv::template Call<typename S::Ret>(L, self->f, 1);
    });
}
// The set behind the running closure (upvalue 1).
inline FunctionSet* CurrentSet(lua_State* L) {
    return static_cast<FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
}
template <class F>
int CallableCandidate<F>::StatelessThunk(lua_State* L) {
    if (shared.load(std::memory_order_relaxed)) return CallFunctionSet(L);
    return GuardNamed(
        L, [L] { return CurrentSet(L)->name.c_str(); },
        [L] {
            if (lua_gettop(L) > Inv::kCount) CheckArgumentCount(L, *CurrentSet(L), Inv::kCount);
            F f{};
            return Inv::template Call<typename S::Ret>(L, f, 1);
        });
}
// The set behind a bound closure at idx, or nullptr.
FunctionSet* ToFunctionSet(lua_State* L, int idx);
// For the API description: the property behind a record's getter entry at idx (or nullptr),
// every enum declared in this state with its values, every free function by qualified name.
struct Property;
const Property* ToProperty(lua_State* L, int idx);
std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> EnumValues(lua_State* L);
std::vector<std::pair<std::string, const FunctionSet*>> FreeFunctions(lua_State* L);

template <class F>
std::unique_ptr<Candidate> MakeCandidate(F f) {
    return std::make_unique<CallableCandidate<F>>(std::move(f));
}

// Properties: getters and setters called straight from __index/__newindex (no extra Lua call).
struct Property {
    std::string name;
    virtual ~Property() = default;
    virtual int Get(lua_State* L, int selfIdx) = 0;        // pushes 1 value
    virtual void Set(lua_State* L, int selfIdx, int valueIdx) = 0;
    virtual std::string TypeName() const = 0;  // the value's script type, for the API description
    bool hasSet = false;
};

template <class G, class S>
struct InstanceProperty final : Property {
    G get;
    S set;
    InstanceProperty(G g, S s) : get(std::move(g)), set(std::move(s)) { hasSet = !std::is_same_v<S, std::nullptr_t>; }
    std::string TypeName() const override { return ApiTypeName<typename Sig<G>::Ret>(); }
    int Get(lua_State* L, int selfIdx) override {
        using GS = Sig<G>;
        return Invoker<typename GS::Args>::template Call<typename GS::Ret>(L, get, selfIdx);
    }
    void Set(lua_State* L, int selfIdx, int valueIdx) override {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using SS = Sig<S>;
            using Self = std::tuple_element_t<0, typename SS::Args>;
            using Val = std::tuple_element_t<1, typename SS::Args>;
            Arg<Self> self(L, selfIdx);
            Arg<Val> val(L, valueIdx);
            std::invoke(set, self.get(), val.get());
        }
    }
};

template <class G, class S>
struct StaticProperty final : Property {
    G get;
    S set;
    StaticProperty(G g, S s) : get(std::move(g)), set(std::move(s)) { hasSet = !std::is_same_v<S, std::nullptr_t>; }
    std::string TypeName() const override { return ApiTypeName<typename Sig<G>::Ret>(); }
    int Get(lua_State* L, int) override {
        using GS = Sig<G>;
        return PushResult<typename GS::Ret>(L, get());
    }
    void Set(lua_State* L, int, int valueIdx) override {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using SS = Sig<S>;
            using Val = std::tuple_element_t<0, typename SS::Args>;
            Arg<Val> val(L, valueIdx);
            std::invoke(set, val.get());
        }
    }
};

// Class records (per Lua state).
void OpenClass(lua_State* L, ClassInfo* cls, const std::string& name);  // creates or reopens
void AddMember(lua_State* L, ClassInfo* cls, const char* table, const char* name, std::unique_ptr<Candidate> c,
               bool alsoOnClassTable);
void AddProperty(lua_State* L, ClassInfo* cls, bool isStatic, std::unique_ptr<Property> p);
void AddMeta(lua_State* L, ClassInfo* cls, const char* event, std::unique_ptr<Candidate> c);
void PushClassTable(lua_State* L, const ClassInfo* cls);
void PushNamespaceTable(lua_State* L, const std::string& qualified, std::string* leaf);

template <class H>
void PushThroughHandle(lua_State* L, const ClassInfo* cls, void* ptr) {
    using Obj = typename HandleTraits<H>::Object;
    auto* obj = static_cast<Obj*>(CastTo(cls, ptr, &ClassOf<Obj>()));
    if (PushCached(L, cls, ptr)) return;
    auto* b = NewHolderBox<H>(L, cls, HandleTraits<H>::From(obj));
    b->ptr = ptr;
    b->alive = [](const Box* x) { return HandleTraits<H>::Alive(static_cast<const HolderBox<H>*>(x)->holder); };
    StoreCached(L, -1, ptr);
}

}  // namespace detail

// ============================================================================================
// [SECTION] class builder
// ============================================================================================

template <class T>
class ClassBuilder {
public:
    ClassBuilder(lua_State* L, const std::string& name) : L_(L), cls_(&ClassOf<T>()) {
        detail::OpenClass(L, cls_, name);
        cls_->pushShared = [](lua_State* L2, const std::shared_ptr<void>& sp) {
            PushShared<T>(L2, std::static_pointer_cast<T>(sp));
        };
    }

    // Derived classes reach the members of their bases, and pass where a base is expected.
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base of T");
        cls_->base = &ClassOf<B>();
        cls_->toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }
    // Objects of this class (and derived ones) are referenced from Lua through weak handle H:
    // once the object is destroyed, Lua sees a null object.
    template <class H>
    ClassBuilder& Handle() {
        cls_->pushPointer = &detail::PushThroughHandle<H>;
        return *this;
    }
    // Copied by value into and out of Lua (vectors, colours, rectangles).
    ClassBuilder& ValueType() {
        cls_->isValue = true;
        if constexpr (std::is_copy_constructible_v<T>) {
            cls_->pushCopy = [](lua_State* L, const void* v) { PushCopy<T>(L, *static_cast<const T*>(v)); };
            cls_->cloneValue = [](const void* v) -> std::shared_ptr<void> { return std::make_shared<T>(*static_cast<const T*>(v)); };
        }
        return *this;
    }
    // Scripts may create objects: Class.New(...) or Class(...). Value types live in their box;
    // other objects are held by a shared_ptr that Lua owns.
    template <class... A>
    ClassBuilder& New() {
        if constexpr (std::is_copy_constructible_v<T> && std::is_move_constructible_v<T>) {
            if (cls_->isValue) return NewWith([](A... a) { return T(std::forward<A>(a)...); });
        }
        return NewWith([](A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
    }
    // A factory returning T or std::shared_ptr<T>; an overload of New like the others.
    template <class F>
    ClassBuilder& NewWith(F factory) {
        detail::AddMember(L_, cls_, "class", "New", detail::MakeCandidate(std::move(factory)), false);
        return *this;
    }
    // Instance method: a member function, or any callable whose first parameter is T& / T*.
    // Declaring a name again adds an overload.
    template <class F>
    ClassBuilder& Method(const char* name, F f) {
        detail::AddMember(L_, cls_, "methods", name, detail::MakeCandidate(std::move(f)), true);
        return *this;
    }
    // The same with the function named at compile time (.Method<&T::Run>("Run")): the faster
    // call. Capture-less lambdas are as fast already.
    template <auto P>
    ClassBuilder& Method(const char* name) {
        return Method(name, Fn<P>{});
    }
    // Class-wide function (Class.Name(...)).
    template <class F>
    ClassBuilder& Static(const char* name, F f) {
        detail::AddMember(L_, cls_, "class", name, detail::MakeCandidate(std::move(f)), false);
        return *this;
    }
    template <auto P>
    ClassBuilder& Static(const char* name) {
        return Static(name, Fn<P>{});
    }
    // Read-only property from a getter (member function or callable taking const T&).
    template <class G>
    ClassBuilder& Property(const char* name, G get) {
        return AddProp(name, std::move(get), nullptr);
    }
    template <class G, class S>
    ClassBuilder& Property(const char* name, G get, S set) {
        return AddProp(name, std::move(get), std::move(set));
    }
    // Data members, read-write or read-only.
    template <class M>
    ClassBuilder& Field(const char* name, M T::*m) {
        return AddProp(name, [m](const T& o) -> const M& { return o.*m; }, [m](T& o, const M& v) { o.*m = v; });
    }
    template <class M>
    ClassBuilder& ReadOnly(const char* name, M T::*m) {
        return AddProp(name, [m](const T& o) -> const M& { return o.*m; }, nullptr);
    }
    // Class-wide properties: a getter (and setter), or a pointer to a class-wide variable.
    template <class G>
    ClassBuilder& StaticProperty(const char* name, G get) {
        return AddStaticProp(name, std::move(get), nullptr);
    }
    template <class G, class S>
    ClassBuilder& StaticProperty(const char* name, G get, S set) {
        return AddStaticProp(name, std::move(get), std::move(set));
    }
    template <class V>
    ClassBuilder& StaticField(const char* name, V* var) {
        return AddStaticProp(name, [var]() -> const V& { return *var; }, [var](const V& v) { *var = v; });
    }
    template <class V>
    ClassBuilder& StaticReadOnly(const char* name, const V* var) {
        return AddStaticProp(name, [var]() -> const V& { return *var; }, nullptr);
    }
    template <class V>
    ClassBuilder& Constant(const char* name, V value) {
        return AddStaticProp(name, [value]() { return value; }, nullptr);
    }
    // Metamethods: "__add", "__sub", "__mul", "__div", "__unm", "__eq", "__lt", "__le",
    // "__tostring", "__len", "__concat", "__call". Declaring an event again adds an overload.
    template <class F>
    ClassBuilder& Meta(const char* event, F f) {
        detail::AddMeta(L_, cls_, event, detail::MakeCandidate(std::move(f)));
        return *this;
    }
    template <auto P>
    ClassBuilder& Meta(const char* event) {
        return Meta(event, Fn<P>{});
    }

private:
    template <class G, class S>
    ClassBuilder& AddProp(const char* name, G get, S set) {
        auto p = std::make_unique<detail::InstanceProperty<G, S>>(std::move(get), std::move(set));
        p->name = name;
        detail::AddProperty(L_, cls_, false, std::move(p));
        return *this;
    }
    template <class G, class S>
    ClassBuilder& AddStaticProp(const char* name, G get, S set) {
        auto p = std::make_unique<detail::StaticProperty<G, S>>(std::move(get), std::move(set));
        p->name = name;
        detail::AddProperty(L_, cls_, true, std::move(p));
        return *this;
    }
    lua_State* L_;
    ClassInfo* cls_;
};

// Enums: a read-only table of numbers under a qualified name.
namespace detail {
int OpenEnum(lua_State* L, const std::string& name);  // returns a registry ref of the values
void AddEnumValue(lua_State* L, int ref, const char* name, double value);
}  // namespace detail

template <class E>
class EnumBuilder {
public:
    EnumBuilder(lua_State* L, const std::string& name) : L_(L), ref_(detail::OpenEnum(L, name)) {
        RememberEnumName(typeid(E), name);
    }
    EnumBuilder& Value(const char* name, E value) {
        detail::AddEnumValue(L_, ref_, name, static_cast<double>(value));
        return *this;
    }

private:
    lua_State* L_;
    int ref_;
};

// What a binding function receives.
class Binder {
public:
    explicit Binder(lua_State* L) : L_(L) {}
    lua_State* L() const { return L_; }

    template <class T>
    ClassBuilder<T> Class(const std::string& qualifiedName) {
        return ClassBuilder<T>(L_, qualifiedName);
    }
    template <class E>
    EnumBuilder<E> Enum(const std::string& qualifiedName) {
        return EnumBuilder<E>(L_, qualifiedName);
    }
    // A free function under a qualified name ("pb.encode", "AppFramework.Foo.Bar").
    template <class F>
    Binder& Function(const std::string& qualifiedName, F f) {
        AddFunction(qualifiedName, detail::MakeCandidate(std::move(f)));
        return *this;
    }
    template <auto P>
    Binder& Function(const std::string& qualifiedName) {
        return Function(qualifiedName, Fn<P>{});
    }

    // Resolves inheritance after all declarations (copies base members into derived classes,
    // inherits handle policies). Run by LuaHost after the binding functions; run it again
    // after declaring classes by hand.
    void Finalize();

private:
    void AddFunction(const std::string& qualifiedName, std::unique_ptr<detail::Candidate> c);
    lua_State* L_;
};

// ============================================================================================
// [SECTION] registry
// ============================================================================================

using BindingFn = void (*)(Binder&);
// Adds a binding function to the process-wide list; LuaHost::OpenBindings() runs them all.
bool AddBinding(const char* name, BindingFn fn);
const std::vector<std::pair<const char*, BindingFn>>& Bindings();

}  // namespace lua

// Declares a binding function that every LuaHost runs when it opens the bindings. The body
// sees `binder` (a lua::Binder&). Link the library holding this file with
// qb_lua_link_bindings(<executable>) so that the linker keeps it (see docs/lua-binding.md).
#define QB_LUA_BINDING(Name)                                                                 \
    static void QbLuaBinding_##Name(::lua::Binder& binder);                                  \
    [[maybe_unused]] static const bool kQbLuaBindingAdded_##Name =                           \
        ::lua::AddBinding(#Name, &QbLuaBinding_##Name);                                      \
    static void QbLuaBinding_##Name([[maybe_unused]] ::lua::Binder& binder)

