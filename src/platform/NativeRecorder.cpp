// The recorder's answer table, its journal and its script reader (nlohmann-json, non-throwing
// parse; every value's type is checked before the script is used).
#include "platform/NativeRecorder.h"

#include <nlohmann/json.hpp>

#include <sstream>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"

namespace platform {
namespace {

using nlohmann::json;

// Journal form of an argument; the secret test comes before the value is visited, so only the
// marker is written.
json ToJson(const NativeArg& a) {
    if (a.secret) return json{{"secret", true}};
    struct V {
        json operator()(std::monostate) const { return nullptr; }
        json operator()(bool b) const { return b; }
        json operator()(std::int32_t i) const { return i; }
        json operator()(const std::string& s) const { return s; }
        json operator()(const std::vector<std::uint8_t>& b) const {
            static const char* kHex = "0123456789abcdef";
            std::string h;
            for (auto c : b) {
                h += kHex[c >> 4];
                h += kHex[c & 15];
            }
            return json{{"hex", h}};
        }
    };
    return std::visit(V{}, a.value);
}

// A script value: null, a flag, a 32-bit integer, a text, or {"hex": "..."} for bytes.
bool FromJson(const json& j, NativeValue& out, std::string& why) {
    if (j.is_null()) out = std::monostate{};
    else if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer()) {
        const auto n = j.get<std::int64_t>();
        // The bridge value holds 32 bits, so 3000000000 is refused here instead of being cut by
        // the cast below.
        if (n < INT32_MIN || n > INT32_MAX) return why = "integer out of the 32-bit range", false;
        out = static_cast<std::int32_t>(n);
    } else if (j.is_string()) out = j.get<std::string>();
    else if (j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string()) {
        const std::string h = j["hex"].get<std::string>();
        // Digits are read in pairs, so an even length keeps h[i + 1] in range; an empty text
        // passes and gives zero bytes.
        if (h.size() % 2 != 0) return why = "odd number of hex digits", false;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < h.size(); i += 2) {
            auto nib = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int hi = nib(h[i]), lo = nib(h[i + 1]);
            if (hi < 0 || lo < 0) return why = "not a hex digit", false;
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        out = std::move(bytes);
    } else {
        // A number with a fraction such as 1.5 ends here too, as does an object with a key besides
        // "hex".
        return why = "expects null, a flag, an integer, a text or {\"hex\": ...}", false;
    }
    return true;
}

// Appends while it checks, so a bad third message leaves two in out; LoadScriptText drops its
// local lists on failure.
bool ReadMessages(const json& list, std::vector<NativeMessageOut>& out, std::string& why) {
    if (!list.is_array()) return why = "\"messages\" must be a list", false;
    for (const auto& m : list) {
        // A missing "object" or "method" becomes null and fails the text test, while a missing
        // "arg" counts as an empty text.
        if (!m.is_object() || !m.value("object", json()).is_string() || !m.value("method", json()).is_string() ||
            !m.value("arg", json("")).is_string())
            return why = "a message needs texts \"object\", \"method\" and \"arg\"", false;
        out.push_back({m["object"].get<std::string>(), m["method"].get<std::string>(), m.value("arg", std::string())});
    }
    return true;
}

}  // namespace

std::string RecordedCall::Describe() const {
    std::string s = name + "(";
    // The namespace is spelled out because the member Describe would otherwise hide the free
    // function for one argument.
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + platform::Describe(args[i]);
    return s + ")" + (onUiThread ? " on the UI thread" : "");
}

// Takes the front answer of the queue kept for "target.method", records and journals the call,
// then applies the answer: rewritten arguments, messages, and last the error or the result.
// Without a queued answer the default one applies, an empty result and no error.
NativeValue NativeRecorder::Call(NativeCall& call) {
    // The arguments are copied before any rewrite, so the log, the journal and Calls() show what
    // the caller passed.
    RecordedCall rec{call.target + "." + call.method, call.args, call.onUiThread};
    engine::Log().Info("[native] " + rec.Describe());
    NativeAnswer answer;
    auto it = answers_.find(rec.name);
    if (it != answers_.end() && !it->second.empty()) {
        answer = it->second.front();
        // A repeating answer stays only while it is the last one queued: with a repeating A
        // followed by a plain B, the calls get A, then B, then nothing.
        if (!(answer.repeat && it->second.size() == 1)) it->second.pop_front();
    }
    calls_.push_back(rec);
    Journal(rec, answer.result, answer.error);
    // Entries beyond the call's arguments are ignored and unset ones leave the argument alone.
    // Only the value changes, so a secret argument stays marked. A failing answer rewrites
    // arguments as well.
    for (std::size_t i = 0; i < answer.out.size() && i < call.args.size(); ++i)
        if (answer.out[i]) call.args[i].value = *answer.out[i];
    for (const auto& m : answer.messages) Send(m);
    if (!answer.error.empty()) {
        if (call.onUiThread) {
            // The UI thread's task fails on its own; the caller has already returned.
            engine::Log().Error("[native] " + rec.name + " failed on the UI thread: " + answer.error);
            return {};
        }
        throw NativeError(rec.name + ": " + answer.error);
    }
    return answer.result;
}

void NativeRecorder::Journal(const RecordedCall& rec, const NativeValue& result, const std::string& error) {
    if (!journal_.is_open()) return;
    json j;
    // The call is already in calls_, so the first line gets seq 1; after ClearCalls the count
    // starts at 1 again.
    j["seq"] = calls_.size();
    j["call"] = rec.name;
    j["args"] = json::array();
    for (const auto& a : rec.args) j["args"].push_back(ToJson(a));
    if (rec.onUiThread) j["uiThread"] = true;
    j["result"] = ToJson(NativeArg{result, false});
    if (!error.empty()) j["error"] = error;
    // By default dump throws on text that is not valid UTF-8; the replace handler writes a
    // substitute character, so such a text cannot break the call being journaled.
    journal_ << j.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    journal_.flush();
}

bool NativeRecorder::SetJournal(const std::string& path) {
    journal_.close();
    journal_.clear();
    journal_.open(path, std::ios::app | std::ios::binary);
    // When opening fails, the former journal is already closed, and calls go unjournaled from here
    // on.
    return journal_.is_open();
}

void NativeRecorder::AddAnswer(const std::string& callName, NativeAnswer answer) {
    // The name must equal the call's "target.method" exactly, or the answer waits in its queue
    // unused.
    answers_[callName].push_back(std::move(answer));
}

std::size_t NativeRecorder::CountOf(const std::string& callName) const {
    std::size_t n = 0;
    for (const auto& c : calls_) n += c.name == callName;
    return n;
}

void NativeRecorder::Send(const NativeMessageOut& m) {
    // Without a current engine the message is dropped silently.
    if (engine::Engine* e = engine::Engine::Current()) e->PostNativeMessage(m.object, m.method, m.arg);
}

bool NativeRecorder::LoadScript(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return LoadScriptText(ss.str(), path, error);
}

// Checks the whole script into local lists and commits only at the end, so an error in a late
// answer leaves the table as it was and sends nothing.
bool NativeRecorder::LoadScriptText(const std::string& text, const std::string& sourceName, std::string* error) {
    std::string why;
    // Reads why by reference, so the detail set by FromJson or ReadMessages is added to the place.
    // A third answer with a bad result gives: name: answer 2 "result": odd number of hex digits.
    auto fail = [&](const std::string& where) {
        if (error) *error = sourceName + ": " + where + (why.empty() ? "" : ": " + why);
        return false;
    };
    const json top = json::parse(text, nullptr, false);
    if (top.is_discarded() || !top.is_object()) return fail("not a JSON object");
    std::vector<std::pair<std::string, NativeAnswer>> answers;
    std::vector<NativeMessageOut> messages;
    if (top.contains("answers")) {
        if (!top["answers"].is_array()) return fail("\"answers\" must be a list");
        std::size_t index = 0;
        for (const auto& a : top["answers"]) {
            const std::string where = "answer " + std::to_string(index++);
            if (!a.is_object() || !a.value("call", json()).is_string()) return fail(where + " needs a text \"call\"");
            NativeAnswer ans;
            if (a.contains("result") && !FromJson(a["result"], ans.result, why)) return fail(where + " \"result\"");
            if (a.contains("out")) {
                if (!a["out"].is_array()) return fail(where + " \"out\" must be a list");
                for (const auto& o : a["out"]) {
                    if (o.is_null()) {
                        // A null entry means "keep the argument", so a script cannot rewrite an
                        // argument to null.
                        ans.out.emplace_back();
                        continue;
                    }
                    NativeValue v;
                    if (!FromJson(o, v, why)) return fail(where + " \"out\"");
                    ans.out.emplace_back(std::move(v));
                }
            }
            if (a.contains("error")) {
                if (!a["error"].is_string()) return fail(where + " \"error\" must be a text");
                ans.error = a["error"].get<std::string>();
            }
            if (a.contains("repeat")) {
                if (!a["repeat"].is_boolean()) return fail(where + " \"repeat\" must be true or false");
                ans.repeat = a["repeat"].get<bool>();
            }
            if (a.contains("messages") && !ReadMessages(a["messages"], ans.messages, why)) return fail(where);
            answers.emplace_back(a["call"].get<std::string>(), std::move(ans));
        }
    }
    if (top.contains("messages") && !ReadMessages(top["messages"], messages, why)) return fail("top level");
    // Script answers queue up behind those already waiting under the same name, in script order.
    for (auto& [name, ans] : answers) AddAnswer(name, std::move(ans));
    for (const auto& m : messages) Send(m);
    return true;
}

}  // namespace platform
