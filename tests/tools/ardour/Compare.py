"""Compares two stereo 24-bit WAV files of the same notes: an Ardour export with the renderer's file or
with the other format's export. The second may lag the first by a fixed offset (the notes come from a
script before the instrument, which the host's delay compensation does not move); the offset is found
from the first sound in each and refined to the smallest residual.

usage: Compare.py REFERENCE OTHER --residual DB | --like CORRELATION
  --residual DB      the residual must lie below DB (dB of the reference's energy): the same samples
  --like C           the two must correlate by at least C, within 1 dB of level: the same sound"""
import math
import sys
import wave


def read(path):
    with wave.open(path, "rb") as f:
        assert f.getsampwidth() == 3, path + ": not 24-bit"
        channels, frames = f.getnchannels(), f.getnframes()
        data = f.readframes(frames)
    samples = [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(data), 3)]
    return [samples[c::channels] for c in range(channels)]


def onset(channels, threshold=1.0e-3):
    for i in range(len(channels[0])):
        if abs(channels[0][i]) > threshold or abs(channels[1][i]) > threshold:
            return i
    return None


def measure(reference, other, lag):
    """Residual (dB), correlation and level ratio (dB) of other, lag samples later, against reference."""
    xx = yy = xy = dd = 0.0
    for c in range(2):
        r, o = reference[c], other[c]
        for i in range(len(r)):
            j = i + lag
            x, y = r[i], (o[j] if 0 <= j < len(o) else 0.0)
            xx += x * x
            yy += y * y
            xy += x * y
            dd += (x - y) ** 2
    residual = 10.0 * math.log10((dd + 1e-30) / (xx + 1e-30))
    return residual, xy / math.sqrt(xx * yy + 1e-30), 10.0 * math.log10((yy + 1e-30) / (xx + 1e-30))


def main():
    reference, other = read(sys.argv[1]), read(sys.argv[2])
    mode, limit = sys.argv[3], float(sys.argv[4])
    if len(reference) != 2 or len(other) != 2:
        print("not stereo")
        return 1
    first, second = onset(reference), onset(other)
    if first is None or second is None:
        print("silent:", sys.argv[1] if first is None else sys.argv[2])
        return 1
    residual, correlation, level, lag = min(measure(reference, other, second - first + d) + (second - first + d,)
                                            for d in range(-4, 5))
    print("residual %.1f dB, correlation %.4f, level %+.2f dB, offset %d samples" % (residual, correlation, level, lag))
    if mode == "--residual":
        return 0 if residual <= limit else 1
    return 0 if correlation >= limit and abs(level) <= 1.0 else 1


if __name__ == "__main__":
    sys.exit(main())
