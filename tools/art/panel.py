"""Shared drawing of a product's 1200 x 620 background from its layout table.

The editor draws on top of this picture: knob images and pointers, the black label text of the
knobs and captions, white text of the preset box, combo boxes and version label, the meter band
and bars, lamps and toggles. So the background supplies what they stand on: printed scales round
every knob, light tabs under every black text, dark windows under every white text, sockets for
the lamps, and the captions nobody else draws.
"""

import math

import style
from canvas import Canvas, cap_height, font, polar, text_width
from layout import (BAND, CANVAS_H, CANVAS_W, METERS, NEXT_BUTTON, PRESET_BOX, PREVIOUS_BUTTON,
                    Rect, image_button_face)

FOOTER_TOP = 558.0
RING_RIM = 3.0                   # width of the rim drawn round the meter band
DB_MARKS = (0, -6, -12, -24, -48)


# --- geometry derived from the table ----------------------------------------------------------------

def juce_text_width(text, height, hscale=0.86, kerning=0.2):
    """Width of the editor's caption/knob text (embedded font, JUCE's extra kerning per glyph),
    without the kerning after the last glyph, which leaves no ink."""
    adv = text_width(text, height) / height          # advances in units of the font height
    return (adv + kerning * (len(text) - 1)) * height * hscale


def tick_set(knob):
    """[(normalised position, major?)] of a knob's printed scale."""
    sc = knob.scale
    steps = (sc.majors - 1) * (sc.minors_between + 1)
    ticks = [(i / steps, i % (sc.minors_between + 1) == 0) for i in range(steps + 1)]
    return [(pos, major) for pos, major in ticks if not any(lo < pos < hi for lo, hi in sc.gaps)]


def scale_spans(knob, lo, hi):
    """The parts of the position interval lo..hi that the knob's scale gaps leave drawn."""
    spans = [(lo, hi)]
    for g0, g1 in sorted(knob.scale.gaps):
        spans = [piece for a, b in spans
                 for piece in ((a, min(b, g0)), (max(a, g1), b)) if piece[1] > piece[0]]
    return spans


def tick_radii(knob):
    """(inner, minor outer, major outer, line width minor, line width major) in base pixels."""
    R = knob.image_radius
    r0 = knob.bezel_radius + 3.0
    return r0, r0 + 4.0 + 0.02 * R, r0 + 7.0 + 0.035 * R, 1.3 + 0.008 * R, 2.0 + 0.012 * R


def tick_polygons(knob):
    cx, cy = knob.centre
    r0, rmin, rmaj, wmin, wmaj = tick_radii(knob)
    out = []
    for pos, major in tick_set(knob):
        a = knob.angle(pos)
        r1, w = (rmaj, wmaj) if major else (rmin, wmin)
        p0, p1 = polar(cx, cy, r0, a), polar(cx, cy, r1, a)
        nx, ny = math.cos(a) * w / 2, math.sin(a) * w / 2
        out.append((pos, major, [(p0[0] + nx, p0[1] + ny), (p1[0] + nx, p1[1] + ny),
                                 (p1[0] - nx, p1[1] - ny), (p0[0] - nx, p0[1] - ny)]))
    return out


def _round_half_even(v):
    return int(round(v))            # Python rounds halves to even, as juce::roundToInt does


def label_area(bounds, font_height, avenir_rule):
    """Text area of a label: the look-and-feel's own border for the embedded font, else JUCE's
    default label border (1, 5, 1, 5)."""
    if avenir_rule:
        t, l = _round_half_even(0.125 * bounds.h), _round_half_even(0.25 * bounds.h)
        return Rect(bounds.x + l, bounds.y + t, bounds.w - l, bounds.h - t)
    return Rect(bounds.x + 5, bounds.y + 1, bounds.w - 10, bounds.h - 2)


def ink_extent(bounds, text, height, hscale=0.86, kerning=0.2, rules=(False, True)):
    """Horizontal extent of a centred label text, over both border rules (the look-and-feel
    applies its own border only when the font's family name matches), squeezed like
    drawFittedText when too wide (down to 0.7)."""
    full = (text_width(text, height) / height + kerning * len(text)) * height * hscale
    trail = kerning * height * hscale
    lo, hi = float("inf"), float("-inf")
    for rule in rules:
        area = label_area(bounds, height, rule)
        squeeze = 1.0 if full <= area.w else max(0.7, area.w / full)
        left = area.x + (area.w - full * squeeze) / 2
        lo, hi = min(lo, left), max(hi, left + (full - trail) * squeeze)
    return lo, hi


def side_bearings(text, height, hscale=0.86):
    """(left, right) blank of a text's first and last glyph inside its advance box, in pixels."""
    ref = 340.0
    f = font(ref)
    m = f.getmask(text)                      # the ink, from the origin of the first glyph
    bbox = m.getbbox() or (0, 0, 0, 0)
    offset = f.getbbox(text)[0]
    ink_left, ink_right = offset + bbox[0], offset + bbox[2]
    k = height * hscale / ref
    return ink_left * k, (f.getlength(text) - ink_right) * k


def glyph_ink_extent(bounds, text, height, hscale=0.86, kerning=0.2):
    """The glyphs' own ink of a centred knob name, side bearings excluded, under the
    look-and-feel's rule for the embedded font (the only rule a knob name is drawn with)."""
    lo, hi = ink_extent(bounds, text, height, hscale, kerning, rules=(True,))
    left, right = side_bearings(text, height, hscale)
    area = label_area(bounds, height, True)
    full = (text_width(text, height) / height + kerning * len(text)) * height * hscale
    squeeze = 1.0 if full <= area.w else max(0.7, area.w / full)
    return lo + left * squeeze, hi - right * squeeze


def _names(knob):
    return (knob.caption,) + tuple(knob.other_captions)


def _knob_ink(knob):
    L = knob.label()
    ext = [ink_extent(L, n, knob.font_height, kerning=knob.kerning) for n in _names(knob)]
    return min(e[0] for e in ext), max(e[1] for e in ext)


def _knob_glyph_ink(knob):
    L = knob.label()
    ext = [glyph_ink_extent(L, n, knob.font_height, kerning=knob.kerning) for n in _names(knob)]
    return min(e[0] for e in ext), max(e[1] for e in ext)


EDGE_MARGIN = 4.0                    # a tab keeps this far from the canvas edge
SEAM = 1.0                           # half the hairline between two split tabs


def _knob_tabs_and_seams(product):
    """(tabs, seams). tabs: light tabs under the knobs' label strips, by member: wide enough for
    every name a label shows, starting below the printed scales, and sharing the gap with a
    neighbour on the same row fairly. seams: {(member, side)}: tab edges ("left", "right") split
    from a neighbour whose name almost touches this one's, with only a hairline between the two
    tabs."""
    spans = {}
    seams = set()
    for k in product.knobs:
        lo, hi = _knob_ink(k)
        pad = 0.25 * k.font_height
        x0, x1 = lo - pad, hi + pad
        if k.tab_full_width:
            x0, x1 = min(x0, k.label().x + 2), max(x1, k.label().x1 - 2)
        spans[k.member] = [max(x0, EDGE_MARGIN), min(x1, CANVAS_W - EDGE_MARGIN)]
    row = sorted(product.knobs, key=lambda k: (k.label().y, k.label().x))
    for a, b in zip(row, row[1:]):
        if abs(a.label().y - b.label().y) > 1:
            continue
        sa, sb = spans[a.member], spans[b.member]
        if sa[1] + 6 > sb[0]:                        # too close: split the gap between the inks
            ink_gap = _knob_ink(b)[0] - _knob_ink(a)[1]
            if ink_gap < 10:
                # No room for margins: a hairline seam between the glyphs themselves.
                mid = (_knob_glyph_ink(a)[1] + _knob_glyph_ink(b)[0]) / 2
                sa[1], sb[0] = mid - SEAM, mid + SEAM
                seams |= {(a.member, "right"), (b.member, "left")}
            else:
                mid = (_knob_ink(a)[1] + _knob_ink(b)[0]) / 2
                sa[1], sb[0] = mid - 3, mid + 3
    tabs = {}
    for k in product.knobs:
        L = k.label()
        x0, x1 = spans[k.member]
        top = L.y
        for other in product.knobs:
            for _, _, poly in tick_polygons(other):
                for x, y in poly:
                    if x0 - 2 <= x <= x1 + 2 and top - 2 <= y <= L.y1:
                        top = max(top, y + 2.5)
        tabs[k.member] = Rect(x0, top, x1 - x0, L.y1 + 1 - top)
    return tabs, seams


def caption_tab(cap):
    lo, hi = ink_extent(cap.rect, cap.text, cap.font_height, kerning=cap.kerning)
    pad = 0.25 * cap.font_height
    return Rect(lo - pad, cap.rect.y, hi - lo + 2 * pad, cap.rect.h)


def inside(r, outer, slack=0.5):
    return (r.x >= outer.x - slack and r.y >= outer.y - slack and
            r.x1 <= outer.x1 + slack and r.y1 <= outer.y1 + slack)


def plates(product, tabs):
    """Every light area: (rect, kind) for the knob tabs (by member), groups and caption tabs
    outside groups."""
    out = [(tabs[k.member], "knob") for k in product.knobs]
    out += [(g.rect, "group") for g in product.groups]
    for cap in product.captions:
        if not any(inside(cap.rect.inset(4, 0), g.rect) for g in product.groups):
            out.append((caption_tab(cap), "caption"))
    return out


def check(product):
    """Layout problems the picture would show: text off its light tab, ticks under a tab,
    lamps off their place. Returns a list of messages (empty when all is well)."""
    issues = []
    tabs, seams = _knob_tabs_and_seams(product)
    light = plates(product, tabs)
    for k in product.knobs:
        L = k.label()
        tab = tabs[k.member]
        seam_left, seam_right = (k.member, "left") in seams, (k.member, "right") in seams
        for name in (k.caption,) + tuple(k.other_captions):
            lo, hi = ink_extent(L, name, k.font_height, kerning=k.kerning)
            # at a seam the glyphs themselves keep off the hairline
            glyph_lo, glyph_hi = glyph_ink_extent(L, name, k.font_height, kerning=k.kerning)
            if (glyph_lo < tab.x + 0.5 if seam_left else lo < tab.x + 2) or \
               (glyph_hi > tab.x1 - 0.5 if seam_right else hi > tab.x1 - 2):
                issues.append(f"{k.member}: '{name}' ({lo:.0f}..{hi:.0f}) runs off its tab ({tab.x:.0f}..{tab.x1:.0f})")
        capsize = cap_height(k.font_height)
        baseline = L.y + (L.h - k.font_height) / 2 + 0.805 * k.font_height
        if tab.y > baseline - capsize - 0.5:
            issues.append(f"{k.member}: scale ticks push its tab below the top of the text")
        for other in product.knobs:
            for _, _, poly in tick_polygons(other):
                for rect, _ in light:
                    for x, y in poly:
                        if rect.x < x < rect.x1 and rect.y < y < rect.y1:
                            issues.append(f"{other.member}: a scale tick lies on a light tab at ({x:.0f}, {y:.0f})")
                            break
    seam_pairs = {frozenset((tabs[a.member], tabs[b.member]))
                  for a in product.knobs for b in product.knobs
                  if (a.member, "right") in seams and (b.member, "left") in seams
                  and abs(tabs[a.member].x1 + 2 * SEAM - tabs[b.member].x) < 1e-6}
    for a in range(len(light)):
        for b in range(a + 1, len(light)):
            ra, rb = light[a][0], light[b][0]
            if frozenset((ra, rb)) in seam_pairs:
                continue
            if ra.x < rb.x1 + 2 and rb.x < ra.x1 + 2 and ra.y < rb.y1 + 2 and rb.y < ra.y1 + 2:
                issues.append(f"light tabs {ra} and {rb} touch")
    for cap in product.captions:
        lo, hi = ink_extent(cap.rect, cap.text, cap.font_height, kerning=cap.kerning)
        holder = next((r for r, _ in light if r.x <= lo - 2 and hi + 2 <= r.x1 and
                       r.y <= cap.rect.y + 1 and cap.rect.y1 - 1 <= r.y1), None)
        if holder is None:
            issues.append(f"{cap.member}: text ({lo:.0f}..{hi:.0f}) not on a light plate")
    for lamp in product.lamps:
        cx, cy, rs = lamp.rect.cx, lamp.rect.y + lamp.rect.w / 2, lamp.rect.w / 2 + 5.0
        boxes = [("socket", Rect(cx - rs, cy - rs, 2 * rs, 2 * rs))]
        if lamp.caption and lamp.caption_side in ("left", "right"):
            tw = text_width(lamp.caption, style.CAPTION_SIZE, tracking=2.5)
            ch = cap_height(style.CAPTION_SIZE)
            gap = lamp.rect.w / 2 + 9.0
            x = cx - gap - tw if lamp.caption_side == "left" else cx + gap
            boxes.append(("caption", Rect(x, cy - ch / 2, tw, ch)))
        for what, box in boxes:
            for rect, kind in light:
                on_plate = kind == "group" and inside(box, rect)
                if not on_plate and box.x < rect.x1 and rect.x < box.x1 and box.y < rect.y1 and rect.y < box.y1:
                    issues.append(f"{lamp.member}: {what} overlaps a light tab")
            for k in product.knobs:
                for _, _, poly in tick_polygons(k):
                    if any(box.x - 1 < x < box.x1 + 1 and box.y - 1 < y < box.y1 + 1 for x, y in poly):
                        issues.append(f"{lamp.member}: {what} touches a scale tick of {k.member}")
    for w in product.windows:
        if not any(w.member in g.windows for g in product.groups):
            continue
        g = next(g for g in product.groups if w.member in g.windows)
        if not inside(w.rect, g.rect):
            issues.append(f"{w.member}: window outside its plate")
    return sorted(set(issues))


# --- drawing ------------------------------------------------------------------------------------

def background(product):
    cv = Canvas(CANVAS_W, CANVAS_H)
    _chassis(cv, product)
    _title(cv, product)
    _meter_ring(cv, product)
    for k in product.knobs:
        _knob_seat_and_scale(cv, k)
    _plates(cv, product)
    _lamps(cv, product)
    _preset_area(cv)
    return cv.result().convert("RGB")


def _chassis(cv, product):
    full = cv.mask().rect(0, 0, CANVAS_W, CANVAS_H)
    cv.fill_image(full, cv.vgradient(0, CANVAS_H, style.CHASSIS_TOP, style.CHASSIS_BOTTOM))
    grain = cv.brushed(product.seed, strength=60, streak=40)
    cv.fill(grain.point(lambda v: max(0, v - 128) * 2), "#ffffff", 0.035)
    cv.fill(grain.point(lambda v: max(0, 128 - v) * 2), "#000000", 0.06)
    # vignette: a little darker towards the edges
    edge = cv.mask().rect(0, 0, CANVAS_W, CANVAS_H)
    edge.subtract(cv.mask().rect(40, 30, CANVAS_W - 40, CANVAS_H - 30, radius=60).blurred(40))
    cv.fill(edge, "#000000", 0.35)
    # footer strip for the version label
    foot = cv.mask().rect(0, FOOTER_TOP, CANVAS_W, CANVAS_H)
    cv.fill_image(foot, cv.vgradient(FOOTER_TOP, CANVAS_H, "#18161a", "#101012"))
    cv.fill(cv.mask().rect(0, FOOTER_TOP - 1, CANVAS_W, FOOTER_TOP), "#08070a", 0.9)
    cv.fill(cv.mask().rect(0, FOOTER_TOP, CANVAS_W, FOOTER_TOP + 1), "#3b3740", 0.8)
    # frame: a dark hairline round the canvas and a faint highlight inside it at the top
    frame = cv.mask().rect(0, 0, CANVAS_W, CANVAS_H)
    frame.subtract(cv.mask().rect(2, 2, CANVAS_W - 2, CANVAS_H - 2))
    cv.fill(frame, style.CHASSIS_EDGE)
    cv.fill(cv.mask().rect(2, 2, CANVAS_W - 2, 3), "#4a4650", 0.6)
    for x, y in ((18, 18), (CANVAS_W - 18, 18), (18, (FOOTER_TOP + CANVAS_H) / 2),
                 (CANVAS_W - 18, (FOOTER_TOP + CANVAS_H) / 2)):
        _screw(cv, x, y, (x * 7 + y * 3) % 180)


def _screw(cv, x, y, rot_deg):
    head = cv.mask().circle(x, y, 6.0)
    cv.shadow(head, dy=1.0, blur=1.2, opacity=0.7)
    cv.fill_image(head, cv.vgradient(y - 6, y + 6, "#5d5963", "#26242a"))
    slot = cv.mask()
    a = math.radians(rot_deg)
    for da in (0.0, math.pi / 2):
        slot.bar(polar(x, y, 4.2, a + da), polar(x, y, -4.2, a + da), 1.5)
    cv.fill(slot, "#0d0c0f", 0.9)


def _title(cv, product):
    x = 34
    brand = cv.mask().text("NEMBRA", x, 44, style.BRAND_SIZE, anchor="ls", tracking=7)
    cv.fill(brand, style.ACCENT)
    title = cv.mask().text(product.title, x - 2, 100, product.title_size or style.TITLE_SIZE, anchor="ls", tracking=3)
    cv.shadow(title, dy=2, blur=1.5, opacity=0.8)
    cv.fill(title, style.INK)
    maker = cv.mask().text(style.MAKER, CANVAS_W - 34, 44, style.BRAND_SIZE - 4, anchor="rs", tracking=6)
    cv.fill(maker, style.INK_DIM)
    if product.subtitle:
        sub = cv.mask().text(product.subtitle, x, 122, 13, anchor="ls", tracking=2.2)
        cv.fill(sub, style.INK_DIM)


def _meter_ring(cv, product):
    band = BAND
    pts = band.outline()
    rim = cv.mask()
    rim.d.line(cv.pts(pts + [pts[0]]), fill=255, width=int(2 * RING_RIM * cv.ss), joint="curve")
    shape = cv.mask().polygon(pts)
    outer = rim.copy()
    outer.img.paste(255, mask=shape.img)
    cv.shadow(outer, dy=1.5, blur=3, opacity=0.6)
    # a recess: dark at the upper edge, catching light at the lower edge
    cv.fill_image(rim, cv.vgradient(band.cy - band.ro, band.cy + 0.5 * band.ro, "#0c0b0e", "#57505d"))
    cv.fill(shape, band.colour)

    m = METERS[0]
    ink, accent = cv.mask(), cv.mask()
    digits, digits_accent = cv.mask(), cv.mask()
    r_in = band.ri - RING_RIM
    for db in DB_MARKS:
        y = m.level_y(10 ** (db / 20.0))
        dy = band.cy - y
        half = math.sqrt(max(0.0, r_in * r_in - dy * dy))
        label = f"{abs(db)}"                         # every mark is at or below full scale
        for side in (-1, 1):
            xe = band.cx + side * half               # inner edge of the rim on this side
            x0, x1 = xe - side * 2.0, xe - side * 8.0
            (accent if db == 0 else ink).rect(min(x0, x1), y - 1.0, max(x0, x1), y + 1.0)
            tx = xe - side * 12.0
            (digits_accent if db == 0 else digits).text(
                label, tx, y, style.SMALL_SIZE, anchor=("ls" if side < 0 else "rs")[0] + "m")
    cv.fill(ink, style.INK_DIM)
    cv.fill(digits, style.INK_DIM)
    cv.fill(accent, style.ACCENT)
    cv.fill(digits_accent, style.ACCENT)

    # channel letters beyond the lower ends of the two bands on each side, and the captions
    letters = cv.mask()
    by_side = {-1: sorted((mm for mm in METERS if mm.arc_start < 0), key=lambda mm: mm.outer_radius),
               1: sorted((mm for mm in METERS if mm.arc_start > 0), key=lambda mm: mm.outer_radius)}
    for side, meters in by_side.items():
        for mm in meters:
            r_mid = 0.5 * (mm.outer_radius + mm.inner_radius)
            ch = mm.member[-1]
            x, y = polar(band.cx, band.cy, r_mid, side * (band.a1 + 0.085))
            letters.text(ch, x, y, 12, anchor="mm")
    cv.fill(letters, style.INK_DIM)
    caps = cv.mask()
    left, right = product.meter_captions
    for side, text in ((-1, left), (1, right)):
        x, y = polar(band.cx, band.cy, band.ro, side * band.a1)
        caps.text(text, x - side * 10, y + 36, style.CAPTION_SIZE, anchor="mm", tracking=2.5)
    cv.fill(caps, style.INK)


def _knob_seat_and_scale(cv, knob):
    cx, cy = knob.centre
    R = knob.image_radius
    seat = cv.mask().circle(cx, cy, knob.bezel_radius + 2.0)
    cv.fill(seat, "#000000", 0.45)
    r0, rmin, rmaj, wmin, wmaj = tick_radii(knob)
    ink, dim, accent = cv.mask(), cv.mask(), cv.mask()
    acc = knob.scale.accent_from
    for pos, major, poly in tick_polygons(knob):
        target = accent if (acc is not None and pos >= acc - 1e-9) else (ink if major else dim)
        target.polygon(poly)
    arc_w = max(1.0, 0.014 * R)
    if acc is None:
        for p0, p1 in scale_spans(knob, 0.0, 1.0):
            ink.arc(cx, cy, r0 + arc_w / 2, knob.angle(p0), knob.angle(p1), arc_w)
    else:
        for p0, p1 in scale_spans(knob, 0.0, acc):
            ink.arc(cx, cy, r0 + arc_w / 2, knob.angle(p0), knob.angle(p1), arc_w)
        for p0, p1 in scale_spans(knob, acc, 1.0):
            accent.arc(cx, cy, r0 + arc_w / 2, knob.angle(p0), knob.angle(p1), arc_w * 1.8)
    if knob.scale.centre_mark:
        tip = rmaj + 3.0
        accent.polygon([polar(cx, cy, tip, 0.0), polar(cx, cy, tip + 6.0, -0.055 * 70 / rmaj * 1.4),
                        polar(cx, cy, tip + 6.0, 0.055 * 70 / rmaj * 1.4)])
    if knob.scale.major_labels:
        names = cv.mask()
        for text, x, y in knob.scale.major_labels:
            names.text(text, x, y, style.CAPTION_SIZE - 2, anchor="mm", tracking=1.5)
        cv.fill(names, style.INK)
    cv.fill(dim, style.INK_DIM)
    cv.fill(ink, style.INK)
    cv.fill(accent, style.ACCENT)


def _plate(cv, rect, radius=4.0):
    m = cv.mask().rect(rect.x, rect.y, rect.x1, rect.y1, radius=radius)
    cv.shadow(m, dy=1.5, blur=1.5, opacity=0.75)
    edge = cv.mask().rect(rect.x - 1, rect.y - 1, rect.x1 + 1, rect.y1 + 1, radius=radius + 1)
    cv.fill(edge, style.TAB_EDGE)
    cv.fill_image(m, cv.vgradient(rect.y, rect.y1, style.TAB_TOP, style.TAB_BOTTOM))
    hi = cv.mask().rect(rect.x + radius, rect.y, rect.x1 - radius, rect.y + 1)
    cv.fill(hi, "#ffffff", 0.55)


def _window(cv, rect, radius=5.0, frame=3.0):
    outer = cv.mask().rect(rect.x - frame, rect.y - frame, rect.x1 + frame, rect.y1 + frame,
                           radius=radius + frame)
    cv.fill_image(outer, cv.vgradient(rect.y - frame, rect.y1 + frame, "#0a090c", style.WINDOW_EDGE))
    inner = cv.mask().rect(rect.x, rect.y, rect.x1, rect.y1, radius=radius)
    cv.fill(inner, style.WINDOW)
    top = cv.mask().rect(rect.x, rect.y, rect.x1, rect.y + 6, radius=radius)
    cv.fill(top.blurred(2.0).intersect(inner), "#000000", 0.8)


def _plates(cv, product):
    tabs, _ = _knob_tabs_and_seams(product)
    for rect, kind in plates(product, tabs):
        _plate(cv, rect, radius=5.0 if kind == "group" else 4.0)
    caps = cv.mask()
    for w in product.windows:
        _window(cv, w.rect)
        if w.caption:
            caps.text(w.caption, w.rect.cx, w.rect.y1 + 10 + cap_height(style.CAPTION_SIZE - 3), style.CAPTION_SIZE - 3,
                      anchor="ms", tracking=2.5)
    cv.fill(caps, style.INK_DIM)


def _lamps(cv, product):
    caps = cv.mask()
    for lamp in product.lamps:
        r = lamp.rect
        cx, cy = r.cx, r.y + r.w / 2          # lamps and toggles draw a circle at the top
        socket = cv.mask().circle(cx, cy, r.w / 2 + 3.5)
        rim = cv.mask().circle(cx, cy, r.w / 2 + 5.0)
        cv.fill_image(rim, cv.vgradient(cy - 14, cy + 14, "#0b0a0d", "#5a5460"))
        cv.fill(socket, style.SOCKET)
        if lamp.caption and lamp.caption_side != "none":
            gap = r.w / 2 + 9.0
            if lamp.caption_side == "left":
                caps.text(lamp.caption, cx - gap, cy, style.CAPTION_SIZE, anchor="rm", tracking=2.5)
            elif lamp.caption_side == "right":
                caps.text(lamp.caption, cx + gap, cy, style.CAPTION_SIZE, anchor="lm", tracking=2.5)
            elif lamp.caption_side == "above":
                caps.text(lamp.caption, cx, cy - gap, style.CAPTION_SIZE, anchor="ms", tracking=2.5)
            else:
                caps.text(lamp.caption, cx, cy + gap + cap_height(style.CAPTION_SIZE), style.CAPTION_SIZE,
                          anchor="ms", tracking=2.5)
    cv.fill(caps, style.INK)


def _preset_area(cv):
    box = PRESET_BOX
    # the preset window sits across the crest of the meter ring; its frame stops where the
    # editor's own band painting begins (y = width / 21)
    frame = Rect(box.x - 4, box.y - 6, box.w + 8, BAND.clip.y - (box.y - 6))
    outer = cv.mask().rect(frame.x, frame.y, frame.x1, frame.y1, radius=8)
    cv.shadow(outer, dy=2, blur=3, opacity=0.7)
    cv.fill_image(outer, cv.vgradient(frame.y, frame.y1, "#4b4651", "#1a181d"))
    _window(cv, box, radius=5.0, frame=0.0)

    faces = [image_button_face(b) for b in (PREVIOUS_BUTTON, NEXT_BUTTON)]
    recess = Rect(faces[0].x - 6, faces[0].y - 6, faces[1].x1 + 6 - (faces[0].x - 6), faces[0].h + 12)
    _window(cv, recess, radius=8.0, frame=2.0)
    caps = cv.mask()
    for face, text in zip(faces, ("PREV", "NEXT")):
        caps.text(text, face.cx, recess.y1 + 6 + cap_height(style.CAPTION_SIZE - 3), style.CAPTION_SIZE - 3,
                  anchor="ms", tracking=2.5)
    cv.fill(caps, style.INK_DIM)
