/*
 * Fills lists with rows made from a template, and looks up keyed records of objects and assets.
 * LoopScrollView keeps only a window of rows: Init prepares the scroll view, ResetSize lays the
 * content out for a count, and each scroll change recycles the rows that left the window and
 * reuses them for those that entered. UIFixedList instead holds one row per entry and hides the
 * surplus. Both hand their rows to a callback; LoopScrollView's must be set before Init if the
 * first rows are to be filled at once, otherwise UpdateList has to be called afterwards.
 */
#include "ui/ListViews.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "ui/ContentFields.h"
#include "engine/ui/Layout.h"

namespace AppUI {

namespace {

// Keeps a failing row callback from breaking off the list's own loop: the error is logged and the
// next row still gets its turn. Only std::exception is caught; anything else passes through.
void Guarded(const char* where, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log().Error(std::string(where) + ": the row callback failed: " + e.what());
    }
}

}  // namespace

// ---- LoopScrollView -----------------------------------------------------------------------

bool LoopScrollView::Horizontal() const {
    // Without a live scroll view the list counts as vertical.
    const engine::ui::ScrollRect* sr = scrollRect.Get();
    return sr != nullptr && sr->horizontal;
}

// Distance from the start of one row to the start of the next; placing, window size and start
// index all rest on it.
float LoopScrollView::Step() const { return (Horizontal() ? cellSize.x : cellSize.y) + cellPadding; }

void LoopScrollView::Init(int count) {
    dataCount = count < 0 ? 0 : count;
    goList.clear();
    freeGoQueue.clear();
    goIndexDic.clear();
    ready_ = false;
    auto* sr = GetSceneObject().GetComponent<engine::ui::ScrollRect>();
    if (sr == nullptr || sr->content.Get() == nullptr) {
        engine::Log().Error("LoopScrollView.Init: '" + GetSceneObject().Name() + "' has no scroll view with a content");
        return;
    }
    // Must be set before Step() and Horizontal() are used below, since both read the axis from
    // scrollRect.
    scrollRect = engine::Handle<engine::ui::ScrollRect>(sr);
    contentRectTra = sr->content;
    engine::RectTransform* own = GetSceneObject().GetRectTransform();
    scrollRectSize = own ? own->SizeDelta() : engine::Vector2{};
    startIndex = 0;
    createCount = 0;
    const float step = Step();
    const float view = Horizontal() ? scrollRectSize.x : scrollRectSize.y;
    // Written as a negation so that NaN is refused too; the step is a divisor here and in
    // StartIndexFromContent. ready_ stays false, so later scroll and resize calls do nothing.
    if (!(step > 0) || !std::isfinite(step)) {
        engine::Log().Error("LoopScrollView.Init: the cell size plus padding along the scroll axis must be positive (is " +
                            std::to_string(step) + "); no rows are shown");
        maxCount = 0;
        return;
    }
    // Rows needed to cover the view, plus cacheCount spare ones: a view of 450 with a step of 100
    // gives 5 + cacheCount. The cap keeps the cast to int in range.
    const double rows = std::ceil(std::max(0.0f, std::isfinite(view) ? view : 0.0f) / step);
    maxCount = static_cast<int>(std::min(rows, 1.0e6)) + cacheCount;
    engine::RectTransform& content = *contentRectTra.Get();
    if (Horizontal()) {
        content.SetAnchorMin({0, 0});
        content.SetAnchorMax({0, 1});
    } else {
        content.SetAnchorMin({0, 1});
        content.SetAnchorMax({1, 1});
    }
    // Clears every listener on the scroll view, so repeated Init calls leave just one; listeners
    // of other code have to be added after Init.
    sr->onValueChanged.RemoveAllListeners();
    // The listener holds a handle, not `this`, so a scroll event after the list is gone finds null
    // and does nothing.
    engine::Handle<LoopScrollView> self(this);
    listener_ = sr->onValueChanged.AddListener([self](engine::Vector2) {
        if (auto* v = self.Get()) v->OnScrollChanged();
    });
    // Has to come before ResetSize, which returns early while the list is not ready.
    ready_ = true;
    ResetSize(dataCount);
}

// Lays the list out anew for a count and returns to its start; all current rows are recycled and
// refilled through the callback. Before a successful Init only the count is stored.
void LoopScrollView::ResetSize(int count) {
    dataCount = count < 0 ? 0 : count;
    engine::RectTransform* content = contentRectTra.Get();
    if (!ready_ || content == nullptr) return;
    const float s = Horizontal() ? cellSize.x : cellSize.y;
    // Padding lies between rows only: 10 rows of 90 with padding 10 need 900 + 90 = 990. For no
    // rows the sum would be minus one padding, hence the clamp to 0.
    const float length = std::max(0.0f, s * static_cast<float>(dataCount) + cellPadding * static_cast<float>(dataCount - 1));
    engine::Vector2 size = content->SizeDelta();
    if (Horizontal()) size.x = length;
    else size.y = length;
    content->SetSizeDelta(size);
    // Backwards, because RecycleRow erases from goList and would shift the entries still to be
    // visited.
    for (std::size_t i = goList.size(); i-- > 0;) RecycleRow(i);
    createCount = std::min(dataCount, maxCount);
    for (int i = 0; i < createCount; ++i) CreateRow(i);
    // Forgets the old start index; if it equalled the new one, OnScrollChanged would return before
    // checking the window.
    startIndex = invalidStartIndex;
    content->SetAnchoredPosition({0, 0});
    OnScrollChanged();
}

// Index of the first row in view, or -1 if the content is pulled back before its start or the
// position is unusable. Content moves towards negative x or positive y as the list advances: with
// a step of 100, y = 250 gives 2.5 and so row 2.
int LoopScrollView::StartIndexFromContent() const {
    const engine::RectTransform* content = contentRectTra.Get();
    const float step = Step();
    if (content == nullptr || !(step > 0)) return -1;
    const engine::Vector2 p = content->AnchoredPosition();
    const float raw = Horizontal() ? -p.x / step : p.y / step;
    if (!std::isfinite(raw) || raw < 0) return -1;
    // Far beyond the end: no row is in sight (kept within int range).
    const double k = std::floor(static_cast<double>(raw));
    return k > dataCount ? dataCount : static_cast<int>(k);
}

// Moves the row window to the current scroll position. Rows in both the old and the new window are
// left alone, so their callback is not called again.
void LoopScrollView::OnScrollChanged() {
    if (!ready_) return;
    const int k = StartIndexFromContent();
    // Pulled before the start, or still within the same first row: the rows shown remain right.
    if (k < 0 || k == startIndex) return;
    startIndex = k;
    // Wide arithmetic, so the sum cannot overflow int. With k = 2 and createCount = 7 the window
    // is rows 2 to 8.
    const long long last = static_cast<long long>(k) + createCount - 1;
    // Recycling comes first so that the loop below can reuse these rows instead of instantiating.
    // A destroyed row has index -1 and is dropped from goList here as well.
    for (std::size_t i = goList.size(); i-- > 0;) {
        const int idx = IndexOf(goList[i].Get());
        if (idx < k || idx > last) RecycleRow(i);
    }
    for (long long i = k; i < static_cast<long long>(k) + createCount && i < dataCount; ++i) {
        bool shown = false;
        for (const auto& h : goList)
            if (IndexOf(h.Get()) == i) shown = true;
        if (!shown) CreateRow(static_cast<int>(i));
    }
}

// Data index a row currently shows; -1 for a recycled, unknown or null row.
int LoopScrollView::IndexOf(const engine::SceneObject* row) const {
    auto it = goIndexDic.find(row);
    return it == goIndexDic.end() ? -1 : it->second;
}

// Shows data row `index`, taking a recycled object if there is one and instantiating the template
// otherwise. The callback comes last, when the row is already active, indexed and placed.
void LoopScrollView::CreateRow(int index) {
    engine::RectTransform* content = contentRectTra.Get();
    if (content == nullptr) return;
    engine::SceneObject* row = nullptr;
    while (!freeGoQueue.empty() && row == nullptr) {  // a recycled row destroyed meanwhile is skipped
        row = freeGoQueue.front().Get();
        freeGoQueue.pop_front();
    }
    if (row == nullptr) {
        engine::SceneObject* tpl = templateGo.Get();
        if (tpl == nullptr) {
            engine::Log().Error("LoopScrollView: no templateGo to make row " + std::to_string(index) + " from");
            return;
        }
        row = &GetEngine().Instantiate(*tpl);
        row->GetTransform().SetParent(content, true);
        if (engine::RectTransform* rt = row->GetRectTransform()) {
            // Pivot and anchors at the top left make the offsets below count from the content's
            // top left corner. Set once per object, as recycled rows keep them.
            rt->SetPivot({0, 1});
            rt->SetAnchorMin({0, 1});
            rt->SetAnchorMax({0, 1});
        }
    }
    goIndexDic[row] = index;
    row->SetActive(true);
    goList.push_back(row->GetHandle());
    const float step = Step();
    // Vertical lists grow downwards: row 3 with a step of 100 sits at y = -300.
    const engine::Vector3 pos = Horizontal() ? engine::Vector3{step * static_cast<float>(index), 0, 0}
                                             : engine::Vector3{0, -step * static_cast<float>(index), 0};
    if (engine::RectTransform* rt = row->GetRectTransform()) rt->SetAnchoredPosition({pos.x, pos.y});
    row->GetTransform().SetLocalPosition(pos);
    row->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
    row->GetTransform().SetLocalScale({1, 1, 1});
    CallCell(*row, index);
}

// Hides a shown row and queues it for CreateRow. A destroyed one only leaves goList.
void LoopScrollView::RecycleRow(std::size_t position) {
    engine::Handle<engine::SceneObject> h = goList[position];
    goList.erase(goList.begin() + static_cast<std::ptrdiff_t>(position));
    engine::SceneObject* row = h.Get();
    if (row == nullptr) return;
    row->SetActive(false);
    freeGoQueue.push_back(h);
    goIndexDic[row] = -1;
}

void LoopScrollView::CallCell(engine::SceneObject& row, int index) {
    if (!updateCellCB) return;
    Guarded("LoopScrollView", [&] { updateCellCB(row, index); });
}

// Refills the rows now shown without moving them, for data that changed while its count did not.
// Each handle is resolved just before its call, so a row destroyed by an earlier callback is
// skipped.
void LoopScrollView::UpdateList() {
    const auto rows = goList;  // a callback may not disturb the walk
    for (const auto& h : rows)
        if (engine::SceneObject* row = h.Get()) CallCell(*row, IndexOf(row));
}

void LoopScrollView::OnDestroy() {
    if (auto* sr = scrollRect.Get()) sr->onValueChanged.RemoveListener(listener_);
}

// ---- UIFixedList --------------------------------------------------------------------------

void UIFixedList::Init(int count, Callback callback) {
    _count = count < 0 ? 0 : count;
    _callback = std::move(callback);
    engine::Transform* parent = _content.Get() ? static_cast<engine::Transform*>(_content.Get()) : &GetTransform();
    for (int i = 0; i < _count; ++i) {
        engine::SceneObject* row = nullptr;
        if (i < static_cast<int>(_items.size())) {
            row = _items[static_cast<std::size_t>(i)].Get();
        }
        if (row == nullptr) {
            engine::SceneObject* tpl = _template.Get();
            if (tpl == nullptr) {
                engine::Log().Error("UIFixedList.Init: no _template to make row " + std::to_string(i) + " from");
                break;
            }
            row = &GetEngine().Instantiate(*tpl);
            row->SetName(std::to_string(i));
            row->GetTransform().SetParent(parent, true);
            row->GetTransform().SetLocalPosition({0, 0, 0});
            row->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
            row->GetTransform().SetLocalScale({1, 1, 1});
            row->SetActive(true);
            if (i < static_cast<int>(_items.size())) _items[static_cast<std::size_t>(i)] = row->GetHandle();  // one destroyed meanwhile
            else _items.push_back(row->GetHandle());
        }
        row->SetActive(true);
        if (_callback) Guarded("UIFixedList", [&] { _callback(i + 1, *row); });
    }
    // Surplus rows are hidden, not destroyed: after Init(5), Init(3) hides items 3 and 4, and a
    // later Init(5) shows them again.
    for (std::size_t i = static_cast<std::size_t>(_count); i < _items.size(); ++i)
        if (engine::SceneObject* row = _items[i].Get()) row->SetActive(false);
    if (GetSceneObject().ActiveInHierarchy()) StartTask(RebuildNextFrame());
}

engine::FrameTask UIFixedList::RebuildNextFrame() {
    // Waits a frame before marking the layout; _content is resolved only afterwards, as it may be
    // gone by then.
    co_await engine::WaitForNextFrame{};
    engine::RectTransform* rt = _content.Get() ? _content.Get() : GetSceneObject().GetRectTransform();
    if (rt) engine::ui::LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

engine::SceneObject* UIFixedList::GetItem(int index) const {
    if (index < 0 || index >= static_cast<int>(_items.size())) return nullptr;
    return _items[static_cast<std::size_t>(index)].Get();
}

int UIFixedList::GetItemIndex(const engine::SceneObject* obj) const {
    // Without this check null would match the first destroyed row.
    if (obj == nullptr) return -1;
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].Get() == obj) return static_cast<int>(i);
    return -1;
}

// Calls the callback again for one 0-based index, or for all rows with -1; hidden rows are
// skipped.
void UIFixedList::OnRefresh(int index) {
    if (!_callback) return;
    for (int i = 0; i < static_cast<int>(_items.size()); ++i) {
        if (index != -1 && i != index) continue;
        engine::SceneObject* row = _items[static_cast<std::size_t>(i)].Get();
        if (row != nullptr && row->ActiveSelf()) Guarded("UIFixedList", [&] { _callback(i + 1, *row); });
    }
}

void UIFixedList::EnableItem(int /*index*/, engine::SceneObject* item, bool enable) {
    if (item != nullptr) item->SetActive(enable);
}

// ---- content -------------------------------------------------------------------------------

void RegisterListViews(engine::content::ComponentRegistry& reg) {
    // The Find checks make a repeated registration harmless: a name already present is left as it
    // is.
    if (reg.Find("LoopScrollView") == nullptr) {
        reg.Register<LoopScrollView>("LoopScrollView")
            .Field("cellSize", &LoopScrollView::cellSize)
            .Field("cellPadding", &LoopScrollView::cellPadding)
            .Field("templateGo", &LoopScrollView::templateGo);
    }
    if (reg.Find("UIFixedList") == nullptr) {
        reg.Register<UIFixedList>("UIFixedList")
            .Field("_content", &UIFixedList::_content)
            .Field("_template", &UIFixedList::_template);
    }
    if (reg.Find("SimpleObjectList") == nullptr) {
        using D = DSimpleObjectListData;
        using engine::content::TemplatePtr;
        using engine::content::TextAssetPtr;
        // Builds the setter for one asset type; the argument serves only to name that type. All
        // these fields share d.asset, so a null value is ignored rather than wiping what another
        // field has set.
        auto asset = [](auto p) { return [](D& d, decltype(p) a) { if (a) d.asset = std::move(a); }; };
        auto b = reg.Register<SimpleObjectList>("SimpleObjectList");
        RecordListField<SimpleObjectList, D>(
            b, "ObjList", &SimpleObjectList::ObjList,
            {M_("key", &D::key),
             MemberAs<D, engine::Handle<engine::SceneObject>>(
                 "obj", [](D& d, engine::Handle<engine::SceneObject> o) { d.obj = engine::Handle<engine::Object>(o.Get()); }),
             MemberAs<D, engine::image::SpritePtr>("sprite", asset(engine::image::SpritePtr{})),
             MemberAs<D, engine::audio::AudioClipPtr>("audioClip", asset(engine::audio::AudioClipPtr{})),
             MemberAs<D, TemplatePtr>("template", asset(TemplatePtr{})),
             MemberAs<D, engine::image::TexturePtr>("texture", asset(engine::image::TexturePtr{})),
             MemberAs<D, TextAssetPtr>("text", asset(TextAssetPtr{}))});
    }
}

// ---- SimpleObjectList ---------------------------------------------------------------------

const DSimpleObjectListData* SimpleObjectList::Find(const std::string& key) const {
    // The first record wins if a key occurs twice. The pointer leads into ObjList and is valid
    // only until that list changes.
    for (const auto& d : ObjList)
        if (d.key == key) return &d;
    return nullptr;
}

const DSimpleObjectListData* SimpleObjectList::At(int index) const {
    if (index < 0 || index >= GetObjListCount()) return nullptr;
    return &ObjList[static_cast<std::size_t>(index)];
}

// Null means either that no record has the key or that its object is unset or gone; Find tells the
// two apart.
engine::Object* SimpleObjectList::GetObject(const std::string& key) const {
    const DSimpleObjectListData* d = Find(key);
    return d ? d->obj.Get() : nullptr;
}

engine::Object* SimpleObjectList::GetObjectofIndex(int index) const {
    const DSimpleObjectListData* d = At(index);
    return d ? d->obj.Get() : nullptr;
}

// The copied records still refer to the source's objects, so each handle is passed through the
// clone map.
void SimpleObjectList::OnCloned(const engine::CloneMap& map) {
    for (auto& d : ObjList) d.obj = map.Remap(d.obj);
}

// An index out of range gives an empty string, the same as a record whose key is empty.
std::string SimpleObjectList::GetKeyofIndex(int index) const {
    if (index < 0 || index >= GetObjListCount()) return {};
    return ObjList[static_cast<std::size_t>(index)].key;
}

}  // namespace AppUI
