"""Chorus editor: the layout table of the chorus editor in base coordinates (x, y, w, h)."""

from layout import BYPASS_LAMP, CaptionSpec, Group, KnobSpec, LampSpec, Product, Rect, ScaleSpec

CAPTION_KERNING = 0.3                # the chorus editor's captionKerning

PRODUCT = Product(
    key="chorus",
    title="CHORUS",
    subtitle="TWO LINES  \u00b7  TRIANGLE LFO",
    seed=5103,
    knobs=(
        # member, caption, rect, fontHeight, sizeAdjust
        KnobSpec("timeKnob", "TIME", Rect(460, 100, 280, 314), 46, size_adjust=-60,
                 scale=ScaleSpec(majors=11, minors_between=4)),
        KnobSpec("rateKnob", "RATE", Rect(30, 144, 140, 172), 34),
        KnobSpec("depthKnob", "DEPTH", Rect(190, 144, 140, 172), 34),
        KnobSpec("feedbackKnob", "FEEDBACK", Rect(840, 114, 200, 202), 34, size_adjust=60,
                 scale=ScaleSpec(centre_mark=True)),        # negative feedback left of the mark
        KnobSpec("mixKnob", "MIX", Rect(1030, 144, 140, 172), 34,
                 scale=ScaleSpec(centre_mark=True)),
    ),
    captions=(
        CaptionSpec("stereoLabel", "STEREO", Rect(1019, 388, 160, 30), kerning=CAPTION_KERNING),
        CaptionSpec("modeLabel", "MODE", Rect(1019, 414, 160, 30), kerning=CAPTION_KERNING),
    ),
    lamps=(
        BYPASS_LAMP,
        LampSpec("stereoToggle", Rect(1091, 361, 18, 18), "", "none", style="white"),
        LampSpec("lamp", Rect(91, 322, 18, 18), "LFO", "left", style="lamp"),
    ),
    groups=(
        # the stereo switch and its two caption lines share one plate
        Group(Rect(1010, 348, 178, 98)),
    ),
    version_text="Nembra Chorus 1.1.1",
)
