#!/usr/bin/env python3
"""A second, independent rendering of the packet cipher, written from the algorithm's prose,
used by Encrypt_test to cross-check the C++ bytes. Reads JSON on stdin:
  {"config": path, "seed": int, "ops": [{"op": "enc" | "dec", "hex": "..."}]}
applies the ops in order to one fresh client-side cipher state and prints
  {"out": [hex, ...], "send_round": n, "recv_round": n}
"""
import json
import sys


class State:
    def __init__(self, cfg, seed):
        self.send_map = cfg["send_byte_map"]
        self.recv_map = cfg["recv_byte_map"]
        self.mul = cfg["seed_multiplier"]
        self.add = cfg["seed_addend"]
        self.packet_key = cfg["packet_key"]
        self.send_key = self.recv_key = cfg["initial_xor_key"]
        self.send_round = self.recv_round = 0
        self.send_count = 0
        self.seed = seed

    def rand_map(self, w):
        return ((w * self.mul + self.add) & 0xFFFFFFFF) >> 16

    def key_after(self, word):
        return self.packet_key ^ (self.rand_map(word & 0xFFFF) | (self.rand_map(word >> 16) << 16))

    def encrypt(self, pkt):
        n = len(pkt)
        buf = bytearray(pkt) + bytearray(8)
        e = n - 8
        g = (4 - e % 4) % 4
        total = 0
        for i in range(8, n):
            total = (total + buf[i]) & 0xFF
            buf[i] = self.send_map[(buf[i] + self.send_round) & 0xFF]
            self.send_round = (self.send_round + 3) & 0xFF
        buf[1] = (256 - total) & 0xFF
        buf[2:4] = n.to_bytes(2, "little")
        first = self.send_count == 0
        if first:
            k = self.packet_key ^ (self.rand_map(self.seed) | (self.rand_map(0) << 16))
            self.send_key = self.recv_key = k
            initial = k
        else:
            k = self.send_key
        for off in range(8, n + g, 4):
            w = int.from_bytes(buf[off:off + 4], "little") ^ k
            buf[off:off + 4] = w.to_bytes(4, "little")
            k = self.key_after(w)
        out = bytes(buf[:n])
        if first:
            out = out[:12] + initial.to_bytes(4, "little") + out[12:]
            out = out[:2] + (n + 4).to_bytes(2, "little") + out[4:]
        self.send_key = k
        self.send_count += 1
        return out

    def decrypt(self, pkt):
        n = len(pkt)
        g = (4 - n % 4) % 4
        buf = bytearray(pkt) + bytearray(4)
        c = (n + g - 8) // 4
        for k in range(c):
            off = 8 + 4 * k
            if g > 0 and k == c - 1:
                kb = self.recv_key.to_bytes(4, "little")
                buf[n:n + g] = kb[4 - g:]
            w = int.from_bytes(buf[off:off + 4], "little")
            nxt = self.key_after(w)
            buf[off:off + 4] = (w ^ self.recv_key).to_bytes(4, "little")
            self.recv_key = nxt
        for i in range(8, n):
            buf[i] = (self.recv_map[buf[i]] - self.recv_round) & 0xFF
            self.recv_round = (self.recv_round + 3) & 0xFF
        return bytes(buf[:n])


def main():
    req = json.load(sys.stdin)
    with open(req["config"]) as f:
        cfg = json.load(f)
    st = State(cfg, req["seed"])
    out = []
    for op in req["ops"]:
        data = bytes.fromhex(op["hex"])
        out.append((st.encrypt(data) if op["op"] == "enc" else st.decrypt(data)).hex())
    json.dump({"out": out, "send_round": st.send_round, "recv_round": st.recv_round}, sys.stdout)


main()
