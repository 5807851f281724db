#!/usr/bin/env python3
"""An independent peer for the script socket tests (standard library only; the cipher and
framing come from tests/net/python/link_peer.py, written from the protocol's description).

Usage: socket_peer.py CIPHER_JSON PORT_FILE
Plays to one client:
  1. reads its first packet (main 1, sub 2, b"hello"), taking its key;
  2. sends main 100 sub 1 split over three writes, then sub 2 and sub 3 (5000 bytes, compressed)
     in one write, then a keep-alive probe (main 0, sub 1), which the script socket hands to its
     scripts instead of answering;
  3. reads the client's echo (main 2, sub 9) listing the sub ids it received: b"1,2,3,1";
  4. sends a head whose size is 0 and expects the client to close the connection.
Exits 0 when every check passed, 1 (reason on stderr) otherwise.
"""
import asyncio
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "net", "python"))
from link_peer import Cipher, check, packet, read_packet  # noqa: E402


async def session(reader, writer, cipher, done):
    try:
        _, main, sub, payload = await read_packet(reader, cipher, first=True)
        check((main, sub, payload) == (1, 2, b"hello"), "first packet was %r" % ((main, sub, payload),))
        split = packet(cipher, 100, 1, b"split-packet-payload")
        for part in (split[:5], split[5:14], split[14:]):
            writer.write(part)
            await writer.drain()
            await asyncio.sleep(0.02)
        big = bytes((i * 31) & 0xFF for i in range(5000))
        writer.write(packet(cipher, 100, 2, b"two") + packet(cipher, 100, 3, big) + packet(cipher, 0, 1, b""))
        await writer.drain()
        _, main, sub, payload = await read_packet(reader, cipher)
        check((main, sub) == (2, 9), "echo command was %r" % ((main, sub),))
        check(payload == b"1,2,3,1", "client saw %r" % payload)
        writer.write(struct.pack("<BBHI", 0, 0, 0, 0))
        await writer.drain()
        rest = await asyncio.wait_for(reader.read(), timeout=5)
        check(rest == b"", "client sent more after the bad head")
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
    server = await asyncio.start_server(lambda r, w: session(r, w, Cipher(cfg), done), "127.0.0.1", 0)
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(server.sockets[0].getsockname()[1]))
    os.replace(sys.argv[2] + ".tmp", sys.argv[2])
    try:
        await asyncio.wait_for(done, timeout=20)
    except Exception as e:  # noqa: BLE001
        print("socket_peer: %s" % e, file=sys.stderr)
        return 1
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
