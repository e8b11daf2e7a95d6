"""The music panel's background tracks, composed here by a small sequencer and
rendered with sox. Usage: make_music.py CONTENT_DIR BUILD_DIR

Each track is a chord progression with bass, arpeggio, a melody drawn from the
scale by a seeded random walk, and drums. Every voice is one sox command whose
notes are effect chains joined by ':' (sox plays them one after another), so
note lengths are exact sample counts. The track is a whole number of bars; the
reverb tail that rings past the end is mixed back onto the start, so the track
loops without a seam. Every sox call runs with -R: the same sources give the
same files, Ogg serial number included."""
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jobs import parallel_jobs  # noqa: E402

RATE = 48000
OGG_QUALITY = "2"
FOLDER = "Audio/Music"

# scale steps from the root
MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
DORIAN = [0, 2, 3, 5, 7, 9, 10]

# name, bpm, root (MIDI), scale, chords (scale degrees, one per bar, repeated), bars, seed, sounds
TRACKS = [
    {"name": "Morning Patrol", "bpm": 120, "root": 60, "scale": MAJOR, "chords": [0, 4, 5, 3], "bars": 16, "seed": 3,
     "lead": "triangle", "arp": "pluck", "bass": "square", "drums": "straight"},
    {"name": "Neon Drive", "bpm": 128, "root": 57, "scale": MINOR, "chords": [0, 5, 2, 6], "bars": 20, "seed": 5,
     "lead": "square", "arp": "sawtooth", "bass": "sawtooth", "drums": "four"},
    {"name": "Starlit Watch", "bpm": 80, "root": 62, "scale": DORIAN, "chords": [0, 3, 0, 4, 5, 3], "bars": 12, "seed": 7,
     "lead": "sine", "arp": "pluck", "bass": "sine", "drums": "soft"},
    {"name": "Final Stand", "bpm": 96, "root": 55, "scale": MINOR, "chords": [0, 0, 5, 6, 3, 4, 0, 4], "bars": 16,
     "seed": 11, "lead": "sawtooth", "arp": "square", "bass": "square", "drums": "march"},
]


def sox(*args):
    subprocess.run(["sox", "-R", "-V1", *[str(a) for a in args]], check=True)


def hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def note_chain(samples, wave, midi, gain, effects=()):
    """One note: a tone with short attack and release, exactly `samples` long."""
    d = samples / RATE
    if midi is None:
        return ["synth", f"{samples}s", "sine", 1, "vol", 0]
    release = min(0.08, d * 0.45)
    return ["synth", f"{samples}s", wave, f"{hz(midi):.3f}", "gain", gain, *effects,
            "fade", "t", 0.006, f"{samples}s", release]


def render_voice(out, notes):
    """notes: list of sox chains; rendered back to back into one mono file."""
    args = ["-n", "-r", RATE, "-c", 1, "-b", 16, out]
    for i, chain in enumerate(notes):
        if i:
            args.append(":")
        args += chain
    sox(*args)


def chord_tones(t, degree):
    sc, root = t["scale"], t["root"]
    return [root + sc[(degree + k) % 7] + 12 * ((degree + k) // 7) for k in (0, 2, 4)]


def compose(t, tmp):
    rnd = random.Random(t["seed"])
    eighth = round(RATE * 30 / t["bpm"])  # samples
    bar = eighth * 8
    total = bar * t["bars"]
    chords = [t["chords"][b % len(t["chords"])] for b in range(t["bars"])]

    bass, arp, lead, kick, snare, hat = [], [], [], [], [], []
    # scale notes of the melody's range, an octave above the root
    scale_notes = [t["root"] + 12 + s + 12 * o for o in (0, 1) for s in t["scale"]]
    pos = rnd.randrange(len(scale_notes) // 2, len(scale_notes) // 2 + 3)
    for b, deg in enumerate(chords):
        tones = chord_tones(t, deg)
        # bass: root on each beat, the fifth on the last beat of odd bars
        for beat in range(4):
            m = tones[0] - 24 if not (beat == 3 and b % 2) else tones[2] - 24
            bass.append(note_chain(eighth * 2, t["bass"], m, -14, ["lowpass", 700]))
        # arpeggio: up and down the chord in eighths
        order = [0, 1, 2, 1, 0, 1, 2, 1] if b % 2 == 0 else [0, 2, 1, 2, 0, 2, 1, 2]
        for k in order:
            arp.append(note_chain(eighth, t["arp"], tones[k] + 12, -20, ["lowpass", 3000]))
        # melody: quarter and half notes walking the scale, ending each phrase on a chord tone
        left = 8
        while left > 0:
            d = rnd.choice([2, 2, 4]) if left >= 4 else left
            d = min(d, left)
            if rnd.random() < 0.15 and left < 8:
                lead.append(note_chain(eighth * d, t["lead"], None, 0))
            else:
                pos = max(0, min(len(scale_notes) - 1, pos + rnd.choice([-2, -1, -1, 1, 1, 2])))
                m = scale_notes[pos]
                if left == d:  # last note of the bar: pull to the nearest chord tone
                    m = min((c + 12 * o for c in tones for o in (1, 2)), key=lambda c: abs(c - m))
                lead.append(note_chain(eighth * d, t["lead"], m, -17, ["lowpass", 2400, "tremolo", 5, 20]))
            left -= d
        # drums, one slot per eighth
        style = t["drums"]
        for e in range(8):
            k = (style == "four" and e % 2 == 0) or (style in ("straight", "march") and e in (0, 4)) or \
                (style == "soft" and e == 0) or (style == "march" and e == 7)
            s = e in (2, 6) if style != "soft" else e == 4
            h = style != "soft" or e % 2 == 0
            kick.append(["synth", f"{eighth}s", "sine", "150:45", "gain", -6, "fade", "q", 0.002, f"{eighth}s",
                         eighth / RATE * 0.8] if k else ["synth", f"{eighth}s", "sine", 1, "vol", 0])
            snare.append(["synth", f"{eighth}s", "noise", "gain", -9, "bandpass", 1800, 1.2, "fade", "q", 0.001,
                          f"{eighth}s", eighth / RATE * 0.85] if s else ["synth", f"{eighth}s", "sine", 1, "vol", 0])
            hat.append(["synth", f"{eighth}s", "noise", "gain", -22 if e % 2 else -18, "highpass", 7000, "fade", "q",
                        0.001, f"{eighth}s", eighth / RATE * 0.9] if h else ["synth", f"{eighth}s", "sine", 1, "vol", 0])
    parts = []
    for nm, notes in (("bass", bass), ("arp", arp), ("lead", lead), ("kick", kick), ("snare", snare), ("hat", hat)):
        f = os.path.join(tmp, f"{nm}.wav")
        render_voice(f, notes)
        # exactly the track's length, whatever rounding the chains did
        sox(f, f + ".fit.wav", "pad", "0", "1.0", "trim", 0, f"{total}s")
        parts.append(f + ".fit.wav")
    return parts, total


def make_track(t, content, build):
    tmp = os.path.join(build, t["name"].replace(" ", "_"))
    os.makedirs(tmp, exist_ok=True)
    parts, total = compose(t, tmp)
    mix = os.path.join(tmp, "mix.wav")
    sox("-m", *parts, mix)
    # Room: the reverb's tail past the end is folded back onto the start.
    wet = os.path.join(tmp, "wet.wav")
    sox(mix, wet, "gain", -3, "pad", "0", "3.0", "reverb", 35, 50, 70, "highpass", 40)
    body = os.path.join(tmp, "body.wav")
    tail = os.path.join(tmp, "tail.wav")
    sox(wet, body, "trim", 0, f"{total}s")
    sox(wet, tail, "trim", f"{total}s")
    looped = os.path.join(tmp, "looped.wav")
    sox("-m", body, tail, looped, "trim", 0, f"{total}s")
    out = os.path.join(content, FOLDER, t["name"] + ".ogg")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    sox(looped, "-r", RATE, "-c", 1, "-C", OGG_QUALITY, out, "gain", "-n", -2)
    return FOLDER + "/" + t["name"], total / RATE


def main():
    content, build = sys.argv[1], sys.argv[2]
    # Each track has its own seed and scratch folder, so they render side by side.
    with ThreadPoolExecutor(max_workers=parallel_jobs()) as pool:
        made = list(pool.map(lambda t: make_track(t, content, build), TRACKS))
    for path, seconds in made:
        assert 30 <= seconds <= 90, (path, seconds)
        print(f"make-music: {path} {seconds:.2f} s")


if __name__ == "__main__":
    main()
