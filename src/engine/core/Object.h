// Object: the base of everything the engine can destroy (scene objects, components, assets), and
// Handle<T>, the weak reference every other layer keeps to one. A handle never dangles: once the
// object is destroyed it tests as missing (IsAlive() false, Get() null, == nullptr true).
// Main-thread only: handles may be copied anywhere but dereferenced only on the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace engine {

class Object;

namespace detail {
// Shared by an object and every handle to it. The object clears `object` as its very last act, so
// a handle's check is one load. Not atomic: only the main thread touches it.
struct ObjectLife {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    // Unique per process, never reused, > 0.
    int InstanceId() const { return id_; }
    // Components answer their scene object's name.
    virtual const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    // Namespace-qualified run-time type name with '.' separators ("engine.Transform",
    // "GameCore.KeepAcrossScenes"). Stable across runs; used to name types to scripts and content.
    std::string_view TypeName() const;
    // True between a Destroy request and the destruction itself (end of frame or after a delay).
    bool IsDestroyPending() const { return destroyPending_; }

    const std::shared_ptr<detail::ObjectLife>& Life() const { return life_; }

protected:
    explicit Object(std::string name = {});
    // A copy is a new object: new id, new life, the same name, no pending destroy.
    Object(const Object& other);

private:
    friend class Engine;
    std::shared_ptr<detail::ObjectLife> life_;
    std::string name_;
    int id_;
    bool destroyPending_ = false;
};

// Demangled, dotted name of a C++ type (cached).
std::string_view TypeNameOf(const std::type_info& type);

// Weak, copyable reference to an Object of type T (T may also be an interface a component
// implements). Cheap: one shared pointer and one raw pointer.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* obj) { Reset(obj); }
    Handle(T& obj) { Reset(&obj); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& o) : life_(o.life_), ptr_(o.ptr_) {}

    bool IsAlive() const { return life_ && life_->object != nullptr; }
    T* Get() const { return IsAlive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return IsAlive(); }

    // A handle to a destroyed object equals nullptr and every other dead handle.
    friend bool operator==(const Handle& a, std::nullptr_t) { return !a.IsAlive(); }
    template <class U>
    bool operator==(const Handle<U>& o) const {
        if (!IsAlive() || !o.IsAlive()) return IsAlive() == o.IsAlive();
        return life_ == o.life_;
    }
    bool operator==(const T* p) const { return Get() == p; }

    // dynamic_cast to another type; an empty handle when it is not one.
    template <class U>
    Handle<U> Cast() const {
        Handle<U> out;
        if (T* p = Get()) {
            if (U* u = dynamic_cast<U*>(p)) {
                out.life_ = life_;
                out.ptr_ = u;
            }
        }
        return out;
    }

    // Identity of the referenced object even after it died (for maps keyed by handle).
    const void* Key() const { return life_.get(); }

private:
    template <class U>
    friend class Handle;
    void Reset(T* obj) {
        if (!obj) return;
        const Object* base = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            base = obj;
        } else {
            base = dynamic_cast<const Object*>(obj);
            if (!base) return;
        }
        life_ = base->Life();
        ptr_ = obj;
    }
    std::shared_ptr<detail::ObjectLife> life_;
    T* ptr_ = nullptr;
};

using ObjectHandle = Handle<Object>;

}  // namespace engine
