// Worker records: NotiData (a report of the download worker: message name + body) and
// ThreadEvent (a job for the worker: kind + parameters). Plain values, copied across threads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/Message.h"

namespace AppFramework {

class NotiData {
public:
    NotiData(std::string name, MessageBody param) : evName(std::move(name)), evParam(std::move(param)) {}
    std::string evName;
    MessageBody evParam;
};

class ThreadEvent {
public:
    std::string Key;                  // job kind, "UpdateDownload" for a download
    std::vector<MessageBody> evParams;  // for a download: URL first, local path second
};

}  // namespace AppFramework
