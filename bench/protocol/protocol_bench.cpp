// Cost of decoding and encoding a command structure through its declared layout (a value tree)
// against a hand-written reader of the same bytes into a plain struct. Each iteration runs the
// baseline and the layout codec back to back and reports ratio = layout / baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/Catalog.h"

namespace {

// Hand-written counterpart of CMD_SC_GAME_FREE (400 bytes, packing 1).
struct PlayerData {
    // Fields stand in wire order: 12 bytes of chips, 34 single bytes, then the 4-byte state, 50 in
    // all. With usual alignment the struct in memory is larger, as `state` moves from offset 46 to
    // 48, so it can't be copied from the wire in one piece.
    std::int32_t chip, chipList[2];
    std::uint8_t groupIndex, groupCount, help1[2], pokerData[16], pokerCount[2], surrender[2], insurance, playing,
        help2[2], hasOperate[2], notChip, help3[3];
    std::int32_t state;
};
// Takes 12 bytes on the wire: four single bytes and two 32-bit numbers.
struct History {
    std::uint8_t valid, chair, h1, h2;
    std::int32_t last, total;
};
// The wire size adds up as 40 bytes of header fields, 6 players of 50 and 5 history entries of 12:
// 40 + 300 + 60 = 400. Changing a field here means changing ReadByHand, WriteByHand and their
// 400-byte buffers too.
struct GameFree {
    std::int32_t cellScore;
    std::uint8_t setCell, current, h1, h2;
    std::uint32_t runState, zjState;
    std::int32_t leftTime, chip[5];
    PlayerData players[6];
    History history[5];
};

// A read cursor over packed bytes. It does not check for the end, so the caller must supply all
// the bytes it asks for.
struct In {
    const std::uint8_t* p;
    template <class T>
    T Get() {
        T v;
        // memcpy rather than a pointer cast, because packed fields may be misaligned: the first
        // player's state lies at offset 86. Values are taken in the host's byte order.
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    template <class T, std::size_t N>
    void Arr(T (&a)[N]) {
        for (auto& x : a) x = Get<T>();
    }
};

// The order of the reads is the format, since each Get starts where the last one stopped. `b` must
// hold at least 400 bytes.
GameFree ReadByHand(const std::vector<std::uint8_t>& b) {
    GameFree g{};
    In in{b.data()};
    g.cellScore = in.Get<std::int32_t>();
    g.setCell = in.Get<std::uint8_t>();
    g.current = in.Get<std::uint8_t>();
    g.h1 = in.Get<std::uint8_t>();
    g.h2 = in.Get<std::uint8_t>();
    g.runState = in.Get<std::uint32_t>();
    g.zjState = in.Get<std::uint32_t>();
    g.leftTime = in.Get<std::int32_t>();
    in.Arr(g.chip);
    // Players start at offset 40 and take 50 bytes each, so this loop ends at 340.
    for (PlayerData& p : g.players) {
        p.chip = in.Get<std::int32_t>();
        in.Arr(p.chipList);
        p.groupIndex = in.Get<std::uint8_t>();
        p.groupCount = in.Get<std::uint8_t>();
        in.Arr(p.help1);
        in.Arr(p.pokerData);
        in.Arr(p.pokerCount);
        in.Arr(p.surrender);
        p.insurance = in.Get<std::uint8_t>();
        p.playing = in.Get<std::uint8_t>();
        in.Arr(p.help2);
        in.Arr(p.hasOperate);
        p.notChip = in.Get<std::uint8_t>();
        in.Arr(p.help3);
        p.state = in.Get<std::int32_t>();
    }
    // Five entries of 12 bytes bring the cursor from 340 to exactly 400.
    for (History& h : g.history) {
        h.valid = in.Get<std::uint8_t>();
        h.chair = in.Get<std::uint8_t>();
        h.h1 = in.Get<std::uint8_t>();
        h.h2 = in.Get<std::uint8_t>();
        h.last = in.Get<std::int32_t>();
        h.total = in.Get<std::int32_t>();
    }
    return g;
}

// The writing counterpart of In: Put copies a value and moves on by its size, and the buffer must
// already be large enough.
struct Out {
    std::uint8_t* p;
    template <class T>
    void Put(T v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
    template <class T, std::size_t N>
    void Arr(const T (&a)[N]) {
        for (const auto& x : a) Put(x);
    }
};

// Must mirror ReadByHand field for field; BM_EncodeGameFree checks that reading and writing back
// gives the same bytes.
std::vector<std::uint8_t> WriteByHand(const GameFree& g) {
    std::vector<std::uint8_t> b(400);
    Out out{b.data()};
    out.Put(g.cellScore);
    out.Put(g.setCell);
    out.Put(g.current);
    out.Put(g.h1);
    out.Put(g.h2);
    out.Put(g.runState);
    out.Put(g.zjState);
    out.Put(g.leftTime);
    out.Arr(g.chip);
    for (const PlayerData& p : g.players) {
        out.Put(p.chip);
        out.Arr(p.chipList);
        out.Put(p.groupIndex);
        out.Put(p.groupCount);
        out.Arr(p.help1);
        out.Arr(p.pokerData);
        out.Arr(p.pokerCount);
        out.Arr(p.surrender);
        out.Put(p.insurance);
        out.Put(p.playing);
        out.Arr(p.help2);
        out.Arr(p.hasOperate);
        out.Put(p.notChip);
        out.Arr(p.help3);
        out.Put(p.state);
    }
    for (const History& h : g.history) {
        out.Put(h.valid);
        out.Put(h.chair);
        out.Put(h.h1);
        out.Put(h.h2);
        out.Put(h.last);
        out.Put(h.total);
    }
    return b;
}

std::vector<std::uint8_t> Payload() {
    std::vector<std::uint8_t> b(400);
    // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3. As 7 is odd, no value repeats
    // within 256 bytes, and a field read or written at a wrong offset is likely to show.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

// A batch per clock reading, so the clock's own cost does not weigh on the cheap baseline.
template <class F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    // The result is the time of all 32 calls, not of one; the factor cancels out in the ratio.
    for (int i = 0; i < 32; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DecodeGameFree(benchmark::State& state) {
    // The layout is looked up once, outside the timed loop, so only the decoding is measured.
    const net::StructLayout& l = protocol::Catalog::Instance().Get("CMD_SC_GAME_FREE");
    const std::vector<std::uint8_t> b = Payload();
    double base = 0, layout = 0;
    for (auto _ : state) {
        base += Seconds([&] { benchmark::DoNotOptimize(ReadByHand(b)); });
        layout += Seconds([&] { benchmark::DoNotOptimize(l.Decode(b)); });
    }
    state.counters["ratio"] = layout / base;
}

void BM_EncodeGameFree(benchmark::State& state) {
    const net::StructLayout& l = protocol::Catalog::Instance().Get("CMD_SC_GAME_FREE");
    const std::vector<std::uint8_t> b = Payload();
    const net::Value v = l.Decode(b);
    const GameFree g = ReadByHand(b);
    // Both writers must reproduce the original bytes, padding-like help fields included, or the
    // ratio would compare different work. SkipWithError keeps the loop below from running.
    if (WriteByHand(g) != b || l.Encode(v) != b) state.SkipWithError("the two writers disagree");
    double base = 0, layout = 0;
    for (auto _ : state) {
        base += Seconds([&] { benchmark::DoNotOptimize(WriteByHand(g)); });
        layout += Seconds([&] { benchmark::DoNotOptimize(l.Encode(v)); });
    }
    state.counters["ratio"] = layout / base;
}

}  // namespace

// Without manual timing, the time the library prints covers both halves of an iteration; the
// `ratio` counter is the figure to read.
BENCHMARK(BM_DecodeGameFree);
BENCHMARK(BM_EncodeGameFree);
BENCHMARK_MAIN();
