// Facade registries. Every public operation takes the mutex only to read or change a registry;
// commands and views run after it is released, on copies of what was registered at send time.
#include "framework/Facade.h"

#include <algorithm>

namespace AppFramework {

// Delivers named messages, first to the one command registered under the name and then to the
// views subscribed to it, in order of subscription. The register and remove methods edit two maps
// keyed by name, and SendMessageCommand works from copies of their entries. Each view entry pairs
// a raw pointer with a token that expires, so a send can tell when a view has gone. Destroying a
// view takes it out of each list here.
IView::~IView() { Facade::Instance().RemoveView(this); }

Facade& Facade::Instance() {
    // Since it is never destroyed, a view torn down during static destruction can still reach it
    // through its destructor.
    static Facade* instance = new Facade();  // never destroyed, see header
    return *instance;
}

void Facade::RegisterCommand(const std::string& name, CommandFactory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One factory per name: registering again replaces the earlier one.
    commands_[name] = std::move(factory);
}

void Facade::RemoveCommand(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.erase(name);
}

bool Facade::HasCommand(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_.count(name) != 0;
}

void Facade::RegisterViewCommand(IView* view, const std::vector<std::string>& names) {
    if (view == nullptr || names.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& name : names) {
        auto& list = views_[name];
        const bool present =
            std::any_of(list.begin(), list.end(), [&](const ViewEntry& e) { return e.view == view; });
        // A view is listed once per name, so subscribing twice does not deliver a message twice.
        if (!present) list.push_back({view, view->AliveToken()});
    }
}

void Facade::RemoveViewCommand(IView* view, const std::vector<std::string>& names) {
    if (view == nullptr || names.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& name : names) {
        auto it = views_.find(name);
        if (it == views_.end()) continue;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ViewEntry& e) { return e.view == view; }),
                   list.end());
        // Empty lists are dropped, so a name without subscribers leaves no entry behind.
        if (list.empty()) views_.erase(it);
    }
}

void Facade::RemoveView(IView* view) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = views_.begin(); it != views_.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ViewEntry& e) { return e.view == view; }),
                   list.end());
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = list.empty() ? views_.erase(it) : std::next(it);
    }
}

bool Facade::IsSubscribed(IView* view, const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = views_.find(name);
    if (it == views_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const ViewEntry& e) { return e.view == view; });
}

void Facade::SendMessageCommand(const std::string& name, MessageBody body) {
    CommandFactory factory;
    std::vector<ViewEntry> views;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = commands_.find(name); it != commands_.end()) factory = it->second;
        if (auto it = views_.find(name); it != views_.end()) views = it->second;
    }
    if (!factory && views.empty()) return;
    const IMessage message{name, std::move(body)};
    if (factory) {
        // A factory may return null, in which case the views still get the message.
        if (auto command = factory()) command->Execute(message);
    }
    for (const auto& entry : views) {
        // A view removed or destroyed by an earlier handler of this same message is skipped.
        if (entry.alive.expired()) continue;
        bool stillSubscribed;
        {
            // Locked again for each view and released before OnMessage. std::mutex is not
            // recursive, so a handler that subscribes, unsubscribes or sends would deadlock if it
            // were still held.
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = views_.find(name);
            stillSubscribed = it != views_.end() &&
                              std::any_of(it->second.begin(), it->second.end(),
                                          [&](const ViewEntry& e) { return e.view == entry.view; });
        }
        if (stillSubscribed && !entry.alive.expired()) entry.view->OnMessage(message);
    }
}

void Facade::StartUp() {
    SendMessageCommand("StartUp");
    // Removed after the send, so a second StartUp runs no command unless one is registered again,
    // though subscribed views still hear it.
    RemoveCommand("StartUp");
}

// Test and set happen under one lock, so when several threads race, just one gets true.
bool Facade::ClaimFirstUse() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (firstUseClaimed_) return false;
    firstUseClaimed_ = true;
    return true;
}

void Facade::ResetForTests() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.clear();
        views_.clear();
        firstUseClaimed_ = false;
    }
    // Done after the lock is released, so teardown that calls back into the Facade can take the
    // mutex.
    managers_.Clear();
}

}  // namespace AppFramework
