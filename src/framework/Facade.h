// Facade: the process-wide registry of commands by message name, of views subscribed to
// message names and of managers by key. Delivery is synchronous on the caller's thread:
// the registered command first, then every subscribed view in subscription order. The
// registries are guarded by one mutex that is never held while commands and views run, so a
// handler may send, subscribe, unsubscribe or register re-entrantly.
// Managers are components of the root object and may only be added or removed on the main
// thread; GetManager and SendMessageCommand are safe from any thread (handlers then run there).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FacadeManagers.h"
#include "framework/Message.h"

namespace AppFramework {

class Facade {
public:
    using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

    // The one facade of the process, created on first use (never destroyed: views and managers
    // may unsubscribe from it during process exit).
    static Facade& Instance();

    // ---- commands
    void RegisterCommand(const std::string& name, CommandFactory factory);
    template <class T>
    void RegisterCommand(const std::string& name) {
        RegisterCommand(name, [] { return std::unique_ptr<ICommand>(new T()); });
    }
    void RemoveCommand(const std::string& name);
    bool HasCommand(const std::string& name) const;

    // ---- views (a view unsubscribes itself from everything when destroyed: see ViewToken)
    void RegisterViewCommand(IView* view, const std::vector<std::string>& names);
    void RemoveViewCommand(IView* view, const std::vector<std::string>& names);
    void RemoveView(IView* view);
    bool IsSubscribed(IView* view, const std::string& name) const;

    // ---- messages. A name nobody handles is dropped without a report.
    void SendMessageCommand(const std::string& name, MessageBody body = {});

    // Sends "StartUp" with no body, then removes the "StartUp" command: start-up runs once.
    void StartUp();

    // True exactly once per facade: lets the application layer register its start-up command
    // when it first reaches the facade (AppFacade).
    bool ClaimFirstUse();

    // ---- managers (see FacadeManagers.h)
    ManagerRegistry& Managers() { return managers_; }

    // Tests: forget every command, view and manager.
    void ResetForTests();

private:
    Facade() = default;

    struct ViewEntry {
        IView* view;
        std::weak_ptr<const void> alive;
    };

    mutable std::mutex mutex_;
    std::map<std::string, CommandFactory> commands_;
    std::map<std::string, std::vector<ViewEntry>> views_;
    bool firstUseClaimed_ = false;
    ManagerRegistry managers_;
};

}  // namespace AppFramework
