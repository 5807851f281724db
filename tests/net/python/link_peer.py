#!/usr/bin/env python3
"""An independent game-server peer for the link socket tests: the server side of the packet
cipher, compression and framing, written with the standard library only (asyncio, zlib, json).

Usage: link_peer.py CIPHER_JSON PORT_FILE
Listens on 127.0.0.1 (a free port, written to PORT_FILE), accepts one client and plays:
  1. reads the client's first packet (main 1, sub 2, payload b"hello"), taking its key;
  2. sends a keep-alive probe and expects the 12-byte answer (main 0, sub 1);
  3. sends main 100 sub 1 split across three writes, then main 100 sub 2 and sub 3 coalesced
     into one write (sub 3 compressed, 5000 bytes), then main 100 sub 4 of exactly 8192 bytes;
  4. reads the client's echo command (main 2, sub 9) that lists what it received;
  5. sends the shutdown order (main 0, sub 2) and waits for the client to close.
Exits 0 when every check passed, 1 (with the reason on stderr) otherwise.
"""
import asyncio
import json
import struct
import sys
import zlib

MASK = 0xFFFFFFFF


class Cipher:
    """One connection's cipher state, server side."""

    def __init__(self, cfg):
        self.send_map = cfg["send_byte_map"]
        self.recv_map = cfg["recv_byte_map"]
        self.packet_key = cfg["packet_key"]
        self.mult = cfg["seed_multiplier"]
        self.add = cfg["seed_addend"]
        self.send_round = 0
        self.recv_round = 0
        self.send_key = cfg["initial_xor_key"]
        self.recv_key = cfg["initial_xor_key"]

    def seed(self, w):
        return ((w * self.mult + self.add) & MASK) >> 16

    def next_key(self, word):
        return self.packet_key ^ (self.seed(word & 0xFFFF) | (self.seed(word >> 16) << 16))

    def decipher(self, pkt):
        """pkt: the whole packet (without any first-packet key). Returns the plain bytes."""
        n = len(pkt)
        g = (4 - n % 4) % 4
        buf = bytearray(pkt) + bytearray(g)
        count = (n + g - 8) // 4
        for k in range(count):
            off = 8 + 4 * k
            if g > 0 and k == count - 1:
                key_bytes = struct.pack("<I", self.recv_key)
                buf[n:n + g] = key_bytes[4 - g:]
            (word,) = struct.unpack_from("<I", buf, off)
            nxt = self.next_key(word)
            struct.pack_into("<I", buf, off, word ^ self.recv_key)
            self.recv_key = nxt
        for i in range(8, n):
            buf[i] = (self.recv_map[buf[i]] - self.recv_round) & 0xFF
            self.recv_round = (self.recv_round + 3) & 0xFF
        return bytes(buf[:n])

    def encipher(self, plain):
        """plain: head (12 bytes, sizes unset) + payload. Returns the wire bytes."""
        n = len(plain)
        buf = bytearray(plain)
        total = 0
        for i in range(8, n):
            total = (total + buf[i]) & 0xFF
            buf[i] = self.send_map[(buf[i] + self.send_round) & 0xFF]
            self.send_round = (self.send_round + 3) & 0xFF
        buf[1] = (256 - total) & 0xFF
        struct.pack_into("<H", buf, 2, n)
        g = (4 - (n - 8) % 4) % 4
        buf += bytearray(g)
        key = self.send_key
        for off in range(8, n + g, 4):
            (word,) = struct.unpack_from("<I", buf, off)
            word ^= key
            struct.pack_into("<I", buf, off, word)
            key = self.next_key(word)
        self.send_key = key
        return bytes(buf[:n])


def packet(cipher, main, sub, payload, compress=None):
    if compress is None:
        compress = len(payload) >= 1024
    body = zlib.compress(payload) if compress else payload
    head = struct.pack("<BBHIHH", 1 if compress else 0, 0, 0, 0, main, sub)
    return cipher.encipher(head + body)


class Failure(Exception):
    pass


def check(cond, why):
    if not cond:
        raise Failure(why)


async def read_packet(reader, cipher, first=False):
    info = await reader.readexactly(8)
    size = struct.unpack_from("<H", info, 2)[0]
    check(12 <= size <= 8192, "client packet size %d outside 12..8192" % size)
    rest = await reader.readexactly(size - 8)
    raw = info + rest
    if first:
        check(size >= 16, "first packet without a key")
        key = struct.unpack_from("<I", raw, 12)[0]
        cipher.send_key = cipher.recv_key = key
        raw = raw[:12] + raw[16:]
    plain = cipher.decipher(raw)
    check(sum(plain[8:]) + plain[1] & 0xFF == 0, "client check code does not match")
    version, _, _, _, main, sub = struct.unpack_from("<BBHIHH", plain, 0)
    payload = plain[12:]
    if version:
        payload = zlib.decompress(payload)
    return size, main, sub, payload


async def session(reader, writer, cipher, done):
    try:
        size, main, sub, payload = await read_packet(reader, cipher, first=True)
        check((main, sub, payload) == (1, 2, b"hello"), "first packet was %r" % ((main, sub, payload),))
        check(size == 12 + 4 + 5, "first packet size %d" % size)

        writer.write(packet(cipher, 0, 1, b""))
        await writer.drain()
        size, main, sub, payload = await read_packet(reader, cipher)
        check((size, main, sub, payload) == (12, 0, 1, b""), "keep-alive answer was %r" % ((size, main, sub),))

        split = packet(cipher, 100, 1, b"split-packet-payload")
        for part in (split[:5], split[5:14], split[14:]):
            writer.write(part)
            await writer.drain()
            await asyncio.sleep(0.02)
        big = bytes((i * 31) & 0xFF for i in range(5000))
        writer.write(packet(cipher, 100, 2, b"two") + packet(cipher, 100, 3, big))
        # Exactly the largest packet: 8192 bytes on the wire, sent plain.
        writer.write(packet(cipher, 100, 4, bytes(8192 - 12), compress=False))
        await writer.drain()

        size, main, sub, payload = await read_packet(reader, cipher)
        check((main, sub) == (2, 9), "echo command was %r" % ((main, sub),))
        check(payload == b"1:20,2:3,3:5000,4:8180", "client saw %r" % payload)

        writer.write(packet(cipher, 0, 2, b""))
        await writer.drain()
        rest = await asyncio.wait_for(reader.read(), timeout=5)
        check(rest == b"", "client sent more after the shutdown order")
        done.set_result(None)
    except Exception as e:  # noqa: BLE001 - every failure ends the run with its reason
        if not done.done():
            done.set_exception(e)
    finally:
        writer.close()


async def main():
    cfg = json.load(open(sys.argv[1]))
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    server = await asyncio.start_server(
        lambda r, w: session(r, w, Cipher(cfg), done), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(port))
    import os
    os.replace(sys.argv[2] + ".tmp", sys.argv[2])
    try:
        await asyncio.wait_for(done, timeout=20)
    except Exception as e:  # noqa: BLE001
        print("link_peer: %s" % e, file=sys.stderr)
        return 1
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
