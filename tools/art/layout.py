"""Editor geometry shared by every product, and the table types a product fills in.

Everything is in base coordinates of the 1200 x 620 canvas, exactly as the editors lay out their
children; the derived positions (where a knob's image lands, where its label strip is) follow the
same rules as the C++ controls, so the artwork lines up with the running editor at every scale.
"""

import math
from dataclasses import dataclass
from typing import Callable, Optional, Tuple

CANVAS_W, CANVAS_H = 1200, 620

# Rotary sweep of every LabelKnob: 1.164*pi .. 2.836*pi, i.e. +-0.836*pi around twelve o'clock.
ROTARY_START = 1.164 * math.pi - 2.0 * math.pi
ROTARY_END = 2.836 * math.pi - 2.0 * math.pi

# The knob image (280 x 280) puts its dark bezel edge at this fraction of the half width; the
# look-and-feel's pointer ends at 5/14 of the width (100 px of 280), inside the bezel.
KNOB_IMAGE_SIZE = 280
KNOB_BEZEL_FRACTION = 124.0 / 140.0


def knob_angle(norm, rotary=None):
    """Angle (rotary convention) of a normalised knob position 0..1; rotary is a knob's own
    (start, end) in radians when it has one."""
    start, end = rotary if rotary is not None else (ROTARY_START, ROTARY_END)
    return start + norm * (end - start)


@dataclass(frozen=True)
class Rect:
    x: float
    y: float
    w: float
    h: float

    @property
    def x1(self):
        return self.x + self.w

    @property
    def y1(self):
        return self.y + self.h

    @property
    def cx(self):
        return self.x + self.w / 2

    @property
    def cy(self):
        return self.y + self.h / 2

    def inset(self, dx, dy=None):
        dy = dx if dy is None else dy
        return Rect(self.x + dx, self.y + dy, self.w - 2 * dx, self.h - 2 * dy)


# --- shared skeleton (the same in every product editor) ------------------------------------------

@dataclass(frozen=True)
class MeterSpec:
    member: str
    rect: Rect
    arc_diameter: float
    arc_start: float
    arc_end: float
    arc_centre_y: float

    @property
    def outer_radius(self):
        return 0.5 * self.arc_diameter

    @property
    def inner_radius(self):
        return 0.5 * (self.arc_diameter - 0.12666667 * self.rect.w)

    @property
    def centre(self):
        # left-hand meters turn about their right edge, right-hand ones about their left edge
        x = self.rect.x1 if self.arc_start < 0 else self.rect.x
        return (x, self.rect.y + self.arc_centre_y)

    def bar_top(self, k):
        """Base y of the top edge of bar k (1..50) of the meter column."""
        h = self.rect.h
        return self.rect.y + h + 0.008 * h - k * (0.008 * h + 0.012 * h)

    def level_y(self, gain):
        """Base y of the top of the lit column for a linear peak `gain` (cube-root scale)."""
        lit = 50.0 * min(1.0, max(0.0, (0.51 * gain) ** (1.0 / 3.0)))
        return self.bar_top(lit)


METERS = (
    MeterSpec("inputMeterL", Rect(300, 80, 300, 266), 476, -1.975, -1.94, 168),
    MeterSpec("inputMeterR", Rect(300, 80, 300, 266), 432, -1.939, -1.924, 168),
    MeterSpec("outputMeterL", Rect(600, 80, 300, 266), 432, 1.939, 1.924, 168),
    MeterSpec("outputMeterR", Rect(600, 80, 300, 266), 476, 1.975, 1.94, 168),
)


@dataclass(frozen=True)
class BandSpec:
    """The meter band the editor paints over the background (skeleton paint step 3)."""
    cx: float = CANVAS_W / 2
    cy: float = 248.0
    ri: float = 196.0
    ro: float = 239.0
    a1: float = 1.98
    a2: float = 1.9265
    a3: float = 1.927
    colour: str = "#1b0e15"
    # the editor clips its band to (w/4, w/21, w/2, w/2)
    clip: Rect = Rect(CANVAS_W / 4, CANVAS_W / 21, CANVAS_W / 2, CANVAS_W / 2)

    def outline(self, steps=720):
        """Closed polygon of the band, sampled like JUCE's path (arcs and two quadratics)."""
        from canvas import polar
        cx, cy = self.cx, self.cy
        rm = self.ro - (self.ro - self.ri) / 2
        pts = []
        n = steps
        for i in range(n + 1):                       # inner arc +a3 -> -a3 over the top
            pts.append(polar(cx, cy, self.ri, self.a3 - 2 * self.a3 * i / n))
        pts += _quad(pts[-1], polar(cx, cy, rm, -self.a2), polar(cx, cy, self.ro, -self.a1))
        for i in range(n + 1):                       # outer arc -a1 -> +a1
            pts.append(polar(cx, cy, self.ro, -self.a1 + 2 * self.a1 * i / n))
        pts += _quad(pts[-1], polar(cx, cy, rm, self.a2), polar(cx, cy, self.ri, self.a3))
        return pts


def _quad(p0, c, p1, n=24):
    out = []
    for i in range(1, n + 1):
        t = i / n
        out.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * c[0] + t * t * p1[0],
                    (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * c[1] + t * t * p1[1]))
    return out


BAND = BandSpec()
PRESET_BOX = Rect(400, 14, 400, 40)
PREVIOUS_BUTTON = Rect(851, 7, 54, 60)
NEXT_BUTTON = Rect(917, 7, 54, 60)
VERSION_LABEL = Rect(180, 572, 840, 40)
BUTTON_FACE_SIZE = (34, 26)


def image_button_face(button):
    """Where juce::ImageButton puts a face (scaled to fit, proportions kept, centred)."""
    iw, ih = BUTTON_FACE_SIZE
    w, h = button.w, button.h
    if ih / iw > h / w:
        nw, nh = round(h / (ih / iw)), h
    else:
        nw, nh = w, round(w * ih / iw)
    return Rect(button.x + (w - nw) // 2, button.y + (h - nh) // 2, nw, nh)


# --- product table types -------------------------------------------------------------------------

@dataclass(frozen=True)
class ScaleSpec:
    """Printed scale around a knob: tick positions are normalised knob positions 0..1."""
    majors: int = 11                 # evenly spaced major ticks, ends included
    minors_between: int = 1          # minor ticks between two majors
    accent_from: Optional[float] = None   # normalised position from which ticks are in the accent colour
    centre_mark: bool = False        # a dot above twelve o'clock
    gaps: Tuple[Tuple[float, float], ...] = ()   # open position intervals left blank (no ticks, no arc)
    # names printed beside the major ticks: (text, centre x, baseline-middle y) in base coordinates
    major_labels: Tuple[Tuple[str, float, float], ...] = ()


@dataclass(frozen=True)
class KnobSpec:
    member: str
    caption: str                     # the parameter name the label shows in capitals
    rect: Rect
    font_height: float
    size_adjust: float = 0.0
    scale: ScaleSpec = ScaleSpec()
    other_captions: Tuple[str, ...] = ()   # other names the label can show (a re-attached knob)
    tab_full_width: bool = False     # light tab over the whole label strip
    kerning: float = 0.2             # the knob's name font kerning (QuibbKnob::kerning)
    rotary: Optional[Tuple[float, float]] = None   # the knob's own sweep (radians), else LabelKnob's

    def angle(self, norm):
        return knob_angle(norm, self.rotary)

    def slider(self):
        """The slider square of LabelKnob::resized."""
        W, d = self.rect.w, self.size_adjust
        if d > 0:
            s = round(W - d)
            o = int((W - s) * 0.5)
            return Rect(self.rect.x + o, self.rect.y + o, s, s)
        return Rect(self.rect.x, self.rect.y, W, W)

    def label(self):
        W, H, d, fh = self.rect.w, self.rect.h, self.size_adjust, self.font_height
        if d < 0:
            L = round(W + d)
            lx = int((W - L) * 0.5)
            return Rect(self.rect.x + lx, self.rect.y + H - int(fh), L, int(fh))
        return Rect(self.rect.x, self.rect.y + H - int(fh), W, int(fh))

    @property
    def centre(self):
        s = self.slider()
        return (s.x + 0.5 * s.w, s.y + 0.5 * s.h)

    @property
    def image_radius(self):
        return self.slider().w // 2

    @property
    def bezel_radius(self):
        return self.image_radius * KNOB_BEZEL_FRACTION


@dataclass(frozen=True)
class CaptionSpec:
    """A caption label the editor draws itself (black text): the art gives it a light tab."""
    member: str
    text: str
    rect: Rect
    font_height: float = 34.0
    kerning: float = 0.2             # the editor's caption kerning (the product's captionKerning)


@dataclass(frozen=True)
class WindowSpec:
    """A control drawing white text on a transparent background: the art gives it a dark window."""
    member: str
    rect: Rect
    sample_text: str = ""
    caption: str = ""                # printed by the art under the window (a display's name)


@dataclass(frozen=True)
class LampSpec:
    """A round lamp or toggle drawn by the editor; the art gives it a socket and a caption."""
    member: str
    rect: Rect
    caption: str = ""
    caption_side: str = "left"       # left, right, above, below, none
    style: str = "lamp"              # lamp (Bulb), white, red (toggle styles)


# The bypass toggle ProductEditor::resized places on every product.
BYPASS_LAMP = LampSpec("bypassToggle", Rect(1156, 520, 18, 18), "EFFECT", "left", style="red")


@dataclass(frozen=True)
class Group:
    """A light plate holding several of the above (a caption tab with a window, a toggle...)."""
    rect: Rect
    windows: Tuple[str, ...] = ()    # members of WindowSpec inset into the plate


@dataclass(frozen=True)
class Product:
    key: str                         # folder name under products/
    title: str
    subtitle: str
    knobs: Tuple[KnobSpec, ...]
    captions: Tuple[CaptionSpec, ...] = ()
    windows: Tuple[WindowSpec, ...] = ()
    lamps: Tuple[LampSpec, ...] = ()
    groups: Tuple[Group, ...] = ()
    seed: int = 1
    meter_captions: Tuple[str, str] = ("INPUT", "OUTPUT")
    version_text: str = ""
    preset_text: str = "New Sound"
    # Pictures of the product's own beside its background: (file name under art/, drawing function)
    pictures: Tuple[Tuple[str, Callable], ...] = ()
    title_size: Optional[float] = None   # a long title set smaller than style.TITLE_SIZE
