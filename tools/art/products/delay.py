"""Delay editor: the layout table of the delay editor in base coordinates (x, y, w, h)."""

from layout import BYPASS_LAMP, CaptionSpec, Group, KnobSpec, LampSpec, Product, Rect, ScaleSpec, WindowSpec

PRODUCT = Product(
    key="delay",
    title="DELAY",
    subtitle="TAPE  \u00b7  BUCKET BRIGADE",
    seed=2112,
    knobs=(
        # member, caption, rect, fontHeight, sizeAdjust
        KnobSpec("timeKnob", "TIME", Rect(460, 100, 280, 314), 46,
                 scale=ScaleSpec(majors=11, minors_between=4),
                 other_captions=("SYNCTIME",), tab_full_width=True),
        KnobSpec("toneKnob", "TONE", Rect(30, 144, 140, 172), 34,
                 scale=ScaleSpec(centre_mark=True)),
        KnobSpec("feedbackKnob", "FEEDBACK", Rect(170, 124, 180, 192), 34, size_adjust=40,
                 scale=ScaleSpec(accent_from=100.0 / 127.0)),       # above 100 % the repeats grow
        KnobSpec("spinKnob", "SPIN", Rect(870, 144, 140, 172), 34),
        KnobSpec("mixKnob", "MIX", Rect(1030, 144, 140, 172), 34,
                 scale=ScaleSpec(centre_mark=True)),
        KnobSpec("pingPongKnob", "PINGPONG", Rect(920, 284, 200, 208), 34, size_adjust=40,
                 scale=ScaleSpec(majors=5, minors_between=1, centre_mark=True)),
    ),
    captions=(
        CaptionSpec("syncCaption", "SYNC", Rect(620, 425, 100, 30)),
        CaptionSpec("delayTypeCaption", "DELAY TYPE", Rect(60, 390, 240, 30)),
    ),
    windows=(
        WindowSpec("delayTypeBox", Rect(80, 346, 200, 40), "Tape Delay"),
    ),
    lamps=(
        BYPASS_LAMP,
        LampSpec("syncToggle", Rect(591, 431, 18, 18), "", "none", style="white"),
        LampSpec("lamp", Rect(931, 322, 18, 18), "LFO", "left", style="lamp"),
    ),
    groups=(
        # the delay-type box and its caption share one plate; so do the sync toggle and caption
        Group(Rect(62, 338, 236, 86), windows=("delayTypeBox",)),
        Group(Rect(583, 423, 139, 34)),
    ),
    version_text="Nembra Delay 1.1.1",
)
