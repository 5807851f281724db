// NativeRecorder: the desktop's native side. Every call that crosses the bridge is recorded
// (kept in memory, written to the log as one "[native] ..." line and, when a journal file is
// set, appended to it as one JSON object per line), and answered from a table of scripted
// answers: a result, rewritten by-reference arguments, an error, and native messages to send
// back (a login result, a purchase callback, a picture as Base64). Answers come from a JSON
// script file or from Lua (NativeRecorder_lua.cpp), so the demo and the tests run every round
// trip without a device.
//
// Script file:
//   { "answers": [ { "call": "activity.LoginWithFB", "repeat": false, "result": null,
//                    "out": [ null, {"hex": "0a0b"} ], "error": "",
//                    "messages": [ {"object": "GameManager", "method": "FBLoginSuccess",
//                                   "arg": "id|token"} ] } ],
//     "messages": [ ... sent when the script is loaded ... ] }
// Answers for one call are used in order; one with "repeat" true stays once reached. A call
// without an answer returns nothing. Main thread only.
#pragma once

#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/NativeBridge.h"

namespace platform {

struct NativeMessageOut {
    std::string object, method, arg;
};

struct NativeAnswer {
    NativeValue result;
    std::vector<std::optional<NativeValue>> out;  // replaces argument i when set
    std::string error;                            // non-empty: the call fails with it
    std::vector<NativeMessageOut> messages;       // sent after the call returns
    bool repeat = false;
};

struct RecordedCall {
    std::string name;       // "target.method"
    std::vector<NativeArg> args;
    bool onUiThread = false;
    std::string Describe() const;  // "activity.GetSDKIP(9000)" (secrets hidden)
};

class NativeRecorder : public NativeBridge {
public:
    NativeValue Call(NativeCall& call) override;

    // Appends to `path` from now on; false when it cannot be opened.
    bool SetJournal(const std::string& path);
    void AddAnswer(const std::string& callName, NativeAnswer answer);
    // Reads a script file (format above). On an error nothing of it is used and *error says
    // where the problem is.
    bool LoadScript(const std::string& path, std::string* error);
    bool LoadScriptText(const std::string& text, const std::string& sourceName, std::string* error);

    // Sends a native message to the object by name, delivered at the next frame start.
    static void Send(const NativeMessageOut& m);

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    std::size_t CountOf(const std::string& callName) const;
    void ClearCalls() { calls_.clear(); }

private:
    void Journal(const RecordedCall& rec, const NativeValue& result, const std::string& error);

    std::map<std::string, std::deque<NativeAnswer>> answers_;
    std::vector<RecordedCall> calls_;
    std::ofstream journal_;
};

// The recorder behind NativeBridge::Current() when it is one (null otherwise).
NativeRecorder* CurrentRecorder();

}  // namespace platform
