// Services: a typed registry where engine services (HTTP, assets, audio, UI event system, tweens,
// the framework's managers...) are kept by the Engine that owns them. Destroyed in reverse order
// of registration, after every scene object is gone. Main thread only.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class Services {
public:
    Services() = default;
    ~Services() { Clear(); }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Registers `service` under its type T; replaces (destroys) an earlier one of the same type.
    template <class T>
    T& Add(std::unique_ptr<T> service) {
        T& ref = *service;
        std::shared_ptr<void> p(std::move(service));
        for (auto& s : slots_)
            if (s.type == std::type_index(typeid(T))) {
                s.ptr = std::move(p);
                return ref;
            }
        slots_.push_back({std::type_index(typeid(T)), std::move(p)});
        return ref;
    }
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        return Add<T>(std::make_unique<T>(std::forward<Args>(args)...));
    }
    template <class T>
    T* Get() const {
        for (const auto& s : slots_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.ptr.get());
        return nullptr;
    }
    template <class T>
    bool Has() const { return Get<T>() != nullptr; }
    template <class T>
    void Remove() {
        for (auto it = slots_.begin(); it != slots_.end(); ++it)
            if (it->type == std::type_index(typeid(T))) {
                auto keep = std::move(it->ptr);  // destroy after the slot is gone
                slots_.erase(it);
                return;
            }
    }
    void Clear() {
        while (!slots_.empty()) {
            auto keep = std::move(slots_.back().ptr);
            slots_.pop_back();
            keep.reset();
        }
    }

private:
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> ptr;
    };
    std::vector<Slot> slots_;
};

}  // namespace engine
