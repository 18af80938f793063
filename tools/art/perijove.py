#!/usr/bin/python3
"""Paints the editor banner: a banded gas giant seen close up at perijove, with storms and soft limb light,
in the instrument's palette. Deterministic (fixed seed), so the committed PNG can be rebuilt exactly.

    /usr/bin/python3 tools/art/perijove.py source/editor/art/Perijove.png

A camera a quarter of a radius above the cloud tops looks down at the belts; the horizon arcs across the
top of the frame. The cloud map is painted in longitude and latitude (belts, jets, festoons, storms) and
projected onto the sphere, then lit from the right with a soft terminator and an atmosphere that glows
where the view grazes the limb. Needs Debian's python3-numpy and python3-pil.
"""
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 2172, 724
SUPERSAMPLE = 2
rng = np.random.default_rng(20270531)


def hex_colour(value):
    return np.array([(value >> 16) & 255, (value >> 8) & 255, value & 255], dtype=np.float32) / 255.0


# The instrument's palette and a few tones mixed between its accents.
GROUND = hex_colour(0x080F16)
COPPER = hex_colour(0xFFBC79)
AQUA = hex_colour(0x79DBD6)
IVORY = hex_colour(0xF7F6F1)
MUTED = hex_colour(0xB5C1D6)
CREAM = hex_colour(0xEED3B0)
RUST = hex_colour(0xB0683C)
UMBER = hex_colour(0x5A3426)
TEAL = hex_colour(0x2F7478)
SLATE = hex_colour(0x3A5266)
STEEL = hex_colour(0x8CA6B8)


def normalise(v):
    return v / np.linalg.norm(v)


def value_noise(w, h, cells_x, cells_y, octaves=5, persistence=0.55):
    """Fractal value noise in about -1..1 on a w x h grid: random grids enlarged bicubically."""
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


def sample(texture, fx, fy):
    """Bilinear lookup of texture (h x w [x c]) at fractional pixel positions, clamped at the edges."""
    h, w = texture.shape[:2]
    fx = np.clip(fx, 0.0, w - 1.001)
    fy = np.clip(fy, 0.0, h - 1.001)
    x0, y0 = fx.astype(np.int32), fy.astype(np.int32)
    tx, ty = fx - x0, fy - y0
    if texture.ndim == 3:
        tx, ty = tx[..., None], ty[..., None]
    top = texture[y0, x0] * (1 - tx) + texture[y0, x0 + 1] * tx
    bottom = texture[y0 + 1, x0] * (1 - tx) + texture[y0 + 1, x0 + 1] * tx
    return top * (1 - ty) + bottom * ty


def band_lut():
    """Colour along the band coordinate: warm belts and pale zones, cooler toward the poles."""
    stops = [
        (0.00, SLATE * 0.8),
        (0.05, STEEL * 0.8),
        (0.09, TEAL * 0.9),
        (0.14, MUTED * 0.85),
        (0.18, UMBER * 1.1),
        (0.22, RUST),
        (0.25, CREAM * 0.95),
        (0.30, IVORY * 0.95),
        (0.34, COPPER * 0.95),
        (0.38, RUST * 0.9),
        (0.41, UMBER),
        (0.44, RUST * 1.05),
        (0.48, COPPER),
        (0.53, CREAM),
        (0.58, IVORY),
        (0.62, CREAM * 0.95),
        (0.66, COPPER * 0.9),
        (0.70, RUST * 0.85),
        (0.73, UMBER * 0.9),
        (0.77, STEEL * 0.9),
        (0.82, TEAL),
        (0.87, MUTED * 0.8),
        (0.92, SLATE),
        (1.00, SLATE * 0.7),
    ]
    positions = np.array([s[0] for s in stops])
    colours = np.stack([s[1] for s in stops])
    table = np.linspace(0.0, 1.0, 4096)
    return np.stack([np.interp(table, positions, colours[:, c]) for c in range(3)], axis=1).astype(np.float32)


MAP_W, MAP_H = 6144, 3072

# Storms, placed where they show best in the banner: (x, y) as fractions of the frame, radius in
# longitude and latitude (radians), spin, core colour, core strength.
STORMS = [
    (0.50, 0.58, 0.100, 0.045, 6.0, hex_colour(0xC8643A), 1.00),  # the great copper oval
    (0.36, 0.80, 0.045, 0.025, -5.0, IVORY, 0.70),
    (0.22, 0.74, 0.036, 0.020, -5.0, IVORY, 0.60),
    (0.60, 0.45, 0.038, 0.021, -5.0, IVORY, 0.60),
    (0.82, 0.70, 0.034, 0.019, 5.0, AQUA * 0.85, 0.45),
    (0.42, 0.50, 0.030, 0.016, 4.0, UMBER * 0.8, 0.60),  # a dark barge
    (0.66, 0.88, 0.050, 0.024, -4.0, CREAM, 0.55),
    (0.20, 0.60, 0.060, 0.030, 5.0, COPPER, 0.45),
    (0.72, 0.36, 0.035, 0.020, -4.0, IVORY, 0.50),
    (0.92, 0.50, 0.050, 0.026, 4.0, STEEL, 0.40),
]


def cloud_map(lon0, lon1, lat0, lat1, storms):
    ys, xs = np.mgrid[0:MAP_H, 0:MAP_W].astype(np.float32)
    lon = lon0 + xs / (MAP_W - 1) * (lon1 - lon0)
    lat = lat1 - ys / (MAP_H - 1) * (lat1 - lat0)

    # Zonal flow: noise long in longitude, short in latitude, warping the band coordinate.
    broad = value_noise(MAP_W, MAP_H, 4, 9, octaves=6)
    jets = value_noise(MAP_W, MAP_H, 6, 70, octaves=4)
    streaks = value_noise(MAP_W, MAP_H, 10, 260, octaves=3)
    lat_w = lat + 0.030 * broad + 0.010 * jets

    # Festoons: rolling waves along the belt edges.
    lat_w += 0.012 * np.sin(lon * 26.0 + 3.0 * broad) * np.exp(-((lat - 0.10) / 0.05) ** 2)
    lat_w += 0.008 * np.sin(lon * 41.0 + 5.0 * jets) * np.exp(-((lat - 0.42) / 0.04) ** 2)

    tint = np.zeros((MAP_H, MAP_W, 3), dtype=np.float32)
    weight = np.zeros((MAP_H, MAP_W), dtype=np.float32)
    for s_lon, s_lat, r_lon, r_lat, spin, colour, strength in storms:
        ex, ey = (lon - s_lon) / r_lon, (lat - s_lat) / r_lat
        d2 = ex * ex + ey * ey
        d = np.sqrt(d2)
        # Twist the band coordinate around the centre: spiral arms inside, a wake around it. The twist
        # fades out at the very centre, where the angle has no meaning.
        angle = np.arctan2(ey, ex) + spin * np.exp(-d2 * 0.8)
        calm_eye = 1.0 - np.exp(-d2 * 6.0)
        lat_w += r_lat * 0.55 * np.exp(-d2 * 0.5) * calm_eye * np.sin(angle * 2.0 + 4.0 * d)
        # A defined core, a thin dark rim and a broken pale collar torn by the flow.
        core = np.exp(-(d / 0.85) ** 5)
        rim = np.exp(-((d - 0.9) / 0.13) ** 2) * min(1.0, r_lon / 0.1)  # only the big storms show one
        torn = np.clip(0.55 + 0.45 * np.sin(angle * 3.0 + 2.0 * broad * 6.0), 0.0, 1.0)
        collar = np.exp(-((d - 1.12) / 0.14) ** 2) * torn
        swirl = 0.5 + 0.5 * np.sin(angle * 3.0 + d * 9.0) * calm_eye
        tint += (core * strength * (0.8 + 0.2 * swirl))[..., None] * colour
        tint += (rim * strength * 0.38)[..., None] * UMBER
        tint += (collar * strength * 0.45)[..., None] * CREAM
        weight += core * strength * (0.8 + 0.2 * swirl) + rim * strength * 0.38 + collar * strength * 0.45

    lut = band_lut()
    u = (lat1 - lat_w) / (lat1 - lat0)
    colour = sample(lut[:, None, :].repeat(2, axis=1), np.zeros_like(u), np.clip(u, 0, 1) * (len(lut) - 1))
    colour *= (1.0 + 0.10 * streaks + 0.05 * jets)[..., None]
    # Narrow dark lanes and bright jets along the belt edges.
    lanes = np.zeros_like(u)
    for centre, width, depth in [(0.16, 0.006, 0.35), (0.27, 0.004, -0.25), (0.36, 0.007, 0.40), (0.46, 0.005, -0.30),
                                 (0.52, 0.008, 0.30), (0.60, 0.004, -0.25), (0.68, 0.006, 0.35), (0.75, 0.005, 0.25),
                                 (0.84, 0.006, -0.20)]:
        lanes += depth * np.exp(-((u - centre) / width) ** 2)
    colour *= (1.0 - lanes)[..., None]
    w = np.clip(weight, 0.0, 0.95)[..., None]
    colour = colour * (1.0 - w) + tint / np.maximum(weight, 1e-3)[..., None] * w
    return colour


def main(out_path):
    W, H = WIDTH * SUPERSAMPLE, HEIGHT * SUPERSAMPLE

    # Camera a quarter radius above the cloud tops, pitched down toward the belts, rolled slightly.
    eye = np.array([0.0, 0.0, 1.27], dtype=np.float32)
    forward = normalise(np.array([0.0, 1.0, -1.1], dtype=np.float32))
    world_up = np.array([0.0, 0.0, 1.0], dtype=np.float32)
    right = normalise(np.cross(forward, world_up))
    up = np.cross(right, forward)
    roll = np.deg2rad(-7.0)
    right, up = right * np.cos(roll) + up * np.sin(roll), up * np.cos(roll) - right * np.sin(roll)
    half_width = np.tan(np.deg2rad(47.0))
    half_height = half_width * H / W

    ys, xs = np.mgrid[0:H, 0:W].astype(np.float32)
    sx = (xs / (W - 1) * 2.0 - 1.0) * half_width
    sy = (1.0 - ys / (H - 1) * 2.0) * half_height
    rays = forward[None, None, :] + sx[..., None] * right + sy[..., None] * up
    rays /= np.linalg.norm(rays, axis=2, keepdims=True)

    # Ray and unit sphere: |eye + t d| = 1.
    b = rays @ eye
    c = float(eye @ eye) - 1.0
    disc = b * b - c
    hit = disc > 0.0
    t = -b - np.sqrt(np.maximum(disc, 0.0))
    points = eye + t[..., None] * rays
    normals = points / np.linalg.norm(points, axis=2, keepdims=True)

    # The spin axis points ahead and to the left, beyond the horizon: the belts cross the frame on a slant
    # and close in toward the limb.
    axis = normalise(np.array([-0.57, 0.82, 0.25], dtype=np.float32))
    east = normalise(np.cross(axis, np.array([0.0, 0.0, 1.0], dtype=np.float32)))
    north_ref = np.cross(east, axis)
    lat = np.arcsin(np.clip(normals @ axis, -1.0, 1.0))
    lon = np.arctan2(normals @ east, normals @ north_ref)
    # The cloud map covers just the longitudes and latitudes in view.
    lon0, lon1 = float(lon[hit].min()) - 0.02, float(lon[hit].max()) + 0.02
    lat0, lat1 = float(lat[hit].min()) - 0.02, float(lat[hit].max()) + 0.02
    storms = []
    for fx, fy, r_lon, r_lat, spin, colour, strength in STORMS:
        px, py = int(fx * (W - 1)), int(fy * (H - 1))
        storms.append((float(lon[py, px]), float(lat[py, px]), r_lon, r_lat, spin, colour, strength))
    clouds = cloud_map(lon0, lon1, lat0, lat1, storms)
    mx = (lon - lon0) / (lon1 - lon0) * (MAP_W - 1)
    my = (lat1 - lat) / (lat1 - lat0) * (MAP_H - 1)
    surface = sample(clouds, mx, my)

    # Light from the right and slightly ahead: the left of the frame falls toward the terminator.
    sun = normalise(np.array([0.95, 0.75, 0.30], dtype=np.float32))
    cos_sun = normals @ sun
    lit = np.clip(cos_sun * 1.05 + 0.12, 0.0, 1.0) ** 1.2
    view = np.clip(-(rays * normals).sum(axis=2), 0.0, 1.0)
    limb_dark = 0.55 + 0.45 * view**0.5
    body = surface * (0.05 + 1.05 * lit * limb_dark)[..., None]

    # Atmosphere: haze where the view grazes the clouds, brighter toward the lit side.
    graze = (1.0 - view) ** 5
    sunward = np.clip(0.35 + 0.65 * cos_sun, 0.0, 1.0)
    body = body * (1.0 - 0.45 * graze)[..., None] + (graze * sunward * 0.95)[..., None] * (AQUA * 0.75 + IVORY * 0.2)

    # Above the limb: a thin bright rim fading into a wide, cool glow.
    miss_distance = np.sqrt(np.maximum(c + 1.0 - b * b, 0.0))  # closest approach of the ray to the centre
    height = np.maximum(miss_distance - 1.0, 0.0)
    rim_side = np.clip(0.25 + 0.75 * (rays @ sun + 0.3), 0.0, 1.2)
    space = np.broadcast_to(GROUND, (H, W, 3)).copy()
    space += (np.exp(-height / 0.004) * 0.95 * rim_side)[..., None] * (AQUA * 0.8 + IVORY * 0.25)
    space += (np.exp(-height / 0.030) * 0.30 * rim_side)[..., None] * AQUA
    space += (np.exp(-height / 0.160) * 0.12)[..., None] * TEAL

    # Stars, sparse and dim, a few warm.
    stars = np.zeros((H, W), dtype=np.float32)
    count = 1400
    sy_, sx_ = rng.integers(0, H, count), rng.integers(0, W, count)
    stars[sy_, sx_] = rng.random(count) ** 3 * 1.4
    stars = stars + 0.3 * (np.roll(stars, 1, 0) + np.roll(stars, -1, 0) + np.roll(stars, 1, 1) + np.roll(stars, -1, 1))
    warm = rng.random(count) > 0.75
    star_tint = np.broadcast_to(MUTED, (H, W, 3)).copy()
    star_tint[sy_[warm], sx_[warm]] = COPPER
    space += (stars * (height > 0.02))[..., None] * star_tint  # none inside the limb glow

    picture = np.where(hit[..., None], body, space)

    # A gentle filmic curve, then down to the final size with a fine grain, and 8 bits.
    picture = 1.0 - np.exp(-picture * 1.35)
    picture /= 1.0 - np.exp(-1.35)
    image = Image.fromarray((np.clip(picture, 0, 1) * 255.0 + 0.5).astype(np.uint8), mode="RGB")
    image = image.resize((WIDTH, HEIGHT), Image.LANCZOS)
    final = np.asarray(image).astype(np.float32) / 255.0
    final += rng.normal(0.0, 0.004, (HEIGHT, WIDTH, 1)).astype(np.float32)
    Image.fromarray((np.clip(final, 0, 1) * 255.0 + 0.5).astype(np.uint8), mode="RGB").save(out_path, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Perijove.png")
