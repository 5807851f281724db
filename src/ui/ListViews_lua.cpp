// Script surface of the list views. Row callbacks are Lua functions held by the view until
// replaced: LoopScrollView.updateCellCB(row, index) and GameLogic.UIDynamic.UpdateItem /
// CollectItem (cell, index) with 0-based data indices (-1 for a cell put away), and
// UIFixedList.Init(count, callback) calling callback(index, row) with a 1-based index.
#include <type_traits>
#include <variant>

#include "engine/audio/AudioClip.h"
#include "engine/content/SceneLoader.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "ui/ListViews.h"
#include "ui/UIDynamic.h"

namespace {

using AppUI::LoopScrollView;
using AppUI::SimpleObjectList;
using AppUI::UIFixedList;

// Named wrapper around a Lua function. Its type can be spelled out, so ReadCell and WriteCell can
// find it again inside a std::function; a lambda stored there could not be looked up this way.
struct CellCall {
    lua::LuaFunction f;
    void operator()(engine::SceneObject& row, int index) const { f(&row, index); }
};

// target() gives null when the std::function is empty or holds a callable of another type, such as
// one set from C++. The script then reads an empty function.
template <class Fn>
lua::LuaFunction ReadCell(const Fn& fn) {
    const auto* c = fn.template target<CellCall>();
    return c ? c->f : lua::LuaFunction{};
}
template <class Fn>
void WriteCell(Fn& fn, lua::LuaFunction f) {
    // The Lua function being replaced is released here, before the assignment drops its wrapper. A
    // callable of another type is simply overwritten.
    if (auto* c = fn.template target<CellCall>()) c->f.Release();
    // An empty function clears the std::function itself, so the field tests as unset instead of
    // holding a wrapper around nothing.
    if (f) fn = CellCall{std::move(f)};
    else fn = nullptr;
}

// A record's object, or its asset (a sprite, clip, template, texture or text).
lua::ScriptValue RecordObject(const AppUI::DSimpleObjectListData* d) {
    // Find and At return null for a miss, and that null passes straight through here as an empty
    // script value.
    if (d == nullptr) return {};
    // The object wins when a record holds both. A handle that is empty or whose object is gone
    // falls through to the asset.
    if (engine::Object* o = d->obj.Get()) return lua::ScriptValue(o);
    return std::visit(
        [](const auto& a) -> lua::ScriptValue {
            // monostate has nothing to share, so the compile-time branch keeps Shared from being
            // instantiated for it. A record with neither object nor asset ends here as an empty
            // value.
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) return {};
            else return lua::ScriptValue::Shared(a);
        },
        d->asset);
}

// Accepts null and turns it into an empty handle, so writing null to a template property clears it
// instead of dereferencing the pointer.
engine::Handle<engine::SceneObject> HandleOf(engine::SceneObject* o) {
    return o ? o->GetHandle() : engine::Handle<engine::SceneObject>();
}

}  // namespace

QB_LUA_BINDING(ListViews) {
    // Scripts may write the inputs (callback, cell size, padding, template) but only read the
    // counters, which the view keeps itself. templateGo needs accessors because the field is a
    // handle while scripts pass plain objects.
    binder.Class<LoopScrollView>("LoopScrollView")
        .Base<engine::Behaviour>()
        .Method<&LoopScrollView::Init>("Init")
        .Method<&LoopScrollView::ResetSize>("ResetSize")
        .Method<&LoopScrollView::UpdateList>("UpdateList")
        .Property("updateCellCB", [](const LoopScrollView& v) { return ReadCell(v.updateCellCB); },
                  [](LoopScrollView& v, lua::LuaFunction f) { WriteCell(v.updateCellCB, std::move(f)); })
        .Field("cellSize", &LoopScrollView::cellSize)
        .Field("cellPadding", &LoopScrollView::cellPadding)
        .Property("templateGo", [](const LoopScrollView& v) { return v.templateGo.Get(); },
                  [](LoopScrollView& v, engine::SceneObject* o) { v.templateGo = HandleOf(o); })
        .ReadOnly("dataCount", &LoopScrollView::dataCount)
        .ReadOnly("startIndex", &LoopScrollView::startIndex)
        .ReadOnly("maxCount", &LoopScrollView::maxCount);

    binder.Class<UIFixedList>("UIFixedList")
        .Base<engine::Behaviour>()
        .Method("Init", [](UIFixedList& l, int count, lua::LuaFunction f) {
            // The closure holds its own copy of f, so the function stays referenced as long as the
            // list keeps the callback. The arguments run index first, the reverse of CellCall, and
            // the index is 1-based while GetItem is 0-based: the row passed with index 1 is
            // GetItem(0).
            l.Init(count, [f](int i, engine::SceneObject& row) { f(i, &row); });
        })
        .Method<&UIFixedList::GetItem>("GetItem")
        .Method<&UIFixedList::GetItemIndex>("GetItemIndex")
        .Property("_content", [](const UIFixedList& l) { return l._content.Get(); },
                  [](UIFixedList& l, engine::RectTransform* r) { l._content = engine::Handle<engine::RectTransform>(r); })
        .Property("_items", [](const UIFixedList& l) {
            // Each read builds a new array, so changing the vector does not touch the list's own
            // rows. A row whose object is gone stays in place as null, which keeps the later
            // positions aligned with GetItem.
            std::vector<engine::SceneObject*> out;
            for (const auto& h : l._items) out.push_back(h.Get());
            return out;
        })
        .Property("_template", [](const UIFixedList& l) { return l._template.Get(); },
                  [](UIFixedList& l, engine::SceneObject* o) { l._template = HandleOf(o); });

    // Both lookups go through RecordObject rather than the class's own GetObject and
    // GetObjectofIndex, because those give null for a record that holds an asset.
    binder.Class<SimpleObjectList>("SimpleObjectList")
        .Base<engine::Behaviour>()
        .Method("GetObject", [](const SimpleObjectList& l, const std::string& key) { return RecordObject(l.Find(key)); })
        .Method("GetObjectofIndex", [](const SimpleObjectList& l, int i) { return RecordObject(l.At(i)); })
        .Method("GetKeyofIndex", [](const SimpleObjectList& l, int i) -> std::optional<std::string> {
            // GetKeyofIndex gives an empty string both for a bad index and for a record with an
            // empty key. Checking the range first keeps them apart: with three records, -1 and 3
            // give no value, while 0 to 2 give the key even if it is empty.
            if (i < 0 || i >= l.GetObjListCount()) return std::nullopt;
            return l.GetKeyofIndex(i);
        })
        .Method<&SimpleObjectList::GetObjListCount>("GetObjListCount");
}

QB_LUA_BINDING(UIDynamic) {
    using GameLogic::UIDynamic;
    binder.Enum<UIDynamic::Arrangement>("GameLogic.Arrangement")
        .Value("Horizontal", UIDynamic::Arrangement::Horizontal)
        .Value("Vertical", UIDynamic::Arrangement::Vertical);
    binder.Class<GameLogic::UIDynamicItem>("GameLogic.UIDynamicItem")
        .Base<engine::Behaviour>()
        .Field("Index", &GameLogic::UIDynamicItem::Index);
    // The quoted names are what scripts look up, so odd spellings such as hegithSpace must stay as
    // they are. UpdateItem and CollectItem share ReadCell and WriteCell with LoopScrollView.
    // useList and scrollRectTrans have a getter only.
    binder.Class<UIDynamic>("GameLogic.UIDynamic")
        .Base<engine::Behaviour>()
        .Method<&UIDynamic::Init>("Init")
        .Method<&UIDynamic::Reset>("Reset")
        .Method<&UIDynamic::JumpToIndex>("JumpToIndex")
        .Property("UpdateItem", [](const UIDynamic& d) { return ReadCell(d.UpdateItem); },
                  [](UIDynamic& d, lua::LuaFunction f) { WriteCell(d.UpdateItem, std::move(f)); })
        .Property("CollectItem", [](const UIDynamic& d) { return ReadCell(d.CollectItem); },
                  [](UIDynamic& d, lua::LuaFunction f) { WriteCell(d.CollectItem, std::move(f)); })
        .Field("arrangement", &UIDynamic::arrangement)
        .Field("maxPerLine", &UIDynamic::maxPerLine)
        .Field("XiuZhengNum", &UIDynamic::XiuZhengNum)
        .Field("cellWidth", &UIDynamic::cellWidth)
        .Field("cellHeight", &UIDynamic::cellHeight)
        .Field("widthSpace", &UIDynamic::widthSpace)
        .Field("hegithSpace", &UIDynamic::hegithSpace)
        .Field("viewCount", &UIDynamic::viewCount)
        .Property("scrollRect", [](const UIDynamic& d) { return d.scrollRect.Get(); },
                  [](UIDynamic& d, engine::ui::ScrollRect* s) { d.scrollRect = engine::Handle<engine::ui::ScrollRect>(s); })
        .Property("content", [](const UIDynamic& d) { return d.content.Get(); },
                  [](UIDynamic& d, engine::RectTransform* r) { d.content = engine::Handle<engine::RectTransform>(r); })
        .Property("goItemTemplate", [](const UIDynamic& d) { return d.goItemTemplate.Get(); },
                  [](UIDynamic& d, engine::SceneObject* o) { d.goItemTemplate = HandleOf(o); })
        .Property("useList", [](const UIDynamic& d) { return d.useList(); })
        .Property("scrollRectTrans", [](UIDynamic& d) { return d.scrollRectTrans(); })
        .ReadOnly("dataCount", &UIDynamic::dataCount)
        .ReadOnly("curScrollPerLineIndex", &UIDynamic::curScrollPerLineIndex);
}
