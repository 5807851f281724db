/*
 * Rolls loading tips with a frame task that Update starts whenever curTime is exactly 0. Roll sets
 * curTime to time, plays one cycle and puts it back to 0, which lets Update start the next.
 */
#include "update/LoadingTipsRoll.h"

#include <random>

#include "engine/core/Engine.h"

namespace update {

const std::vector<std::string>& LoadingTipsRoll::DefaultTips() {
    static const std::vector<std::string> tips{
        "正在加载游戏资源，请稍候……",  // the first tip is never picked
        "打鱼要稳住心态，大鱼小鱼都要打",
        "沉着冷静不要虚，下把就开小游戏",
        "每个游戏都有爆分点，抓住就致富",
        "每天记得领取免费金币，好运天天有",
        "连续签到奖励更多，千万别断签哦",
        "捕鱼时瞄准大鱼，收获更丰厚",
        "老虎机转一转，好运常相伴",
        "胜负乃兵家常事，保持好心情最重要",
        "叫上好友一起玩，欢乐加倍",
        "网络不稳定时，换个网络再试试",
        "理性游戏，适度娱乐，注意休息",
        "遇到问题别着急，在线客服帮你忙",
    };
    return tips;
}

void LoadingTipsRoll::Awake() {
    txt = GetComponent<engine::ui::Text>();
    ani = GetComponent<engine::anim::Animator>();
    // A random function installed before Awake is kept. The lambda is mutable because each draw
    // advances the generator it owns.
    if (!random) {
        random = [rng = std::mt19937(std::random_device{}())](int lo, int hi) mutable {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
    }
}

void LoadingTipsRoll::Update() {
    if (curTime == 0) StartTask(Roll());
    curTime -= GetEngine().GetTime().DeltaTime();
}

engine::FrameTask LoadingTipsRoll::Roll() {
    co_await engine::WaitForEndOfFrame{};
    curTime = time;
    // With fewer than two tips the range from 1 to size - 1 would be empty, so the text is left
    // alone while the animations still play.
    if (tips.size() > 1) {
        const int i = random(1, static_cast<int>(tips.size()) - 1);
        if (auto* t = txt.Get()) t->SetText(tips[static_cast<std::size_t>(i)]);
    }
    if (auto* a = ani.Get()) a->Play("in");
    co_await engine::WaitForSeconds{10};
    if (auto* a = ani.Get()) a->Play("out");
    co_await engine::WaitForSeconds{1};
    curTime = 0;
}

}  // namespace update
