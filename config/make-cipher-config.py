#!/usr/bin/env python3
"""Generates a fresh set of packet-cipher values as JSON (see docs/cipher.md).

Usage: make-cipher-config.py > cipher.json
Every value comes from the operating system's random source. A set is only useful together with
game servers that were given the very same file, so run this once per deployment and hand the
file to both sides; the development set in this folder was made this way once and is kept.
"""
import json
import secrets
import sys


def main() -> int:
    send = list(range(256))
    for i in range(255, 0, -1):  # Fisher-Yates with a cryptographic source
        j = secrets.randbelow(i + 1)
        send[i], send[j] = send[j], send[i]
    recv = [0] * 256
    for x, y in enumerate(send):
        recv[y] = x
    doc = {
        "send_byte_map": send,
        "recv_byte_map": recv,
        "initial_xor_key": secrets.randbits(32),
        "packet_key": secrets.randbits(32),
        # An odd multiplier keeps the seed step a bijection on its low bits.
        "seed_multiplier": secrets.randbits(32) | 1,
        "seed_addend": secrets.randbits(32),
    }
    # Tables 16 entries a line, so a set can be read and compared by eye.
    lines = ["{"]
    for name in ("send_byte_map", "recv_byte_map"):
        rows = [", ".join(f"{v:3d}" for v in doc[name][r:r + 16]) for r in range(0, 256, 16)]
        lines.append(f' "{name}": [\n  ' + ",\n  ".join(rows) + "\n ],")
    keys = ["initial_xor_key", "packet_key", "seed_multiplier", "seed_addend"]
    lines.append(",\n".join(f' "{k}": {doc[k]}' for k in keys))
    lines.append("}")
    text = "\n".join(lines) + "\n"
    assert json.loads(text) == doc
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
