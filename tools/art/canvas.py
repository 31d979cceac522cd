"""Supersampled drawing surface and the small primitives every picture is made of.

All coordinates are in output pixels (floats); the canvas draws at SS times the size and
downsamples with LANCZOS at the end, which gives smooth edges without any anti-aliasing code.
Shapes are drawn into greyscale masks (one mask may hold many shapes) and then filled with a
colour or an image through the mask, so a hundred scale ticks cost one composite.
"""

import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FONT_PATH = os.path.join(REPO, "assets", "fonts", "Lato-Heavy.ttf")

_font_cache = {}


def font(px):
    """Lato Heavy at a pixel size (em = px: the font's ascent + descent is exactly one em)."""
    key = round(px * 4) / 4
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_PATH, max(1, int(round(key))))
    return _font_cache[key]


def rgba(c, alpha=None):
    """'#rrggbb', '#aarrggbb' (JUCE order) or a tuple -> (r, g, b, a)."""
    if isinstance(c, str):
        h = c.lstrip("#")
        if len(h) == 6:
            c = (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)
        elif len(h) == 8:
            c = (int(h[2:4], 16), int(h[4:6], 16), int(h[6:8], 16), int(h[0:2], 16))
        else:
            raise ValueError(c)
    if len(c) == 3:
        c = (c[0], c[1], c[2], 255)
    if alpha is not None:
        c = (c[0], c[1], c[2], int(round(alpha * 255)))
    return tuple(int(v) for v in c)


def mix(a, b, t):
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def polar(cx, cy, r, angle):
    """JUCE's rotary convention: angle in radians, 0 at twelve o'clock, clockwise positive."""
    return (cx + r * math.sin(angle), cy - r * math.cos(angle))


def noise(size, seed, lo=0, hi=255):
    """Uniform grey noise from a fixed seed (random.Random is stable across Python versions)."""
    w, h = size
    data = random.Random(seed).randbytes(w * h)
    img = Image.frombytes("L", (w, h), data)
    if (lo, hi) != (0, 255):
        img = img.point(lambda v: int(lo + (hi - lo) * v / 255))
    return img


class Canvas:
    def __init__(self, w, h, ss=SS, background=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), rgba(background))

    # --- coordinates -------------------------------------------------------------------------
    def s(self, v):
        return v * self.ss

    def pts(self, points):
        return [(x * self.ss, y * self.ss) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss - 1, y1 * self.ss - 1]

    # --- masks -------------------------------------------------------------------------------
    def mask(self):
        return Mask(self)

    # --- filling -----------------------------------------------------------------------------
    def fill(self, mask, colour, opacity=1.0):
        m = mask.img if isinstance(mask, Mask) else mask
        c = rgba(colour)
        a = c[3] / 255.0 * opacity
        box = m.getbbox()
        if a <= 0 or box is None:
            return
        m = m.crop(box)
        layer = Image.new("RGBA", m.size, c[:3] + (0,))
        layer.putalpha(m if a >= 1.0 else m.point(lambda v: int(round(v * a))))
        self.img.alpha_composite(layer, dest=box[:2])

    def fill_image(self, mask, image, opacity=1.0):
        """Composite an RGBA image of canvas size (its own alpha times the mask)."""
        m = mask.img if isinstance(mask, Mask) else mask
        box = m.getbbox()
        if box is None:
            return
        layer = image.crop(box)
        alpha = ImageChops.multiply(layer.getchannel("A"), m.crop(box))
        if opacity < 1.0:
            alpha = alpha.point(lambda v: int(round(v * opacity)))
        layer.putalpha(alpha)
        self.img.alpha_composite(layer, dest=box[:2])

    def shadow(self, mask, dx=0.0, dy=0.0, blur=2.0, colour="#000000", opacity=0.6):
        m = mask.img if isinstance(mask, Mask) else mask
        box = m.getbbox()
        if box is None:
            return
        grow = int(3 * blur * self.ss) + 2
        ox, oy = int(round(dx * self.ss)), int(round(dy * self.ss))
        W, H = m.size
        x0, y0 = max(0, box[0] - grow - abs(ox)), max(0, box[1] - grow - abs(oy))
        x1, y1 = min(W, box[2] + grow + abs(ox)), min(H, box[3] + grow + abs(oy))
        part = Image.new("L", (x1 - x0, y1 - y0), 0)
        part.paste(m.crop((x0, y0, x1, y1)), (ox, oy))
        if blur > 0:
            part = part.filter(ImageFilter.GaussianBlur(blur * self.ss))
        full = Image.new("L", m.size, 0)
        full.paste(part, (x0, y0))
        self.fill(full, colour, opacity)

    def paste(self, image, x, y):
        """Alpha-composite an output-resolution RGBA image, upsampled to the canvas."""
        big = image.resize((image.width * self.ss, image.height * self.ss), Image.LANCZOS)
        self.img.alpha_composite(big, (int(round(x * self.ss)), int(round(y * self.ss))))

    # --- gradients and textures at canvas size ------------------------------------------------
    def vgradient(self, y0, y1, c0, c1):
        """An RGBA image of canvas size whose colour runs from c0 at y0 to c1 at y1."""
        H = self.img.height
        a, b = rgba(c0), rgba(c1)
        rows = bytearray()
        for yy in range(H):
            t = (yy / self.ss - y0) / max(1e-9, (y1 - y0))
            rows += bytes(mix(a, b, min(1.0, max(0.0, t))))
        col = Image.frombytes("RGBA", (1, H), bytes(rows))
        return col.resize(self.img.size, Image.NEAREST)

    def brushed(self, seed, strength=6, streak=24, base=128):
        """Horizontal brushed-metal streaks: an 'L' image around `base` of canvas size."""
        w, h = self.img.size
        small = noise((max(1, w // (streak * self.ss)), h), seed)
        streaks = small.resize((w, h), Image.BILINEAR)
        fine = noise((w // self.ss, h // self.ss), seed + 1).resize((w, h), Image.BILINEAR)
        mixd = Image.blend(streaks, fine, 0.35)
        return mixd.point(lambda v: int(max(0, min(255, base + (v - 128) * strength / 128.0))))

    # --- output ------------------------------------------------------------------------------
    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


class Mask:
    """A greyscale mask of canvas size with shape helpers in output coordinates."""

    def __init__(self, canvas):
        self.c = canvas
        self.img = Image.new("L", canvas.img.size, 0)
        self.d = ImageDraw.Draw(self.img)

    def _v(self, value):
        return int(round(value * 255)) if isinstance(value, float) else value

    def circle(self, cx, cy, r, value=255):
        s = self.c.ss
        self.d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s - 1, (cy + r) * s - 1], fill=self._v(value))
        return self

    def ring(self, cx, cy, r0, r1, value=255):
        """Annulus between r0 and r1 drawn into this mask (other shapes stay untouched)."""
        tmp = Image.new("L", self.img.size, 0)
        d = ImageDraw.Draw(tmp)
        s = self.c.ss
        d.ellipse([(cx - r1) * s, (cy - r1) * s, (cx + r1) * s - 1, (cy + r1) * s - 1], fill=255)
        d.ellipse([(cx - r0) * s, (cy - r0) * s, (cx + r0) * s - 1, (cy + r0) * s - 1], fill=0)
        if self._v(value) != 255:
            tmp = tmp.point(lambda v: v * self._v(value) // 255)
        self.img = ImageChops.lighter(self.img, tmp)
        self.d = ImageDraw.Draw(self.img)
        return self

    def rect(self, x0, y0, x1, y1, radius=0.0, value=255):
        b = self.c.box(x0, y0, x1, y1)
        if radius > 0:
            self.d.rounded_rectangle(b, radius=radius * self.c.ss, fill=self._v(value))
        else:
            self.d.rectangle(b, fill=self._v(value))
        return self

    def polygon(self, points, value=255):
        self.d.polygon(self.c.pts(points), fill=self._v(value))
        return self

    def bar(self, p0, p1, width, value=255, round_ends=False):
        """A straight stroke of the given width from p0 to p1."""
        (x0, y0), (x1, y1) = p0, p1
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1.0
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], value)
        if round_ends:
            self.circle(x0, y0, width / 2, value)
            self.circle(x1, y1, width / 2, value)
        return self

    def radial_tick(self, cx, cy, angle, r0, r1, width, value=255):
        return self.bar(polar(cx, cy, r0, angle), polar(cx, cy, r1, angle), width, value)

    def arc(self, cx, cy, r, a0, a1, width, value=255, steps_per_rad=120):
        """A stroke along a circle from angle a0 to a1 (rotary convention)."""
        n = max(2, int(abs(a1 - a0) * steps_per_rad))
        outer = [polar(cx, cy, r + width / 2, a0 + (a1 - a0) * i / n) for i in range(n + 1)]
        inner = [polar(cx, cy, r - width / 2, a0 + (a1 - a0) * i / n) for i in range(n + 1)]
        self.polygon(outer + inner[::-1], value)
        return self

    def text(self, text, x, y, size, anchor="ms", tracking=0.0, hscale=1.0, value=255):
        """Text in Lato Heavy. (x, y) is placed by `anchor` as in Pillow ('ms' = middle/baseline,
        'ls' = left/baseline, 'rs' = right/baseline); tracking is extra space after each glyph in
        pixels (not after the last); hscale squeezes horizontally."""
        glyphs = text_mask(text, size, self.c.ss, tracking, hscale)
        img, asc, width = glyphs
        if anchor[0] == "m":
            left = x - width / 2
        elif anchor[0] == "r":
            left = x - width
        else:
            left = x
        if anchor[1] == "s":
            top = y - asc
        elif anchor[1] == "m":
            top = y - asc + cap_height(size) / 2
        else:
            top = y
        if self._v(value) != 255:
            img = img.point(lambda v: v * self._v(value) // 255)
        ox, oy = int(round(left * self.c.ss)), int(round(top * self.c.ss))
        region = Image.new("L", self.img.size, 0)
        region.paste(img, (ox, oy))
        self.img = ImageChops.lighter(self.img, region)
        self.d = ImageDraw.Draw(self.img)
        return self

    def subtract(self, other):
        self.img = ImageChops.subtract(self.img, other.img)
        self.d = ImageDraw.Draw(self.img)
        return self

    def intersect(self, other):
        self.img = ImageChops.multiply(self.img, other.img)
        self.d = ImageDraw.Draw(self.img)
        return self

    def blurred(self, radius):
        m = Mask(self.c)
        m.img = self.img.filter(ImageFilter.GaussianBlur(radius * self.c.ss))
        m.d = ImageDraw.Draw(m.img)
        return m

    def copy(self):
        m = Mask(self.c)
        m.img = self.img.copy()
        m.d = ImageDraw.Draw(m.img)
        return m


def cap_height(size):
    """Height of a capital above the baseline, in output px."""
    return -font(size * SS).getbbox("H", anchor="ls")[1] / SS


def text_width(text, size, tracking=0.0, hscale=1.0):
    f = font(size)
    return (f.getlength(text) + tracking * max(0, len(text) - 1)) * hscale


def text_mask(text, size, ss, tracking=0.0, hscale=1.0):
    """(mask image at ss, ascent in output px, advance width in output px)."""
    f = font(size * ss)
    asc, desc = f.getmetrics()
    pos = []
    x = 0.0
    for i, ch in enumerate(text):
        pos.append(x)
        x = f.getlength(text[: i + 1]) + tracking * ss * (i + 1)
    width = f.getlength(text) + tracking * ss * max(0, len(text) - 1)
    img = Image.new("L", (int(math.ceil(width)) + 4 * ss, asc + desc + 2 * ss), 0)
    d = ImageDraw.Draw(img)
    for ch, px in zip(text, pos):
        d.text((px, 0), ch, font=f, fill=255)
    if hscale != 1.0:
        img = img.resize((max(1, int(round(img.width * hscale))), img.height), Image.LANCZOS)
    return img, asc / ss, width * hscale / ss
