// The list views scripts drive: LoopScrollView (a recycling one-column or one-row list on a
// scroll view that keeps only the rows in sight plus a reserve alive), UIFixedList (one object
// per row, reused across refreshes) and SimpleObjectList (objects by key, set in content).
//
// Bad geometry never reaches a division: a cell step (size plus padding along the scroll axis)
// of zero, less or not a number makes LoopScrollView refuse (one error line, no rows); negative
// counts are taken as zero; a content length never goes below zero. A row callback that fails
// (a Lua error is logged by the host; a C++ exception is caught and logged) leaves the row
// recorded with its index, so no row is half-registered or counted twice.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/content/ApplyContext.h"
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RectTransform.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ScrollRect.h"

namespace engine::content {
class ComponentRegistry;
}

namespace AppUI {

class LoopScrollView : public engine::Behaviour {
public:
    static constexpr int cacheCount = 2;
    static constexpr int invalidStartIndex = -1;
    using CellCallback = std::function<void(engine::SceneObject& row, int index)>;

    // First use: the callback, cell size, padding and template are set before.
    void Init(int dataCount);
    // New data length: rows rebuilt from index 0, scrolled back to the start.
    void ResetSize(int dataCount);
    // Calls updateCellCB for every live row, in goList order, with the index it shows.
    void UpdateList();
    // The scroll handler (on every change of the scroll position).
    void OnScrollChanged();
    void OnDestroy() override;

    // Data index a row shows (-1 for a recycled row or a row of another list).
    int IndexOf(const engine::SceneObject* row) const;
    // True when the cell step along the scroll axis is usable.
    bool Horizontal() const;

    CellCallback updateCellCB;
    engine::Vector2 cellSize{100, 100};
    float cellPadding = 0;
    engine::Handle<engine::SceneObject> templateGo;

    std::vector<engine::Handle<engine::SceneObject>> goList;
    std::deque<engine::Handle<engine::SceneObject>> freeGoQueue;
    std::map<const engine::SceneObject*, int> goIndexDic;
    engine::Handle<engine::ui::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> contentRectTra;
    engine::Vector2 scrollRectSize;
    int startIndex = 0;
    int maxCount = 0;
    int createCount = 0;
    int dataCount = 0;

private:
    float Step() const;
    int StartIndexFromContent() const;
    void CreateRow(int index);
    void RecycleRow(std::size_t position);
    void CallCell(engine::SceneObject& row, int index);
    bool ready_ = false;
    std::uint64_t listener_ = 0;
};

class UIFixedList : public engine::Behaviour {
public:
    using Callback = std::function<void(int index1, engine::SceneObject& row)>;

    void Init(int count, Callback callback);
    // The row at 0-based index, or null outside 0.._items-1.
    engine::SceneObject* GetItem(int index) const;
    int GetItemIndex(const engine::SceneObject* obj) const;
    // Calls the callback again for the active row at index, or for every active row at -1.
    void OnRefresh(int index);
    void EnableItem(int index, engine::SceneObject* item, bool enable);

    int _count = 0;
    engine::Handle<engine::RectTransform> _content;
    std::vector<engine::Handle<engine::SceneObject>> _items;
    Callback _callback;
    engine::Handle<engine::SceneObject> _template;

private:
    engine::FrameTask RebuildNextFrame();
};

// An asset a record may hold in place of a scene object: a sprite, a sound clip, an object
// template, a texture or a text.
using SimpleAsset = std::variant<std::monostate, engine::image::SpritePtr, engine::audio::AudioClipPtr,
                                 engine::content::TemplatePtr, engine::image::TexturePtr, engine::content::TextAssetPtr>;

struct DSimpleObjectListData {
    std::string key;
    engine::Handle<engine::Object> obj;  // a scene object or component
    SimpleAsset asset;                   // or an asset (when obj is empty)
};

class SimpleObjectList : public engine::Behaviour {
public:
    // The record of the first exact key / at the 0-based index, or null.
    const DSimpleObjectListData* Find(const std::string& key) const;
    const DSimpleObjectListData* At(int index) const;
    // The scene object or component of those records (null for an asset or nothing).
    engine::Object* GetObject(const std::string& key) const;
    engine::Object* GetObjectofIndex(int index) const;
    std::string GetKeyofIndex(int index) const;  // empty when out of range
    int GetObjListCount() const { return static_cast<int>(ObjList.size()); }
    std::vector<DSimpleObjectListData> ObjList;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
    void OnCloned(const engine::CloneMap& map) override;
};

// Content registration: LoopScrollView (cellSize, cellPadding, templateGo), UIFixedList
// (_content, _template) and SimpleObjectList (ObjList of records {key, and one of obj (an
// object of the file), sprite, audioClip, template, texture, text}).
void RegisterListViews(engine::content::ComponentRegistry& registry);

}  // namespace AppUI
