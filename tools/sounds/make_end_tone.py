#!/usr/bin/env python3
"""usage: make_end_tone.py OUTPUT.wav

Makes the end tone the call screen plays when a call is over: three short falling
beeps, soft-edged, 8 kHz mono 16-bit like the package's ring-back tone.

    tools/sounds/make_end_tone.py resources/CallEnded.wav
"""
import math
import struct
import sys
import wave

RATE = 8000


def beep(freq, ms, level=0.45, edge_ms=12):
    n = RATE * ms // 1000
    edge = RATE * edge_ms // 1000
    out = []
    for i in range(n):
        env = min(1.0, i / edge, (n - 1 - i) / edge)
        # A touch of the octave makes it read as a tone, not a test signal.
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(level * env * s / 1.25)
    return out


def silence(ms):
    return [0.0] * (RATE * ms // 1000)


def main():
    args = sys.argv[1:]
    if args in (["--help"], ["-h"]):
        sys.stdout.write(__doc__)
        return 0
    if len(args) != 1:
        sys.stderr.write("make_end_tone.py: %s\n%s" % (
            "too many arguments" if args else "the output file is missing", __doc__))
        return 64
    if args[0].startswith("-"):
        sys.stderr.write("make_end_tone.py: %s is not an option\n%s" % (args[0], __doc__))
        return 64
    samples = []
    for freq in (660, 550, 440):
        samples += beep(freq, 180) + silence(120)
    samples += silence(200)
    with wave.open(args[0], "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))
    return 0


if __name__ == "__main__":
    sys.exit(main())
