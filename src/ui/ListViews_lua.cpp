// Script surface of the list views. Row callbacks are Lua functions held by the view until
// replaced: LoopScrollView.updateCellCB(row, index) with the 0-based data index, and
// UIFixedList.Init(count, callback) calling callback(index, row) with a 1-based index.
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "ui/ListViews.h"

namespace {

using AppUI::LoopScrollView;
using AppUI::SimpleObjectList;
using AppUI::UIFixedList;

struct CellCall {
    lua::LuaFunction f;
    void operator()(engine::SceneObject& row, int index) const { f(&row, index); }
};

engine::Handle<engine::SceneObject> HandleOf(engine::SceneObject* o) {
    return o ? o->GetHandle() : engine::Handle<engine::SceneObject>();
}

}  // namespace

QB_LUA_BINDING(ListViews) {
    binder.Class<LoopScrollView>("LoopScrollView")
        .Base<engine::Behaviour>()
        .Method("Init", &LoopScrollView::Init)
        .Method("ResetSize", &LoopScrollView::ResetSize)
        .Method("UpdateList", &LoopScrollView::UpdateList)
        .Property("updateCellCB",
                  [](const LoopScrollView& v) {
                      const auto* c = v.updateCellCB.target<CellCall>();
                      return c ? c->f : lua::LuaFunction{};
                  },
                  [](LoopScrollView& v, lua::LuaFunction f) {
                      if (auto* c = v.updateCellCB.target<CellCall>()) c->f.Release();
                      if (f) v.updateCellCB = CellCall{std::move(f)};
                      else v.updateCellCB = nullptr;
                  })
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
            l.Init(count, [f](int i, engine::SceneObject& row) { f(i, &row); });
        })
        .Method("GetItem", &UIFixedList::GetItem)
        .Method("GetItemIndex", &UIFixedList::GetItemIndex)
        .Property("_content", [](const UIFixedList& l) { return l._content.Get(); },
                  [](UIFixedList& l, engine::RectTransform* r) { l._content = engine::Handle<engine::RectTransform>(r); })
        .Property("_items", [](const UIFixedList& l) {
            std::vector<engine::SceneObject*> out;
            for (const auto& h : l._items) out.push_back(h.Get());
            return out;
        })
        .Property("_template", [](const UIFixedList& l) { return l._template.Get(); },
                  [](UIFixedList& l, engine::SceneObject* o) { l._template = HandleOf(o); });

    binder.Class<SimpleObjectList>("SimpleObjectList")
        .Base<engine::Behaviour>()
        .Method("GetObject", &SimpleObjectList::GetObject)
        .Method("GetObjectofIndex", &SimpleObjectList::GetObjectofIndex)
        .Method("GetKeyofIndex", [](const SimpleObjectList& l, int i) -> std::optional<std::string> {
            if (i < 0 || i >= l.GetObjListCount()) return std::nullopt;
            return l.GetKeyofIndex(i);
        })
        .Method("GetObjListCount", &SimpleObjectList::GetObjListCount);
}
