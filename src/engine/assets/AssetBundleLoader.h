// AssetBundleLoader: asynchronous bundle opens and asset loads. Each call returns an operation
// (an engine::AsyncOperation a frame task can wait on) and queues the work for the loader's one
// worker thread; progress and the result come back only through the MainThreadQueue, so the
// operation's state changes on the main thread alone, never in the frame that started it
// (the queue runs what is posted during a drain in the next drain).
// Construct, call and destroy on the main thread. Destroying the loader stops the worker after
// the job in hand; queued jobs then finish with the error "asset loader stopped".
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/MainThreadQueue.h"
#include "engine/assets/AssetBundle.h"

namespace engine::assets {

class BundleOpenOperation : public AsyncOperation {
public:
    // Null until done, and after a failure.
    const AssetBundlePtr& Bundle() const { return bundle_; }
    // Empty on success; names the bundle, its source and the fault otherwise.
    const std::string& Error() const { return error_; }

private:
    friend class AssetBundleLoader;
    AssetBundlePtr bundle_;
    std::string error_;
};

class AssetLoadOperation : public AsyncOperation {
public:
    // The first (or only) asset; null when missing or failed.
    AssetPtr Asset() const { return assets_.empty() ? nullptr : assets_.front(); }
    // One entry per requested name, in order, null where the bundle lacks it.
    const std::vector<AssetPtr>& AllAssets() const { return assets_; }
    // The first failure other than a missing name (empty when none).
    const std::string& Error() const { return error_; }

private:
    friend class AssetBundleLoader;
    std::vector<AssetPtr> assets_;
    std::string error_;
};

class AssetBundleLoader {
public:
    explicit AssetBundleLoader(MainThreadQueue& queue, AssetDecoderRegistry* decoders = nullptr);
    ~AssetBundleLoader();
    AssetBundleLoader(const AssetBundleLoader&) = delete;
    AssetBundleLoader& operator=(const AssetBundleLoader&) = delete;

    std::shared_ptr<BundleOpenOperation> LoadFromFileAsync(const std::string& path, std::uint64_t offset,
                                                           const std::string& name = {});
    std::shared_ptr<BundleOpenOperation> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes, std::uint64_t offset = 0,
                                                             const std::string& name = {});
    // Progress follows the bytes read; a null bundle fails at once (still reported next drain).
    std::shared_ptr<AssetLoadOperation> LoadAssetAsync(AssetBundlePtr bundle, const std::string& name,
                                                       AssetKind kind = AssetKind::Any);
    std::shared_ptr<AssetLoadOperation> LoadAssetsAsync(AssetBundlePtr bundle, std::vector<std::string> names,
                                                        AssetKind kind = AssetKind::Any);

private:
    struct Job {
        std::function<void()> run;      // on the worker
        std::function<void()> abandon;  // on the main thread, when the loader stops first
    };
    using Opener = std::function<AssetBundlePtr(const AssetBundle::OpenOptions&, std::string* error)>;
    // The two async opens: `open` runs on the worker; `label` names the bundle if the loader
    // stops first.
    std::shared_ptr<BundleOpenOperation> OpenAsync(Opener open, std::uint64_t offset, const std::string& name,
                                                   std::string label);
    void Enqueue(Job job);
    void WorkerMain();
    // Posts a progress value; coalesces so the queue holds at most one pending update per op.
    void PostProgress(const std::shared_ptr<AsyncOperation>& op, const std::shared_ptr<struct ProgressCell>& cell,
                      float value);

    MainThreadQueue& queue_;
    AssetDecoderRegistry* decoders_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool stop_ = false;     // guarded by mutex_
    std::thread worker_;
};

}  // namespace engine::assets
