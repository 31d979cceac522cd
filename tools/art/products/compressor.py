"""Compressor editor: the layout table of the compressor editor in base coordinates (x, y, w, h)."""

from layout import BYPASS_LAMP, KnobSpec, Product, Rect, ScaleSpec, WindowSpec

PRODUCT = Product(
    key="compressor",
    title="COMPRESSOR",
    subtitle="LOOK-AHEAD  \u00b7  SOFT KNEE",
    seed=6103,
    knobs=(
        # member, caption, rect, fontHeight, sizeAdjust
        KnobSpec("ratioKnob", "RATIO", Rect(460, 100, 280, 314), 46, size_adjust=-60,
                 scale=ScaleSpec(majors=11, minors_between=4)),
        # the labels of the row above sit over the tops of these two scales: gaps leave them room
        KnobSpec("chokeKnob", "CHOKE", Rect(100, 304, 160, 188), 34,
                 scale=ScaleSpec(accent_from=2.0 / 3.0, gaps=((0.35, 0.65),))),  # from 67 % the ceiling dips below the level
        KnobSpec("mixKnob", "MIX", Rect(940, 304, 160, 188), 34,
                 scale=ScaleSpec(gaps=((0.35, 0.65),))),
        KnobSpec("attackKnob", "ATTACK", Rect(30, 144, 140, 172), 34),
        KnobSpec("releaseKnob", "RELEASE", Rect(180, 134, 160, 182), 34, size_adjust=20),
        KnobSpec("thresholdKnob", "THRESHOLD", Rect(840, 114, 200, 202), 34, size_adjust=60),
        KnobSpec("outKnob", "OUT", Rect(1030, 144, 140, 172), 34,
                 scale=ScaleSpec(majors=9, centre_mark=True, accent_from=0.5)),   # 6 dB a step, gain above 0 dB
    ),
    windows=(
        # the gain-reduction display paints its own face; the picture gives it a frame
        WindowSpec("catEyeSquare", Rect(456, 436, 288, 18), caption="GAIN REDUCTION"),
    ),
    lamps=(
        BYPASS_LAMP,
    ),
    version_text="Nembra Compressor 1.1.1",
    title_size=48,                  # the long name clears the meter ring
)
