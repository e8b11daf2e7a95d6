"""The completion device: a hand-held slab with a card window on top, nine round
rider buttons in three rows, a wide hero button between the small F and C keys;
each button's light is its own picture (laid over the button and faded in), and the
device takes its own card. Also the device's light effects, the completed form's
background and burst, and the three controls that show, dock and put away the
device. All drawn at 100 px per world unit; pivot at the centre."""
import math

import emblems
from svgkit import INK, circle, dark, light, lin_grad, rad_grad, rect, blur, text, mix, path, poly

# The face is a grid of CELL-px squares, three across and four down, under a band of
# the same height that holds the card window: each button owns one cell, so docked at
# a little over half size every button still has a fingertip's square of its own, and
# the band above the buttons is where the device is taken to be pushed.
CELL = 220
W, H = 3 * CELL, 5 * CELL
CX, CY = W / 2, H / 2
RIDERS = ["ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra"]
# Three rows (0, 1, 2), (4, 6, 8), (3, 5, 7), so the light shows run down columns and across rows.
ROWS = [(0, 1, 2), (4, 6, 8), (3, 5, 7)]
COLS_X = (CELL / 2, CELL * 1.5, CELL * 2.5)
ROWS_Y = (CELL * 1.5, CELL * 2.5, CELL * 3.5)
R = 66
HERO = (CX, CELL * 4.5, 196, 96)      # centre x, centre y, width, height
KEYS = {"F": (COLS_X[0], CELL * 4.5), "C": (COLS_X[2], CELL * 4.5)}
KEY_R = 50
WINDOW = (150, 34, 360, 122)      # x, y, w, h of the card window
GRAB = (0, CELL)                  # top and bottom (px) of the band taken to push the device
TEAL = "#14B8A6"
GOLD = "#FFD23F"


def button_centre(name):
    if name in RIDERS:
        i = RIDERS.index(name)
        for r, row in enumerate(ROWS):
            if i in row:
                return COLS_X[row.index(i)], ROWS_Y[r]
    if name == "vantor":
        return HERO[0], HERO[1]
    return KEYS[name]


def offset(name):
    """A button's place relative to the device's pivot, in world units (y up)."""
    x, y = button_centre(name)
    return [round((x - CX) / 100, 4), round((CY - y) / 100, 4)]


def _rider_face(name, chars, lit):
    c = chars[name.capitalize()]["colours"]
    look = chars[name.capitalize()]["look"]
    x, y = button_centre(name)
    fill = c["primary"] if lit else dark(c["primary"], 0.55)
    rim = light(c["primary"], 0.4) if lit else dark(c["primary"], 0.3)
    body = circle(x, y, R, fill, INK, 8) + circle(x, y, R - 12, "none", rim, 5)
    body += emblems.place(look["emblem"], x, y, 74, c["accent"] if lit else dark(c["accent"], 0.5), ink=4,
                          colours=c)
    return body


def body(chars):
    defs = lin_grad("zb", [(0, "#2A3140"), (0.5, "#1E2430"), (1, "#161B24")]) + \
        lin_grad("zw", [(0, "#0B1218"), (1, "#1A2A33")])
    b = rect(12, 12, W - 24, H - 24, "url(#zb)", INK, 10, rx=80)
    b += rect(30, 30, W - 60, H - 60, "none", TEAL, 6, rx=66)
    x, y, w, h = WINDOW
    b += rect(x, y, w, h, "url(#zw)", INK, 8, rx=20)
    b += rect(x + 14, y + h - 30, w - 28, 14, "#05080B", "none", 0, rx=7)  # the card slot
    b += text(CX, 202, "ZENTAB", 34, GOLD, stroke=INK, sw=6)
    for name in RIDERS:
        b += _rider_face(name, chars, False)
    hx, hy, hw, hh = HERO
    b += rect(hx - hw / 2, hy - hh / 2, hw, hh, dark(TEAL, 0.55), INK, 8, rx=hh / 2)
    b += emblems.place("v", hx, hy, 70, dark(GOLD, 0.4), ink=4)
    for k, (kx, ky) in KEYS.items():
        b += circle(kx, ky, KEY_R, "#3A4252", INK, 8) + text(kx, ky + 19, k, 54, "#8D98A8")
    return defs, b, (W, H)


def hit_size(name):
    """A button's hit area (units): its whole cell, so neighbours split the face between them."""
    return [CELL / 100, CELL / 100]


def grab_area():
    """The band above the buttons that takes the push: size and centre from the pivot (units, y up)."""
    top, bottom = GRAB
    return [W / 100, (bottom - top) / 100], [0.0, round((CY - (top + bottom) / 2) / 100, 4)]


def button_light(name, chars):
    """The lit face of one button at its place on the device, with a soft glow around
    it; make-images trims the picture about the button's centre (button_centre), so
    the light is placed at the button's offset."""
    x, y = button_centre(name)
    if name in RIDERS:
        glow_c = chars[name.capitalize()]["colours"]["primary"]
        face = _rider_face(name, chars, True)
        gr = R + 18
    elif name == "vantor":
        glow_c = TEAL
        hx, hy, hw, hh = HERO
        face = rect(hx - hw / 2, hy - hh / 2, hw, hh, TEAL, INK, 8, rx=hh / 2) + \
            emblems.place("v", hx, hy, 70, GOLD, ink=4)
        gr = hw / 2 + 16
    else:
        glow_c = "#FF3355" if name == "F" else "#3DE3FF"
        face = circle(x, y, KEY_R, glow_c, INK, 8) + text(x, y + 19, name, 54, "#FFFFFF", stroke=INK, sw=5)
        gr = KEY_R + 24
    defs = rad_grad(f"g{name}", [(0, light(glow_c, 0.5), 0.9), (0.55, glow_c, 0.45), (1, glow_c, 0)]) + blur(f"b{name}", 3)
    b = circle(x, y, gr, f"url(#g{name})", "none", 0, extra=f'filter="url(#b{name})"') + face
    return defs, b, (W, H)


def screen():
    """The card window lit once the card is in."""
    x, y, w, h = WINDOW
    defs = lin_grad("zs", [(0, "#7DF9FF", 0.85), (1, TEAL, 0.6)])
    b = rect(x, y, w, h, "url(#zs)", "none", 0, rx=20) + rect(x + 8, y + 8, w - 16, h - 16, "none", "#E6FFFB", 4, rx=14)
    return defs, b, (W, H)


def card():
    """The device's own card: the nine-rider grid on a teal and gold face."""
    cw, ch = 160, 240
    defs = lin_grad("zc", [(0, "#1E2430"), (1, "#0E1116")])
    b = rect(6, 6, cw - 12, ch - 12, "url(#zc)", INK, 6, rx=14) + rect(16, 16, cw - 32, ch - 32, "none", GOLD, 4, rx=10)
    b += emblems.place("grid9", cw / 2, 104, 96, TEAL, ink=3, second=GOLD)
    b += text(cw / 2, 200, "K", 34, GOLD, stroke=INK, sw=4)
    return defs, b, (cw, ch)


# ---------------------------------------------------------------- lights and effects

def rim():
    """A glow along the device's edge, faded in by the entry, seat and final-attack lights."""
    defs = blur("rim", 6)
    b = rect(14, 14, W - 28, H - 28, "none", "#7DF9FF", 20, rx=80, extra='filter="url(#rim)"')
    b += rect(24, 24, W - 48, H - 48, "none", "#E6FFFB", 6, rx=72)
    return defs, b, (W, H)


def sweep():
    """A soft band of light run down the device's face by the entry light."""
    w, h = W - 80, 150
    defs = lin_grad("sw", [(0, "#7DF9FF", 0), (0.5, "#E6FFFB", 0.85), (1, "#7DF9FF", 0)])
    return defs, rect(0, 0, w, h, "url(#sw)", "none", 0, rx=20), (w, h)


def ring(wide=False):
    """The ring a pressed button gives off (round buttons, or the wide hero button)."""
    if wide:
        w, h = HERO[2] + 30, HERO[3] + 30
        return "", rect(6, 6, w - 12, h - 12, "none", "#FFFFFF", 8, rx=(h - 12) / 2), (w, h)
    d = 2 * R + 30
    return "", circle(d / 2, d / 2, d / 2 - 6, "none", "#FFFFFF", 8), (d, d)


def mark():
    """The faint dot a rider keeps once pressed on the way to the nine: a small soft disc."""
    d = 40
    defs = rad_grad("mk", [(0, "#FFFFFF", 0.95), (0.6, "#E6FFFB", 0.7), (1, "#E6FFFB", 0)])
    return defs, circle(d / 2, d / 2, d / 2 - 2, "url(#mk)", "none", 0), (d, d)


def burst(chars):
    """The completed form's burst: nine rays in the riders' colours round a gold ring."""
    size = 560
    c = size / 2
    defs = rad_grad("bc", [(0, "#FFF6C8", 0.95), (0.35, GOLD, 0.6), (1, GOLD, 0)]) + blur("bb", 4)
    b = circle(c, c, 150, "url(#bc)", "none", 0)
    for i, name in enumerate(RIDERS):
        a = math.radians(-90 + i * 40)
        col = chars[name.capitalize()]["colours"]["primary"]
        tip = (c + 270 * math.cos(a), c + 270 * math.sin(a))
        l = (c + 120 * math.cos(a - 0.16), c + 120 * math.sin(a - 0.16))
        r = (c + 120 * math.cos(a + 0.16), c + 120 * math.sin(a + 0.16))
        b += poly([l, tip, r], light(col, 0.25), "none", 0, extra='opacity="0.85" filter="url(#bb)"')
    b += circle(c, c, 118, "none", GOLD, 12) + circle(c, c, 96, "none", "#FFF6C8", 4)
    return defs, b, (size, size)


def background(chars):
    """Behind the completed form: nine rider-coloured rays from the hero's chest on dusk."""
    w, h = 1200, 1500
    cx, cy = w / 2, h * 0.45
    defs = rad_grad("kb", [(0, "#FFF1B8", 0.9), (0.25, "#14B8A6", 0.55), (0.7, "#10202A", 0.35), (1, "#0B1218", 0)])
    # The rays fade out before the picture's edges.
    defs += rad_grad("kf", [(0, "#FFFFFF", 1), (0.55, "#FFFFFF", 0.7), (1, "#FFFFFF", 0)]) + \
        f'<mask id="km"><rect x="0" y="0" width="{w}" height="{h}" fill="url(#kf)"/></mask>'
    b = rect(0, 0, w, h, "url(#kb)", "none", 0) + '<g mask="url(#km)">'
    for i, name in enumerate(RIDERS):
        col = chars[name.capitalize()]["colours"]["primary"]
        for k in (0, 1):
            a = math.radians(-90 + i * 40 + k * 20)
            spread = 0.09
            far = 900
            pts_ = [(cx, cy), (cx + far * math.cos(a - spread), cy + far * math.sin(a - spread)),
                    (cx + far * math.cos(a + spread), cy + far * math.sin(a + spread))]
            b += poly(pts_, col if k == 0 else GOLD, "none", 0, extra=f'opacity="{0.42 if k == 0 else 0.22}"')
    b += '</g>' + circle(cx, cy, 170, "none", GOLD, 8, extra='opacity="0.8"')
    return defs, b, (w, h)


# ---------------------------------------------------------------- controls

def _plate(w, h, col):
    defs = lin_grad("pl", [(0, light(col, 0.25)), (1, dark(col, 0.25))])
    return defs, rect(6, 6, w - 12, h - 12, "url(#pl)", INK, 6, rx=30)


def show_icon():
    """Shows the device: a small device on a teal plate."""
    w, h = 150, 150
    defs, b = _plate(w, h, "#1E2735")
    b += rect(48, 22, 54, 106, "#2A3140", INK, 5, rx=12) + rect(56, 30, 38, 22, "#7DF9FF", "none", 0, rx=5)
    for r_ in range(3):
        for c_ in range(3):
            b += circle(62 + c_ * 13, 66 + r_ * 14, 5, (GOLD, TEAL, "#FF6B6B")[(r_ + c_) % 3], "none", 0)
    b += rect(60, 110, 30, 9, TEAL, "none", 0, rx=4)
    return defs, b, (w, h)


def dock_icon():
    """Docks or undocks the device: two arrows between a small and a large frame."""
    w, h = 150, 150
    defs, b = _plate(w, h, "#1E2735")
    b += rect(30, 62, 36, 56, "none", "#8D98A8", 5, rx=8) + rect(80, 28, 44, 70, "none", TEAL, 6, rx=10)
    b += path("M 62 58 L 86 34 M 86 34 L 70 36 M 86 34 L 84 50", "none", "#FFFFFF", 6)
    return defs, b, (w, h)


def hide_icon():
    """Puts the device away: the small device with a cross."""
    w, h = 150, 150
    defs, b = _plate(w, h, "#3A1E28")
    b += rect(48, 22, 54, 106, "#2A3140", INK, 5, rx=12)
    b += path("M 50 50 L 100 100 M 100 50 L 50 100", "none", "#FF6B81", 12)
    return defs, b, (w, h)
