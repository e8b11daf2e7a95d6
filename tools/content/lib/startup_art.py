"""Pictures of the start-up sequence, the tips and the small effects: the start-up dial,
the tips and close buttons, the rider-5 door and its logo, and the stepping runway strip."""
import math

import emblems
from svgkit import f, pts, poly, path, circle, rect, line, text, lin_grad, rad_grad, blur, light, dark

SORIN = {"primary": "#3FA9F5", "secondary": "#F4F8FC", "accent": "#FF4D6D"}
ULVANE = {"primary": "#7B2FF7", "secondary": "#2B1055", "accent": "#B8FF3C", "trim": "#D9C7FF"}


def startup_dial():
    """The rider-4 start-up dial: a knurled ring, a glowing face with the rider's star and
    a "START UP" band, so it reads as something to press (180 x 180)."""
    w = h = 180
    c = w / 2
    p = SORIN["primary"]
    defs = rad_grad("sdFace", [(0, light(p, 0.55)), (0.7, p), (1, dark(p, 0.45))], fx=0.4, fy=0.35) + \
        lin_grad("sdRing", [(0, "#e9eef5"), (0.5, "#8792a3"), (1, "#3b4352")]) + blur("sdGlow", 5)
    g = circle(c, c, 86, p, sw=0, extra='opacity="0.55" filter="url(#sdGlow)"')
    g += circle(c, c, 80, "url(#sdRing)", sw=6)
    for i in range(36):  # the knurls
        a = math.radians(i * 10)
        g += line(c + 70 * math.cos(a), c + 70 * math.sin(a), c + 79 * math.cos(a), c + 79 * math.sin(a), "#2a303b", 3)
    g += circle(c, c, 62, "url(#sdFace)", sw=5)
    g += emblems.place("star", c, c - 6, 74, SORIN["secondary"], ink=4, second=SORIN["accent"])
    g += rect(c - 50, c + 30, 100, 24, "#141a24", sw=3, rx=10)
    g += text(c, c + 48, "START UP", 17, SORIN["secondary"])
    g += path(f"M{c - 46},{c - 40} A62,62 0 0,1 {c + 20},{c - 60}", "none", sw=0,
              extra='stroke="#ffffff" stroke-width="5" opacity="0.5"')
    return defs, g, (w, h)


def _round_button(col, icon, gid):
    defs = rad_grad(gid, [(0, light(col, 0.35)), (0.8, col), (1, dark(col, 0.35))], fx=0.4, fy=0.3)
    g = circle(70, 70, 62, f"url(#{gid})", sw=7)
    g += path("M28,50 A46,46 0 0,1 100,28", "none", sw=0, extra='stroke="#ffffff" stroke-width="6" opacity="0.5"')
    return defs, g + icon, (140, 140)


def tips_button():
    """A speech bubble with a question mark (140 x 140)."""
    bubble = path("M36,44 h68 a10,10 0 0 1 10,10 v34 a10,10 0 0 1 -10,10 h-38 l-18,16 v-16 h-12 "
                  "a10,10 0 0 1 -10,-10 v-34 a10,10 0 0 1 10,-10 z", "#ffffff", sw=5)
    mark = text(70, 90, "?", 44, "#6D28D9")
    return _round_button("#8B5CF6", bubble + mark, "tipB")


def close_button():
    """A small round cross (140 x 140, shown at half size)."""
    x = line(48, 48, 92, 92, "#ffffff", 14) + line(92, 48, 48, 92, "#ffffff", 14)
    return _round_button("#E2445C", x, "clB")


def ulvane_door():
    """The rider-5 door: a tall arched gate of night-violet panels with glowing seams (300 x 520)."""
    w, h = 300, 520
    p, s, a = ULVANE["primary"], ULVANE["secondary"], ULVANE["accent"]
    defs = lin_grad("udPanel", [(0, light(s, 0.15)), (1, dark(s, 0.5))]) + \
        lin_grad("udFrame", [(0, ULVANE["trim"]), (0.5, p), (1, dark(p, 0.5))], 0, 0, 1, 0) + blur("udGlow", 6)
    arch = f"M30,{h - 20} V150 A120,120 0 0 1 270,150 V{h - 20} Z"
    g = path(arch, p, sw=0, extra='opacity="0.7" filter="url(#udGlow)"')
    g += path(arch, "url(#udFrame)", sw=7)
    inner = f"M58,{h - 34} V158 A92,92 0 0 1 242,158 V{h - 34} Z"
    g += path(inner, "url(#udPanel)", sw=5)
    g += line(150, 70, 150, h - 34, a, 5, 'opacity="0.9"')
    for y in range(200, h - 40, 70):
        g += line(66, y, 234, y, a, 2, 'opacity="0.45"')
    for sx in (1, -1):
        cx = 150 + sx * 60
        g += circle(cx, 330, 12, a, sw=4)
    return defs, g, (w, h)


def ulvane_logo():
    """The rider-5 fang mark in a crescent, drawn above the door (220 x 220)."""
    w = h = 220
    p, a = ULVANE["primary"], ULVANE["accent"]
    defs = rad_grad("ulDisc", [(0, light(p, 0.4)), (1, dark(p, 0.4))]) + blur("ulGlow", 7)
    g = circle(110, 110, 100, a, sw=0, extra='opacity="0.5" filter="url(#ulGlow)"')
    g += circle(110, 110, 92, "url(#ulDisc)", sw=7)
    g += path("M150,36 A80,80 0 1 0 150,184 A64,64 0 1 1 150,36 Z", ULVANE["trim"], sw=4)
    g += emblems.place("fang", 118, 110, 100, a, ink=5, second=ULVANE["secondary"])
    return defs, g, (w, h)


def runway_steps():
    """One tile of the runway under the character: chevrons pointing right with a faint
    rail; it repeats along x, so its width is a whole number of chevrons (256 x 48)."""
    w, h = 256, 48
    g = rect(0, 20, w, 8, "#2EE6D6", sw=0, extra='opacity="0.25"')
    for i in range(4):
        x = i * 64 + 14
        g += poly([(x, 6), (x + 18, 6), (x + 38, 24), (x + 18, 42), (x, 42), (x + 20, 24)], "#2EE6D6", sw=0,
                  extra='opacity="0.85"')
    return "", g, (w, h)


# Picture path -> (drawing, trimmed about its centre)
PICTURES = {
    "Image/UI/StartUp": (startup_dial, True),
    "Image/UI/Tips": (tips_button, True),
    "Image/UI/Close": (close_button, True),
    "Image/Effect/UlvaneDoor": (ulvane_door, True),
    "Image/Effect/UlvaneLogo": (ulvane_logo, True),
    "Image/Effect/Steps": (runway_steps, False),
}
