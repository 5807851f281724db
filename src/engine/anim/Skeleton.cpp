// The skeleton model. Sections: [1] data  [2] skeleton  [3] tracks and their time  [4] state.
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {
// AdvanceTrack also uses this to bound its passes, and with them the hand-overs a track can make
// in one update.
constexpr int kMaxLoopsPerUpdate = 1000;  // a huge step over a tiny loop reports this many, no more

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// [1] data
// ---------------------------------------------------------------------------------------------

float BoneTimeline::ValueAt(float t) const {
    // Needs keys sorted by time, as Normalize leaves them. The two range checks below ensure that
    // the search finds a key with another before it, so hi - 1 is valid.
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    // Finds the first key later than t. With keys (0, 0) and (2, 10), t = 0.5 gives 0 + 10 * 0.25
    // = 2.5. Where two keys share a time, t at that time starts from the later one, which makes a
    // step.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const auto& k) { return x < k.first; });
    auto lo = hi - 1;
    const float span = hi->first - lo->first;
    if (span <= 0) return hi->second;
    return lo->second + (hi->second - lo->second) * ((t - lo->first) / span);
}

int SkeletonData::FindBone(const std::string& n) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == n) return static_cast<int>(i);
    return -1;
}

// The result points into animations and track entries keep it, so that vector must not change
// while an entry refers to it.
const SkeletonAnimation* SkeletonData::FindAnimation(const std::string& n) const {
    for (const SkeletonAnimation& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

std::vector<std::string> SkeletonData::Normalize() {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        BoneData& b = bones[i];
        // Requiring a smaller index rules out cycles and lets a single forward pass meet parents
        // before children. Bone 2 with parent 2 or 3 becomes a root.
        if (b.parent >= static_cast<int>(i) || b.parent < -1) {
            notes.push_back("bone \"" + b.name + "\": its parent is not an earlier bone; made a root");
            b.parent = -1;
        }
        b.x = Finite(b.x, 0), b.y = Finite(b.y, 0), b.rotation = Finite(b.rotation, 0);
        b.scaleX = Finite(b.scaleX, 1), b.scaleY = Finite(b.scaleY, 1);
    }
    for (SkeletonAnimation& a : animations) {
        float last = 0;
        // Runs after the bone loop and checks against the final bone count, so the remaining
        // timelines index real bones.
        std::erase_if(a.timelines, [&](const BoneTimeline& t) {
            const bool bad = t.bone < 0 || t.bone >= static_cast<int>(bones.size());
            if (bad) notes.push_back("animation \"" + a.name + "\": a timeline names no bone; dropped");
            return bad;
        });
        for (BoneTimeline& t : a.timelines) {
            std::erase_if(t.keys, [](const auto& k) { return !std::isfinite(k.first) || !std::isfinite(k.second) || k.first < 0; });
            // The stable sort keeps keys of equal time in their given order, which preserves
            // steps. Sorting must come before back() is read as the latest time.
            std::stable_sort(t.keys.begin(), t.keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            if (!t.keys.empty()) last = std::max(last, t.keys.back().first);
        }
        std::erase_if(a.events, [](const SkeletonEventKey& e) { return !std::isfinite(e.time) || e.time < 0; });
        std::stable_sort(a.events.begin(), a.events.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
        if (!a.events.empty()) last = std::max(last, a.events.back().time);
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // values. A positive finite duration is kept even when keys lie beyond it.
        if (!(a.duration > 0) || !std::isfinite(a.duration)) a.duration = last;
    }
    return notes;
}

// ---------------------------------------------------------------------------------------------
// [2] skeleton
// ---------------------------------------------------------------------------------------------

Skeleton::Skeleton(SkeletonDataPtr data) : data_(std::move(data)) { SetToSetupPose(); }

// Rebuilds the list with one Bone per BoneData at the same index, which is how timelines address
// bones. Without data the skeleton has no bones.
void Skeleton::SetToSetupPose() {
    bones_.clear();
    if (!data_) return;
    for (const BoneData& b : data_->bones) bones_.push_back({b.x, b.y, b.rotation, b.scaleX, b.scaleY});
}

const Bone* Skeleton::FindBone(const std::string& name) const {
    const int i = data_ ? data_->FindBone(name) : -1;
    // The index comes from the data, but Bones() lets callers resize the posed list, so it is
    // checked against that list too.
    return i >= 0 && i < static_cast<int>(bones_.size()) ? &bones_[static_cast<std::size_t>(i)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// [3] tracks and their time
// ---------------------------------------------------------------------------------------------

float TrackEntry::AnimationTime() const {
    // With a duration of 2 and a track time of 5, a looping entry gives 1 and a one-shot gives 2.
    // At exactly 4 the loop is back at 0. The check for d <= 0 keeps fmod from dividing by zero.
    const float d = Duration();
    if (d <= 0) return 0;
    return loop ? std::fmod(trackTime, d) : std::min(trackTime, d);
}

void AnimationState::SetData(SkeletonDataPtr data) {
    // Entries point into the old data, and End events read the animation name from it, so the
    // tracks are cleared before the data is released.
    ClearTracks();
    data_ = std::move(data);
}

AnimationState::Track* AnimationState::TrackAt(int track, bool create) {
    if (track < 0) return nullptr;
    if (static_cast<std::size_t>(track) >= tracks_.size()) {
        if (!create) return nullptr;
        // Growing fills the gap with empty tracks: asking for track 3 on an empty state creates 0
        // to 3. It may move the existing tracks, so earlier Track pointers must not be kept across
        // it.
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    }
    return &tracks_[static_cast<std::size_t>(track)];
}

void AnimationState::Emit(TrackEvent::Kind kind, int track, const TrackEntry& e, const SkeletonEventKey* key) {
    if (!listener) return;
    TrackEvent ev;
    ev.kind = kind;
    ev.trackIndex = track;
    ev.animation = e.animation ? e.animation->name : std::string();
    ev.event = key;
    auto l = listener;  // the listener may replace itself
    l(ev);
}

TrackEntry* AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    // The name is looked up before anything is cleared, so an unknown animation leaves the track
    // playing.
    const SkeletonAnimation* a = data_ ? data_->FindAnimation(name) : nullptr;
    if (!a) return nullptr;
    Track* t = TrackAt(track, true);
    if (!t) return nullptr;
    ClearTrack(track);
    TrackEntry e;
    e.animation = a;
    e.trackIndex = track;
    e.loop = loop;
    // The entry is only placed here; Start is reported by the next Update. The returned pointer
    // lasts until the track's entries change.
    t->entries.push_back(e);
    return &t->entries.back();
}

TrackEntry* AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    const SkeletonAnimation* a = data_ ? data_->FindAnimation(name) : nullptr;
    if (!a) return nullptr;
    Track* t = TrackAt(track, true);
    if (!t) return nullptr;
    TrackEntry e;
    e.animation = a;
    e.trackIndex = track;
    e.loop = loop;
    // Negative, infinite and NaN delays count as 0. AdvanceTrack counts the delay down only once
    // the entry has reached the front.
    e.delay = std::isfinite(delay) && delay > 0 ? delay : 0.f;
    t->entries.push_back(e);
    return &t->entries.back();
}

void AnimationState::ClearTrack(int track) {
    Track* t = TrackAt(track, false);
    if (!t || t->entries.empty()) return;
    // Copied out, and the track fully emptied, before End is sent, so a listener that queries the
    // track finds it cleared. An entry still waiting for its delay goes without an End.
    const TrackEntry current = t->entries.front();
    const bool started = t->started;
    t->entries.clear();
    t->started = false;
    t->previous.reset();
    if (started) Emit(TrackEvent::Kind::End, track, current);
}

void AnimationState::ClearTracks() {
    for (std::size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
    tracks_.clear();
}

const TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    const Track& t = tracks_[static_cast<std::size_t>(track)];
    return t.started && !t.entries.empty() ? &t.entries.front() : nullptr;
}

std::size_t AnimationState::QueuedCount(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return 0;
    const auto& e = tracks_[static_cast<std::size_t>(track)].entries;
    // The front entry is not counted, even while it is still waiting to start.
    return e.empty() ? 0 : e.size() - 1;
}

// ---------------------------------------------------------------------------------------------
// [4] state
// ---------------------------------------------------------------------------------------------

void AnimationState::Update(float dt) {
    // A step of 0 still runs the tracks, so an entry without a delay reports Start.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    for (std::size_t i = 0; i < tracks_.size(); ++i) AdvanceTrack(static_cast<int>(i), dt);
}

void AnimationState::AdvanceTrack(int index, float dt) {
    float remaining = dt;
    for (int guard = 0; guard < kMaxLoopsPerUpdate; ++guard) {
        // Listeners run inside this loop and may clear or resize the tracks, so the track is
        // looked up by index again on each pass.
        if (static_cast<std::size_t>(index) >= tracks_.size()) return;  // a listener cleared the tracks
        Track& t = tracks_[static_cast<std::size_t>(index)];
        if (t.entries.empty()) return;
        TrackEntry* e = &t.entries.front();
        if (!t.started) {
            // A delay of 0.5 with 0.2 left in the step becomes 0.3 and the pass ends. With 0.7
            // left, the entry starts and plays the remaining 0.2 in this same update.
            if (remaining < e->delay) {
                e->delay -= remaining;
                return;
            }
            remaining -= e->delay;
            e->delay = 0;
            t.started = true;
            t.previous.reset();
            Emit(TrackEvent::Kind::Start, index, *e);
            if (static_cast<std::size_t>(index) >= tracks_.size() || tracks_[static_cast<std::size_t>(index)].entries.empty()) return;
            e = &tracks_[static_cast<std::size_t>(index)].entries.front();
        }
        const SkeletonAnimation* anim = e->animation;
        const float d = e->Duration();
        const float from = e->trackTime;
        const bool hasNext = tracks_[static_cast<std::size_t>(index)].entries.size() > 1;
        // When the entry hands over to the next one: the end of its duration (of its current
        // loop when it loops past it).
        float handover = d;
        // Something queued late waits for the end of the running loop: a duration of 2 at time 5
        // hands over at (2 + 1) * 2 = 6.
        if (e->loop && d > 0 && from >= d) handover = (std::floor(from / d) + 1) * d;
        // Puts the hand-over past the end of the step, so the min below takes the full remaining
        // time.
        if (!hasNext || handover < from) handover = from + remaining + 1;  // no hand-over within this step
        const float to = std::min(from + remaining, handover);
        e->trackTime = to;
        // Events and completions over [from, to), loop by loop.
        std::vector<std::pair<TrackEvent::Kind, const SkeletonEventKey*>> out;
        if (d > 0 && e->loop) {
            int loops = 0;
            // From 1.5 to 4.5 with a duration of 2, the windows are [1.5, 2), [2, 4) and [4, 4.5),
            // with a Complete after each of the first two. Half-open windows keep an event on a
            // boundary between steps from firing twice.
            for (float base = std::floor(from / d) * d; base < to && loops < kMaxLoopsPerUpdate; base += d, ++loops) {
                const float a = std::max(from, base), b = std::min(to, base + d);
                for (const SkeletonEventKey& k : anim->events)
                    if (base + k.time >= a && base + k.time < b) out.emplace_back(TrackEvent::Kind::Event, &k);
                if (to >= base + d) out.emplace_back(TrackEvent::Kind::Complete, nullptr);
            }
        } else {
            for (const SkeletonEventKey& k : anim->events)
                if (k.time >= from && (k.time < to || (k.time == d && to >= d && from < d)))
                    out.emplace_back(TrackEvent::Kind::Event, &k);
            if ((from < d && to >= d) || (d <= 0 && from == 0 && to > 0)) out.emplace_back(TrackEvent::Kind::Complete, nullptr);
        }
        // Events are sent from a copy, since a listener may erase the entry that e points to.
        const TrackEntry snapshot = *e;
        for (const auto& [kind, key] : out) Emit(kind, index, snapshot, key);
        if (static_cast<std::size_t>(index) >= tracks_.size()) return;
        Track& after = tracks_[static_cast<std::size_t>(index)];
        if (after.entries.empty() || after.entries.front().animation != snapshot.animation) return;  // a listener changed it
        if (!(hasNext && to >= handover && after.entries.size() > 1)) return;
        // Time beyond the hand-over passes to the next entry: from 0.9 with 0.3 left and a
        // hand-over at 1, 0.2 goes on to its delay and playback.
        remaining = from + remaining - handover;
        TrackEntry ended = after.entries.front();
        after.entries.erase(after.entries.begin());
        after.started = false;
        // If it still looped, a track time equal to the duration would wrap to 0 and show the
        // first pose instead of the last.
        ended.loop = false;  // held at the end of its last loop
        ended.trackTime = ended.Duration();
        after.previous = ended;
        Emit(TrackEvent::Kind::End, index, ended);
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    std::vector<Bone>& bones = skeleton.Bones();
    for (const Track& t : tracks_) {
        const TrackEntry* current = t.started && !t.entries.empty() ? &t.entries.front() : nullptr;
        // While the front entry waits out its delay, the one that handed over keeps supplying the
        // pose.
        if (!current && t.previous) current = &*t.previous;
        if (!current) continue;
        const TrackEntry& e = *current;
        if (!e.animation) continue;
        const float time = e.AnimationTime();
        for (const BoneTimeline& tl : e.animation->timelines) {
            if (tl.bone < 0 || tl.bone >= static_cast<int>(bones.size())) continue;
            Bone& b = bones[static_cast<std::size_t>(tl.bone)];
            // Values are written outright and tracks run in index order, so a higher track wins
            // where both key the same property. Properties without a timeline keep what the
            // skeleton already held.
            const float v = tl.ValueAt(time);
            switch (tl.property) {
                case BoneProperty::Rotate: b.rotation = v; break;
                case BoneProperty::TranslateX: b.x = v; break;
                case BoneProperty::TranslateY: b.y = v; break;
                case BoneProperty::ScaleX: b.scaleX = v; break;
                case BoneProperty::ScaleY: b.scaleY = v; break;
            }
        }
    }
}

}  // namespace engine::anim
