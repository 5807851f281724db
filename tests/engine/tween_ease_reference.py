#!/usr/bin/env python3
"""Reference values of the standard easing equations (Robert Penner's, b=0, c=1, d=1),
written from the published equations, independent of the engine's code. Prints one line per
code 1..31: the code and the values at t = i/40 for i = 0..40."""
import math

def out_bounce(t):
    if t < 1 / 2.75:
        return 7.5625 * t * t
    if t < 2 / 2.75:
        t -= 1.5 / 2.75
        return 7.5625 * t * t + .75
    if t < 2.5 / 2.75:
        t -= 2.25 / 2.75
        return 7.5625 * t * t + .9375
    t -= 2.625 / 2.75
    return 7.5625 * t * t + .984375

def in_elastic(t):
    if t == 0: return 0.0
    if t == 1: return 1.0
    p = .3; s = p / 4
    t -= 1
    return -(2 ** (10 * t) * math.sin((t - s) * (2 * math.pi) / p))

def out_elastic(t):
    if t == 0: return 0.0
    if t == 1: return 1.0
    p = .3; s = p / 4
    return 2 ** (-10 * t) * math.sin((t - s) * (2 * math.pi) / p) + 1

def in_out_elastic(t):
    if t == 0: return 0.0
    t *= 2
    if t == 2: return 1.0
    p = .3 * 1.5; s = p / 4
    if t < 1:
        t -= 1
        return -.5 * (2 ** (10 * t) * math.sin((t - s) * (2 * math.pi) / p))
    t -= 1
    return 2 ** (-10 * t) * math.sin((t - s) * (2 * math.pi) / p) * .5 + 1

def in_out(fin):
    # The usual symmetric composition of an "in" equation.
    return lambda t: fin(2 * t) / 2 if t < .5 else 1 - fin(2 - 2 * t) / 2

S = 1.70158
def in_back(t): return t * t * ((S + 1) * t - S)
def out_back(t):
    t -= 1
    return t * t * ((S + 1) * t + S) + 1
def in_out_back(t):
    s = S * 1.525
    t *= 2
    if t < 1: return .5 * (t * t * ((s + 1) * t - s))
    t -= 2
    return .5 * (t * t * ((s + 1) * t + s) + 2)

def in_expo(t): return 0.0 if t == 0 else 2 ** (10 * (t - 1))
def out_expo(t): return 1.0 if t == 1 else 1 - 2 ** (-10 * t)
def in_out_expo(t):
    if t == 0: return 0.0
    if t == 1: return 1.0
    t *= 2
    if t < 1: return .5 * 2 ** (10 * (t - 1))
    return .5 * (2 - 2 ** (-10 * (t - 1)))

def in_circ(t): return 1 - math.sqrt(1 - t * t)

EASES = {
    1: lambda t: t,
    2: lambda t: 1 - math.cos(t * math.pi / 2),
    3: lambda t: math.sin(t * math.pi / 2),
    4: lambda t: -(math.cos(math.pi * t) - 1) / 2,
    5: lambda t: t ** 2, 6: lambda t: 1 - (1 - t) ** 2, 7: in_out(lambda t: t ** 2),
    8: lambda t: t ** 3, 9: lambda t: 1 - (1 - t) ** 3, 10: in_out(lambda t: t ** 3),
    11: lambda t: t ** 4, 12: lambda t: 1 - (1 - t) ** 4, 13: in_out(lambda t: t ** 4),
    14: lambda t: t ** 5, 15: lambda t: 1 - (1 - t) ** 5, 16: in_out(lambda t: t ** 5),
    17: in_expo, 18: out_expo, 19: in_out_expo,
    20: in_circ, 21: lambda t: math.sqrt(1 - (t - 1) ** 2), 22: in_out(in_circ),
    23: in_elastic, 24: out_elastic, 25: in_out_elastic,
    26: in_back, 27: out_back, 28: in_out_back,
    29: lambda t: 1 - out_bounce(1 - t), 30: out_bounce,
    31: lambda t: (1 - out_bounce(1 - 2 * t)) / 2 if t < .5 else out_bounce(2 * t - 1) / 2 + .5,
}

for code in range(1, 32):
    print(code, " ".join(repr(float(EASES[code](i / 40))) for i in range(41)))
