"""Crusher editor: the layout table of the crusher editor in base coordinates (x, y, w, h)."""

from layout import BYPASS_LAMP, KnobSpec, Product, Rect, ScaleSpec

PRODUCT = Product(
    key="crusher",
    title="CRUSHER",
    subtitle="BITS  \u00b7  SAMPLE RATE",
    seed=3103,
    knobs=(
        # member, caption, rect, fontHeight, sizeAdjust
        KnobSpec("rateKnob", "SAMPLE RATE", Rect(460, 100, 280, 314), 40,
                 scale=ScaleSpec(majors=11, minors_between=4), tab_full_width=True),
        KnobSpec("biasKnob", "BIAS", Rect(30, 144, 140, 172), 34),
        KnobSpec("ditherKnob", "DITHER", Rect(190, 144, 140, 172), 34),
        # one major tick an octave (12 semitones), the unshifted cutoff marked
        KnobSpec("inputFilterKnob", "FILTER IN", Rect(850, 124, 180, 192), 34, size_adjust=40,
                 scale=ScaleSpec(majors=11, minors_between=1, centre_mark=True), kerning=0.0),
        KnobSpec("outputFilterKnob", "FILTER OUT", Rect(1000, 114, 200, 202), 34, size_adjust=60,
                 scale=ScaleSpec(majors=11, minors_between=1, centre_mark=True), kerning=0.0),
        # a tick for every word length, 1 to 16 bits; the names of the two knobs above cover
        # the top of the scale (7 to 10 bits)
        KnobSpec("bitsKnob", "BITS", Rect(100, 304, 160, 188), 34,
                 scale=ScaleSpec(majors=16, minors_between=0, gaps=((0.38, 0.62),))),
        KnobSpec("mixKnob", "MIX", Rect(940, 304, 160, 188), 34,
                 scale=ScaleSpec(gaps=((0.36, 0.64),))),
    ),
    lamps=(
        BYPASS_LAMP,
    ),
    version_text="Nembra Crusher 1.1.2",
)
