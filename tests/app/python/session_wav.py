#!/usr/bin/env python3
"""Checks the WAV of a scripted player session by listening to it (stdlib only: wave, struct).

usage: session_wav.py SESSION.wav MUSIC.wav EFFECT.wav MUSIC_VOLUME MARKS...
MARKS are name=seconds pairs printed by the script: effects, effect2, mute, unmute, end.

The session: the boot music loops from the start; at "effects" and at "effect2" one effect
starts over it; at "mute" music and effects are muted; at "unmute" they are audible again.
Expected levels come from the source files themselves, not from the player's code.
"""
import math
import struct
import sys
import wave

RATE = 48000
FRAME = RATE // 60  # one frame of the virtual clock, in samples
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def read(path):
    w = wave.open(path)
    ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
    data = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    return ch, width, rate, [[data[i * ch + c] / 32768.0 for i in range(n)] for c in range(ch)]


def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / len(xs)) if xs else 0.0


def main():
    session, music, effect, volume = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    marks = {k: float(v) for k, v in (m.split("=") for m in sys.argv[5:])}
    ch, width, rate, (left, right) = read(session)
    check((ch, width, rate) == (2, 2, RATE), "format %d ch, %d bytes, %d Hz" % (ch, width, rate))
    n = len(left)
    # The mix follows the clock: the file ends within a few frames after the last mark.
    check(marks["end"] * RATE - 2 * FRAME <= n <= (marks["end"] + 0.5) * RATE,
          "length %.3f s for a script that ended at %.3f s" % (n / RATE, marks["end"]))
    check(left == right, "the mono sources reach both channels alike")

    _, _, mrate, (m,) = read(music)
    _, _, erate, (e,) = read(effect)
    music_rms = rms(m[len(m) // 10: -len(m) // 10]) * volume  # the steady middle of the loop
    effect_energy = sum(x * x for x in e)  # the effects play at volume 1
    period = round(len(m) * RATE / mrate)  # the loop in output samples

    def at(t):
        return int(round(t * RATE))

    alone = left[at(marks["effects"] - 1.5): at(marks["effects"]) - 2 * FRAME]
    check(abs(rms(alone) / music_rms - 1) < 0.03, "music alone: RMS %.4f, expected %.4f" % (rms(alone), music_rms))

    # The music loops exactly, so one period earlier is the music without the effect: the
    # difference is the effect alone.
    for name in ("effects", "effect2"):
        start = at(marks[name])
        # Its whole energy (it starts within a frame of the mark): the source's, at the output rate.
        diff = [left[i] - left[i - period] for i in range(start - 2 * FRAME, start + at(len(e) / erate) + 2 * FRAME)]
        got = sum(x * x for x in diff)
        want = effect_energy * RATE / erate
        check(abs(got / want - 1) < 0.05, "%s: the effect's energy %.2f, expected %.2f" % (name, got, want))
        after = [left[i] - left[i - period] for i in range(start + at(0.15), start + at(0.4))]
        check(rms(after) < 0.002, "%s: after the effect only the music is left (residual %.5f)" % (name, rms(after)))

    muted = left[at(marks["mute"]) + 2 * FRAME: at(marks["unmute"]) - 2 * FRAME]
    muted_r = right[at(marks["mute"]) + 2 * FRAME: at(marks["unmute"]) - 2 * FRAME]
    check(len(muted) > RATE // 2 and not any(muted) and not any(muted_r), "silence while muted (%d samples)" % len(muted))
    before = left[at(marks["mute"]) - 4 * FRAME: at(marks["mute"]) - 2 * FRAME]
    check(rms(before) > music_rms / 2, "music up to the mute")
    back = left[at(marks["unmute"]) + at(0.1): at(marks["end"]) - 2 * FRAME]
    check(abs(rms(back) / music_rms - 1) < 0.03, "after unmute: RMS %.4f, expected %.4f" % (rms(back), music_rms))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
