// Encrypt: the cipher's steps on the packets that matter (empty, 13 bytes, first packet), its
// agreement with an independent rendering in Python, and MD5Encrypt.
#include "net/Encrypt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <random>

#include "net/WireError.h"
#include "support/NetTestSupport.h"

using net::Encrypt;
using nettest::DevConfig;
using nettest::FromHex;
using nettest::Hex;

namespace {

// Drives both ends of a conversation, a sender and a receiver that each keep a running key and a
// mapping offset per direction. A packet has 8 header bytes, then two 16-bit command numbers and
// the payload; the part from byte 8 on is enciphered. The first packet also carries the sender's
// key at bytes 12 to 15, which the receiver must take in and cut out before deciphering. Packets
// have to be deciphered in the order they were enciphered, because each one moves the state on.
constexpr std::uint16_t kSeed = 0x1234;

// The seed source returns a constant, so the key sent in the first packet is the same on every run
// and can be worked out by the tests and by Python.
Encrypt Client() { return Encrypt(DevConfig(), [] { return kSeed; }); }

// The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24 would
// not fit a signed int.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// Leaves the 8 header bytes zero, as EncryptBuffer fills in the check code at byte 1 and the total
// size at bytes 2 and 3. Both command numbers are stored low byte first.
std::vector<std::uint8_t> Packet(std::uint16_t main, std::uint16_t sub, std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> p = {0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(main), std::uint8_t(main >> 8), std::uint8_t(sub),
                                   std::uint8_t(sub >> 8)};
    for (std::uint8_t b : payload) p.push_back(b);
    return p;
}

// Enciphers `plain` with `tx`, hands the wire bytes to `rx` as a server would (key bytes
// removed from a first packet), deciphers, returns the plain bytes rx saw.
std::vector<std::uint8_t> Through(Encrypt& tx, Encrypt& rx, const std::vector<std::uint8_t>& plain,
                                  std::size_t* wireSize = nullptr) {
    // The 8 spare bytes cover the 4 key bytes of a first packet and up to 3 bytes that round the
    // body up to whole 32-bit words.
    std::vector<std::uint8_t> buf(plain.size() + 8, 0);
    std::copy(plain.begin(), plain.end(), buf.begin());
    // Must be read before EncryptBuffer, which clears it.
    const bool first = tx.FirstPacketPending();
    const std::uint16_t n = tx.EncryptBuffer(buf, static_cast<std::uint16_t>(plain.size()));
    buf.resize(n);
    if (wireSize) *wireSize = n;
    EXPECT_EQ(buf[2] | (buf[3] << 8), n);
    if (first) {
        // The key has to be accepted before CrevasseBuffer runs, or the first body would be
        // deciphered with the initial key.
        rx.AcceptPeerKey(Le32(&buf[12]));
        buf.erase(buf.begin() + 12, buf.begin() + 16);
    }
    const std::size_t len = buf.size();
    buf.resize(len + 3, 0xCC);  // spare bytes behind; their content must not matter
    rx.CrevasseBuffer(buf, static_cast<std::uint16_t>(len));
    buf.resize(len);
    return buf;
}

TEST(Encrypt, SeedRandMapIsTheUpperHalfOfTheAffineStep) {
    // Copies the shared configuration before changing its constants, so other tests keep theirs.
    auto cfg = std::make_shared<net::CipherConfig>(*DevConfig());
    cfg->seedMultiplier = 214013;
    cfg->seedAddend = 2531011;
    Encrypt e(cfg);
    // 1 * 214013 + 2531011 = 2745024, and its upper 16 bits are 41.
    EXPECT_EQ(e.SeedRandMap(1), 41);
    EXPECT_EQ(e.SeedRandMap(0xFFFF), 17440);  // the product wraps at 2^32
    EXPECT_EQ(e.SeedRandMap(0), 2531011 >> 16);
}

TEST(Encrypt, MappingOffsetsRunOnAndWrap) {
    Encrypt a = Client(), b = Client();
    for (int i = 0; i < 300; ++i) {
        const auto x = static_cast<std::uint8_t>(i * 7);
        // Both offsets move with each byte, so the two sides must map the same number of bytes in
        // the same order; the offset is part of the mapping.
        EXPECT_EQ(b.MapRecvByte(a.MapSendByte(x)), x) << i;
    }
    // Each byte moves the offset by 3, so 300 bytes make 900, which wraps to 132.
    EXPECT_EQ(a.SendRound(), (300 * 3) % 256);
    EXPECT_EQ(b.RecvRound(), (300 * 3) % 256);
}

TEST(Encrypt, EmptyCommandFirstPacketIs16BytesWithTheKeyAt12) {
    Encrypt tx = Client();
    auto buf = Packet(0, 1, {});
    buf.resize(8192, 0);
    // 12 bytes of packet plus the 4-byte key make 16.
    EXPECT_EQ(tx.EncryptBuffer(buf, 12), 16);
    EXPECT_EQ(buf[2] | (buf[3] << 8), 16);
    EXPECT_EQ(Le32(&buf[12]), tx.RecvXorKey());  // the chosen key is also the receive key
    const auto& c = *DevConfig();
    // The 16-bit seed is widened to 32 bits, so the low half of the key comes from the seed and
    // the high half from 0. Each half is mapped separately and the result is XORed with the packet
    // key.
    const std::uint32_t expected =
        c.packetKey ^ (std::uint32_t{tx.SeedRandMap(kSeed)} | (std::uint32_t{tx.SeedRandMap(0)} << 16));
    EXPECT_EQ(Le32(&buf[12]), expected);
    EXPECT_EQ(tx.SendPacketCount(), 1u);
    EXPECT_FALSE(tx.FirstPacketPending());
    // The next empty command is 12 bytes.
    auto again = Packet(0, 1, {});
    again.resize(16, 0);
    EXPECT_EQ(tx.EncryptBuffer(again, 12), 12);
}

TEST(Encrypt, ThirteenBytePacketRebuildsItsThreeMissingBytes) {
    Encrypt tx = Client(), rx = Client();
    for (int round = 0; round < 3; ++round) {
        const auto plain = Packet(3, 4, {static_cast<std::uint8_t>(0x5A + round)});
        std::size_t wire = 0;
        auto got = Through(tx, rx, plain, &wire);
        // The 5-byte body is worked on as two 32-bit words, but the 3 filler bytes are not sent:
        // 13 + 4 key bytes for the first packet, then 13.
        EXPECT_EQ(wire, round == 0 ? 17u : 13u);
        // Compares from byte 8, because the sender has filled in the header of its copy.
        EXPECT_EQ(Hex({got.data() + 8, 5}), Hex({plain.data() + 8, 5})) << round;
    }
    // Keys still agree: both halves of the conversation went over the same words.
    EXPECT_EQ(tx.SendXorKey(), rx.RecvXorKey());
}

TEST(Encrypt, RoundTripLeavesMappingOffsetsAtThreeTimesTheEncipheredBytes) {
    // 12 to 15 cover each remainder of the body length modulo 4, so 0 to 3 bytes must be rebuilt;
    // the rest cover ordinary and large packets.
    for (std::size_t n : {12u, 13u, 14u, 15u, 16u, 100u, 8180u}) {
        Encrypt tx = Client(), rx = Client();
        std::vector<std::uint8_t> payload(n - 12);
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 7);
        const auto plain = Packet(0x1234, 0xABCD, payload);
        auto got = Through(tx, rx, plain);
        EXPECT_EQ(Hex({got.data() + 8, n - 8}), Hex({plain.data() + 8, n - 8})) << n;
        // The filler bytes do not count: with n = 13 the offset is 3 * 5 = 15, not 24.
        EXPECT_EQ(tx.SendRound(), (3 * (n - 8)) % 256) << n;
        EXPECT_EQ(rx.RecvRound(), (3 * (n - 8)) % 256) << n;
        // The check code makes the plain bytes from 8 on sum to 0.
        unsigned sum = got[1];
        for (std::size_t i = 8; i < n; ++i) sum += got[i];
        EXPECT_EQ(sum % 256, 0u) << n;
    }
}

TEST(Encrypt, CheckCodeOfBytesSummingToZeroIsZero) {
    Encrypt tx = Client();
    auto buf = Packet(0x0100, 0xFF00, {});  // 00 01 00 FF sums to 0x100
    buf.resize(32, 0);
    tx.EncryptBuffer(buf, 12);
    // The low byte of the sum is already 0, and its negation has to stay 0 in one byte.
    EXPECT_EQ(buf[1], 0);
}

TEST(Encrypt, TooSmallABufferIsAnErrorAndChangesNothing) {
    Encrypt tx = Client();
    auto buf = Packet(1, 2, {9, 9});  // 14 bytes; a first packet needs 18
    // One byte short of the 18 needed (14 + 4), which pins the exact limit.
    buf.resize(17, 0);
    const auto before = buf;
    EXPECT_THROW(tx.EncryptBuffer(buf, 14), net::WireError);
    EXPECT_EQ(buf, before);
    // The packet is still treated as the first and the offset has not moved, so a caller can retry
    // with a larger buffer.
    EXPECT_TRUE(tx.FirstPacketPending());
    EXPECT_EQ(tx.SendRound(), 0);
    // 11 bytes cannot hold the 8 header bytes and both command numbers.
    EXPECT_THROW(tx.EncryptBuffer(buf, 11), net::WireError);
    Encrypt rx = Client();
    std::vector<std::uint8_t> in(13, 0);
    EXPECT_THROW(rx.CrevasseBuffer(in, 13), net::WireError);  // no room for the 3 rebuilt bytes
    // 7 is shorter than the header alone.
    EXPECT_THROW(rx.CrevasseBuffer(in, 7), net::WireError);
    EXPECT_EQ(rx.RecvPacketCount(), 0u);
}

TEST(Encrypt, AgreesWithAnIndependentRendering) {
    // The fixed seed repeats the same 40 operations on each run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    Encrypt client = Client();
    Encrypt server(DevConfig());
    nlohmann::json ops = nlohmann::json::array();
    std::vector<std::string> want;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> payload(rng() % 70);
        for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
        // Two of every three operations go from client to server and the third comes back, which
        // interleaves the two directions and shows that their states do not disturb each other.
        if (i % 3 != 2) {
            auto plain = Packet(static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng()), payload);
            // Records the plain bytes before the buffer is enlarged and enciphered, so Python
            // starts from the same input.
            ops.push_back({{"op", "enc"}, {"hex", nettest::Hex(plain)}});
            auto buf = plain;
            buf.resize(plain.size() + 8, 0);
            buf.resize(client.EncryptBuffer(buf, static_cast<std::uint16_t>(plain.size())));
            want.push_back(Hex(buf));
            // The server needs the client's key before its own first packet at i = 2. That packet
            // goes to the client uncut, with no key bytes removed.
            if (i == 0) server.AcceptPeerKey(Le32(&buf[12]));
        } else {
            // A packet from the peer, enciphered by the C++ peer state, deciphered on both sides.
            auto plain = Packet(1, 2, payload);
            auto buf = plain;
            buf.resize(plain.size() + 8, 0);
            buf.resize(server.EncryptBuffer(buf, static_cast<std::uint16_t>(plain.size())));
            ops.push_back({{"op", "dec"}, {"hex", nettest::Hex(buf)}});
            const std::size_t n = buf.size();
            // Adds the 3 spare bytes CrevasseBuffer may need to rebuild the last word; they are
            // cut off again before the comparison.
            buf.resize(n + 3, 0);
            client.CrevasseBuffer(buf, static_cast<std::uint16_t>(n));
            buf.resize(n);
            want.push_back(Hex(buf));
        }
    }
    for (auto& op : ops) {  // the Python side takes plain hex without spaces
        std::string h = op["hex"];
        std::erase(h, ' ');
        op["hex"] = h;
    }
    const nlohmann::json req = {{"config", nettest::SourceDir() + "/config/cipher-dev.json"}, {"seed", kSeed}, {"ops", ops}};
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/cipher_req.json", out = dir + "/cipher_out.json";
    // The temporary stream closes here, so the request is complete on disk before Python reads it.
    std::ofstream(in) << req.dump();
    const std::string cmd = "python3 " + nettest::SourceDir() + "/tests/net/cipher_reference.py < " + in + " > " + out;
    // Stops the test on failure, because the output may then be missing or not valid JSON.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream res(out);
    const auto got = nlohmann::json::parse(res);
    ASSERT_EQ(got["out"].size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        std::string w = want[i];
        std::erase(w, ' ');
        std::string g = got["out"][i];
        // Brings Python's hex to upper case, with the spaces already removed from ours, so the
        // comparison is about bytes and not formatting.
        for (auto& ch : g) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(g, w) << "op " << i;
    }
    // The outputs agreed packet by packet; equal offsets show that both renderings would also
    // continue alike.
    EXPECT_EQ(got["send_round"], client.SendRound());
    EXPECT_EQ(got["recv_round"], client.RecvRound());
}

TEST(Encrypt, MD5EncryptDigestsA33ByteUtf16Field) {
    EXPECT_EQ(Encrypt::MD5Encrypt(""), "099a150e83972a433492a59c2fbe98e0");  // MD5 of 33 zero bytes
    // The text becomes UTF-16 in a zero-filled 33-byte field that is digested whole, so "pass" is
    // 8 bytes of text and 25 zero bytes. 16 units take 32 bytes and 17 are refused.
    EXPECT_EQ(Encrypt::MD5Encrypt("pass"), "68b2037ae6f8de54e230639e6faee2f6");
    EXPECT_EQ(Encrypt::MD5Encrypt("abcdefghijklmnop"), "d5368b975b879541c8c69adc8317c22e");  // 16 units fit
    EXPECT_THROW(Encrypt::MD5Encrypt("abcdefghijklmnopq"), net::WireError);
    // The last character lies outside the basic plane and takes two units, which makes 17 from 16
    // visible characters.
    EXPECT_THROW(Encrypt::MD5Encrypt("abcdefghijklmno\xF0\x9F\x98\x80"), net::WireError);  // 15 + a pair
}

TEST(Encrypt, DefaultConstructionNeedsAnInstalledConfiguration) {
    // The installed configuration is shared by the whole process, so it is cleared here and put
    // back two lines on; default construction after that depends on it.
    net::InstallCipherConfig(nullptr);
    EXPECT_THROW(Encrypt{}, net::WireError);
    net::InstallCipherConfig(DevConfig());
    Encrypt e;
    EXPECT_EQ(e.SendXorKey(), DevConfig()->initialXorKey);
    EXPECT_EQ(e.RecvXorKey(), DevConfig()->initialXorKey);
    // Two connections pick their own keys (a random seed each time).
    std::vector<std::uint8_t> a(32, 0), b(32, 0);
    Encrypt e2;
    e.EncryptBuffer(a, 12);
    e2.EncryptBuffer(b, 12);
    // Compares bytes 14 and 15 of the sent keys. The low half comes from the random seed and could
    // match by chance, so the test does not require it to differ.
    EXPECT_EQ(a[14] | (a[15] << 8), b[14] | (b[15] << 8));  // the high half depends on fixed values only
}

}  // namespace
