// Script surface of GameCore.SimplePool and UIItemsView. Lua callbacks (OnGetOne, OnCollectOne,
// UpdateItem) are held by the pool or view until replaced or until it goes away.
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "resources/SimplePool.h"
#include "resources/UIItemsView.h"

namespace {

using GameCore::SimplePool;
using GameCore::UIItemsView;

// A Lua function stored in a std::function, so the property can read it back.
engine::SceneObject* Arg(engine::SceneObject& o) { return &o; }
// Overloads that turn a callback argument into what the Lua function receives: a scene object goes
// as a pointer, an index by value.
int Arg(int i) { return i; }

// A named callable instead of a lambda, because std::function::target finds a stored object by its
// exact type. Read and Write for one property must therefore use the same A pack.
template <class... A>
struct LuaCall {
    lua::LuaFunction f;
    void operator()(A... a) const { f(Arg(a)...); }
};

// Gives back an empty function when fn is empty or holds a callable that is not this LuaCall, such
// as one set from C++.
template <class Fn, class... A>
lua::LuaFunction Read(const Fn& fn) {
    if (auto* c = fn.template target<LuaCall<A...>>()) return c->f;
    return {};
}
template <class Fn, class... A>
void Write(Fn& fn, lua::LuaFunction f) {
    // Releases the Lua function being replaced; a callable of another type is not touched here and
    // is just overwritten below.
    if (auto* c = fn.template target<LuaCall<A...>>()) c->f.Release();
    // An empty f clears fn, so that fn tests false instead of holding a call to nothing.
    if (f) fn = LuaCall<A...>{std::move(f)};
    else fn = nullptr;
}

}  // namespace

QB_LUA_BINDING(SimplePool) {
    using Obj = engine::SceneObject&;
    // CollectOne and CollectAll are bound twice because a member pointer loses its C++ default
    // arguments; the lambdas give scripts the short call.
    binder.Class<SimplePool>("GameCore.SimplePool")
        .NewWith([](engine::SceneObject* t) { return std::make_shared<SimplePool>(t); })
        .Method("GetOne", [](SimplePool& p, bool active) { return p.GetOne(active); })
        .Method<&SimplePool::CollectOne>("CollectOne")
        .Method("CollectOne", [](SimplePool& p, engine::SceneObject* o) { p.CollectOne(o); })
        .Method<&SimplePool::CollectAll>("CollectAll")
        .Method("CollectAll", [](SimplePool& p) { p.CollectAll(); })
        .Method<&SimplePool::HideAllUnUse>("HideAllUnUse")
        .Method<&SimplePool::Dispose>("Dispose")
        .Property("UseList", [](SimplePool& p) { return p.UseList(); })
        .Property("template", [](const SimplePool& p) { return p.templ.Get(); })
        .Property("OnGetOne", [](const SimplePool& p) { return Read<SimplePool::Callback, Obj>(p.OnGetOne); },
                  [](SimplePool& p, lua::LuaFunction f) { Write<SimplePool::Callback, Obj>(p.OnGetOne, std::move(f)); })
        .Property("OnCollectOne", [](const SimplePool& p) { return Read<SimplePool::Callback, Obj>(p.OnCollectOne); },
                  [](SimplePool& p, lua::LuaFunction f) { Write<SimplePool::Callback, Obj>(p.OnCollectOne, std::move(f)); });

    using UpdateFn = decltype(UIItemsView::UpdateItem);
    // A null template is stored as an empty handle.
    binder.Class<UIItemsView>("UIItemsView")
        .Base<engine::Behaviour>()
        .Method<&UIItemsView::Init>("Init")
        .Method<&UIItemsView::GetUseList>("GetUseList")
        .Property("template", [](const UIItemsView& v) { return v.templ.Get(); },
                  [](UIItemsView& v, engine::SceneObject* t) { v.templ = t ? t->GetHandle() : engine::Handle<engine::SceneObject>(); })
        .Property("UpdateItem", [](const UIItemsView& v) { return Read<UpdateFn, Obj, int>(v.UpdateItem); },
                  [](UIItemsView& v, lua::LuaFunction f) { Write<UpdateFn, Obj, int>(v.UpdateItem, std::move(f)); });
}
