"""The completion device: a hand-held slab with a card window on top, nine round
rider buttons in three rows, a wide hero button, and the small F and C keys; each
button's light is its own picture (laid over the button and faded in), and the
device takes its own card. All drawn at 100 px per world unit; pivot at the centre."""
import emblems
from svgkit import INK, circle, dark, light, lin_grad, rad_grad, rect, blur, text, mix

W, H = 380, 600
CX, CY = W / 2, H / 2
RIDERS = ["ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra"]
# Three rows (0, 1, 2), (4, 6, 8), (3, 5, 7), so the light shows run down columns and across rows.
ROWS = [(0, 1, 2), (4, 6, 8), (3, 5, 7)]
COLS_X = (110, 190, 270)
ROWS_Y = (240, 330, 420)
R = 34
HERO = (190, 500, 210, 56)      # centre x, centre y, width, height
KEYS = {"F": (100, 545), "C": (280, 545)}
KEY_R = 24
WINDOW = (70, 50, 240, 130)      # x, y, w, h of the card window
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
    body = circle(x, y, R, fill, INK, 5) + circle(x, y, R - 7, "none", rim, 3)
    body += emblems.place(look["emblem"], x, y, 38, c["accent"] if lit else dark(c["accent"], 0.5), ink=2.5,
                          colours=c)
    return body


def body(chars):
    defs = lin_grad("zb", [(0, "#2A3140"), (0.5, "#1E2430"), (1, "#161B24")]) + \
        lin_grad("zw", [(0, "#0B1218"), (1, "#1A2A33")])
    b = rect(12, 12, W - 24, H - 24, "url(#zb)", INK, 8, rx=54)
    b += rect(26, 26, W - 52, H - 52, "none", TEAL, 4, rx=44)
    x, y, w, h = WINDOW
    b += rect(x, y, w, h, "url(#zw)", INK, 6, rx=16)
    b += rect(x + 10, y + h - 22, w - 20, 10, "#05080B", "none", 0, rx=5)  # the card slot
    b += text(CX, 200, "ZENTAB", 22, GOLD, stroke=INK, sw=4)
    for name in RIDERS:
        b += _rider_face(name, chars, False)
    hx, hy, hw, hh = HERO
    b += rect(hx - hw / 2, hy - hh / 2, hw, hh, dark(TEAL, 0.55), INK, 5, rx=hh / 2)
    b += emblems.place("v", hx, hy, 40, dark(GOLD, 0.4), ink=2.5)
    for k, (kx, ky) in KEYS.items():
        b += circle(kx, ky, KEY_R, "#3A4252", INK, 5) + text(kx, ky + 9, k, 26, "#8D98A8")
    return defs, b, (W, H)


def button_light(name, chars):
    """The lit face of one button at its place on the device, with a soft glow around
    it; the rest of the picture is clear, so it shares the body's pivot."""
    x, y = button_centre(name)
    if name in RIDERS:
        glow_c = chars[name.capitalize()]["colours"]["primary"]
        face = _rider_face(name, chars, True)
        gr = R + 18
    elif name == "vantor":
        glow_c = TEAL
        hx, hy, hw, hh = HERO
        face = rect(hx - hw / 2, hy - hh / 2, hw, hh, TEAL, INK, 5, rx=hh / 2) + \
            emblems.place("v", hx, hy, 40, GOLD, ink=2.5)
        gr = hw / 2 + 16
    else:
        glow_c = "#FF3355" if name == "F" else "#3DE3FF"
        face = circle(x, y, KEY_R, glow_c, INK, 5) + text(x, y + 9, name, 26, "#FFFFFF", stroke=INK, sw=3)
        gr = KEY_R + 16
    defs = rad_grad(f"g{name}", [(0, light(glow_c, 0.5), 0.9), (0.55, glow_c, 0.45), (1, glow_c, 0)]) + blur(f"b{name}", 3)
    b = circle(x, y, gr, f"url(#g{name})", "none", 0, extra=f'filter="url(#b{name})"') + face
    return defs, b, (W, H)


def screen():
    """The card window lit once the card is in."""
    x, y, w, h = WINDOW
    defs = lin_grad("zs", [(0, "#7DF9FF", 0.85), (1, TEAL, 0.6)])
    b = rect(x, y, w, h, "url(#zs)", "none", 0, rx=16) + rect(x + 6, y + 6, w - 12, h - 12, "none", "#E6FFFB", 3, rx=12)
    return defs, b, (W, H)


def card():
    """The device's own card: the nine-rider grid on a teal and gold face."""
    cw, ch = 160, 240
    defs = lin_grad("zc", [(0, "#1E2430"), (1, "#0E1116")])
    b = rect(6, 6, cw - 12, ch - 12, "url(#zc)", INK, 6, rx=14) + rect(16, 16, cw - 32, ch - 32, "none", GOLD, 4, rx=10)
    b += emblems.place("grid9", cw / 2, 104, 96, TEAL, ink=3, second=GOLD)
    b += text(cw / 2, 200, "K", 34, GOLD, stroke=INK, sw=4)
    return defs, b, (cw, ch)
