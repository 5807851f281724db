// AssetBundleLoader: one worker thread; results and progress are posted to the main thread.
#include "engine/assets/AssetBundleLoader.h"

#include <atomic>

namespace engine::assets {

// Latest progress of one operation, written by the worker, read by the posted update.
struct ProgressCell {
    std::atomic<float> value{0.f};
    // True while an update waits in the main-thread queue; limits each operation to one queued
    // update.
    std::atomic<bool> posted{false};
};

namespace {

// AsyncOperation keeps its setters protected; the loader's operations expose them to it only.
struct OpAccess : AsyncOperation {
    // Naming the member through OpAccess satisfies the protected-access rule, yet the pointer has
    // the base class's type and so works on any AsyncOperation.
    static void SetProgressOf(AsyncOperation& op, float p) { (op.*(&OpAccess::SetProgress))(p); }
    static void MarkDoneOf(AsyncOperation& op) { (op.*(&OpAccess::MarkDone))(); }
};

}  // namespace

AssetBundleLoader::AssetBundleLoader(MainThreadQueue& queue, AssetDecoderRegistry* decoders)
    : queue_(queue), decoders_(decoders ? decoders : &AssetDecoderRegistry::Default()) {
    // Started in the body, when all members are constructed, because the thread uses the mutex,
    // the condition variable and the job list at once.
    worker_ = std::thread([this] { WorkerMain(); });
}

// A job already running is finished, while queued ones are abandoned. Their operations are still
// completed through the queue, so nobody waits on them forever. The queue must outlive the loader,
// but the callbacks posted to it do not capture the loader and may run after it is gone.
AssetBundleLoader::~AssetBundleLoader() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        left.swap(jobs_);
    }
    cv_.notify_all();
    // Joined outside the lock, since the worker needs the mutex to see stop_.
    worker_.join();
    for (auto& j : left)
        if (j.abandon) queue_.Post(std::move(j.abandon));
}

void AssetBundleLoader::Enqueue(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
}

void AssetBundleLoader::WorkerMain() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping, so a job queued before the thread got here
            // is not missed.
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so Enqueue() never waits for a load. The single worker takes jobs
        // in the order they were queued.
        job.run();
    }
}

void AssetBundleLoader::PostProgress(const std::shared_ptr<AsyncOperation>& op, const std::shared_ptr<ProgressCell>& cell,
                                     float value) {
    cell->value.store(value);
    // If 0.1, 0.2 and 0.3 arrive before the main thread runs, only the first posts, and that one
    // update shows 0.3.
    if (cell->posted.exchange(true)) return;  // an update is already queued; it reads the latest
    queue_.Post([op, cell] {
        // Cleared before the value is read: a value stored after the read then finds the flag
        // false and posts again. In the opposite order the last value could be lost.
        cell->posted.store(false);
        if (!op->IsDone()) OpAccess::SetProgressOf(*op, cell->value.load());
    });
}

std::shared_ptr<BundleOpenOperation> AssetBundleLoader::OpenAsync(Opener open, std::uint64_t offset,
                                                                  const std::string& name, std::string label) {
    auto op = std::make_shared<BundleOpenOperation>();
    auto cell = std::make_shared<ProgressCell>();
    AssetDecoderRegistry* decoders = decoders_;
    Job job;
    job.run = [this, op, cell, open = std::move(open), offset, name, decoders] {
        AssetBundle::OpenOptions o;
        o.offset = offset;
        o.name = name;
        o.decoders = decoders;
        o.progress = [&](std::uint64_t done, std::uint64_t total) {
            // The factor 0.99 keeps progress short of 1 until the completion runs: 50 of 200
            // entries gives 0.2475. An empty archive reports a total of 0, which must not be
            // divided by.
            if (total) PostProgress(op, cell, 0.99f * static_cast<float>(done) / static_cast<float>(total));
        };
        std::string err;
        AssetBundlePtr b = open(o, &err);
        // The result is written on the main thread, where it is read, so the operation needs no
        // lock. It is marked done last, so whoever sees it done also sees the bundle and error.
        queue_.Post([op, b, err] {
            op->bundle_ = b;
            op->error_ = err;
            OpAccess::MarkDoneOf(*op);
        });
    };
    job.abandon = [op, label = std::move(label)] {
        op->error_ = "bundle '" + label + "': asset loader stopped";
        OpAccess::MarkDoneOf(*op);
    };
    Enqueue(std::move(job));
    return op;
}

std::shared_ptr<BundleOpenOperation> AssetBundleLoader::LoadFromFileAsync(const std::string& path, std::uint64_t offset,
                                                                          const std::string& name) {
    return OpenAsync([path](const AssetBundle::OpenOptions& o, std::string* err) {
        return AssetBundle::LoadFromFile(path, o, err);
    }, offset, name, path);
}

std::shared_ptr<BundleOpenOperation> AssetBundleLoader::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                            std::uint64_t offset, const std::string& name) {
    // Shared so that copies of the opener refer to one buffer instead of duplicating the bytes.
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    return OpenAsync([data](const AssetBundle::OpenOptions& o, std::string* err) {
        return AssetBundle::LoadFromMemory(*data, o, err);
    }, offset, name, name.empty() ? std::string("memory") : name);
}

std::shared_ptr<AssetLoadOperation> AssetBundleLoader::LoadAssetAsync(AssetBundlePtr bundle, const std::string& name,
                                                                      AssetKind kind) {
    return LoadAssetsAsync(std::move(bundle), {name}, kind);
}

std::shared_ptr<AssetLoadOperation> AssetBundleLoader::LoadAssetsAsync(AssetBundlePtr bundle,
                                                                       std::vector<std::string> names, AssetKind kind) {
    auto op = std::make_shared<AssetLoadOperation>();
    if (!bundle) {
        // Completes through the queue like every other outcome, with one null for each requested
        // name, so callers can index the result either way.
        queue_.Post([op, n = names.size()] {
            op->assets_.assign(n, nullptr);
            op->error_ = "no bundle to load from";
            OpAccess::MarkDoneOf(*op);
        });
        return op;
    }
    auto cell = std::make_shared<ProgressCell>();
    Job job;
    // Holding the bundle pointer keeps it alive until the completion has run, even if the caller
    // lets go of it.
    job.run = [this, op, cell, bundle, names, kind] {
        // Per name: resolve, read (progress by bytes), decode here or, for main-thread-only
        // decoders, in the posted completion.
        struct Pending {
            std::string entry;
            AssetKind kind = AssetKind::Any;
            std::vector<std::uint8_t> bytes;
            AssetPtr asset;
            bool decodeOnMain = false;
        };
        // Filled by the worker, then handed to the posted completion, which is the only user from
        // then on.
        auto results = std::make_shared<std::vector<Pending>>(names.size());
        std::string firstError;
        // Each name gets an equal share whatever its size. With four names, the second one half
        // read gives 0.99 × (0.25 + 0.125), about 0.371.
        const float per = names.empty() ? 1.f : 1.f / static_cast<float>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            Pending& p = (*results)[i];
            auto entry = bundle->ResolveEntry(names[i], kind);
            if (!entry || bundle->IsUnloaded()) {
                // A name the bundle lacks just stays null without an error; only the unloaded case
                // is reported.
                if (entry && firstError.empty()) firstError = bundle->Describe("the bundle was unloaded");
                continue;
            }
            p.entry = *entry;
            p.kind = bundle->EffectiveKind(*entry, kind);
            if ((p.asset = bundle->Cached(p.entry, p.kind))) continue;
            std::string err;
            const float base = per * static_cast<float>(i);
            const bool ok = bundle->ReadEntry(p.entry, p.bytes, &err, [&](std::uint64_t done, std::uint64_t total) {
                if (total) PostProgress(op, cell, 0.99f * (base + per * static_cast<float>(done) / static_cast<float>(total)));
            });
            if (!ok) {
                if (firstError.empty()) firstError = err;
                continue;
            }
            auto dec = bundle->DecoderFor(p.kind);
            if (dec && dec->mainThreadOnly) {
                // The bytes stay in p for the completion, which decodes them on the main thread.
                p.decodeOnMain = true;
                continue;
            }
            p.asset = bundle->DecodeAndKeep(p.entry, names[i], p.kind, p.bytes, &err);
            if (!p.asset && firstError.empty()) firstError = err;
            // Frees the raw bytes before the next entry is read, so memory does not pile up over a
            // long list.
            std::vector<std::uint8_t>().swap(p.bytes);
        }
        queue_.Post([op, bundle, names, results, firstError] {
            op->error_ = firstError;
            op->assets_.clear();
            for (std::size_t i = 0; i < results->size(); ++i) {
                Pending& p = (*results)[i];
                if (p.decodeOnMain) {
                    std::string err;
                    p.asset = bundle->DecodeAndKeep(p.entry, names[i], p.kind, p.bytes, &err);
                    // Errors from the worker come first, even if this entry stands earlier in the
                    // list.
                    if (!p.asset && op->error_.empty()) op->error_ = err;
                }
                op->assets_.push_back(p.asset);
            }
            OpAccess::MarkDoneOf(*op);
        });
    };
    job.abandon = [op, n = names.size(), bundle] {
        op->assets_.assign(n, nullptr);
        op->error_ = bundle->Describe("asset loader stopped");
        OpAccess::MarkDoneOf(*op);
    };
    Enqueue(std::move(job));
    return op;
}

}  // namespace engine::assets
