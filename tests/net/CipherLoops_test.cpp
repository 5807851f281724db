// The cipher's loop sets give the same bytes: every set this CPU runs is compared with the
// portable one (the reference the servers mirror) over a conversation of packets of many sizes
// (every residue of the body mod 4 and mod 64, small and near the 8 KB limit), first packet and
// steady state, in buffers of exactly the size the rules allow plus odd slack that must stay
// untouched; the state after each packet (rounds, keys) must agree too.
#include "net/CipherLoops.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/Encrypt.h"
#include "support/NetTestSupport.h"

using net::Encrypt;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kSlackByte = 0xCC;

std::vector<std::size_t> PacketSizes() {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 12; n < 12 + 140; ++n) sizes.push_back(n);      // bodies 4..143
    for (std::size_t n = 1000; n < 1000 + 68; ++n) sizes.push_back(n);   // mid-size, every residue
    for (std::size_t n = 8130; n < 8130 + 68; ++n) sizes.push_back(n);   // up to and past 8192
    return sizes;
}

// One side of a conversation per loop set, all fed the same packets.
struct Side {
    Encrypt tx, rx;
    explicit Side(const net::CipherLoopSet& loops)
        : tx(nettest::DevConfig(), [] { return std::uint16_t{0x4321}; }), rx(nettest::DevConfig()) {
        tx.UseLoops(loops);
        rx.UseLoops(loops);
    }
};

// Buffer of `need` bytes (what the header comment allows to be touched) plus `slack` guard bytes.
Bytes InBuffer(const Bytes& content, std::size_t need, std::size_t slack) {
    Bytes b(need + slack, kSlackByte);
    std::copy(content.begin(), content.end(), b.begin());
    return b;
}

void ExpectSlackUntouched(const Bytes& b, std::size_t need, const std::string& what) {
    for (std::size_t i = need; i < b.size(); ++i) ASSERT_EQ(b[i], kSlackByte) << what << ": byte " << i << " written";
}

TEST(CipherLoops, EverySetTheCpuRunsMatchesThePortableOne) {
    const net::CipherLoopSet* vector = net::Avx512VbmiCipherLoops();
    if (!vector) GTEST_SKIP() << "this CPU runs only the portable loops";
    EXPECT_EQ(&net::BestCipherLoops(), vector);
    Side ref(net::PortableCipherLoops()), fast(*vector);
    std::mt19937 rng(22);
    const std::size_t slacks[] = {0, 1, 3, 5, 64};
    int k = 0;
    for (std::size_t n : PacketSizes()) {
        const std::size_t slack = slacks[k++ % 5];
        Bytes plain(n);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        const bool first = ref.tx.FirstPacketPending();
        const std::size_t pad = (4 - (n - 8) % 4) % 4;
        const std::size_t need = first ? n + 4 : n + pad;
        const std::string what = "packet of " + std::to_string(n) + (first ? " (first)" : "");

        Bytes a = InBuffer(plain, need, slack), b = InBuffer(plain, need, slack);
        const auto la = ref.tx.EncryptBuffer({a.data(), need}, static_cast<std::uint16_t>(n));
        const auto lb = fast.tx.EncryptBuffer({b.data(), need}, static_cast<std::uint16_t>(n));
        ASSERT_EQ(la, lb) << what;
        ASSERT_EQ(nettest::Hex(a), nettest::Hex(b)) << what;
        ExpectSlackUntouched(b, need, what);
        ASSERT_EQ(ref.tx.SendRound(), fast.tx.SendRound()) << what;
        ASSERT_EQ(ref.tx.SendXorKey(), fast.tx.SendXorKey()) << what;

        // The receivers get the wire packet (a first packet without its key, as a server reads
        // it) with the spare bytes the receive rules allow, plus slack.
        Bytes wire(a.begin(), a.begin() + la);
        if (first) {
            const std::uint32_t key = net::LoadLe32(&wire[12]);
            ref.rx.AcceptPeerKey(key);
            fast.rx.AcceptPeerKey(key);
            wire.erase(wire.begin() + 12, wire.begin() + 16);
        }
        const std::size_t rneed = n + (4 - n % 4) % 4;
        Bytes c = InBuffer(wire, rneed, slack), d = InBuffer(wire, rneed, slack);
        ref.rx.CrevasseBuffer({c.data(), rneed}, static_cast<std::uint16_t>(n));
        fast.rx.CrevasseBuffer({d.data(), rneed}, static_cast<std::uint16_t>(n));
        ASSERT_EQ(nettest::Hex(c), nettest::Hex(d)) << what;
        ExpectSlackUntouched(d, rneed, what);
        ASSERT_EQ(nettest::Hex({d.data() + 8, n - 8}), nettest::Hex({plain.data() + 8, n - 8})) << what;
        ASSERT_EQ(ref.rx.RecvRound(), fast.rx.RecvRound()) << what;
        ASSERT_EQ(ref.rx.RecvXorKey(), fast.rx.RecvXorKey()) << what;
        ASSERT_EQ(fast.rx.RecvXorKey(), fast.tx.SendXorKey()) << what;
    }
}

// Below the smallest packet a sender makes: bodies of 0-3 bytes and arbitrary (not enciphered)
// bytes, from every starting round and key the loops may see, at the set level.
TEST(CipherLoops, SetsAgreeOnShortAndArbitraryBodies) {
    const net::CipherLoopSet* vector = net::Avx512VbmiCipherLoops();
    if (!vector) GTEST_SKIP() << "this CPU runs only the portable loops";
    const auto& cfg = *nettest::DevConfig();
    const net::CipherKeyStep step{cfg.seedMultiplier, cfg.seedAddend, cfg.packetKey};
    std::mt19937 rng(4);
    for (std::size_t len = 0; len < 200; ++len) {
        const auto round = static_cast<std::uint8_t>(rng());
        const std::uint32_t key0 = rng();
        Bytes body((len + 3) / 4 * 4);
        for (auto& b : body) b = static_cast<std::uint8_t>(rng());
        Bytes a = body, b = body;
        std::uint32_t ka = key0, kb = key0;
        net::PortableCipherLoops().decipher(a.data(), len, round, cfg.recvByteMap.data(), step, ka);
        vector->decipher(b.data(), len, round, cfg.recvByteMap.data(), step, kb);
        ASSERT_EQ(a, b) << "decipher " << len;
        ASSERT_EQ(ka, kb) << "decipher " << len;
        a = body, b = body, ka = kb = key0;
        const unsigned sa = net::PortableCipherLoops().encipher(a.data(), len, round, cfg.sendByteMap.data(), step, ka);
        const unsigned sb = vector->encipher(b.data(), len, round, cfg.sendByteMap.data(), step, kb);
        ASSERT_EQ(a, b) << "encipher " << len;
        ASSERT_EQ(ka, kb) << "encipher " << len;
        ASSERT_EQ(sa, sb) << "encipher " << len;
    }
}

}  // namespace
