"""Contact sheets: the background with everything the editor draws over it, at several sizes.

This is a mock of the running editor, drawn with the same rules as the C++ controls (knob image
and pointer, label text in the embedded font with its kerning and squeeze, the meter band and
bars, lamps, toggles, preset buttons), so that alignment can be judged without a plug-in host.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFont

import panel
from canvas import FONT_PATH, REPO, Canvas, polar
from layout import (BAND, METERS, NEXT_BUTTON, PRESET_BOX, PREVIOUS_BUTTON, VERSION_LABEL, Rect)

OUT_DIR = os.path.join(REPO, "tools", "art", "preview")
DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEFAULT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# sizes: the GUI-size menu's 80 %, 100 % and 200 % items, and two zooms for checking alignment
SIZES = ((480, "menu 80 %"), (600, "menu 100 %"), (1200, "menu 200 %"), (960, "zoom 0.8"), (2400, "zoom 2.0"))


def _r(v):
    return int(round(v))


def _scaled(rect, s):
    return Rect(_r(rect.x * s), _r(rect.y * s), _r(rect.w * s), _r(rect.h * s))


def _em_for_height(path, height):
    """Pixel size at which a font's ascent + descent equals `height` (JUCE's font height)."""
    f = ImageFont.truetype(path, 1000)
    a, d = f.getmetrics()
    return height * 1000.0 / (a + d), a / (a + d)


def _juce_text(cv, text, area, height, colour, path=FONT_PATH, hscale=1.0, kerning=0.0):
    """One line of text fitted into `area` like Graphics::drawFittedText, centred."""
    if not text or height <= 0:
        return
    em, asc_frac = _em_for_height(path, height)
    f = ImageFont.truetype(path, max(1, _r(em * cv.ss)))
    tracking = kerning * height * cv.ss
    pos, x = [], 0.0
    for i, ch in enumerate(text):
        pos.append(x)
        x = f.getlength(text[: i + 1]) + tracking * (i + 1)
    width = x * hscale / cv.ss                       # JUCE counts the kerning after the last glyph
    squeeze = 1.0
    if width > area.w:
        squeeze = max(0.7, area.w / width)
    img = Image.new("L", (int(x) + 8 * cv.ss, int(height * cv.ss) + 4 * cv.ss), 0)
    d = ImageDraw.Draw(img)
    asc = asc_frac * height * cv.ss
    for ch, px in zip(text, pos):
        d.text((px, asc), ch, font=f, fill=255, anchor="ls")
    sx = hscale * squeeze
    img = img.resize((max(1, _r(img.width * sx)), img.height), Image.LANCZOS)
    left = area.x + (area.w - width * squeeze) / 2
    top = area.y + (area.h - height) / 2
    m = cv.mask()
    m.img.paste(img, (_r(left * cv.ss), _r(top * cv.ss)))
    clip = cv.mask().rect(area.x - 2, area.y - 2, area.x1 + 2, area.y1 + 2)
    m.intersect(clip)
    cv.fill(m, colour)


def _knob(cv, knob_img, k, s, norm, avenir_rule):
    comp = _scaled(k.rect, s)
    W, H = comp.w, comp.h
    fh, d = k.font_height * s, k.size_adjust * s
    if d > 0:
        sz = _r(W - d)
        o = int((W - sz) * 0.5)
        slider = Rect(comp.x + o, comp.y + o, sz, sz)
        label = Rect(comp.x, comp.y + H - int(fh), W, int(fh))
    else:
        slider = Rect(comp.x, comp.y, W, W)
        label = Rect(comp.x, comp.y + H - int(fh), W, int(fh))
    # drawRotarySlider
    Ws = slider.w
    cx, cy = slider.x + 0.5 * Ws, slider.y + 0.5 * Ws
    r = Ws // 2
    rx, ry, dd = cx - r, cy - r, 2 * r
    img = knob_img.resize((int(dd) * cv.ss, int(dd) * cv.ss), Image.LANCZOS)
    cv.img.alpha_composite(img, (_r(int(rx) * cv.ss), _r(int(ry) * cv.ss)))
    m = Ws / 3.5
    ir = Ws // 2 - m / 2
    kk = 0.245 * ir
    S = Ws
    angle = k.angle(norm)
    ring_r = (dd - m - kk - S / 50) / 2
    ring_w = kk + S / 50
    ring = cv.mask().ring(cx, cy, ring_r - ring_w / 2, ring_r + ring_w / 2)
    bar = cv.mask()
    p0 = polar(cx, cy, 0.755 * ir, angle)
    p1 = polar(cx, cy, ir + 20, angle)
    bar.bar(p0, p1, S / 18)
    ring.intersect(bar)
    cv.fill(ring, "#ffffff")
    # a re-attached knob (the delay's time knob while Sync is on, the default) shows its other name
    caption = k.other_captions[0] if k.other_captions else k.caption
    _juce_text(cv, caption, panel.label_area(label, fh, avenir_rule), fh, "#000000", hscale=0.86, kerning=k.kerning)


def _meter(cv, mm, s, level, peak):
    comp = _scaled(mm.rect, s)
    W, H = comp.w, comp.h
    lay = Canvas(W, H, ss=cv.ss)
    bgimg = Image.new("RGBA", (300, 250), (0, 0, 0, 255))
    dr = ImageDraw.Draw(bgimg, "RGBA")
    for i in range(50):
        dr.rectangle([0, 247 - 5 * i, 299, 247 - 5 * i + 2], fill=(255, 255, 255, 0x33) if i <= 39 else (255, 0, 0, 0x33))
    lay.img.alpha_composite(bgimg.resize(lay.img.size, Image.BILINEAR))
    barH, gap = 0.012 * H, 0.008 * H
    a = min(1.0, max(0.0, (0.51 * level) ** (1 / 3)))
    b = min(1.0, max(0.0, (0.51 * peak) ** (1 / 3)))
    lit = 50 * a
    n = int(math.floor(lit))
    frac = lit - n
    bars = lay.mask()
    reds = lay.mask()
    for k in range(n + 1):
        y = H + gap - k * (gap + barH)
        (bars if k <= 40 else reds).rect(0, y, W, y + barH)
    lay.fill(bars, "#e6e6e6")
    lay.fill(reds, "#ff0000")
    if frac > 0.01:
        y = H + gap - (n + 1) * (gap + barH)
        lay.fill(lay.mask().rect(0, y, W, y + barH), "#ffffff" if n <= 39 else "#ff0000", min(1.0, frac))
    p = 50 * b
    mfl = math.floor(p)
    j = mfl + 1 if p - mfl > 0.01 else mfl
    y = H + gap - j * (gap + barH)
    lay.fill(lay.mask().rect(0, y, W, y + barH), "#ffff00")
    # the visible band
    Ro = 0.5 * mm.arc_diameter * s
    Ri = 0.5 * (mm.arc_diameter * s - 0.12666667 * W)
    acx = W if mm.arc_start < 0 else 0
    acy = mm.arc_centre_y * s
    pts = [polar(acx, acy, Ro, mm.arc_start), polar(acx, acy, Ri, mm.arc_end)]
    steps = 200
    pts += [polar(acx, acy, Ri, mm.arc_end * (1 - i / steps)) for i in range(steps + 1)]
    pts += [polar(acx, acy, Ro, mm.arc_end * i / steps) for i in range(steps + 1)]
    clip = lay.mask().polygon(pts)
    out = Image.new("RGBA", lay.img.size, (0, 0, 0, 0))
    out.paste(lay.img, (0, 0), clip.img)
    cv.img.alpha_composite(out, (_r(comp.x * cv.ss), _r(comp.y * cv.ss)))


def _round_light(cv, rect, fill, ring_frac=0.2):
    W = rect.w
    e = W * ring_frac
    m = cv.mask().circle(rect.x + W / 2, rect.y + W / 2, (W - e) / 2)
    cv.fill(m, fill)
    ring = cv.mask().ring(rect.x + W / 2, rect.y + W / 2, (W - e) / 2 - e / 2, (W - e) / 2 + e / 2)
    cv.fill(ring, "#000000")


def mock(product, images, width, avenir_rule=True):
    s = width / 1200.0
    W, H = width, _r(620 * s)
    cv = Canvas(W, H, ss=4 if width <= 1200 else 2)
    bg = images[f"products/{product.key}/art/background.png"].convert("RGBA")
    cv.img.alpha_composite(bg.resize(cv.img.size, Image.LANCZOS))
    # band painting of the editor skeleton, clipped to (w/4, w/21, w/2, w/2)
    band = cv.mask().polygon([(x * s, y * s) for x, y in BAND.outline()])
    band.intersect(cv.mask().rect(W / 4, W / 21, W / 4 + W / 2, W / 21 + W / 2))
    cv.fill(band, BAND.colour)
    for mm, lv, pk in zip(METERS, (0.55, 0.35, 0.9, 0.7), (0.8, 0.5, 1.05, 0.95)):
        _meter(cv, mm, s, lv, pk)
    knob_img = images["assets/images/knob.png"]
    positions = {"timeKnob": 0.62, "toneKnob": 0.5, "feedbackKnob": 56 / 127, "spinKnob": 0.0,
                 "mixKnob": 0.5, "pingPongKnob": 0.5}
    for k in product.knobs:
        _knob(cv, knob_img, k, s, positions.get(k.member, 0.5), avenir_rule)
    for cap in product.captions:
        b = _scaled(cap.rect, s)
        _juce_text(cv, cap.text, panel.label_area(b, cap.font_height * s, avenir_rule), cap.font_height * s, "#000000",
                   hscale=0.86, kerning=cap.kerning)
    for w in product.windows:
        b = Rect(int(w.rect.x * s), int(w.rect.y * s), int(w.rect.w * s), int(w.rect.h * s))
        _juce_text(cv, w.sample_text, b, 0.6 * b.h, "#ffffff", path=DEFAULT_FONT)
    for lamp in product.lamps:
        b = _scaled(lamp.rect, s)
        if lamp.style == "lamp":
            _round_light(cv, Rect(b.x, b.y, b.w, b.w), (150, 150, 150), ring_frac=0.2)
        else:
            e = b.w / 5
            inner = Rect(b.x + e / 2, b.y + e / 2, b.w - e, b.h - e)
            m = cv.mask().circle(inner.cx, inner.cy, inner.w / 2)
            cv.fill(m, "#ffffff" if lamp.style == "white" else "#ff0000")
            cv.fill(cv.mask().ring(inner.cx, inner.cy, inner.w / 2 - e / 2, inner.w / 2 + e / 2), "#000000")
    pb = _scaled(PRESET_BOX, s)
    _juce_text(cv, product.preset_text, pb, 0.6 * pb.h, "#ffffff", path=DEFAULT_FONT)
    for btn, face in ((PREVIOUS_BUTTON, "previous_normal"), (NEXT_BUTTON, "next_normal")):
        b = _scaled(btn, s)
        img = images[f"assets/images/{face}.png"].resize((max(1, _r(34 * s)), max(1, _r(26 * s))), Image.LANCZOS)
        iw, ih = img.size
        if ih / iw > b.h / b.w:
            nw, nh = _r(b.h / (ih / iw)), b.h
        else:
            nw, nh = b.w, _r(b.w * ih / iw)
        x, y = b.x + (b.w - nw) // 2, b.y + (b.h - nh) // 2
        big = img.resize((nw * cv.ss, nh * cv.ss), Image.BILINEAR)
        cv.img.alpha_composite(big, (x * cv.ss, y * cv.ss))
    vb = _scaled(VERSION_LABEL, s)
    _juce_text(cv, product.version_text, panel.label_area(vb, 22 * s, False), 22 * s, "#ffffff", path=DEFAULT_FONT)
    return cv.result()


def write(product, images):
    os.makedirs(OUT_DIR, exist_ok=True)
    paths = []
    sheet_parts = []
    for width, what in SIZES:
        img = mock(product, images, width)
        path = os.path.join(OUT_DIR, f"{product.key}_{img.width}x{img.height}.png")
        img.save(path)
        paths.append(path)
        if width <= 1200:
            sheet_parts.append(img)
    img = mock(product, images, 1200, avenir_rule=False)
    path = os.path.join(OUT_DIR, f"{product.key}_1200x620_default_label_border.png")
    img.save(path)
    paths.append(path)
    # one sheet: the three menu sizes side by side with the 0.8 zoom
    gap = 16
    wsum = sum(p.width for p in sheet_parts) + gap * (len(sheet_parts) + 1)
    hmax = max(p.height for p in sheet_parts) + 2 * gap
    sheet = Image.new("RGB", (wsum, hmax), (90, 90, 96))
    x = gap
    for p in sheet_parts:
        sheet.paste(p.convert("RGB"), (x, gap))
        x += p.width + gap
    path = os.path.join(OUT_DIR, f"{product.key}_sheet.png")
    sheet.save(path)
    paths.append(path)
    # the background alone with the knob image placed at every slider square, for registration
    cv = Canvas(1200, 620, ss=1)
    cv.img.alpha_composite(images[f"products/{product.key}/art/background.png"].convert("RGBA"))
    for k in product.knobs:
        sl = k.slider()
        r = sl.w // 2
        cv.img.alpha_composite(images["assets/images/knob.png"].resize((2 * r, 2 * r), Image.LANCZOS),
                               (int(sl.cx - r), int(sl.cy - r)))
    path = os.path.join(OUT_DIR, f"{product.key}_knobs_only.png")
    cv.img.save(path)
    paths.append(path)
    return paths
