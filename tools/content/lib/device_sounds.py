"""The completion device's sounds: its button and light effects, the rider names it
speaks, the final-attack announcements and the super roll call. Used by make_sounds.py."""
from make_sounds import synth, sox, mix, shape, finish, voice

BUTTONS = ["ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra", "vantor"]


def fx_c(t, out):
    synth(f"{t}a.wav", 0.06, "square", 1480, "fade", 0, 0.06, 0.02, "vol", 0.5)
    synth(f"{t}b.wav", 0.09, "square", 988, "fade", 0, 0.09, 0.07, "vol", 0.5)
    sox(f"{t}a.wav", f"{t}b.wav", f"{t}m.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.3, 0.06, "lowpass", 6000, "reverb", 12)
    finish(f"{t}r.wav", out, -3)


def fx_superpress(t, out):
    synth(f"{t}a.wav", 0.45, "sine", 1318, "sine", 1976, "remix", "-", "fade", 0.004, 0.45, 0.4, "vol", 0.5)
    synth(f"{t}b.wav", 0.3, "pinknoise", "highpass", 6000, "fade", 0, 0.3, 0.28, "vol", 0.25)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.6, 0.2, "chorus", 0.6, 0.9, 45, 0.4, 0.3, 2, "-t", "reverb", 30)
    finish(f"{t}r.wav", out, -3)


def fx_start(rise, length):
    def make(t, out):
        synth(f"{t}a.wav", length, "sawtooth", f"{rise[0]}:{rise[1]}", "sawtooth", f"{rise[0] + 2}:{rise[1] + 6}",
              "remix", "-", "lowpass", 3500, "fade", 0.05, length, 0.3, "vol", 0.45)
        synth(f"{t}b.wav", 0.3, "sine", "60:90", "fade", 0, 0.3, 0.25, "vol", 0.8)
        mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav")
        shape(f"{t}m.wav", f"{t}r.wav", length + 0.2, 0.25, "flanger", 0, 2, 0, 60, 1.5, "reverb", 35)
        finish(f"{t}r.wav", out)
    return make


def fx_wait(t, out):
    synth(f"{t}a.wav", 0.07, "square", 784, "fade", 0, 0.07, 0.05, "vol", 0.4)
    synth(f"{t}b.wav", 0.07, "square", 587, "fade", 0, 0.07, 0.05, "vol", 0.4)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.3)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.7, 0.1, "echo", 0.8, 0.5, 120, 0.3, "reverb", 15)
    finish(f"{t}r.wav", out, -4)


def fx_init(t, out):
    synth(f"{t}a.wav", 0.9, "pinknoise", "bandpass", 900, "0.7q", "fade", "q", 0.3, 0.9, 0.4, "vol", 0.7)
    synth(f"{t}b.wav", 0.7, "sine", "55:35", "fade", 0, 0.7, 0.6)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.35)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 1.4, 0.4, "overdrive", 6, "reverb", 40)
    finish(f"{t}r.wav", out)


def fx_ding(freq, length, peak):
    def make(t, out):
        synth(f"{t}a.wav", length, "sine", freq, "sine", freq * 1.5, "sine", freq * 2, "remix", "-",
              "fade", 0.003, length, length * 0.9, "vol", 0.5)
        shape(f"{t}a.wav", f"{t}r.wav", length + 0.2, 0.15, "chorus", 0.6, 0.9, 40, 0.4, 0.3, 2, "-s",
              "reverb", 40)
        finish(f"{t}r.wav", out, peak)
    return make


def fx_enter(t, out):
    synth(f"{t}a.wav", 0.04, "brownnoise", "lowpass", 3000, "fade", 0, 0.04, 0.03)
    synth(f"{t}b.wav", 0.18, "square", "300:900", "fade", 0, 0.18, 0.1, "vol", 0.3)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.05)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.4, 0.1, "reverb", 20)
    finish(f"{t}r.wav", out)


def fx_insertcard(t, out):
    synth(f"{t}a.wav", 0.25, "pinknoise", "bandpass", 3000, "1q", "fade", "q", 0.05, 0.25, 0.1, "vol", 0.7)
    synth(f"{t}b.wav", 0.12, "square", 2093, "fade", 0, 0.12, 0.08, "vol", 0.3)
    sox(f"{t}b.wav", f"{t}b2.wav", "pad", 0.22)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b2.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 0.5, 0.1, "reverb", 15)
    finish(f"{t}r.wav", out, -4)


def fx_inbelt(t, out):
    synth(f"{t}a.wav", 0.08, "brownnoise", "lowpass", 1200, "fade", 0, 0.08, 0.07)
    synth(f"{t}b.wav", 0.9, "sawtooth", "80:640", "lowpass", 2500, "fade", 0.02, 0.9, 0.4, "vol", 0.5)
    synth(f"{t}c.wav", 0.35, "sine", "70:40", "fade", 0, 0.35, 0.3, "vol", 0.9)
    mix(f"{t}m.wav", f"{t}a.wav", f"{t}b.wav", f"{t}c.wav")
    shape(f"{t}m.wav", f"{t}r.wav", 1.2, 0.3, "chorus", 0.6, 0.9, 50, 0.4, 0.25, 2, "-t", "reverb", 35)
    finish(f"{t}r.wav", out)


def jobs():
    z = "Audio/Zentab/"
    out = {
        z + "c": fx_c, z + "superpress": fx_superpress,
        z + "start": fx_start((90, 1200), 1.1), z + "starts": fx_start((140, 700), 0.6),
        z + "wait": fx_wait, z + "init": fx_init,
        z + "flashlogo1": fx_ding(1175, 0.25, -4), z + "flashlogoEnd": fx_ding(587, 1.1, -2),
        z + "enter": fx_enter, z + "insertcard": fx_insertcard, z + "inbelt": fx_inbelt,
    }
    for path_, (words, deep) in lines().items():
        out[path_] = voice(words, deep=deep)
    return out


def lines():
    """The device's spoken lines: sound path -> (words, deep voice). make-prefabs
    gives the same words to the captions."""
    z = "Audio/Zentab/"
    out = {z + "henshin": ("Complete!", True), z + "henshinsuper": ("Super complete!", True),
           z + "orvekrider": ("Orvek rider!", True)}
    for b in BUTTONS:
        name = b.capitalize()
        out[z + b] = (name + "!", False)
        out[z + "Final/" + b] = ("Final attack: " + name + "!", True)
        # Called out every 0.5 s in the super roll call: the name alone, in the deep voice.
        out[z + "Super/" + b] = (name + "!", True)
    return out
