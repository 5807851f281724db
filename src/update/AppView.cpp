/*
 * Turns update messages into a fill fraction and a text, and draws them on the loading panel and,
 * if one is installed, on a terminal line. Awake looks up the panel's parts and subscribes; from
 * then on OnMessage picks a branch by message name. Many branches first check whether the scripts
 * have taken over, and then pass the body on through Forward instead of drawing. Bodies are
 * loosely typed, so the helpers at the top read texts, numbers and arrays out of them. The
 * per-file counters and the terminal are static, so they are shared by all views.
 */
#include "update/AppView.h"

#include <any>
#include <cmath>
#include <map>

#include "engine/core/Engine.h"
#include "lua/Array.h"
#include "script/LuaBehaviour.h"
#include "script/ScriptDispatch.h"
#include "update/TerminalProgress.h"

namespace update {

using AppFramework::MessageArray;
using AppFramework::MessageBody;

std::int32_t UpdateFileInfo::FileCount = 0;
std::int32_t UpdateFileInfo::DownFileCount = 0;
float UpdateFileInfo::CurProgress = 0;
float UpdateFileInfo::PreProgress = 0;

namespace {

// A function-local static, created on first use, so SetTerminal can be called before a view
// exists. It starts null, which is why each use checks it.
std::shared_ptr<TerminalProgress>& Terminal() {
    static std::shared_ptr<TerminalProgress> t;
    return t;
}

// any_cast matches the exact type, so a body holding a const char* is not a text here and gives
// null. The pointer refers into the body and is valid only as long as the body is.
const std::string* Str(const MessageBody& b) { return std::any_cast<std::string>(&b); }

// A number carried in a message body, whatever integer or float type the poster used.
bool Number(const MessageBody& b, double& out) {
    // Each type is tried by itself because any_cast does not convert. When none fits, out keeps
    // its value, so callers set it to 0 beforehand.
    if (auto f = std::any_cast<float>(&b)) out = *f;
    else if (auto d = std::any_cast<double>(&b)) out = *d;
    else if (auto u = std::any_cast<std::uint32_t>(&b)) out = *u;
    else if (auto i = std::any_cast<std::int32_t>(&b)) out = *i;
    else if (auto l = std::any_cast<std::int64_t>(&b)) out = static_cast<double>(*l);
    else return false;
    return true;
}

std::string AsText(const MessageBody& b) {
    if (auto s = Str(b)) return *s;
    double d = 0;
    if (Number(b, d)) {
        // Whole numbers are written without decimals: 3.0 becomes "3", while 0.5 becomes
        // "0.500000". The 1e15 limit keeps the cast to long long in range; larger values and NaN
        // take the line below.
        if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        return std::to_string(d);
    }
    return {};
}

const MessageArray* Array(const MessageBody& b) { return std::any_cast<MessageArray>(&b); }

// A body as the one argument of the script function: texts and numbers as they are, arrays
// as an array of their texts.
lua::ScriptValue ToScript(const MessageBody& b) {
    if (auto s = Str(b)) return *s;
    double d = 0;
    // The 32-bit integers are tested before Number, which would turn them into doubles; this way
    // they reach the script as integers.
    if (auto u = std::any_cast<std::uint32_t>(&b)) return static_cast<std::int64_t>(*u);
    if (auto i = std::any_cast<std::int32_t>(&b)) return static_cast<std::int64_t>(*i);
    if (Number(b, d)) return d;
    if (auto arr = Array(b)) {
        std::vector<std::string> texts;
        // Elements go through AsText, so the numbers 1 and 2 arrive as "1" and "2", and an element
        // that is neither text nor number becomes an empty text but keeps its place.
        for (const auto& e : *arr) texts.push_back(AsText(e));
        return lua::ArrayValue(std::move(texts));
    }
    return {};
}

}  // namespace

// OnMessage compares these names letter by letter, so the spelling here, there and at the poster
// must agree. Awake and OnDestroy use this one list, which keeps subscribing and unsubscribing
// matched.
const std::vector<std::string>& AppView::MessageList() {
    static const std::vector<std::string> list{"UpdateMessage", "UpdateExtract", "UpdateDownload", "UpdateProgress",
                                               "UpdateFaild",   "UpdateStart",   "UpdateFinish",   "UpdateProgressNew",
                                               "StopServer",    "UpdateApk",     "ShowVersionInfo"};
    return list;
}

void AppView::SetTerminal(std::shared_ptr<TerminalProgress> terminal) { Terminal() = std::move(terminal); }

void AppView::Awake() {
    engine::Engine& e = GetEngine();
    // Without the panel the handles stay empty, but the subscription below still happens, so
    // messages are still forwarded and the terminal line is still drawn.
    if (engine::SceneObject* panel = e.Find("loginPanel")) {
        LoadObj = panel;
        engine::Transform& t = panel->GetTransform();
        if (auto* x = t.Find("Figure/Progressbar/progressText")) progressText = x->GetSceneObject().GetComponent<engine::ui::Text>();
        if (auto* x = t.Find("Figure/Progressbar/Slider/Fill Area/Fill")) loading = x->GetSceneObject().GetComponent<engine::ui::Image>();
        if (auto* x = t.Find("Figure/Progressbar/jingling")) LoadObjSprite = &x->GetSceneObject();
        if (auto* x = t.Find("Figure/BG/versionText")) versionTxt = x->GetSceneObject().GetComponent<engine::ui::Text>();
        if (auto* x = t.Find("Figure/TipsPanel")) {
            tipsPanel = &x->GetSceneObject();
            if (auto* tx = x->Find("Text")) tip_text = tx->GetSceneObject().GetComponent<engine::ui::Text>();
            if (auto* b = x->Find("Button")) tip_CloseBtn = b->GetSceneObject().GetComponent<engine::ui::Button>();
            tipsPanel->SetActive(false);
        }
    }
    if (auto* b = tip_CloseBtn.Get()) {
        // The button's listener holds a handle, not this, so a click that comes after the view is
        // gone finds null and does nothing.
        engine::Handle<AppView> self(this);
        b->onClick.AddListener([self] {
            if (AppView* v = self.Get()) v->OnCloseTips();
        });
    }
    updateApkUrl.clear();
    // Unsubscribe first, so a second creation leaves one subscription.
    RemoveMessage(MessageList());
    RegisterMessage(MessageList());
}

void AppView::OnDestroy() { RemoveMessage(MessageList()); }

void AppView::SetFill(float fraction, const std::string& text) {
    if (auto* img = loading.Get()) {
        img->SetFillAmount(fraction);
        if (auto* fig = LoadObjSprite.Get()) {
            // The fill is read back from the image, so the figure follows the value the bar really
            // holds. With the ends at -357 and 350, a fill of 0.5 puts it at x = -178.5 + 175 =
            // -3.5. Both ends are zero until "UpdateStart" sets them.
            const float t = img->fillAmount();
            fig->GetTransform().SetLocalPosition(v3l[0] * (1 - t) + v3l[1] * t);
        }
    }
    if (auto* txt = progressText.Get()) txt->SetText(text);
    if (auto& term = Terminal()) term->Draw(fraction, text);
}

void AppView::Forward(const std::string& name, const MessageBody& body) {
    AppFramework::ScriptDispatch::CallMethod("GameManager", name, {ToScript(body)});
}

void AppView::OnMessage(const AppFramework::IMessage& m) {
    // Read anew for each message, so the change from drawing to forwarding takes effect with the
    // next message after the flag is set.
    const bool scripted = AppFramework::LuaBehaviour::initialize;
    const std::string& name = m.Name;
    const MessageBody& body = m.Body;

    if (name == "UpdateMessage") {
        // Once the scripts have taken over, this message is dropped and not forwarded.
        if (scripted) return;
        if (auto a = Array(body); a && a->size() >= 2) {
            double f = 0;
            Number((*a)[1], f);
            SetFill(static_cast<float>(f), AsText((*a)[0]));
        }
    } else if (name == "UpdateProgressNew") {
        if (scripted) return Forward(name, body);
        double f = 0;
        // A value that is not finite is refused because casting it to int is undefined. The cast
        // below cuts off decimals: 0.456 shows as 45%.
        if (!Number(body, f) || !std::isfinite(f)) return;
        const int percent = static_cast<int>(static_cast<float>(f) * 100);
        SetFill(static_cast<float>(f), "Updating, please wait...(" + std::to_string(percent) + "%)");
    } else if (name == "UpdateStart") {
        if (scripted) return Forward(name, body);
        v3l[0] = start;
        v3l[1] = endpos;
    } else if (name == "UpdateDownload") {
        // The body is turned into text first, so the script gets a string here even when a number
        // was posted.
        if (scripted) return Forward(name, AsText(body));
        UpdateFileInfo::DownFileCount += 1;
        // Only the counters change here and the bar is not redrawn. With 3 of 12 files counted
        // CurProgress becomes 0.25; without a file count it stays as it was.
        if (UpdateFileInfo::FileCount > 0) {
            UpdateFileInfo::CurProgress = static_cast<float>(UpdateFileInfo::DownFileCount) / UpdateFileInfo::FileCount;
        }
    } else if (name == "UpdateProgress") {
        using Record = std::map<std::string, MessageBody>;
        const Record* rec = std::any_cast<Record>(&body);
        if (scripted) {
            // A body that is not a record goes to the script as it is.
            if (!rec) return Forward(name, body);
            auto get = [&](const char* k) {
                auto it = rec->find(k);
                return it == rec->end() ? std::string() : AsText(it->second);
            };
            // ToScript does not handle a map, so the record is flattened to four texts. Their
            // order is what the script relies on to tell them apart, and a missing key leaves an
            // empty text in its place.
            return Forward(name, MessageArray{get("ProgressPercentage"), get("BytesReceived"), get("TotalBytesToReceive"), get("value")});
        }
        // Before hand-over nothing in the boot posts it; the per-file counters only move when
        // a file count was set, so the bar never divides by zero.
        if (!rec || UpdateFileInfo::FileCount <= 0) return;
        double got = 0, total = 0;
        if (auto it = rec->find("BytesReceived"); it != rec->end()) Number(it->second, got);
        if (auto it = rec->find("TotalBytesToReceive"); it != rec->end()) Number(it->second, total);
        const float share = 1.0f / UpdateFileInfo::FileCount;
        // The fraction from the previous report is taken out before the new one is added, so
        // successive reports on a file do not pile up. With 4 files the share is 0.25: from zero,
        // a report of 0.5 gives 0.125, and 0.75 then gives 0.125 - 0.125 + 0.1875 = 0.1875.
        UpdateFileInfo::CurProgress -= UpdateFileInfo::PreProgress * share;
        UpdateFileInfo::PreProgress = total > 0 ? static_cast<float>(got / total) : 0.0f;
        UpdateFileInfo::CurProgress += UpdateFileInfo::PreProgress * share;
        const int percent = static_cast<int>(UpdateFileInfo::CurProgress * 100);
        SetFill(UpdateFileInfo::CurProgress, "Updating, please wait...(" + std::to_string(percent) + "%)");
    } else if (name == "UpdateFaild") {
        if (scripted) return Forward(name, body);
        std::string second;
        // The second element supplies the detail; with a shorter array or another body the text
        // ends after the colon. The bar keeps its fill.
        if (auto a = Array(body); a && a->size() >= 2) second = AsText((*a)[1]);
        const std::string text = "Update failed, please check whether the hot change file exists：" + second;
        if (auto* txt = progressText.Get()) txt->SetText(text);
        if (auto& term = Terminal()) term->Finish(loading.Get() ? loading->fillAmount() : 0.0f, text);
    } else if (name == "UpdateFinish") {
        // This branch ignores the hand-over flag: it draws the end state first and then calls the
        // script function, without an argument.
        if (auto* fig = LoadObjSprite.Get()) fig->SetActive(false);
        const std::string text = "Update completed, entering the game";
        if (auto* txt = progressText.Get()) txt->SetText(text);
        if (auto& term = Terminal()) term->Finish(1.0f, text);
        AppFramework::ScriptDispatch::CallMethod("GameManager", "UpdateFinish");
    } else if (name == "UpdateExtract") {
        // Drawn here before and after hand-over. The total comes first and the finished amount
        // second, so [200, 50] fills 0.25; a total of 0 gives 0 instead of a division by zero.
        if (auto a = Array(body); a && a->size() >= 2) {
            double total = 0, done = 0;
            Number((*a)[0], total);
            Number((*a)[1], done);
            const float fill = total != 0 ? static_cast<float>(done / total) : 0.0f;
            float shown = fill;
            if (auto* img = loading.Get()) {
                img->SetFillAmount(fill);
                // Read back before the text is built, so the percentage agrees with the bar.
                // Without an image the computed fill is shown.
                shown = img->fillAmount();
            }
            SetFill(shown, "解包中... (" + std::to_string(static_cast<int>(shown * 100)) + "%)");
        }
    } else if (name == "UpdateApk" || name == "StopServer") {
        ShowTipsPanel(body);
    } else if (name == "ShowVersionInfo") {
        if (auto* txt = versionTxt.Get()) txt->SetText("version:" + AsText(body));
    }
}

void AppView::ShowTipsPanel(const MessageBody& body) {
    if (auto* p = tipsPanel.Get()) p->SetActive(true);
    std::string tip;
    if (auto a = Array(body)) {
        if (!a->empty()) {
            // Only a real text is taken; with another type the panel keeps the text it had.
            if (auto s = Str((*a)[0])) {
                tip = *s;
                if (tip_text.Get()) tip_text->SetText(*s);
            }
        }
        if (a->size() >= 2) {
            if (auto s = Str((*a)[1])) updateApkUrl = *s;
        }
    }
    // A headless run shows the offer on its progress line, as the panel shows its tips: the
    // check has stopped there and waits for the user.
    if (auto& term = Terminal()) {
        // tip is empty when the message brought no text, and the line then needs a wording of its
        // own.
        std::string line = tip.empty() ? std::string("A new version of the application is available") : tip;
        if (!updateApkUrl.empty()) line += " (" + updateApkUrl + ")";
        term->Finish(loading.Get() ? loading->fillAmount() : 0.0f, line);
    }
}

void AppView::OnCloseTips() {
    engine::Application& app = GetEngine().GetApplication();
    app.OpenURL(updateApkUrl);
    app.Quit();
}

}  // namespace update
