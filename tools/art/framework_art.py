"""Framework images: the knob (the look-and-feel draws the white pointer over it) and the faces
of the previous/next preset buttons."""

import math
import random

from PIL import Image, ImageDraw, ImageFilter

import style
from canvas import Canvas, mix, rgba
from layout import BUTTON_FACE_SIZE, KNOB_IMAGE_SIZE

# Radii in pixels of the 280 x 280 image. The pointer the look-and-feel draws runs from
# 75.5 to 100 px: it lies on the dark face, where a white bar reads best.
CAP_R = 69.0        # spun-metal cap
CHAMFER_R = 73.5    # bright chamfer round the cap
FACE_R = 110.0      # dark face carrying the pointer
GROOVE_R = 112.0
SLOPE_R = 122.0     # outer slope of the bezel
RIM_R = 124.0       # bezel edge (layout.KNOB_BEZEL_FRACTION = RIM_R / 140)


def _smooth_noise(n, seed, passes=3):
    rnd = random.Random(seed)
    v = [rnd.uniform(-1.0, 1.0) for _ in range(n)]
    for _ in range(passes):
        v = [(v[max(0, i - 1)] + 2 * v[i] + v[min(n - 1, i + 1)]) / 4 for i in range(n)]
    peak = max(abs(x) for x in v) or 1.0
    return [x / peak for x in v]


def knob(seed=121):
    size = KNOB_IMAGE_SIZE
    ss = 4
    N = size * ss
    c = N / 2.0
    rings = _smooth_noise(int(CAP_R * ss) + 2, seed, passes=2)
    fine = _smooth_noise(int(CAP_R * ss) + 2, seed + 1, passes=0)

    rim_dark, rim_light = rgba("#141417"), rgba("#7a7a84")
    slope_dark, slope_light = rgba("#17171a"), rgba("#3b3b42")
    face_top, face_bottom = rgba("#26262b"), rgba("#1a1a1e")
    groove = rgba("#0c0c0e")
    chamfer_dark, chamfer_light = rgba("#4a4b52"), rgba("#f2f3f6")

    out = bytearray(N * N * 4)
    for py in range(N):
        y = (py + 0.5 - c) / ss
        row = py * N * 4
        for px in range(N):
            x = (px + 0.5 - c) / ss
            r = math.hypot(x, y)
            if r > RIM_R:
                continue
            up = -y / r if r > 0 else 1.0          # cos of the angle from twelve o'clock
            if r > SLOPE_R:                          # rim: lit from above
                t = (0.5 + 0.5 * up) ** 2
                col = mix(rim_dark, rim_light, t)
            elif r > GROOVE_R:                       # outer slope
                t = 0.5 + 0.5 * up
                col = mix(slope_dark, slope_light, t)
            elif r > FACE_R:
                col = groove
            elif r > CHAMFER_R:                      # the dark face
                t = (y + FACE_R) / (2 * FACE_R)
                col = mix(face_top, face_bottom, t)
                # the raised cap throws a short shadow on the face, longer below it
                shade = math.exp(-(r - CHAMFER_R) / (2.5 + 2.5 * max(0.0, -up)))
                col = mix(col, "#070708", 0.7 * shade)
            elif r > CAP_R:                          # chamfer, brightest towards the upper left
                ang = math.atan2(x, -y)
                t = max(0.0, math.cos(ang + math.pi / 4)) ** 1.5
                t = 0.15 + 0.85 * t
                col = mix(chamfer_dark, chamfer_light, t)
            else:                                    # spun metal: rings plus two soft highlights
                ang = math.atan2(x, -y)
                i = int(r * ss)
                v = 150.0
                v += 9.0 * rings[i] + 5.0 * fine[i]
                v += 30.0 * math.cos(2.0 * (ang + math.pi / 4))
                v += -10.0 * (y / CAP_R)
                v = max(0.0, min(255.0, v))
                col = (int(v * 0.97), int(v * 0.985), int(min(255, v * 1.02)), 255)
                if r > CAP_R - 1.0:                  # hairline edge of the cap
                    col = mix(col, "#2a2a2e", 0.6)
            o = row + px * 4
            out[o:o + 4] = bytes(col)
    body = Image.frombytes("RGBA", (N, N), bytes(out))

    # soft drop shadow under the bezel, kept well inside the 280 square
    shadow_mask = Image.new("L", (N, N), 0)
    d = ImageDraw.Draw(shadow_mask)
    sr = (RIM_R + 0.5) * ss
    oy = 3.0 * ss
    d.ellipse([c - sr, c - sr + oy, c + sr, c + sr + oy], fill=200)
    shadow_mask = shadow_mask.filter(ImageFilter.GaussianBlur(3.5 * ss))
    shadow = Image.new("RGBA", (N, N), (0, 0, 0, 0))
    shadow.putalpha(shadow_mask)
    shadow.alpha_composite(body)
    return shadow.resize((size, size), Image.LANCZOS)


def preset_face(direction, down):
    """34 x 26 face of the previous (direction -1) or next (+1) preset button."""
    w, h = BUTTON_FACE_SIZE
    cv = Canvas(w, h)
    body = cv.mask().rect(1.0, 1.0, w - 1.0, h - 1.0, radius=5.0)
    edge = cv.mask().rect(0.0, 0.0, w, h, radius=6.0)
    cv.fill(edge, "#070608")
    if down:
        cv.fill_image(body, cv.vgradient(1, h - 1, "#141216", "#26232a"))
        inner = cv.mask().rect(1.0, 1.0, w - 1.0, 3.0, radius=2.0)
        cv.fill(inner, "#000000", 0.5)
    else:
        cv.fill_image(body, cv.vgradient(1, h - 1, "#3d3a42", "#1f1d23"))
        top = cv.mask().rect(5.0, 1.5, w - 5.0, 2.5)
        cv.fill(top, "#8a8590", 0.5)
    # arrow: a solid triangle, its centroid on the face's centre
    cx, cy = w / 2 + (0.6 if down else 0.0), h / 2 + (0.8 if down else 0.0)
    aw, ah = 8.0, 11.0
    tip = cx + direction * aw * 2 / 3
    back = cx - direction * aw / 3
    arrow = cv.mask().polygon([(tip, cy), (back, cy - ah / 2), (back, cy + ah / 2)])
    if not down:
        cv.shadow(arrow, dy=0.8, blur=0.6, opacity=0.8)
    cv.fill(arrow, style.ACCENT if down else style.INK)
    return cv.result()
