"""The start-up sequence's sounds and the tips' voice lines, for make_sounds.py:
"Audio/StartUp" (the dial spinning up into an announcement), "Audio/move" (a dash),
"Audio/attack1" (a tap strike) and "Audio/Tip/<key>" (a plain narrator voice)."""
import json
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
TIP_MAX = 6.0        # seconds, a tip line
STARTUP_MAX = 3.2


def jobs(sox, synth, shape, mix, finish, voice, length, rate):
    def fx_startup(t, out):
        # A ratchet that speeds up, a rising whine, then the belt's voice on top.
        synth(f"{t}a.wav", 1.1, "square", "6:40", "lowpass", 1200, "tremolo", 30, 80, "fade", 0.05, 1.1, 0.1, "vol", 0.4)
        synth(f"{t}b.wav", 1.2, "sawtooth", "180:1600", "sawtooth", "182:1610", "remix", "-", "lowpass", 4000,
              "fade", 0.1, 1.2, 0.3, "vol", 0.35)
        synth(f"{t}c.wav", 0.35, "sine", "90:40", "fade", 0, 0.35, 0.3, "vol", 0.9)
        sox(f"{t}c.wav", f"{t}c2.wav", "pad", 1.1)
        voice("Start up! Sorin!")(f"{t}v", f"{t}v.ogg")
        sox(f"{t}v.ogg", "-r", rate, "-c", "1", "-b", "16", f"{t}v.wav", "pad", 1.15)
        mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c2.wav", f"{t}v.wav")
        shape(f"{t}m.wav", f"{t}r.wav", STARTUP_MAX, 0.3, "reverb", 30)
        finish(f"{t}r.wav", out)

    def fx_move(t, out):
        synth(f"{t}a.wav", 0.3, "pinknoise", "bandpass", 1800, "0.7q", "fade", "q", 0.02, 0.3, 0.2, "vol", 0.8)
        synth(f"{t}b.wav", 0.25, "sine", "1400:300", "fade", 0, 0.25, 0.2, "vol", 0.4)
        mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav")
        shape(f"{t}m.wav", f"{t}r.wav", 0.45, 0.12, "flanger", 0, 3, 0, 70, 4, "reverb", 15)
        finish(f"{t}r.wav", out, -3)

    def fx_attack(t, out):
        synth(f"{t}a.wav", 0.22, "sine", "150:45", "fade", 0, 0.22, 0.2)
        synth(f"{t}b.wav", 0.08, "whitenoise", "bandpass", 2600, "0.8q", "fade", 0, 0.08, 0.07, "vol", 0.9)
        synth(f"{t}c.wav", 0.15, "sawtooth", "2400:600", "fade", 0, 0.15, 0.12, "vol", 0.25)
        mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c.wav")
        shape(f"{t}m.wav", f"{t}r.wav", 0.4, 0.12, "overdrive", 10, "reverb", 25)
        finish(f"{t}r.wav", out)

    def tip_voice(text):
        # The guide speaks plainly: a lighter voice than the belt's, a little room, no effects.
        def make(t, out):
            subprocess.run(["espeak-ng", "-v", "en-gb", "-s", "160", "-p", "55", "-a", "160", "-g", "2",
                            "-w", f"{t}e.wav", text], check=True)
            sox(f"{t}e.wav", "-r", rate, "-c", "1", "-b", "16", f"{t}v.wav",
                "silence", 1, 0.02, "0.5%", "reverse", "silence", 1, 0.02, "0.5%", "reverse",
                "gain", -6, "highpass", 100, "equalizer", 3000, "1q", 2, "reverb", 12, "pad", 0.02, 0.05)
            shape(f"{t}v.wav", f"{t}r.wav", TIP_MAX, 0.05)
            finish(f"{t}r.wav", out, -2)
        return make

    out = {"Audio/StartUp": fx_startup, "Audio/move": fx_move, "Audio/attack1": fx_attack}
    for tip in json.load(open(os.path.join(HERE, "..", "tips.json")))["tips"]:
        out[f"Audio/Tip/{tip['key']}"] = tip_voice(tip["words"])
    return out


def limit(rel):
    """Length bound of one of these sounds, or None for a sound made elsewhere."""
    if rel.startswith("Audio/Tip/"):
        return TIP_MAX + 0.05
    if rel == "Audio/StartUp":
        return STARTUP_MAX + 0.05
    return None
