#!/usr/bin/python3
"""Paints the editor banner: a banded gas giant seen close up at perijove, with storms and soft limb light,
in the instrument's palette. Deterministic (fixed seed), so the committed PNG can be rebuilt exactly.

    /usr/bin/python3 tools/art/perijove.py source/editor/art/Perijove.png

Needs Debian's python3-numpy and python3-pil.
"""
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 2172, 724
rng = np.random.default_rng(20270531)


def hex_colour(value):
    return np.array([(value >> 16) & 255, (value >> 8) & 255, value & 255], dtype=np.float32) / 255.0


# The instrument's palette and a few mixed tones between its accents.
GROUND = hex_colour(0x080F16)
PANEL = hex_colour(0x101D26)
COPPER = hex_colour(0xFFBC79)
AQUA = hex_colour(0x79DBD6)
IVORY = hex_colour(0xF7F6F1)
MUTED = hex_colour(0xB5C1D6)
RUST = hex_colour(0xA8643A)
UMBER = hex_colour(0x4A2C22)
TEAL = hex_colour(0x2E6F73)
SLATE = hex_colour(0x32485A)


def smooth_noise(w, h, cells_x, cells_y, octaves=5, persistence=0.55):
    """Fractal value noise in -1..1: random grids enlarged with bicubic interpolation."""
    total = np.zeros((h, w), dtype=np.float32)
    amplitude, norm = 1.0, 0.0
    for octave in range(octaves):
        cx, cy = max(2, int(cells_x * 2**octave)), max(2, int(cells_y * 2**octave))
        grid = rng.random((cy, cx), dtype=np.float32)
        layer = Image.fromarray(grid, mode="F").resize((w, h), Image.BICUBIC)
        total += amplitude * (np.asarray(layer) * 2.0 - 1.0)
        norm += amplitude
        amplitude *= persistence
    return total / norm


def band_palette():
    """Colour by latitude: alternating warm belts and pale zones, cooler toward the poles."""
    stops = [
        (0.00, SLATE * 0.9),
        (0.08, TEAL * 0.85),
        (0.15, MUTED * 0.8),
        (0.21, UMBER),
        (0.26, COPPER * 0.9),
        (0.31, IVORY * 0.92),
        (0.36, RUST),
        (0.40, COPPER),
        (0.45, IVORY),
        (0.50, hex_colour(0xE9C39A)),
        (0.55, RUST * 0.9),
        (0.60, UMBER * 1.1),
        (0.64, COPPER * 0.95),
        (0.70, IVORY * 0.9),
        (0.75, hex_colour(0x8FA9B6)),
        (0.81, TEAL),
        (0.88, MUTED * 0.75),
        (0.94, SLATE),
        (1.00, SLATE * 0.8),
    ]
    positions = np.array([s[0] for s in stops])
    colours = np.stack([s[1] for s in stops])
    table = np.linspace(0.0, 1.0, 4096)
    lut = np.stack([np.interp(table, positions, colours[:, c]) for c in range(3)], axis=1)
    return lut.astype(np.float32)


def main(out_path):
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)

    # The planet fills the lower right; its limb arcs from the lower left up to the top right.
    centre_x, centre_y, radius = 1560.0, 1780.0, 1720.0
    dx, dy = (xs - centre_x) / radius, (ys - centre_y) / radius
    r2 = dx * dx + dy * dy
    inside = r2 < 1.0
    nz = np.sqrt(np.clip(1.0 - r2, 0.0, 1.0))

    # Tilt the globe so the bands run diagonally across the frame, as seen from a low pass.
    tilt = np.deg2rad(24.0)
    nx, ny = dx, dy
    ry = ny * np.cos(tilt) - nz * np.sin(tilt)
    rz = ny * np.sin(tilt) + nz * np.cos(tilt)
    lat = np.arcsin(np.clip(-ry, -1.0, 1.0))  # -pi/2..pi/2
    lon = np.arctan2(nx, rz)

    # Turbulent belts: warp latitude by noise stretched along the bands.
    warp_a = smooth_noise(WIDTH, HEIGHT, 3, 10, octaves=6)
    warp_b = smooth_noise(WIDTH, HEIGHT, 9, 40, octaves=4)
    u = (lat / np.pi + 0.5) * 1.9 - 0.28
    u = u + 0.022 * warp_a + 0.006 * warp_b + 0.004 * np.sin(lon * 38.0 + warp_a * 6.0)

    # Storms: swirls that twist the band coordinate around each centre.
    storms = [  # (lon, lat, size, strength, tint, tint amount)
        (0.05, 0.30, 0.060, 5.0, COPPER * 1.05, 0.55),
        (-0.18, 0.38, 0.030, -4.0, IVORY, 0.5),
        (0.24, 0.20, 0.040, 4.5, AQUA * 0.9, 0.35),
        (-0.05, 0.13, 0.022, -5.0, IVORY, 0.45),
        (0.33, 0.40, 0.026, 4.0, RUST, 0.4),
        (-0.28, 0.24, 0.034, 4.0, AQUA * 0.8, 0.3),
        (0.15, 0.47, 0.020, -4.5, IVORY, 0.45),
    ]
    tint = np.zeros((HEIGHT, WIDTH, 3), dtype=np.float32)
    tint_weight = np.zeros((HEIGHT, WIDTH), dtype=np.float32)
    for s_lon, s_lat, size, strength, colour, amount in storms:
        e_lon = (lon - s_lon) / 2.2
        e_lat = lat - s_lat
        d = np.sqrt(e_lon * e_lon + e_lat * e_lat) / size
        swirl = strength * np.exp(-d * d)
        u = u + 0.010 * size / 0.04 * np.sin(swirl + np.arctan2(e_lat, e_lon)) * np.exp(-0.5 * d * d)
        core = np.exp(-(d * 1.3) ** 4)
        ring = np.exp(-((d - 1.05) * 3.5) ** 2)
        tint += (core * amount)[..., None] * colour + (ring * 0.25 * amount)[..., None] * GROUND
        tint_weight += core * amount + ring * 0.25 * amount

    lut = band_palette()
    index = np.clip((u % 1.0) * (len(lut) - 1), 0, len(lut) - 1).astype(np.int32)
    surface = lut[index]
    fine = smooth_noise(WIDTH, HEIGHT, 40, 160, octaves=3)
    surface *= (1.0 + 0.06 * fine)[..., None]
    w = np.clip(tint_weight, 0.0, 1.0)[..., None]
    surface = surface * (1.0 - w) + np.where(tint_weight[..., None] > 0, tint / np.maximum(tint_weight, 1e-4)[..., None], 0) * w

    # Light from the upper left, beyond the frame: a soft terminator and darkening toward the limb.
    light = np.array([-0.55, -0.62, 0.56], dtype=np.float32)
    light /= np.linalg.norm(light)
    lambert = np.clip(nx * light[0] + ny * light[1] + nz * light[2], 0.0, 1.0)
    shade = 0.12 + 0.95 * lambert**0.8
    limb_dark = 0.55 + 0.45 * nz**0.45
    body = surface * (shade * limb_dark)[..., None]

    # Atmosphere: an aqua haze rising toward the limb and a thin bright rim on the lit side.
    edge = np.sqrt(np.maximum(r2, 0.0))
    haze = np.exp(-((1.0 - edge) * 42.0)) * inside
    rim_light = np.clip(0.35 + 0.9 * (-(dx * 0.62 + dy * 0.78)), 0.0, 1.2)
    body = body + (haze * rim_light * 0.75)[..., None] * AQUA
    body = body * (1.0 - 0.35 * haze[..., None]) + (haze * 0.15)[..., None] * IVORY

    # Outside the planet: a glow hugging the limb, fading into space.
    outside = ~inside
    glow = np.exp(-np.maximum(edge - 1.0, 0.0) * 60.0) * outside
    far_glow = np.exp(-np.maximum(edge - 1.0, 0.0) * 9.0) * outside
    space = np.broadcast_to(GROUND, (HEIGHT, WIDTH, 3)).copy()
    space += (far_glow * 0.18 * rim_light)[..., None] * TEAL
    space += (glow * 0.85 * rim_light)[..., None] * AQUA

    # Stars: sparse, dim, a few warm.
    stars = np.zeros((HEIGHT, WIDTH), dtype=np.float32)
    count = 900
    sx = rng.integers(0, WIDTH, count)
    sy = rng.integers(0, HEIGHT, count)
    stars[sy, sx] = rng.random(count) ** 3 * 0.9
    # A soft point of light: the star plus a quarter of it on each side.
    stars = stars + 0.25 * (np.roll(stars, 1, 0) + np.roll(stars, -1, 0) + np.roll(stars, 1, 1) + np.roll(stars, -1, 1))
    warm = rng.random((HEIGHT, WIDTH)) > 0.8
    star_colour = np.where(warm[..., None], COPPER, MUTED)
    space += (stars * outside)[..., None] * star_colour

    # Blend planet and space over a one-pixel antialiased edge.
    alpha = np.clip((1.0 - edge) * radius, 0.0, 1.0)[..., None]
    picture = body * alpha + space * (1.0 - alpha)

    # A gentle filmic curve and a touch of grain, then 8 bits.
    picture = 1.0 - np.exp(-picture * 1.25)
    picture = picture / (1.0 - np.exp(-1.25))
    grain = rng.normal(0.0, 0.006, (HEIGHT, WIDTH, 1)).astype(np.float32)
    picture = np.clip(picture + grain, 0.0, 1.0)
    image = Image.fromarray((picture * 255.0 + 0.5).astype(np.uint8), mode="RGB")
    image.save(out_path, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Perijove.png")
