"""The Vantor belt, drawn on one 880 x 280 frame (centre (440, 140) = the belt's pivot);
each piece is rendered alone on that frame and trimmed about its own pivot."""
import math
import emblems
from svgkit import (INK, f, pts, poly, path, circle, ellipse, rect, line, text, mirror,
                    lin_grad, rad_grad, blur, light, dark)

BW, BH = 880, 280
C, CYB = 440, 140
LENS = (440, 148)
HALF_CLOSED = 125.0      # px from the centre to each half's pivot when the belt is closed
HALF_OPEN = 178.75       # ... and when it is pulled open
TEAL = "#14B8A6"
GLOW = "#5ff7ea"

DEFS = "".join([
    lin_grad("leather", [(0, "#3a3f4b"), (0.5, "#23262e"), (1, "#121419")]),
    lin_grad("silver", [(0, "#fbfdff"), (0.35, "#c9d2dc"), (0.7, "#8c97a5"), (1, "#5d6775")], 0, 0, 0.25, 1),
    lin_grad("gunmetal", [(0, "#5b6472"), (1, "#20252e")], 0, 0, 0.3, 1),
    lin_grad("panel", [(0, "#0f4f4a"), (1, "#0a2826")]),
    lin_grad("grip", [(0, "#3a4352"), (0.5, "#232a35"), (1, "#12161d")], 0, 0, 1, 0),
    rad_grad("jewel", [(0, "#f2fffe"), (0.25, "#8ffff4"), (0.6, "#14c7b6"), (1, "#064d47")], fx=0.36, fy=0.3),
    rad_grad("glowDisc", [(0, "#ffffff", 0.95), (0.4, GLOW, 0.75), (1, GLOW, 0)]),
    blur("gb", 6), blur("gb2", 12),
])


def _strap():
    top = "M14,92 Q440,120 866,92"
    out = path(f"{top} L866,194 Q440,222 14,194 Z", "url(#leather)", sw=7)
    out += path("M24,103 Q440,131 856,103", "none", sw=0, extra='stroke="#8a909c" stroke-width="2.5" stroke-dasharray="9 6"')
    out += path("M24,184 Q440,212 856,184", "none", sw=0, extra='stroke="#8a909c" stroke-width="2.5" stroke-dasharray="9 6"')
    out += path("M18,144 Q440,172 862,144", "none", sw=0, extra=f'stroke="{TEAL}" stroke-width="6"')
    out += path("M18,144 Q440,172 862,144", "none", sw=0, extra='stroke="#0b4f48" stroke-width="2"')
    # metal end caps (strap stubs) and rivets
    for s in (-1, 1):
        cap = path("M14,92 L52,96 L52,198 L14,194 Z", "url(#silver)", sw=6)
        cap += line(24, 110, 24, 180, "#ffffff", 3, 'opacity="0.7"')
        cap += circle(38, 120, 5, "url(#gunmetal)", sw=3) + circle(38, 168, 5, "url(#gunmetal)", sw=3)
        for x in (96, 150, 204):
            y = 92 + 28 * (1 - ((x - 440) / 426.0) ** 2) + 18
            cap += circle(x, y, 5.5, "url(#silver)", sw=3)
            cap += circle(x, y + 66, 5.5, "url(#silver)", sw=3)
        out += cap if s < 0 else mirror(cap, C)
    return out


def _core():
    o = ""
    shell = [(C - 128, 20), (C + 128, 20), (C + 152, 44), (C + 156, 226), (C + 132, 258), (C - 132, 258), (C - 156, 226), (C - 152, 44)]
    o += poly(shell, "url(#silver)", sw=8)
    o += poly([(C - 118, 32), (C + 118, 32), (C + 140, 52), (C + 142, 220), (C + 124, 246), (C - 124, 246), (C - 142, 220), (C - 140, 52)],
              "url(#panel)", sw=4)
    # reading windows, shown when the halves slide apart
    for s in (-1, 1):
        for i in range(4):
            y = 92 + i * 30
            x0, x1 = C + s * 92, C + s * 124
            o += poly([(x0, y), (x1, y - 4 * s * 0 - 3), (x1, y + 14), (x0, y + 16)], "#0a1a19", sw=3)
            o += poly([(x0 + s * 3, y + 4), (x1 - s * 3, y + 2), (x1 - s * 3, y + 11), (x0 + s * 3, y + 12)], TEAL, sw=0, extra='opacity="0.9"')
    # card slot on top
    o += rect(C - 96, 24, 192, 24, "url(#gunmetal)", sw=4, rx=8)
    o += rect(C - 84, 31, 168, 10, "#020304", sw=2, rx=4)
    o += line(C - 80, 43, C + 80, 43, GLOW, 2.5, 'opacity="0.9"')
    for s in (-1, 1):
        o += poly([(C + s * 108, 30), (C + s * 122, 30), (C + s * 115, 40)], TEAL, sw=2)
    # chin with three lamps
    o += rect(C - 46, 232, 92, 20, "url(#gunmetal)", sw=4, rx=6)
    for i in (-1, 0, 1):
        o += circle(C + i * 26, 242, 5, "#ff4d6d" if i == 0 else TEAL, sw=2)
    # the lens: bezel and jewel
    o += circle(*LENS, 78, "url(#gunmetal)", sw=7)
    o += circle(*LENS, 66, "#0b0e13", sw=3)
    o += circle(*LENS, 50, "url(#jewel)", sw=5)
    o += ellipse(LENS[0] - 18, LENS[1] - 22, 16, 9, "#ffffff", sw=0, extra=f'opacity="0.75" transform="rotate(-30 {LENS[0] - 18} {LENS[1] - 22})"')
    return o


def body():
    return DEFS, _strap() + _core(), (C, CYB)


def half(side):
    """A side grip; side -1 is the left half. Its pivot is its own centre."""
    px = C + side * HALF_CLOSED
    cx = C - HALF_CLOSED   # drawn as the left half, mirrored for the right
    g = ""
    outline = (f"M{cx - 56},{46} L{cx + 30},{40} L{cx + 48},{62} "
               f"A80,80 0 0,0 {cx + 48},{234} L{cx + 30},{252} L{cx - 56},{246} "
               f"Q{cx - 74},{146} {cx - 56},{46} Z")
    g += path(outline, "url(#grip)", sw=7)
    g += path(f"M{cx - 48},{58} Q{cx - 64},{146} {cx - 48},{234}", "none", sw=0, extra='stroke="url(#silver)" stroke-width="10"')
    g += path(f"M{cx - 48},{58} Q{cx - 64},{146} {cx - 48},{234}", "none", sw=2)
    for i in range(4):
        y = 92 + i * 30
        g += rect(cx - 30, y, 58, 14, "url(#silver)", sw=3, rx=4)
        g += rect(cx - 24, y + 4, 44, 6, TEAL, sw=0, rx=2)
    g += poly([(cx - 26, 62), (cx - 4, 52), (cx - 4, 72)], TEAL, sw=3)          # pull-outwards arrow
    g += circle(cx + 22, 62, 5, "url(#silver)", sw=2) + circle(cx + 22, 230, 5, "url(#silver)", sw=2)
    if side > 0:
        g = mirror(g, C)
    return DEFS, g, (px, CYB)


def half_glow(side):
    px = C + side * HALF_CLOSED
    cx = C - HALF_CLOSED
    g = ""
    for i in range(4):
        y = 92 + i * 30
        g += rect(cx - 28, y + 1, 54, 12, GLOW, sw=0, rx=4)
    g = f'<g filter="url(#gb)" opacity="0.95">{g}</g>' + "".join(
        rect(cx - 24, 92 + i * 30 + 4, 44, 6, "#ffffff", sw=0, rx=2) for i in range(4))
    if side > 0:
        g = mirror(g, C)
    return DEFS, g, (px, CYB)


def rotor():
    """Centre piece: the toothed ring round the lens, turned as the belt opens."""
    x, y = LENS
    g = circle(x, y, 70, "none", stroke=INK, sw=20)
    g += circle(x, y, 70, "none", stroke="url(#silver)", sw=12)
    for i in range(4):
        a = i * 90
        g += (f'<g transform="rotate({a} {x} {y})">'
              + rect(x - 11, y - 92, 22, 30, "url(#silver)", sw=5, rx=4)
              + rect(x - 5, y - 86, 10, 14, TEAL if i % 2 == 0 else "#ff4d6d", sw=2, rx=2) + '</g>')
    for i in range(4):
        a = math.radians(i * 90 + 45)
        g += circle(x + 70 * math.cos(a), y + 70 * math.sin(a), 5, "url(#gunmetal)", sw=2.5)
    return DEFS, g, LENS


def emblem_piece():
    """Second centre piece: the V mark floating in the jewel."""
    x, y = LENS
    g = emblems.place("v", x, y + 2, 48, "#e9fffd", ink=4, second=TEAL)
    for i in range(4):
        a = math.radians(i * 90 + 45)
        g += circle(x + 38 * math.cos(a), y + 38 * math.sin(a), 3.5, "#e9fffd", sw=2)
    return DEFS, g, LENS


def lights():
    """Lit overlay for the belt's light animations: glow on the lens, slot, windows and lamps."""
    x, y = LENS
    g = circle(x, y, 92, "url(#glowDisc)", sw=0)
    g += f'<g filter="url(#gb)">'
    g += rect(C - 86, 29, 172, 14, GLOW, sw=0, rx=6)
    for s in (-1, 1):
        for i in range(4):
            yy = 92 + i * 30
            g += rect(min(C + s * 92, C + s * 124), yy + 1, 32, 14, GLOW, sw=0, rx=3)
    for i in (-1, 0, 1):
        g += circle(C + i * 26, 242, 9, "#ff8aa0" if i == 0 else GLOW, sw=0)
    g += circle(x, y, 72, "none", stroke=GLOW, sw=8)
    g += '</g>'
    g += circle(x, y, 30, "#ffffff", sw=0, extra='opacity="0.85"')
    return DEFS, g, (C, CYB)


def open_effect():
    """A burst of light and a ring thrown out of the lens when the belt opens (460 x 460)."""
    w = 460
    cx = cy = w / 2
    defs = rad_grad("oe", [(0, "#ffffff", 1), (0.3, GLOW, 0.8), (0.7, TEAL, 0.25), (1, TEAL, 0)]) + blur("oeb", 5)
    g = circle(cx, cy, 160, "url(#oe)", sw=0)
    spikes = ""
    for i in range(24):
        a = math.radians(i * 15)
        L = 220 if i % 2 == 0 else 150
        da = math.radians(2.2)
        spikes += f'<polygon points="{pts([(cx + 40 * math.cos(a - da * 3), cy + 40 * math.sin(a - da * 3)), (cx + L * math.cos(a), cy + L * math.sin(a)), (cx + 40 * math.cos(a + da * 3), cy + 40 * math.sin(a + da * 3))])}" fill="{GLOW}" opacity="0.8"/>'
    g += f'<g filter="url(#oeb)">{spikes}</g>' + spikes.replace(GLOW, "#ffffff").replace('opacity="0.8"', 'opacity="0.6" transform="translate(0,0)"')
    g += circle(cx, cy, 120, "none", stroke="#ffffff", sw=6, extra='opacity="0.9"')
    g += circle(cx, cy, 132, "none", stroke=GLOW, sw=4, extra='stroke-dasharray="18 10" opacity="0.9"')
    return defs, g, (w, w)


def full_belt_preview():
    """Everything closed, for checking the pieces line up (not a game asset)."""
    d, b, _ = body()
    parts = [b]
    for s in (-1, 1):
        parts.append(half(s)[1])
    parts.append(rotor()[1])
    parts.append(emblem_piece()[1])
    return d, "".join(parts)


def set_belt_icon():
    """The put-on-the-belt button: a round badge with a small belt and a down arrow (220 x 220)."""
    w = 220
    defs = DEFS + rad_grad("sbBg", [(0, "#2a3a52"), (1, "#0e1522")])
    g = circle(110, 110, 100, "url(#sbBg)", sw=8)
    g += circle(110, 110, 88, "none", stroke=TEAL, sw=5)
    # mini belt
    g += path("M26,118 Q110,128 194,118 L194,146 Q110,156 26,146 Z", "url(#leather)", sw=5)
    g += rect(78, 100, 64, 60, "url(#silver)", sw=5, rx=10)
    g += circle(110, 132, 17, "url(#jewel)", sw=4)
    g += rect(88, 104, 44, 7, INK, sw=0, rx=3)
    g += poly([(94, 44), (126, 44), (126, 64), (140, 64), (110, 92), (80, 64), (94, 64)], "#ffffff", sw=5)
    return defs, g, (w, w)
