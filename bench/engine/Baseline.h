// The baseline of the frame benchmarks: a plain loop of virtual calls over objects on the heap.
// The objects are made in their own translation unit (Baseline.cpp), so the compiler cannot see
// the one implementation and turn the loop's calls into inlined increments: what is measured is
// a real indirect call per object, the least a frame can do per updating behaviour.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace bench {

struct Tickable {
    virtual ~Tickable() = default;
    virtual void Tick() = 0;
};

std::unique_ptr<Tickable> MakeCounter();

struct Baseline {
    std::vector<std::unique_ptr<Tickable>> items;
    explicit Baseline(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) items.push_back(MakeCounter());
    }
    void Run();
};

}  // namespace bench
