// Packet framing: compression threshold, first-packet rules, the 8192-byte limit, refusal of
// bad sizes and payloads, and the property that long random conversations stay in step.
#include "net/PacketCodec.h"

#include <gtest/gtest.h>

#include <random>

#include "net/Compress.h"
#include "net/WireError.h"
#include "support/NetTestSupport.h"

using namespace net;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs the packet encoder and decoder against each other in memory, with no sockets. Each Encrypt
// holds separate sending and receiving state that moves with every packet, so two ends stay in
// step only if both process the same packets in the same order. Link pairs two such states, and
// its first packet must go from client to server because that one carries the key. The refusal
// tests check the kind of PacketError and also whether the cipher state moved, since that decides
// if the next packet can still be read.
Encrypt Fresh(std::uint16_t seed) { return Encrypt(nettest::DevConfig(), [seed] { return seed; }); }

// Random bytes hardly compress, which lets a test steer the packet size; a fixed generator seed
// makes each run use the same data.
Bytes Random(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// A client and the peer it talks to; the peer learns the key from the first packet.
struct Link {
    Encrypt client = Fresh(0xBEEF);
    Encrypt server = Fresh(0);
    // Set by the first ToServer that encodes successfully. ToClient must not be used before that,
    // as the server has no key yet.
    bool keyed = false;

    DecodedPacket ToServer(std::uint16_t m, std::uint16_t s, const Bytes& payload) {
        // Encoding comes before keyed changes: if it throws, the key has not been sent, and the
        // next packet must still be decoded as the first.
        const Bytes wire = EncodePacket(client, m, s, payload);
        if (!keyed) {
            keyed = true;
            return DecodeClientFirstPacket(server, wire);
        }
        return DecodePacket(server, wire);
    }
    DecodedPacket ToClient(std::uint16_t m, std::uint16_t s, const Bytes& payload) {
        return DecodePacket(client, EncodePacket(server, m, s, payload));
    }
};

TEST(PacketCodec, CompressesFrom1024Bytes) {
    struct Case { std::size_t size; std::uint8_t flag; };
    for (const Case c : {Case{0, 0}, Case{1023, 0}, Case{1024, 1}, Case{5000, 1}}) {
        Encrypt tx = Fresh(1);
        const Bytes wire = EncodePacket(tx, 5, 6, Bytes(c.size, 0x33));
        EXPECT_EQ(wire[0], c.flag) << c.size;
        // A fresh state always sends a first packet, so the overhead is 12 head bytes plus 4 key
        // bytes: 1023 payload bytes make 1039 on the wire.
        if (c.flag == 0) EXPECT_EQ(wire.size(), 16 + c.size) << c.size;
        else EXPECT_LT(wire.size(), 100u) << c.size;
        Link link;
        const auto got = link.ToServer(5, 6, Bytes(c.size, 0x33));
        EXPECT_EQ(got.payload, Bytes(c.size, 0x33)) << c.size;
        EXPECT_EQ(got.head.CmdInfo.cbVersion, c.flag);
    }
}

TEST(PacketCodec, FirstPacketIsFourBytesLongerAndCountsThem) {
    Encrypt tx = Fresh(9);
    const Bytes payload(20, 1);
    const Bytes first = EncodePacket(tx, 1, 2, payload);
    const Bytes second = EncodePacket(tx, 1, 2, payload);
    EXPECT_EQ(first.size(), second.size() + 4);
    // Bytes 2 and 3 hold the packet size, low byte first: 12 + 20 + 4 = 36 here, and 32 without
    // the key.
    EXPECT_EQ(first[2] | (first[3] << 8), 36);
    EXPECT_EQ(second[2] | (second[3] << 8), 32);
    EXPECT_EQ(first[4] | first[5] | first[6] | first[7], 0);  // dwReserved
}

TEST(PacketCodec, KeepAliveIsTwelveBytesAfterTheFirst) {
    Link link;
    // Uses up the first packet, so that the probe below carries no key and is just the bare head.
    link.ToServer(1, 1, {});
    const Bytes probe = EncodePacket(link.client, MDM_KN_COMMAND, SUB_KN_DETECT_SOCKET, {});
    EXPECT_EQ(probe.size(), 12u);
    const auto got = DecodePacket(link.server, probe);
    EXPECT_EQ(got.head.CommandInfo.wMainCmdID, 0);
    EXPECT_EQ(got.head.CommandInfo.wSubCmdID, 1);
    EXPECT_TRUE(got.payload.empty());
    EXPECT_TRUE(got.checkCodeOk);
}

TEST(PacketCodec, LimitCountsTheFirstPacketKey) {
    // Incompressible payloads near the limit: sent iff 12 + compressed (+4 first) <= 8192, and a
    // refused command leaves the cipher untouched so the next one still works.
    std::mt19937 rng(3);
    // Compression adds a few bytes to random data, so the switch from accepted to refused falls
    // inside this range.
    for (std::size_t size = 8120; size <= 8200; size += 4) {
        const Bytes payload = Random(rng, size);
        const std::size_t c = Compress::CompressBytes(payload).size();
        for (bool first : {true, false}) {
            Link link;
            if (!first) link.ToServer(1, 1, {});
            // The key alone can tip the balance: with c = 8178 a later packet is 8190 bytes and
            // fits, while a first one is 8194 and is refused.
            const std::size_t total = 12 + c + (first ? 4 : 0);
            if (total <= SOCKET_BUFFER) {
                const auto got = link.ToServer(7, 8, payload);
                EXPECT_EQ(got.payload, payload) << size;
            } else {
                const std::uint8_t round = link.client.SendRound();
                try {
                    EncodePacket(link.client, 7, 8, payload);
                    ADD_FAILURE() << "accepted " << total;
                } catch (const PacketError& e) {
                    EXPECT_EQ(e.kind(), PacketError::Kind::TooLarge);
                }
                EXPECT_EQ(link.client.SendRound(), round);
                EXPECT_EQ(link.client.FirstPacketPending(), first);
                // Works in both cases: if the refused command was the first, the key is still
                // pending and goes out with this one.
                EXPECT_EQ(link.ToServer(7, 9, {1, 2, 3}).payload, (Bytes{1, 2, 3}));
            }
        }
    }
}

TEST(PacketCodec, PayloadTheReceiverCouldNotInflateIsRefused) {
    // 65535 zero bytes compress to a few dozen and arrive whole; one more byte would inflate past
    // what the receiver accepts, so the sender refuses it before the cipher moves.
    Link link;
    EXPECT_EQ(link.ToServer(3, 4, Bytes(65535, 0)).payload.size(), 65535u);
    const std::uint8_t round = link.client.SendRound();
    try {
        EncodePacket(link.client, 3, 4, Bytes(65536, 0));
        ADD_FAILURE() << "accepted 65536 payload bytes";
    } catch (const PacketError& e) {
        EXPECT_EQ(e.kind(), PacketError::Kind::TooLarge);
    }
    EXPECT_EQ(link.client.SendRound(), round);
    EXPECT_EQ(link.ToServer(3, 5, {9}).payload, (Bytes{9}));
}

// Returns the kind of refusal. If the packet decodes after all, it records a failure and returns
// TooLarge, which no caller expects, so the caller's comparison fails as well.
PacketError::Kind KindOf(Encrypt& rx, const Bytes& wire) {
    try {
        DecodePacket(rx, wire);
    } catch (const PacketError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decoded " << nettest::Hex(wire);
    return PacketError::Kind::TooLarge;
}

TEST(PacketCodec, RefusesImpossibleSizesAndShortInput) {
    // The size field written into the head and the number of bytes really supplied are set apart,
    // so {20, 19} is a valid size with one byte missing.
    struct Case { std::uint16_t size; std::size_t have; PacketError::Kind kind; };
    const Case cases[] = {
        {0, 16, PacketError::Kind::BadSize},   {8, 16, PacketError::Kind::BadSize},
        {11, 16, PacketError::Kind::BadSize},  {8193, 9000, PacketError::Kind::BadSize},
        {65535, 9000, PacketError::Kind::BadSize}, {20, 19, PacketError::Kind::Truncated},
        {12, 7, PacketError::Kind::Truncated},
    };
    for (const auto& c : cases) {
        Encrypt rx = Fresh(1);
        Bytes wire(c.have, 0);
        if (c.have >= 4) {
            wire[2] = static_cast<std::uint8_t>(c.size);
            wire[3] = static_cast<std::uint8_t>(c.size >> 8);
        }
        EXPECT_EQ(KindOf(rx, wire), c.kind) << c.size << "/" << c.have;
        // A size refusal happens before decryption, so the receiving state has not moved.
        EXPECT_EQ(rx.RecvPacketCount(), 0u);  // the cipher never saw it
        // Only an impossible size field is an error for CheckedPacketSize; in the Truncated cases
        // the field itself is valid.
        if (c.have >= 8 && c.kind == PacketError::Kind::BadSize) {
            EXPECT_THROW(CheckedPacketSize(wire), PacketError);
        }
    }
    Bytes ok(12, 0);
    // Both ends of the range are accepted: 12, a bare head, and 8192, the full buffer.
    ok[2] = 12;
    EXPECT_EQ(CheckedPacketSize(ok), 12);
    ok[2] = 0; ok[3] = 0x20;  // 8192
    EXPECT_EQ(CheckedPacketSize(ok), 8192);
}

TEST(PacketCodec, RefusesCompressedPayloadsThatDoNotInflateOrInflateTooFar) {
    // The peer sends a head marked compressed over a payload of its choice.
    auto send = [](Link& link, const Bytes& body) {
        // Builds the head by hand because EncodePacket would never produce these payloads. Byte 0
        // marks the packet as compressed and byte 8 is the low byte of the main id; the spare 8
        // bytes leave room beyond the largest packet.
        Bytes work(SOCKET_BUFFER + 8, 0);
        work[0] = 1;
        work[8] = 3;
        std::copy(body.begin(), body.end(), work.begin() + 12);
        // Encrypts in place and returns the wire length, to which the buffer is then cut. The
        // server's sending state moves even though the client will refuse the payload.
        work.resize(link.server.EncryptBuffer(work, static_cast<std::uint16_t>(12 + body.size())));
        return work;
    };
    const Bytes notZlib = {1, 2, 3, 4, 5, 6};
    const Bytes tooBig = Compress::CompressBytes(Bytes(70000, 0));
    const Bytes justFits = Compress::CompressBytes(Bytes(65535, 7));
    Link link;
    link.ToServer(1, 1, {});
    // Unlike a bad size, a bad payload is found only after decryption, so the client's receiving
    // state moves along with the server's. That is why the valid packet after two refusals still
    // decodes.
    EXPECT_EQ(KindOf(link.client, send(link, notZlib)), PacketError::Kind::BadPayload);
    EXPECT_EQ(KindOf(link.client, send(link, tooBig)), PacketError::Kind::BadPayload);
    EXPECT_EQ(DecodePacket(link.client, send(link, justFits)).payload, Bytes(65535, 7));
}

TEST(PacketCodec, RandomConversationsStayInStepBothWays) {
    std::mt19937 rng(20240601);
    for (int conversation = 0; conversation < 8; ++conversation) {
        Link link;
        // The replacement must happen before any packet is sent; the server then learns the new
        // key from the first one.
        link.client = Fresh(static_cast<std::uint16_t>(rng()));
        for (int i = 0; i < 400; ++i) {
            // Sizes over the whole range, with the small ones (plain) well represented.
            std::size_t size = rng() % 4 == 0 ? rng() % (SOCKET_BUFFER - 16 + 1) : rng() % 1100;
            Bytes payload = Random(rng, size);
            // Zeroing the second half of some large payloads makes them compress well, so that
            // large packets are accepted as well as refused.
            if (size >= kCompressThreshold && rng() % 2) std::fill(payload.begin() + size / 2, payload.end(), 0);
            const auto m = static_cast<std::uint16_t>(rng()), s = static_cast<std::uint16_t>(rng());
            // The first packet is forced towards the server, which cannot send or receive anything
            // else until it has the key.
            const bool toServer = i == 0 || rng() % 2;
            DecodedPacket got;
            try {
                got = toServer ? link.ToServer(m, s, payload) : link.ToClient(m, s, payload);
            } catch (const PacketError& e) {
                // Only incompressible payloads that do not fit may be refused.
                ASSERT_EQ(e.kind(), PacketError::Kind::TooLarge);
                // Confirms that the refusal was due: head, compressed payload and, for the first
                // packet, 4 key bytes must exceed the limit.
                ASSERT_GT(12 + Compress::CompressBytes(payload).size() + (i == 0 ? 4 : 0), SOCKET_BUFFER);
                // A refused command moved neither side, so the conversation simply goes on.
                continue;
            }
            ASSERT_EQ(got.head.CommandInfo.wMainCmdID, m) << conversation << "/" << i;
            ASSERT_EQ(got.head.CommandInfo.wSubCmdID, s);
            ASSERT_EQ(got.payload, payload) << conversation << "/" << i << " size " << size;
            ASSERT_TRUE(got.checkCodeOk);
        }
        // Each direction has its own key and round, so one end's sending state is compared with
        // the other end's receiving state.
        EXPECT_EQ(link.client.SendXorKey(), link.server.RecvXorKey());
        EXPECT_EQ(link.server.SendXorKey(), link.client.RecvXorKey());
        EXPECT_EQ(link.client.SendRound(), link.server.RecvRound());
        EXPECT_EQ(link.server.SendRound(), link.client.RecvRound());
    }
}

TEST(PacketCodec, EveryPlainSizeUpToTheLimitRoundTrips) {
    // Sizes 0..1023 go plain; past that, payloads of zeros compress, so every size to the limit
    // of an uncompressed packet is reachable through one fresh pair of states.
    std::mt19937 rng(11);
    Link link;
    for (std::size_t size = 0; size < kCompressThreshold; ++size) {
        const Bytes payload = Random(rng, size);
        ASSERT_EQ(link.ToServer(1, 2, payload).payload, payload) << size;
        ASSERT_EQ(link.ToClient(3, 4, payload).payload, payload) << size;
    }
    // Sizes beyond 8192 pass only because a single repeated byte compresses to almost nothing.
    for (std::size_t size = kCompressThreshold; size <= 20000; size += 97) {
        const Bytes payload(size, static_cast<std::uint8_t>(size));
        ASSERT_EQ(link.ToServer(1, 2, payload).payload, payload) << size;
        ASSERT_EQ(link.ToClient(3, 4, payload).payload, payload) << size;
    }
}

TEST(PacketCodec, HeadConversion) {
    CMD_Head h;
    h.CmdInfo = {1, 2, 0x0304, 0x05060708};
    h.CommandInfo = {0x090A, 0x0B0C};
    Bytes out(12);
    WriteCmdHead(h, out);
    // Every field is written low byte first, in the order of the struct: 0x0304 becomes 04 03.
    EXPECT_EQ(nettest::Hex(out), "01 02 04 03 08 07 06 05 0A 09 0C 0B");
    const CMD_Head back = ReadCmdHead(out);
    EXPECT_EQ(back.CmdInfo.wPacketSize, 0x0304);
    EXPECT_EQ(back.CmdInfo.dwReserved, 0x05060708u);
    EXPECT_EQ(back.CommandInfo.wSubCmdID, 0x0B0C);
    // One byte short in each case: the full head takes 12 bytes and its leading part 8.
    EXPECT_THROW(ReadCmdHead(Bytes(11)), WireError);
    EXPECT_THROW(ReadCmdInfo(Bytes(7)), WireError);
}

}  // namespace
