// Facade messages: a name and one body object. Several values travel as a MessageArray. The
// body is type-erased so any subsystem can post its own records; readers any_cast to the type
// the message's table documents (NotiConst). Values are copied when queued across threads.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace AppFramework {

using MessageBody = std::any;
using MessageArray = std::vector<std::any>;

struct IMessage {
    std::string Name;
    MessageBody Body;
};

// A command object: created fresh for each message sent under its registered name.
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const IMessage& message) = 0;
};

// Base of the system's commands; its execute does nothing.
class ControllerCommand : public ICommand {
public:
    void Execute(const IMessage&) override {}
};

// Something the facade delivers messages to (View implements it). Destroying a view removes
// it from every subscription, so the facade never calls a destroyed view.
class IView {
public:
    IView() = default;
    IView(const IView&) : IView() {}  // a copy is a new view with no subscriptions
    IView& operator=(const IView&) { return *this; }
    virtual ~IView();
    virtual void OnMessage(const IMessage& message) = 0;
    std::weak_ptr<const void> AliveToken() const { return alive_; }

private:
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace AppFramework
