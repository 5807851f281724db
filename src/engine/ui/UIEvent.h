// UIEvent<Args...>: the listener list of a control's event (button click, value changed, end
// edit). Two kinds of listener, invoked in this order: persistent calls wired in a content file
// (target component + method, clone-safe), then runtime listeners added from code or scripts.
//   - Adding the same function twice makes it run twice.
//   - A listener may add or remove listeners (itself included) while the event is being invoked:
//     the invocation works on the list as it was when Invoke began.
//   - RemoveAllListeners removes the runtime listeners only; persistent calls belong to content.
//   - Copying an event (Instantiate) copies the persistent calls, not the runtime listeners, and
//     the copy's owner remaps their targets with Remap.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/content/ApplyContext.h"
#include "engine/core/Engine.h"

namespace engine::ui {

using ListenerId = std::uint64_t;

template <class... Args>
class UIEvent {
public:
    using Fn = std::function<void(Args...)>;
    static constexpr bool kIsContentEvent = true;

    UIEvent() = default;
    UIEvent(const UIEvent& o) : persistent_(o.persistent_) {}
    UIEvent& operator=(const UIEvent& o) {
        if (this != &o) {
            persistent_ = o.persistent_;
            listeners_ = std::make_shared<std::vector<Entry>>();
        }
        return *this;
    }
    UIEvent(UIEvent&& o) noexcept
        : listeners_(std::exchange(o.listeners_, std::make_shared<std::vector<Entry>>())),
          persistent_(std::move(o.persistent_)), nextId_(o.nextId_) {}
    UIEvent& operator=(UIEvent&& o) noexcept {
        if (this != &o) {
            listeners_ = std::exchange(o.listeners_, std::make_shared<std::vector<Entry>>());
            persistent_ = std::move(o.persistent_);
            nextId_ = o.nextId_;
        }
        return *this;
    }

    ListenerId AddListener(Fn fn) {
        Own();
        ListenerId id = ++nextId_;
        listeners_->push_back({id, std::make_shared<Fn>(std::move(fn))});
        return id;
    }
    // Removes one listener by the id AddListener returned; false when it is not there.
    bool RemoveListener(ListenerId id) {
        for (std::size_t i = 0; i < listeners_->size(); ++i)
            if ((*listeners_)[i].id == id) {
                Own();
                listeners_->erase(listeners_->begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        return false;
    }
    void RemoveAllListeners() { listeners_ = std::make_shared<std::vector<Entry>>(); }
    std::size_t ListenerCount() const { return listeners_->size(); }
    std::size_t PersistentCallCount() const { return persistent_.size(); }

    void Invoke(Args... args) {
        // Hold the current list: listeners may replace or edit it while we run (copy on write).
        auto snapshot = listeners_;
        auto persistent = persistent_;
        for (const content::BoundCall& c : persistent) c.Invoke();
        for (const Entry& e : *snapshot)
            if (e.fn && *e.fn) (*e.fn)(args...);
    }

    // Content side.
    void SetPersistentCalls(std::vector<content::BoundCall> calls) { persistent_ = std::move(calls); }
    const std::vector<content::BoundCall>& PersistentCalls() const { return persistent_; }
    void Remap(const CloneMap& map) {
        for (content::BoundCall& c : persistent_) c.Remap(map);
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Fn> fn;
    };
    // Copy on write when an Invoke holds the list.
    void Own() {
        if (listeners_.use_count() > 1) listeners_ = std::make_shared<std::vector<Entry>>(*listeners_);
    }
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    std::vector<content::BoundCall> persistent_;
    ListenerId nextId_ = 0;
};

}  // namespace engine::ui
