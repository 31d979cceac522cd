"""Spindra editor: the layout table of the ensemble editor in base coordinates (x, y, w, h), and
the four pictures of its mode buttons."""

import math

import style
from canvas import Canvas
from layout import BYPASS_LAMP, KnobSpec, LampSpec, Product, Rect, ScaleSpec

# The mode knob's own sweep (NembraSpindraAudioProcessorEditor::modeRotary*), here about twelve
# o'clock: 257.22 .. 462.78 degrees, 102.78 degrees either side of the top.
MODE_ROTARY = (4.489336 - 2.0 * math.pi, 8.077035 - 2.0 * math.pi)

MODE_BUTTON_PICTURE = 160        # pixels; shown at 80 x 80 base units


def _chevron(cv, cx, cy, direction, size, width):
    """A chevron pointing left (-1) or right (+1), its bend on the centre line."""
    half = size / 2
    tip = (cx + direction * size * 0.28, cy)
    back_top = (cx - direction * size * 0.22, cy - half)
    back_bottom = (cx - direction * size * 0.22, cy + half)
    m = cv.mask()
    m.bar(back_top, tip, width, round_ends=True)
    m.bar(tip, back_bottom, width, round_ends=True)
    return m


def mode_button(direction, pressed):
    """160 x 160: a round dark button with a light chevron; pressed, the chevron on a flat dark
    square."""
    n = MODE_BUTTON_PICTURE
    c = n / 2
    cv = Canvas(n, n)
    if pressed:
        square = cv.mask().rect(0, 0, n, n, radius=10.0)
        cv.fill(square, "#0b0a0d")
        inner = cv.mask().rect(3, 3, n - 3, n - 3, radius=8.0)
        cv.fill(inner, "#151318")
        cv.fill(cv.mask().rect(3, 3, n - 3, 12, radius=8.0).blurred(3.0).intersect(inner), "#000000", 0.7)
        chevron = _chevron(cv, c + 1.5, c + 2.0, direction, 54.0, 13.0)
        cv.fill(chevron, style.ACCENT)
        return cv.result()

    body = cv.mask().circle(c, c, 70.0)
    cv.shadow(body, dy=4.0, blur=4.0, opacity=0.8)
    rim = cv.mask().circle(c, c, 72.0)
    cv.fill_image(rim, cv.vgradient(c - 72, c + 72, "#6a6571", "#0c0b0e"))
    cv.fill_image(body, cv.vgradient(c - 70, c + 70, "#3a3640", "#18161b"))
    face = cv.mask().circle(c, c, 60.0)
    cv.fill_image(face, cv.vgradient(c - 60, c + 60, "#1a181d", "#2c2931"))
    highlight = cv.mask().ring(c, c, 69.0, 70.0)
    highlight.intersect(cv.mask().rect(0, 0, n, c - 30))
    cv.fill(highlight.blurred(0.8), "#ffffff", 0.35)
    chevron = _chevron(cv, c, c, direction, 54.0, 13.0)
    cv.shadow(chevron, dy=2.0, blur=1.5, opacity=0.9)
    cv.fill(chevron, style.INK)
    return cv.result()


PRODUCT = Product(
    key="spindra",
    title="SPINDRA",
    subtitle="ENSEMBLE  \u00b7  CHORUS  \u00b7  TREMOLO",
    seed=4104,
    knobs=(
        # member, caption, rect, fontHeight, sizeAdjust
        KnobSpec("modeKnob", "MODE", Rect(460, 100, 280, 314), 46, size_adjust=-60,
                 # the outer names below their ticks, clear of the meter scale and the band's ends
                 scale=ScaleSpec(majors=4, minors_between=0,
                                 major_labels=(("OFF", 474, 340), ("CHORUS", 520, 104),
                                               ("ENSEMBLE", 680, 104), ("TREMOLO", 726, 340))),
                 rotary=MODE_ROTARY),
        KnobSpec("depthKnob", "DEPTH", Rect(30, 144, 140, 172), 34,
                 scale=ScaleSpec(accent_from=0.5)),             # above 100 % the sweep deepens
        KnobSpec("rateKnob", "RATE", Rect(190, 144, 140, 172), 34,
                 scale=ScaleSpec(accent_from=0.5)),             # above 100 % the LFOs run faster
        KnobSpec("stereoKnob", "STEREO", Rect(870, 144, 140, 172), 34),
        KnobSpec("mixKnob", "MIX", Rect(1030, 144, 140, 172), 34,
                 scale=ScaleSpec(centre_mark=True)),
    ),
    lamps=(
        LampSpec("lamp", Rect(251, 322, 18, 18), "LFO", "left", style="lamp"),
        BYPASS_LAMP,
        # seats of the two round mode buttons
        LampSpec("modeDownButton", Rect(416, 368, 80, 80), "DOWN", "below", style="button"),
        LampSpec("modeUpButton", Rect(704, 368, 80, 80), "UP", "below", style="button"),
    ),
    meter_captions=("IN", "OUT"),       # the mode buttons stand where the longer words would
    version_text="Nembra Spindra 1.1.1",
    pictures=(
        ("mode_down.png", lambda: mode_button(-1, pressed=False)),
        ("mode_down_pressed.png", lambda: mode_button(-1, pressed=True)),
        ("mode_up.png", lambda: mode_button(1, pressed=False)),
        ("mode_up_pressed.png", lambda: mode_button(1, pressed=True)),
    ),
)
