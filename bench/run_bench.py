#!/usr/bin/python3
"""Runs nembra_bench once (engines and their juce_dsp peers in the same run, repetitions interleaved)
and writes bench/RESULTS.md and the table between the bench markers at the end of README.md.

    bench/run_bench.py [--build build-bench] [--repetitions 10] [--min-time 0.15] [--cpu N] [--nice -20]
    bench/run_bench.py --from-json results.json     (tables from an earlier run's JSON)
    bench/run_bench.py --editor-paint-only --cpu 7  (only the editor repaints: their section of RESULTS.md)

Standard library only. Figures are the mean of the repetitions (Google Benchmark's aggregates);
ns per sample is wall time per stereo sample, "x real time" the seconds of 48 kHz stereo audio that
one core processes per second.
"""

import argparse
import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"
PAINT_BEGIN, PAINT_END = "<!-- editor-paint:begin -->", "<!-- editor-paint:end -->"

# The editor repaints before the background was scaled once per size: figures measured once on the
# code as it was, kept beside this script; the "after" column is measured by each run.
PAINT_BEFORE = os.path.join(ROOT, "bench", "editor_paint_before.json")
PAINT_PREFIX = "BM_EditorPaint/"

# The arguments each product's peer takes: its benchmark runs the engine benchmark's values of these
# (the engine's other arguments have no counterpart in the peer chain).
PEER_ARGS = {
    "Delay": ("spin", "ms"),
    "Crusher": ("rate", "bits"),
    "Spindra": ("amount",),
    "Chorus": ("feedback", "ms"),
    "Compressor": ("attack_x0.1ms", "release_ms", "threshold_db", "ratio_pct"),
}


def pair(label, product, args, comparable):
    """BM_<product>Engine/<args> beside its peer on the same settings, BM_Peer<product>/<the peer's args>."""
    peer_args = "/".join(a for a in args.split("/") if a.split(":", 1)[0] in PEER_ARGS[product])
    return (label, f"BM_{product}Engine/{args}", f"BM_Peer{product}/{peer_args}", comparable)


COMPRESSOR_DEFAULTS = "attack_x0.1ms:10/release_ms:100/threshold_db:-30/ratio_pct:50"

# Our engine against its juce_dsp peer: label, ours, peer, whether the work is comparable
# (then ours must be no slower).
PAIRS = [
    pair("Delay, tape, 500 ms, spin 100 %", "Delay", "type:0/spin:100/ms:500", True),
    pair("Delay, tape, 10 ms, spin 0", "Delay", "type:0/spin:0/ms:10", True),
    pair("Delay, tape, 4 s, spin 100 %", "Delay", "type:0/spin:100/ms:4000", True),
    pair("Delay, BBD 4096, 500 ms", "Delay", "type:3/spin:100/ms:500", False),
    pair("Delay, BBD 32768, 500 ms", "Delay", "type:6/spin:100/ms:500", False),
    pair("Delay, BBD 32768, 10 ms", "Delay", "type:6/spin:100/ms:10", False),
    pair("Crusher, 8 kHz, 8 bits", "Crusher", "rate:8000/mulaw:0/bits:8/dither:0", False),
    pair("Crusher, 44.1 kHz, 16 bits", "Crusher", "rate:44100/mulaw:0/bits:16/dither:0", False),
    pair("Crusher, 44 Hz, 4 bits", "Crusher", "rate:44/mulaw:0/bits:4/dither:0", False),
    pair("Spindra, ENSEMBLE, 100 %", "Spindra", "mode:2/amount:100", True),
    pair("Spindra, ENSEMBLE, 200 %", "Spindra", "mode:2/amount:200", True),
    pair("Chorus, stereo, feedback 90 %, 25 ms", "Chorus", "stereo:1/feedback:90/ms:25", True),
    pair("Chorus, stereo, feedback 0, 3 ms", "Chorus", "stereo:1/feedback:0/ms:3", True),
    pair("Compressor, defaults", "Compressor", COMPRESSOR_DEFAULTS, True),
    pair("Compressor, hard and fast", "Compressor", "attack_x0.1ms:0/release_ms:10/threshold_db:-60/ratio_pct:100", True),
    pair("Compressor, gentle and slow", "Compressor", "attack_x0.1ms:100/release_ms:1000/threshold_db:-6/ratio_pct:25", True),
]

# The silent tail after loud input against the same settings on active audio.
TAILS = [
    *[(f"BM_DelayEngineSilentTail/type:{t}", f"BM_DelayEngine/type:{t}/spin:0/ms:10") for t in range(7)],
    ("BM_CrusherEngineSilentTail/rate:8000/mulaw:0", "BM_CrusherEngine/rate:8000/mulaw:0/bits:8/dither:0"),
    ("BM_CrusherEngineSilentTail/rate:44100/mulaw:1", "BM_CrusherEngine/rate:44100/mulaw:1/bits:8/dither:0"),
    *[(f"BM_SpindraEngineSilentTail/mode:{m}", f"BM_SpindraEngine/mode:{m}/amount:200") for m in range(4)],
    ("BM_ChorusEngineSilentTail", "BM_ChorusEngine/stereo:1/feedback:90/ms:25"),
    *[(f"BM_CompressorEngineSilentTail/10/{release}/-30/50", f"BM_CompressorEngine/{COMPRESSOR_DEFAULTS}")
      for release in (100, 1000)],
]

# The specified arithmetic alone, against the peer it is to be compared with: label, floor, peer.
FLOORS = [
    ("Chorus: one band-limit filter pair alone (of the four, plus four emphasis filters and a feedback low-pass)",
     "BM_ChorusFloorOneBandLimit", "BM_PeerChorus/feedback:90/ms:25"),
    ("Compressor: the soft clipper cbrt (tanh (u^3)) alone, both channels",
     "BM_CompressorFloorSoftClip", "BM_PeerCompressor/attack_x0.1ms:100/release_ms:1000/threshold_db:-6/ratio_pct:25"),
    ("Delay, BBD: the four 8th-order banks, two saturators and two tone band-passes alone, cutoff standing still",
     "BM_DelayFloorBbdFilters/retune:0", "BM_PeerDelay/spin:0/ms:500"),
    ("Delay, BBD: the same with both lines' banks retuned every sample (a modulated slow clock)",
     "BM_DelayFloorBbdFilters/retune:1", "BM_PeerDelay/spin:100/ms:500"),
    ("Delay, BBD: every bucket of 68 clock ticks per sample and line worked out when filled (32768 at 10 ms)",
     "BM_DelayFloorBucketTicks/ticks:68", "BM_PeerDelay/spin:0/ms:10"),
]

PRODUCTS = [("Delay", "BM_Delay"), ("Crusher", "BM_Crusher"), ("Spindra", "BM_Spindra"),
            ("Chorus", "BM_Chorus"), ("Compressor", "BM_Compressor")]

REALTIME_GOAL = 300.0
BBD_SHORT_GOAL = 60.0
TAIL_TOLERANCE = 1.05  # a tail within 5 % of the active figure counts as no slower


def clearly_slower(slow, fast):
    """Slower by more than 5 % and by more than twice the standard error of the difference of the
    two means (the machine is shared: single repetitions scatter by several per cent)."""
    if slow["ns"] <= fast["ns"] * TAIL_TOLERANCE:
        return False
    se = ((slow.get("sd", 0.0) ** 2) / max(slow.get("n", 1), 1) + (fast.get("sd", 0.0) ** 2) / max(fast.get("n", 1), 1)) ** 0.5
    return slow["ns"] - fast["ns"] > 2.0 * se


def realtime_goal(name):
    """300 x real time for every mode; the 32768-bucket line at short times (a clock of many ticks
    per sample) 60 x."""
    m = re.match(r"BM_DelayEngine(?:SilentTail)?/type:6(?:/spin:\d+/ms:(\d+))?$", name)
    if m and (m.group(1) is None or int(m.group(1)) < 100):
        return BBD_SHORT_GOAL
    return REALTIME_GOAL


def run_benchmarks(args):
    exe = os.path.join(args.build, "bench", "nembra_bench")
    if not os.path.exists(exe):
        sys.exit(f"{exe} not found: build the nembra_bench target first")
    out = os.path.join(args.build, "bench", "results.json")
    cmd = [exe, f"--benchmark_repetitions={args.repetitions}", "--benchmark_display_aggregates_only=true",
           "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={args.min_time}",
           f"--benchmark_out={out}", "--benchmark_out_format=json", "--benchmark_format=json"]
    if args.filter:
        cmd.append(f"--benchmark_filter={args.filter}")
    def prepare_child():
        # Ahead of the machine's other work on its core (allowed for root only; otherwise as it is).
        try:
            os.nice(args.nice)
        except OSError:
            pass
        if args.cpu is not None:
            os.sched_setaffinity(0, {args.cpu})

    print("running:", " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, preexec_fn=prepare_child)
    return out


def load_json(path):
    with open(path) as f:
        return json.load(f)


def load_means(data):
    """Audio benchmarks of a run's parsed JSON: mean, best repetition, cv and stddev per benchmark."""
    means = {}
    for b in data["benchmarks"]:
        if "ns_per_sample" not in b:
            continue  # not an audio benchmark (the editor repaints: load_paints)
        if b.get("run_type") == "iteration":
            entry = means.setdefault(b["run_name"], {})
            entry["best"] = min(entry.get("best", float("inf")), b["ns_per_sample"])
            continue
        if b.get("run_type") != "aggregate":
            continue
        entry = means.setdefault(b["run_name"], {})
        if b.get("aggregate_name") == "mean":
            entry.update(ns=b["ns_per_sample"], rt=b["realtime"])
        elif b.get("aggregate_name") == "cv":
            entry["cv"] = b.get("ns_per_sample")
        elif b.get("aggregate_name") == "stddev":
            entry["sd"] = b.get("ns_per_sample")
            entry["n"] = b.get("repetitions", 1)
    return {k: v for k, v in means.items() if "ns" in v}, data.get("context", {})


TIME_UNIT_US = {"ns": 1.0e-3, "us": 1.0, "ms": 1.0e3, "s": 1.0e6}


def load_paints(data):
    """Microseconds per whole editor repaint, per benchmark of a run's parsed JSON: mean, median and
    best of the repetitions, and their coefficient of variation."""
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration" and b["run_name"].startswith(PAINT_PREFIX):
            runs.setdefault(b["run_name"], []).append(b["real_time"] * TIME_UNIT_US[b.get("time_unit", "ns")])
    return {name: paint_figures(times) for name, times in runs.items()}, data.get("context", {})


def paint_figures(times):
    mean = statistics.mean(times)
    cv = statistics.stdev(times) / mean if len(times) > 1 else 0.0
    return {"mean": mean, "median": statistics.median(times), "best": min(times), "cv": cv, "n": len(times)}


def load_paints_before():
    try:
        return load_json(PAINT_BEFORE)
    except OSError:
        return {"figures": {}}


def paint_label(name):
    """BM_EditorPaint/Delay/percent:100 -> Delay, 100 % (600 x 310)."""
    m = re.match(re.escape(PAINT_PREFIX) + r"(\w+)/percent:(\d+)$", name)
    if not m:
        return f"`{name}`"
    percent = int(m.group(2))
    return f"{m.group(1)}, {percent} % ({600 * percent // 100} x {310 * percent // 100})"


def paint_section(paints, context, before):
    old = before.get("figures", {})
    names = sorted(set(old) | set(paints), key=lambda n: (n.split("/")[1], int(n.rsplit(":", 1)[-1]) if ":" in n else 0))
    rows = [PAINT_BEGIN, "## Editor repaint", "",
            "A product editor in process on its own processor, painted whole (background, meter band, every",
            "control) into an image of its size, microseconds per repaint; the meters repaint 25 times a second.",
            "The picture painted is the same before and after (the delay editor's tests compare the background",
            "with the picture drawn from its full size, pixel for pixel, at every size and pixel scale).",
            f"Before (the background picture rescaled on every paint): {before.get('machine', '?')}, "
            f"{before.get('date', '?')}; {before.get('method', '')}".rstrip("; ") + ".",
            f"After (scaled once per size, the copy drawn): {max((p['n'] for p in paints.values()), default=0)} "
            f"repetitions of this run, {machine_line(context)}.", "",
            "| Editor, size | before mean | before median | before best | after mean | after median | after best "
            "| after / before (median) | after / before (best) |",
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for name in names:
        b, a = old.get(name), paints.get(name)
        cells = [f"{b[k]:.0f}" if b else "" for k in ("mean", "median", "best")]
        cells += [f"{a[k]:.0f}" if a else "" for k in ("mean", "median", "best")]
        cells += [f"{a[k] / b[k]:.2f}" if a and b else "" for k in ("median", "best")]
        rows.append(f"| {paint_label(name)} | " + " | ".join(cells) + " |")
    rows.append(PAINT_END)
    return rows


def replace_between_markers(path, lines, insert):
    """Writes `lines` (from its begin marker to its end marker) over that part of the file, leaving
    the rest as it is; a file without both markers gets them from insert(text, block) instead."""
    begin, end = lines[0], lines[-1]
    with open(path) as f:
        text = f.read()
    block = "\n".join(lines)
    if begin in text and end in text:
        text = text[:text.index(begin)] + block + text[text.index(end) + len(end):]
    else:
        text = insert(text, block)
    with open(path, "w") as f:
        f.write(text)


def replace_paint_section(section, path):
    """Puts the editor repaint section into an existing RESULTS.md, leaving the rest as it is."""
    def before_every_engine(text, block):
        marker = "## Every engine benchmark"
        at = text.index(marker) if marker in text else len(text)
        return text[:at] + block + "\n\n" + text[at:]
    replace_between_markers(path, section, before_every_engine)


def machine_line(context):
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    date = context.get("date", datetime.datetime.now().isoformat(timespec="seconds"))
    load = context.get("load_avg")
    load_text = f", load average {load[0]:.1f} when the run began" if load else ""
    return (f"{model}, {os.cpu_count()} logical CPUs (`nproc`), {platform.system()} {platform.release()}, "
            f"{date[:10]}{load_text}; {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz "
            f"as Google Benchmark saw them")


def fmt_ns(v):
    return f"{v:.1f}"


def best_text(m):
    return fmt_ns(m["best"]) if "best" in m else ""


def best_ratio(o, p):
    return f"{o['best'] / p['best']:.2f}" if "best" in o and "best" in p else ""


def best_rt(m):
    return 1.0e9 / (m["best"] * 48000.0) if "best" in m else 0.0


def fmt_rt(v):
    return f"{v:.0f}"


def pair_table(means):
    rows = ["| Pair | ours ns/sample | ours x real time | JUCE peer ns/sample | peer x real time | ours / peer "
            "| best repetitions: ours, peer, ours / peer | goal |",
            "|---|---:|---:|---:|---:|---:|---:|---|"]
    for label, ours, peer, comparable in PAIRS:
        if ours not in means or peer not in means:
            continue
        o, p = means[ours], means[peer]
        ratio = o["ns"] / p["ns"]
        goal = ("no slower: " + ("met" if ratio <= 1.0 else "NOT met")) if comparable else "ours does more work"
        rows.append(f"| {label} | {fmt_ns(o['ns'])} | {fmt_rt(o['rt'])} | {fmt_ns(p['ns'])} | {fmt_rt(p['rt'])} "
                    f"| {ratio:.2f} | {best_text(o)}, {best_text(p)}, {best_ratio(o, p)} | {goal} |")
    return rows


def engine_rows(means):
    return sorted(name for name in means
                  if "Peer" not in name and "Floor" not in name and not name.startswith(("BM_Processor", "BM_Editor")))


PROCESSOR_OVERHEAD_GOAL = 1.05


def processor_table(means):
    rows = ["| Product | whole processBlock ns/sample | engine alone ns/sample | whole / engine (mean) "
            "| best repetitions: whole, engine, whole / engine | at most +5 % |",
            "|---|---:|---:|---:|---:|---|"]
    wholes = sorted(n for n in means if n.startswith("BM_Processor") and n.endswith("/whole"))
    for whole in wholes:
        engine = whole[: -len("/whole")] + "/engine"
        if engine not in means:
            continue
        w, e = means[whole], means[engine]
        ratio = w["ns"] / e["ns"]
        best = w.get("best", w["ns"]) / e.get("best", e["ns"])
        met = ("met" if ratio <= PROCESSOR_OVERHEAD_GOAL
               else "met by best repetition" if best <= PROCESSOR_OVERHEAD_GOAL else "NOT met")
        product = whole[len("BM_Processor"): -len("/whole")]
        rows.append(f"| {product} | {fmt_ns(w['ns'])} | {fmt_ns(e['ns'])} | {ratio:.3f} "
                    f"| {best_text(w)}, {best_text(e)}, {best:.3f} | {met} |")
    return rows


def floor_table(means):
    rows = ["| Specified work alone | ns/sample | JUCE peer (whole chain) | ns/sample | floor / peer |", "|---|---:|---|---:|---:|"]
    for label, floor, peer in FLOORS:
        if floor in means and peer in means:
            rows.append(f"| {label} | {fmt_ns(means[floor]['ns'])} | `{peer}` | {fmt_ns(means[peer]['ns'])} "
                        f"| {means[floor]['ns'] / means[peer]['ns']:.2f} |")
    return rows


def verdict(missed):
    if not missed:
        return "yes"
    return f"NO ({len(missed)} mode{'s' if len(missed) > 1 else ''})"


def product_summary(means):
    rows = ["| Product | modes measured | slowest mode (mean) | its ns/sample | its x real time | goal | met (mean) "
            "| met (best repetition) |",
            "|---|---:|---|---:|---:|---:|---|---|"]
    for product, prefix in PRODUCTS:
        names = [n for n in engine_rows(means) if n.startswith(prefix) and "Bypassed" not in n]
        if not names:
            continue
        # Slowest relative to its own goal.
        worst = min(names, key=lambda n: means[n]["rt"] / realtime_goal(n))
        goal = realtime_goal(worst)
        missed = [n for n in names if means[n]["rt"] < realtime_goal(n)]
        missed_best = [n for n in names if best_rt(means[n]) < realtime_goal(n)]
        rows.append(f"| {product} | {len(names)} | `{worst}` | {fmt_ns(means[worst]['ns'])} | {fmt_rt(means[worst]['rt'])} "
                    f"| {goal:.0f} | {verdict(missed)} | {verdict(missed_best)} |")
    return rows


def all_modes_table(means):
    rows = ["| Benchmark | ns/sample | x real time | cv | best repetition ns/sample | goal | met (mean) | met (best) |",
            "|---|---:|---:|---:|---:|---:|---|---|"]
    for name in engine_rows(means):
        m = means[name]
        goal = realtime_goal(name)
        cv = m.get("cv")
        cv_text = f"{cv * 100:.1f} %" if cv is not None else ""
        rows.append(f"| `{name}` | {fmt_ns(m['ns'])} | {fmt_rt(m['rt'])} | {cv_text} | {best_text(m)} | {goal:.0f} "
                    f"| {'yes' if m['rt'] >= goal else 'NO'} | {'yes' if best_rt(m) >= goal else 'NO'} |")
    return rows


def peer_table(means):
    rows = ["| Benchmark | ns/sample | x real time |", "|---|---:|---:|"]
    for name in sorted(n for n in means if "Peer" in n):
        rows.append(f"| `{name}` | {fmt_ns(means[name]['ns'])} | {fmt_rt(means[name]['rt'])} |")
    return rows


def tail_table(means):
    rows = ["| Silent tail | ns/sample | active audio, same settings | ns/sample | tail / active | no slower |",
            "|---|---:|---|---:|---:|---|"]
    for tail, active in TAILS:
        if tail not in means or active not in means:
            continue
        ratio = means[tail]["ns"] / means[active]["ns"]
        rows.append(f"| `{tail}` | {fmt_ns(means[tail]['ns'])} | `{active}` | {fmt_ns(means[active]['ns'])} "
                    f"| {ratio:.2f} | {'NO' if clearly_slower(means[tail], means[active]) else 'yes'} |")
    return rows


NOTES = [
    "The machine is shared with other work: a repetition that lands beside a busy neighbour runs up to",
    "half again as slow, so the mean (the figure the goals are judged on) carries that load, and the",
    "best repetition is shown beside it as the engine's cost on a quiet core. The run itself has the",
    "highest scheduling priority (niceness -20), so that other processes yield its core to it.",
    "Every figure is the mean of the repetitions of one run of `nembra_bench`, repetitions interleaved at",
    "random between the benchmarks so that a change of machine load falls on engines and peers alike;",
    "blocks of 512 stereo samples of uniform noise (amplitude 0.5) at 48 kHz, on one core. The peers are",
    "built from juce_dsp as a JUCE developer would (bench/peers/): they run under `juce::ScopedNoDenormals`",
    "as a JUCE processBlock does, our engines without it (they carry their own denormal guards).",
]


def write_results(means, context, path, paints, paint_context, before):
    paint_lines = [*paint_section(paints, paint_context, before), ""] if paints or before["figures"] else []
    lines = ["# Benchmark results", "", f"Machine: {machine_line(context)}.", "", *NOTES, "",
             "Written by `bench/run_bench.py`; do not edit by hand.", "",
             "## Ours against the nearest juce_dsp chain", "", *pair_table(means), "",
             "## Real-time goal per product", "",
             f"Goal: every mode at least {REALTIME_GOAL:.0f} x real time on one core; the 32768-bucket line at",
             f"delays below 100 ms (a bucket clock of tens of ticks per audio sample) at least {BBD_SHORT_GOAL:.0f} x.", "",
             *product_summary(means), "",
             "## The specified arithmetic alone", "",
             "Parts of an engine's specified per-sample work measured on their own, beside the whole peer chain:",
             "where such a part alone comes near the peer, parity is out of reach for the engine as specified.", "",
             *floor_table(means), "",
             "## Silent tail after loud input", "",
             f"Counted as slower only when more than {int(round((TAIL_TOLERANCE - 1) * 100))} % slower and by more than twice the",
             "standard error of the difference of the two means.", "",
             *tail_table(means), "",
             "## What the processor adds to its engine",
             "",
             "A product's whole `processBlock` (48 kHz, blocks of 512, defaults, one unlearnt controller message",
             "per block for the MIDI-learn dispatch) beside its engine alone on the same processor.", "",
             *processor_table(means), "",
             *paint_lines,
             "## Every engine benchmark", "", *all_modes_table(means), "",
             "## Every peer benchmark", "", *peer_table(means), ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def update_readme(means, context, path):
    block = [BEGIN, "", f"Measured by `bench/run_bench.py` on {machine_line(context)}.",
             "Nanoseconds per stereo sample at 48 kHz (blocks of 512), mean of repetitions; the peers are",
             "chains of juce_dsp building blocks. Every mode, the silent tails and the peers' figures:",
             "[bench/RESULTS.md](bench/RESULTS.md).", "", *pair_table(means), "", *product_summary(means), "", END]
    replace_between_markers(path, block, lambda text, joined: text.rstrip("\n") + "\n\n## Performance\n\n" + joined + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="build folder holding bench/nembra_bench")
    parser.add_argument("--repetitions", type=int, default=10)
    parser.add_argument("--min-time", type=float, default=0.15, help="seconds per repetition")
    parser.add_argument("--filter", help="--benchmark_filter for a partial run (tables show what ran)")
    parser.add_argument("--cpu", type=int, help="pin the run to this CPU")
    parser.add_argument("--nice", type=int, default=-20, help="niceness increment for the run (default -20: as root, "
                        "the run keeps its core when other work is about)")
    parser.add_argument("--from-json", help="make the tables from this JSON instead of running")
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    parser.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    parser.add_argument("--no-readme", action="store_true", help="leave README.md alone")
    parser.add_argument("--editor-paint-only", action="store_true",
                        help="run only the editor repaints and replace only their section of RESULTS.md")
    args = parser.parse_args()

    if args.editor_paint_only and not args.from_json:
        args.filter = "^" + PAINT_PREFIX
    path = args.from_json or run_benchmarks(args)
    data = load_json(path)

    if args.editor_paint_only:
        paints, paint_context = load_paints(data)
        if not paints:
            sys.exit("no editor repaint results in " + path)
        section = paint_section(paints, paint_context, load_paints_before())
        replace_paint_section(section, args.results)
        print("\n".join(section))
        return

    means, context = load_means(data)
    if not means:
        sys.exit("no aggregate results in " + path)
    paints, paint_context = load_paints(data)
    write_results(means, context, args.results, paints, paint_context, load_paints_before())
    if not args.no_readme:
        update_readme(means, context, args.readme)
    print("\n".join(pair_table(means) + [""] + product_summary(means) + [""] + tail_table(means)))


if __name__ == "__main__":
    main()
