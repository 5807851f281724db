// A skeletal-animation model of our own (nothing is drawn): skeleton data (bones with their setup
// pose, animations of keyed bone values and timed events), a skeleton posed from it, and an
// animation state with tracks on which animations are set or queued (loop, delay), advanced by a
// time step, applied to the skeleton, and reporting start, event, complete and end.
//   - Keys are linear between neighbours and hold their end values outside the key range.
//   - Bone values on a track blend nothing: a track's current animation sets the keyed values,
//     later tracks override earlier ones; unkeyed values keep the setup pose.
//   - A queued animation starts once the entry before it has played its duration once, plus its
//     delay (seconds, negatives count as 0); queued on an empty track it starts after the delay.
//     A looping entry therefore hands over at the end of its first loop when something is queued;
//     while the next entry waits, the bones hold the last pose of the one before.
// Plain value types and classes: no engine state, main thread by use.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::anim {

struct BoneData {
    std::string name;
    int parent = -1;  // index into the bones, always before this one; -1: root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

enum class BoneProperty { Rotate, TranslateX, TranslateY, ScaleX, ScaleY };

struct BoneTimeline {
    int bone = 0;
    BoneProperty property = BoneProperty::Rotate;
    // (time, value), sorted by time.
    std::vector<std::pair<float, float>> keys;
    float ValueAt(float t) const;
};

struct SkeletonEventKey {
    float time = 0;
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonAnimation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> timelines;
    std::vector<SkeletonEventKey> events;  // sorted by time
};

class SkeletonData {
public:
    std::string name;
    std::vector<BoneData> bones;
    std::vector<SkeletonAnimation> animations;

    int FindBone(const std::string& n) const;  // -1 when absent
    const SkeletonAnimation* FindAnimation(const std::string& n) const;
    // Puts the data in the shape the model relies on and says what it had to change: bones whose
    // parent is unknown or later become roots, non-finite numbers become 0 (1 for scales),
    // timelines on unknown bones are dropped, keys and events are sorted, a duration that is
    // missing, negative or not a number becomes the last key's or event's time.
    std::vector<std::string> Normalize();
};
using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

struct Bone {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

class Skeleton {
public:
    explicit Skeleton(SkeletonDataPtr data = nullptr);
    const SkeletonDataPtr& Data() const { return data_; }
    void SetToSetupPose();
    std::vector<Bone>& Bones() { return bones_; }
    const std::vector<Bone>& Bones() const { return bones_; }
    const Bone* FindBone(const std::string& name) const;

private:
    SkeletonDataPtr data_;
    std::vector<Bone> bones_;
};

class TrackEntry {
public:
    const SkeletonAnimation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    float delay = 0;      // seconds before it starts (counted while it waits)
    float trackTime = 0;  // seconds played
    float Duration() const { return animation ? animation->duration : 0.f; }
    // The time within the animation (looped, or held at the end).
    float AnimationTime() const;
    bool IsComplete() const { return !loop && trackTime >= Duration(); }
};

struct TrackEvent {
    enum class Kind { Start, Event, Complete, End };
    Kind kind = Kind::Start;
    int trackIndex = 0;
    std::string animation;
    const SkeletonEventKey* event = nullptr;  // for Kind::Event
};

class AnimationState {
public:
    explicit AnimationState(SkeletonDataPtr data = nullptr) : data_(std::move(data)) {}
    void SetData(SkeletonDataPtr data);

    // Replaces the track's current and queued entries. Null (nothing changes) for an unknown
    // animation or a negative track.
    TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
    // Queues after the track's last entry (see the header comment for when it starts).
    TrackEntry* AddAnimation(int track, const std::string& name, bool loop, float delay);
    void ClearTracks();
    void ClearTrack(int track);
    // The playing entry of a track (null when empty or still waiting for its delay).
    const TrackEntry* GetCurrent(int track) const;
    std::size_t QueuedCount(int track) const;

    // Advances every track by dt seconds (not a number or negative: 0), starting queued entries
    // as their time comes and reporting events in time order per track.
    void Update(float dt);
    // Poses the skeleton's keyed bone values from the current entries.
    void Apply(Skeleton& skeleton) const;

    std::function<void(const TrackEvent&)> listener;

private:
    struct Track {
        std::vector<TrackEntry> entries;  // [0] is current (or waiting), the rest queued
        bool started = false;             // [0] has reported Start
        // The entry that handed over, held at its end while the next one waits out its delay.
        std::optional<TrackEntry> previous;
    };
    void Emit(TrackEvent::Kind kind, int track, const TrackEntry& e, const SkeletonEventKey* key = nullptr);
    void AdvanceTrack(int index, float dt);
    Track* TrackAt(int track, bool create);
    SkeletonDataPtr data_;
    std::vector<Track> tracks_;
};

}  // namespace engine::anim
