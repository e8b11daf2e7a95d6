"""Belt sounds, effect sounds and the belt's voice lines, synthesised with sox and
espeak-ng. Usage: make_sounds.py CONTENT_DIR BUILD_DIR
Every sox call runs with -R so the same sources give the same files."""
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_sounds  # noqa: E402
from jobs import parallel_jobs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = "48000"
MAX_LINE = 2.45      # seconds, voice lines
OGG_QUALITY = "2"


def sox(*args):
    subprocess.run(["sox", "-R", "-q", *[str(a) for a in args]], check=True)


EFFECTS = {"lowpass", "highpass", "bandpass", "fade", "flanger", "tremolo", "remix", "vol", "chorus", "reverb"}


def synth(out, dur, *parts):
    """A mono 48 kHz tone or noise from sox's synth, then the given effects. The
    waves are taken down 8 dB first so that filters after them have headroom."""
    parts = list(parts)
    cut = next((i for i, a in enumerate(parts) if str(a) in EFFECTS), len(parts))
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", out, "synth", dur, *parts[:cut], "gain", -8, *parts[cut:])


def length(path):
    return float(subprocess.run(["soxi", "-D", path], capture_output=True, text=True, check=True).stdout)


def shape(src, out, max_len, fade_out, *effects):
    """Effects with room for their tails to ring out, the silence after them dropped,
    then cut to at most max_len seconds with a fade over the last fade_out."""
    sox(src, f"{src}.fx.wav", "pad", 0, 0.3, *effects, "reverse", "silence", 1, 0.005, "-55d", "reverse")
    n = min(max_len, length(f"{src}.fx.wav"))
    sox(f"{src}.fx.wav", out, "trim", 0, n, "fade", 0, n, min(fade_out, n / 2))


def mix(out, *ins):
    sox("-m", *ins, out)


def finish(src, out, peak_db=-1.5):
    """Normalise and encode to Ogg Vorbis."""
    os.makedirs(os.path.dirname(out), exist_ok=True)
    sox(src, "-r", RATE, "-c", "1", "-C", OGG_QUALITY, out, "gain", "-n", peak_db)


# ----------------------------------------------------------------------------- belt and effect sounds

def fx_open(t, out):
    synth(f"{t}a.wav", 0.06, "brownnoise", "lowpass", 1800, "fade", 0, 0.06, 0.05)
    synth(f"{t}b.wav", 0.42, "sawtooth", "220:1400", "fade", 0.01, 0.42, 0.25, "flanger", 0, 3, 0, 60, 1.2, "vol", 0.45)
    synth(f"{t}c.wav", 0.18, "sine", 62, "fade", 0, 0.18, 0.16, "vol", 0.9)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.04)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav", f"{t}c.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.6, 0.15, "reverb", 30, 50, 60)
    finish(f"{t}r.wav", out)


def fx_set(t, out):
    synth(f"{t}a.wav", 0.04, "whitenoise", "highpass", 900, "fade", 0, 0.04, 0.03)
    sox(f"{t}a.wav", f"{t}a2.wav", "pad", 0.09)
    synth(f"{t}c.wav", 0.55, "sine", 660, "sine", 990, "remix", "-", "fade", 0.005, 0.55, 0.5, "vol", 0.5)
    sox(f"{t}c.wav", f"{t}c2.wav", "pad", 0.12)
    synth(f"{t}d.wav", 0.14, "square", 110, "lowpass", 500, "fade", 0, 0.14, 0.12, "vol", 0.5)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}a2.wav", f"{t}c2.wav", f"{t}d.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.75, 0.2, "chorus", 0.7, 0.9, 50, 0.4, 0.25, 2, "-t", "reverb", 35)
    finish(f"{t}r.wav", out)


def fx_choose(t, out):
    synth(f"{t}a.wav", 0.07, "square", 880, "fade", 0, 0.07, 0.02, "vol", 0.5)
    synth(f"{t}b.wav", 0.1, "square", 1320, "fade", 0, 0.1, 0.08, "vol", 0.5)
    sox(f"{t}a.wav", f"{t}b.wav", f"{t}m.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.22, 0.05, "lowpass", 5000, "reverb", 15, "pad", 0, 0.08)
    finish(f"{t}r.wav", out, -3)


def fx_fan(t, out):
    synth(f"{t}a.wav", 0.24, "pinknoise", "bandpass", 2500, "1.5q", "fade", "q", 0.08, 0.24, 0.15)
    synth(f"{t}b.wav", 0.02, "whitenoise", "highpass", 3000, "fade", 0, 0.02, 0.015)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.1)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.26, 0.03, "flanger", 0, 2, 0, 80, 3)
    finish(f"{t}r.wav", out, -3)


def fx_insert(t, out):
    synth(f"{t}a.wav", 0.05, "brownnoise", "lowpass", 2500, "fade", 0, 0.05, 0.04)
    synth(f"{t}b.wav", 0.09, "square", 1200, "fade", 0, 0.09, 0.02, "vol", 0.35)
    synth(f"{t}c.wav", 0.16, "square", 1600, "fade", 0, 0.16, 0.1, "vol", 0.35)
    sox(f"{t}b.wav", f"{t}c.wav", f"{t}bc.wav")
    sox(f"{t}bc.wav", f"{t}bc2.wav", "pad", 0.08)
    synth(f"{t}d.wav", 0.3, "sine", "90:45", "fade", 0, 0.3, 0.25, "vol", 0.8)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}bc2.wav", f"{t}d.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.6, 0.2, "lowpass", 6000, "reverb", 25)
    finish(f"{t}r.wav", out)


def fx_fly(t, out):
    synth(f"{t}a.wav", 0.5, "pinknoise", "highpass", 1200, "fade", "q", 0.1, 0.5, 0.3, "vol", 0.6)
    synth(f"{t}b.wav", 0.45, "sine", "400:2200", "fade", 0.02, 0.45, 0.3, "vol", 0.5)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.55, 0.15, "flanger", 0, 4, 0, 70, 2, "reverb", 20)
    finish(f"{t}r.wav", out)


def fx_jiechu(t, out):
    synth(f"{t}a.wav", 1.0, "sawtooth", "900:70", "tremolo", 14, 60, "lowpass", 2500, "fade", 0, 1.0, 0.5, "vol", 0.6)
    synth(f"{t}b.wav", 0.06, "brownnoise", "lowpass", 1500, "fade", 0, 0.06, 0.05)
    synth(f"{t}c.wav", 0.5, "sine", "180:60", "fade", 0, 0.5, 0.4, "vol", 0.7)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 1.15, 0.3, "chorus", 0.6, 0.9, 55, 0.4, 0.3, 2, "-s", "reverb", 30)
    finish(f"{t}r.wav", out)


def fx_wait(t, out):
    synth(f"{t}a.wav", 0.12, "sine", 1046, "sine", 1568, "remix", "-", "fade", 0.005, 0.12, 0.06, "vol", 0.45)
    shape(f"{t}a.wav", f"{t}r.wav", 0.32, 0.1, "echo", 0.8, 0.6, 90, 0.35, "reverb", 20)
    finish(f"{t}r.wav", out, -4)


def fx_skill(t, out):
    synth(f"{t}a.wav", 0.12, "whitenoise", "lowpass", 4000, "fade", 0, 0.12, 0.1)
    synth(f"{t}b.wav", 1.0, "sawtooth", "120:900", "sawtooth", "121:905", "remix", "-", "lowpass", 3000,
          "fade", 0.02, 1.0, 0.6, "vol", 0.45)
    synth(f"{t}c.wav", 0.5, "sine", "70:40", "fade", 0, 0.5, 0.4, "vol", 0.9)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 1.2, 0.35, "flanger", 0, 3, 0, 70, 0.8, "chorus", 0.6, 0.9, 50, 0.4, 0.25, 2, "-t",
          "reverb", 45)
    finish(f"{t}r.wav", out)


def fx_hit(n):
    """Numbered clock-up hits: a punch whose crack rises a little with every number."""
    def make(t, out):
        synth(f"{t}a.wav", 0.2, "sine", f"{120 + 12 * n}:{45 + 5 * n}", "fade", 0, 0.2, 0.18)
        synth(f"{t}b.wav", 0.07, "whitenoise", "bandpass", 1500 + 350 * n, "0.8q", "fade", 0, 0.07, 0.06, "vol", 0.8)
        synth(f"{t}c.wav", 0.12, "square", 300 + 80 * n, "fade", 0, 0.12, 0.1, "vol", 0.2)
        mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c.wav")
        shape(f"{t}m.wav", f"{t}r.wav", 0.35, 0.12, "overdrive", 8, "reverb", 20)
        finish(f"{t}r.wav", out)
    return make


# ----------------------------------------------------------------------------- voice

def voice(text, deep=True):
    """The belt's voice: espeak-ng, lowered, doubled with chorus and a flanger, a short
    synth hit underneath and a small room."""
    def make(t, out):
        speed = 150
        while True:
            subprocess.run(["espeak-ng", "-v", "en-us", "-s", str(speed), "-p", "30", "-a", "180", "-g", "1",
                            "-w", f"{t}e.wav", text], check=True)
            sox(f"{t}e.wav", "-r", RATE, "-c", "1", "-b", "16", f"{t}v.wav",
                "silence", 1, 0.02, "0.5%", "reverse", "silence", 1, 0.02, "0.5%", "reverse",
                "gain", -9, "pitch", -320 if deep else -120, "highpass", 90, "equalizer", 2500, "1q", 4,
                "chorus", 0.6, 0.9, 40, 0.35, 0.3, 2.5, "-t", "flanger", 0, 1.5, 0, 50, 0.6,
                "overdrive", 4, 20, "reverb", 28, 50, 55, "pad", 0.03, 0.05)
            if length(f"{t}v.wav") <= MAX_LINE or speed >= 260:
                break
            speed += 15
        # the hit: a low square thump and a bright zap that lead into the first word
        synth(f"{t}h1.wav", 0.28, "square", "110:55", "lowpass", 900, "fade", 0, 0.28, 0.24, "vol", 0.35)
        synth(f"{t}h2.wav", 0.12, "sawtooth", "1800:400", "fade", 0, 0.12, 0.1, "vol", 0.18)
        mix(f"{t}h.wav", f"{t}h1.wav", f"{t}h2.wav")
        mix(f"{t}m.wav", "-v", 0.8, f"{t}h.wav", "-v", 1.0, f"{t}v.wav")
        shape(f"{t}m.wav", f"{t}r.wav", MAX_LINE, 0.08)
        finish(f"{t}r.wav", out)
    return make


# ----------------------------------------------------------------------------- the list

def jobs_from_roster(roster):
    jobs = {
        "Audio/VantorDriver/open": fx_open, "Audio/VantorDriver/set": fx_set,
        "Audio/VantorDriver/choose": fx_choose, "Audio/VantorDriver/fan": fx_fan,
        "Audio/VantorDriver/Insert": fx_insert, "Audio/VantorDriver/fly": fx_fly,
        "Audio/VantorDriver/jiechu": fx_jiechu, "Audio/VantorDriver/wait": fx_wait,
        "Audio/skill": fx_skill,
        "Audio/HyperClockUp": voice("Hyper accel!"), "Audio/HyperClockOver": voice("Hyper accel, over."),
    }
    for n in range(1, 7):
        jobs[f"Audio/ClockUp/c{n}"] = fx_hit(n)
    # ---- the completion device (device_sounds.py)
    import device_sounds
    jobs.update(device_sounds.jobs())
    # ---- end of the completion device
    for ctype, info in roster["cardTypes"].items():
        jobs[f"Audio/VantorDriver/{ctype}"] = voice(info["voice"])
    for card in roster["cards"]:
        for key, line in card["voice"].items():
            jobs[f"Audio/Card/{card['name']}/{key}"] = voice(line)
        for audio_name, lines in card.get("extraVoice", {}).items():
            for key, line in lines.items():
                jobs[f"Audio/Card/{audio_name}/{key}"] = voice(line)
    # ---- start-up sequence and tips ----
    jobs.update(startup_sounds.jobs(sox, synth, shape, mix, finish, voice, length, RATE))
    # ---- end of start-up sequence and tips ----
    return jobs


def stat(path):
    r = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    def grab(label):
        m = re.search(label + r"\s*:\s*([-0-9.e+]+)", r)
        return float(m.group(1)) if m else float("nan")
    return {"length": grab(r"Length \(seconds\)"), "rms": grab(r"RMS\s+amplitude"),
            "peak": max(abs(grab(r"Maximum amplitude")), abs(grab(r"Minimum amplitude")))}


def remove_previous(content):
    """Deletes the sounds the last run made (as listed in sound-stats.tsv), leaving any
    other file under Audio/ alone."""
    old = os.path.join(HERE, "..", "sound-stats.tsv")
    if not os.path.exists(old):
        return
    for ln in open(old):
        if ln.startswith("Audio/"):
            p = os.path.join(content, ln.split("\t")[0] + ".ogg")
            if os.path.exists(p):
                os.remove(p)
    root = os.path.join(content, "Audio")
    for dp, dns, fns in sorted(os.walk(root, topdown=False)):
        if dp != root and not os.listdir(dp):
            os.rmdir(dp)


def main():
    content, build = sys.argv[1], sys.argv[2]
    roster = json.load(open(os.path.join(HERE, "..", "roster.json")))
    jobs = jobs_from_roster(roster)
    audio_root = os.path.join(content, "Audio")
    remove_previous(content)
    os.makedirs(build, exist_ok=True)

    def run(item):
        rel, make = item
        tmp = os.path.join(build, rel.replace("/", "_") + "_")
        out = os.path.join(content, rel + ".ogg")
        make(tmp, out)
        return rel, stat(out)

    with ThreadPoolExecutor(max_workers=parallel_jobs()) as pool:
        results = sorted(pool.map(run, sorted(jobs.items())))
    lines = ["# path\tlength_s\trms\tpeak  (sox FILE -n stat of the encoded file)"]
    bad = []
    for rel, s in results:
        lines.append(f"{rel}\t{s['length']:.3f}\t{s['rms']:.3f}\t{s['peak']:.3f}")
        limit = MAX_LINE + 0.05 if ("/Card/" in rel or rel.startswith("Audio/Hyper") or rel.split("/")[-1].isupper()
                                    or rel.startswith("Audio/Zentab/")) else 1.5
        limit = startup_sounds.limit(rel) or limit
        if s["peak"] >= 0.98 or s["length"] > limit or s["length"] < 0.2:
            bad.append(f"{rel}: length {s['length']:.3f} s, peak {s['peak']:.3f}")
    with open(os.path.join(HERE, "..", "sound-stats.tsv"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    total = sum(os.path.getsize(os.path.join(content, rel + ".ogg")) for rel, _ in results)
    print(f"make-sounds: {len(results)} sounds under {audio_root}, {total / 1024:.0f} KiB")
    if bad:
        print("make-sounds: out of bounds:\n  " + "\n  ".join(bad), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
