"""Emblems drawn in a 100 x 100 box: rider crests for chests, cards and logos,
and the attack marks of the attack cards."""
import math
import re
from svgkit import INK, f, pts, light, dark, mix


def _star(cx, cy, r1, r2, n, rot=-90):
    out = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def _poly(p, fill, sw):
    return f'<polygon points="{pts(p)}" fill="{fill}" stroke="{INK}" stroke-width="{f(sw)}" stroke-linejoin="round"/>'


def _path(d, fill, sw, extra=""):
    stroke = INK
    m = re.search(r'stroke="([^"]*)"', extra)
    if m:
        stroke, extra = m.group(1), extra.replace(m.group(0), "")
    return f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round" stroke-linecap="round" {extra}/>'


def _circle(cx, cy, r, fill, sw, extra=""):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}" stroke="{INK}" stroke-width="{f(sw)}" {extra}/>'


def _figure(cx, fill, sw, opacity=1.0):
    """A tiny armoured silhouette used by the clone and vanish marks."""
    o = f' opacity="{f(opacity)}"'
    return (f'<g{o}>' + _circle(cx, 24, 11, fill, sw) +
            _poly([(cx - 17, 38), (cx + 17, 38), (cx + 12, 66), (cx + 15, 92), (cx + 4, 92), (cx, 70),
                   (cx - 4, 92), (cx - 15, 92), (cx - 12, 66)], fill, sw) + '</g>')


def draw(name, fill, sw=5, second=None, colours=None):
    """SVG of emblem `name` in the box 0..100; `second` is a secondary colour."""
    second = second or light(fill, 0.5)
    if name == "v":
        return _poly([(8, 14), (34, 14), (50, 60), (66, 14), (92, 14), (60, 90), (40, 90)], fill, sw) + \
               _poly([(40, 30), (50, 60), (60, 30)], second, sw * 0.6)
    if name == "sun":
        return _poly(_star(50, 50, 48, 28, 12), second, sw) + _circle(50, 50, 24, fill, sw) + \
               _circle(50, 50, 10, light(fill, 0.6), sw * 0.6)
    if name == "wing":
        d = ("M10,66 C24,26 64,10 94,14 C80,24 74,28 66,32 C82,32 88,36 92,42 C76,46 68,48 60,50 "
             "C72,54 76,58 78,64 C60,68 36,74 10,66Z")
        return _path(d, fill, sw) + _path("M22,62 C40,44 60,34 84,22", "none", sw * 0.5, f'stroke="{second}"')
    if name == "flame":
        outer = ("M50,6 C62,26 82,38 80,62 C78,84 64,94 50,94 C36,94 20,84 20,62 C20,46 32,38 34,24 "
                 "C42,34 44,42 48,46 C52,34 54,22 50,6Z")
        inner = "M50,44 C58,56 66,62 64,74 C62,84 56,88 50,88 C44,88 36,84 36,74 C36,64 44,58 50,44Z"
        return _path(outer, fill, sw) + _path(inner, second, sw * 0.6)
    if name == "tri":
        out = ""
        cols = colours or [fill, second, light(fill, 0.2)]
        for i, c in enumerate(cols[:3]):
            a = math.radians(-90 + 120 * i)
            tip = (50 + 46 * math.cos(a), 50 + 46 * math.sin(a))
            l = (50 + 14 * math.cos(a + 1.9), 50 + 14 * math.sin(a + 1.9))
            r = (50 + 14 * math.cos(a - 1.9), 50 + 14 * math.sin(a - 1.9))
            out += _poly([tip, l, (50, 50), r], c, sw)
        return out + _circle(50, 50, 9, "#ffffff", sw * 0.6)
    if name == "wave":
        d = "M6,50 C18,26 34,26 46,50 C58,74 74,74 94,46 L94,66 C74,94 58,94 46,70 C34,46 18,46 6,70Z"
        d2 = "M6,28 C18,10 30,10 42,26 L42,38 C30,22 18,24 6,42Z"
        return _path(d, fill, sw) + _path(d2, second, sw * 0.7)
    if name == "star":
        return _poly(_star(50, 52, 48, 20, 5), fill, sw) + _poly(_star(50, 52, 20, 9, 5), second, sw * 0.5)
    if name == "fang":
        left = "M14,14 L44,14 C42,44 36,70 24,92 C22,64 18,38 14,14Z"
        right = "M56,14 L86,14 C82,38 78,64 76,92 C64,70 58,44 56,14Z"
        return _path(left, fill, sw) + _path(right, fill, sw) + \
               _path("M10,10 L90,10 L86,22 L14,22Z", second, sw * 0.7)
    if name == "note":
        return (_path("M40,18 L84,8 L84,28 L48,36 L48,74", "none", sw * 2.4, f'stroke="{INK}"') +
                _path("M40,18 L84,8 L84,28 L48,36 L48,74", "none", sw * 1.1, f'stroke="{fill}"') +
                f'<ellipse cx="34" cy="76" rx="17" ry="13" fill="{fill}" stroke="{INK}" stroke-width="{f(sw)}" transform="rotate(-20 34 76)"/>' +
                f'<ellipse cx="74" cy="66" rx="13" ry="10" fill="{second}" stroke="{INK}" stroke-width="{f(sw)}" transform="rotate(-20 74 66)"/>' +
                _path("M84,28 L84,64", "none", sw * 1.1, f'stroke="{second}"'))
    if name == "hex":
        outer = [(50 + 46 * math.cos(math.radians(30 + 60 * i)), 50 + 46 * math.sin(math.radians(30 + 60 * i))) for i in range(6)]
        inner = [(50 + 24 * math.cos(math.radians(30 + 60 * i)), 50 + 24 * math.sin(math.radians(30 + 60 * i))) for i in range(6)]
        return _poly(outer, fill, sw) + _poly(inner, second, sw * 0.7)
    if name == "bolt":
        return _poly([(58, 4), (18, 56), (44, 56), (34, 96), (82, 38), (54, 38), (66, 4)], fill, sw)
    if name == "hourglass":
        return (_path("M18,8 L82,8 L82,16 L18,16Z", second, sw * 0.7) + _path("M18,84 L82,84 L82,92 L18,92Z", second, sw * 0.7) +
                _poly([(24, 16), (76, 16), (54, 50), (76, 84), (24, 84), (46, 50)], fill, sw) +
                _poly([(36, 72), (64, 72), (70, 84), (30, 84)], second, sw * 0.5))
    if name == "gear":
        p = []
        for i in range(40):
            a = math.radians(i * 9)
            r = 46 if (i % 5) in (0, 1) else 36
            p.append((50 + r * math.cos(a), 50 + r * math.sin(a)))
        return _poly(p, fill, sw) + _circle(50, 50, 16, second, sw * 0.7) + _poly([(54, 30), (40, 52), (50, 52), (46, 70), (60, 46), (50, 46)], fill, sw * 0.4)
    if name == "moon":
        d = "M62,6 C34,10 14,30 14,54 C14,78 34,96 60,96 C74,96 86,90 94,80 C64,84 40,68 40,44 C40,28 48,14 62,6Z"
        return _path(d, fill, sw) + _poly(_star(76, 32, 12, 4, 4, rot=0), second, sw * 0.4)
    if name == "grid9":
        cols = colours or [fill] * 9
        out = f'<rect x="4" y="4" width="92" height="92" rx="8" fill="{INK}"/>'
        for i in range(9):
            x = 10 + (i % 3) * 28
            y = 10 + (i // 3) * 28
            out += f'<rect x="{x}" y="{y}" width="24" height="24" rx="4" fill="{cols[i % len(cols)]}" stroke="{light(cols[i % len(cols)], 0.5)}" stroke-width="{f(sw * 0.4)}"/>'
        return out
    # --- attack marks ---------------------------------------------------------
    if name == "mirage":
        return _figure(24, second, sw, 0.55) + _figure(76, second, sw, 0.55) + _figure(50, fill, sw)
    if name == "vanish":
        out = _figure(50, fill, sw, 0.35)
        out += f'<g fill="none" stroke="{INK}" stroke-width="{f(sw * 0.6)}" stroke-dasharray="6 5">'
        out += '<circle cx="50" cy="24" r="11"/><polygon points="33,38 67,38 62,66 65,92 54,92 50,70 46,92 35,92 38,66"/></g>'
        for i, (x, y, s) in enumerate([(72, 20, 9), (82, 38, 7), (76, 56, 6), (88, 60, 5), (18, 46, 7), (12, 68, 5)]):
            out += f'<rect x="{x}" y="{y}" width="{s}" height="{s}" fill="{second}" stroke="{INK}" stroke-width="{f(sw * 0.4)}"/>'
        return out
    if name == "metal":
        # The figure in a steel skin: plated, with glints across it and a sparkle.
        out = _figure(50, dark(fill, 0.35), sw)
        out += _path("M38,42 L62,42 L58,62 L42,62Z", light(fill, 0.3), sw * 0.4)
        out += _circle(50, 24, 6, light(fill, 0.3), sw * 0.4)
        for d in ("M36,30 L46,16", "M40,60 L58,40", "M38,86 L44,76"):
            out += _path(d, "none", sw * 0.9, 'stroke="#ffffff"')
        out += _poly(_star(80, 20, 14, 4, 4, rot=0), "#ffffff", sw * 0.5)
        out += _poly(_star(20, 74, 9, 3, 4, rot=0), light(fill, 0.7), sw * 0.4)
        return out
    if name == "streak":
        # The figure dashing right with a row of fading after-images behind it.
        out = ""
        for cx, op in ((18, 0.2), (34, 0.35), (50, 0.55)):
            out += _figure(cx, second, sw, op)
        for y in (30, 56, 80):
            out += _path(f"M4,{y} L22,{y}", "none", sw * 1.5, f'stroke="{INK}"')
            out += _path(f"M4,{y} L22,{y}", "none", sw * 0.6, f'stroke="{second}"')
        return out + _figure(72, fill, sw)
    if name == "accel":
        out = _circle(50, 52, 42, "#f4f6fa", sw) + _circle(50, 52, 34, "none", sw * 0.4)
        for i in range(12):
            a = math.radians(i * 30)
            out += _path(f"M{f(50 + 30 * math.cos(a))},{f(52 + 30 * math.sin(a))} L{f(50 + 36 * math.cos(a))},{f(52 + 36 * math.sin(a))}", "none", sw * 0.5)
        out += _path("M50,52 L50,26", "none", sw * 0.9) + _path("M50,52 L68,62", "none", sw * 0.9)
        return out + _poly([(70, 2), (46, 40), (60, 40), (50, 70), (82, 28), (66, 28), (78, 2)], fill, sw * 0.8)
    if name == "slash":
        d = "M10,88 C30,40 60,14 94,6 C70,26 48,52 34,92Z"
        out = _path(d, fill, sw) + _path("M24,80 C40,50 62,28 84,14", "none", sw * 0.5, 'stroke="#ffffff"')
        return out + _poly(_star(78, 70, 16, 4, 4, rot=0), second, sw * 0.5)
    if name == "blast":
        return _poly(_star(50, 50, 48, 24, 10, rot=-72), fill, sw) + _poly(_star(50, 50, 30, 16, 8), second, sw * 0.7) + \
               _circle(50, 50, 12, "#ffffff", sw * 0.5)
    if name == "castoff":
        out = _path("M30,40 C30,22 40,14 50,14 C60,14 70,22 70,40 L66,62 L34,62Z", fill, sw)
        out += _path("M38,36 L48,44 L38,48Z M62,36 L52,44 L62,48Z", second, sw * 0.5)
        for (x, y, r) in ((10, 16, -30), (86, 12, 25), (8, 70, 20), (90, 72, -20), (50, 90, 0)):
            out += f'<g transform="translate({x},{y}) rotate({r})"><polygon points="-10,-6 10,-8 6,8 -8,6" fill="{light(fill, 0.3)}" stroke="{INK}" stroke-width="{f(sw * 0.6)}" stroke-linejoin="round"/></g>'
        return out
    if name == "final":
        return _poly(_star(50, 50, 50, 30, 16), second, sw * 0.6) + draw("v", fill, sw, second="#ffffff")
    raise KeyError(name)


def place(name, cx, cy, size, fill, ink=5, second=None, colours=None, rotate=0):
    """Emblem `name` centred at (cx, cy) with side `size`; `ink` is the outline width in output units."""
    s = size / 100.0
    rot = f" rotate({f(rotate)})" if rotate else ""
    return (f'<g transform="translate({f(cx)},{f(cy)}){rot} scale({f(s)}) translate(-50,-50)">'
            + draw(name, fill, ink / s, second, colours) + '</g>')
