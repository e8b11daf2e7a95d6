"""Full-body character drawings: armoured riders built from a few parts chosen per
character (helmet visor, crest, shoulders, chest emblem, belt, cape) and the plain
human form. Every drawing sits on a 400 x 600 canvas with the pivot at (200, 300)."""
import math
from svgkit import (INK, f, pts, poly, path, circle, ellipse, rect, capsule, line, mirror,
                    lin_grad, rad_grad, blur, light, dark, mix)
import emblems

W, H = 400, 600
CX, CY = 200, 300          # pivot: the centre of the canvas
VISOR = (200, 100)         # where the eyes are, for the eye-flash sprite

BUILDS = {
    "slim":   dict(sh=64, chest=54, waist=35, hip=40, arm=20, fore=19, thigh=28, shin=24),
    "normal": dict(sh=68, chest=58, waist=39, hip=44, arm=23, fore=22, thigh=31, shin=27),
    "heavy":  dict(sh=78, chest=68, waist=48, hip=50, arm=28, fore=27, thigh=36, shin=32),
}

RIDER_COLOURS = ["#FF9F1C", "#D7263D", "#86D23E", "#3FA9F5", "#7B2FF7", "#FF5DA2", "#9B30FF", "#FFD400", "#2545B8"]


class Pal:
    def __init__(self, c, gid):
        self.p = c["primary"]; self.s = c["secondary"]; self.u = c["suit"]
        self.a = c["accent"]; self.t = c["trim"]; self.id = gid

    def defs(self):
        g = self.id
        return "".join([
            lin_grad(g + "P", [(0, light(self.p, 0.35)), (0.55, self.p), (1, dark(self.p, 0.3))], 0, 0, 0.6, 1),
            lin_grad(g + "S", [(0, light(self.s, 0.3)), (0.6, self.s), (1, dark(self.s, 0.35))], 0, 0, 0.5, 1),
            lin_grad(g + "U", [(0, light(self.u, 0.15)), (1, dark(self.u, 0.25))], 0, 0, 1, 0),
            lin_grad(g + "T", [(0, light(self.t, 0.5)), (0.5, self.t), (1, dark(self.t, 0.3))], 0, 0, 0.3, 1),
            lin_grad(g + "A", [(0, light(self.a, 0.7)), (0.45, self.a), (1, dark(self.a, 0.35))], 0, 0, 0.2, 1),
            lin_grad(g + "H", [(0, "#ffffff", 0.55), (1, "#ffffff", 0)], 0, 0, 1, 1),
        ])

    def P(self): return f"url(#{self.id}P)"
    def S(self): return f"url(#{self.id}S)"
    def U(self): return f"url(#{self.id}U)"
    def T(self): return f"url(#{self.id}T)"
    def A(self): return f"url(#{self.id}A)"


# ----------------------------------------------------------------------------- rider parts

def _cape(pal, b):
    sh = b["sh"]
    outer = [(CX - sh + 10, 160), (CX + sh - 10, 160), (CX + sh + 46, 470), (CX + sh + 16, 456), (CX + 40, 482),
             (CX, 462), (CX - 40, 482), (CX - sh - 16, 456), (CX - sh - 46, 470)]
    inner = [(CX - sh + 20, 170), (CX + sh - 20, 170), (CX + sh + 26, 440), (CX - sh - 26, 440)]
    return poly(outer, pal.S()) + poly(inner, dark(pal.p, 0.35), sw=0) + \
        line(CX - sh + 24, 200, CX - sh - 12, 430, light(pal.s, 0.3), 3, 'opacity="0.6"')


def _leg_half(pal, b, s):
    """One leg (s = -1 left, +1 right) with knee pad, shin guard and boot."""
    hx, kx, ax = CX + s * 24, CX + s * 34, CX + s * 40
    hy, ky, ay = 302, 410, 500
    out = capsule(hx, hy, kx, ky, b["thigh"], pal.U())
    out += capsule(kx, ky, ax, ay, b["shin"], pal.U())
    t = b["thigh"] / 2
    # thigh guard on the front of the thigh
    tw = t - 3
    out += poly([(hx - tw, hy + 14), (hx + tw, hy + 14), (kx + tw * 0.8, ky - 24), (kx, ky - 16), (kx - tw * 0.8, ky - 24)], pal.P(), sw=4)
    out += line(hx + s * (tw - 6), hy + 22, kx + s * (tw * 0.8 - 5), ky - 30, light(pal.p, 0.55), 3, 'opacity="0.7"')
    # shin guard
    w = b["shin"] / 2 + 5
    out += poly([(kx - w, ky + 10), (kx + w, ky + 10), (ax + w - 1, ay - 16), (ax, ay - 4), (ax - w + 1, ay - 16)], pal.P(), sw=4)
    out += line(kx - s * 2, ky + 20, ax - s * 2, ay - 22, light(pal.p, 0.55), 3, 'opacity="0.7"')
    # knee pad
    out += poly([(kx - 14, ky - 12), (kx + 14, ky - 12), (kx + 12, ky + 10), (kx, ky + 18), (kx - 12, ky + 10)], pal.S(), sw=4)
    # boot
    bw = b["shin"] / 2 + 8
    out += path(f"M{f(ax - bw)},{f(ay - 12)} L{f(ax + bw)},{f(ay - 12)} L{f(ax + bw + s * 6)},{f(ay + 34)} "
                f"Q{f(ax)},{f(ay + 44)} {f(ax - bw + s * 6 - s * 12)},{f(ay + 34)} Z", pal.S(), sw=5)
    out += line(ax - bw + 4, ay + 30, ax + bw, ay + 30, dark(pal.s, 0.5), 4)
    out += path(f"M{f(ax - bw + 3)},{f(ay - 10)} L{f(ax + bw - 3)},{f(ay - 10)} L{f(ax + bw - 5)},{f(ay + 2)} L{f(ax - bw + 5)},{f(ay + 2)} Z",
                pal.T(), sw=3)
    return out


def _arm_half(pal, b, s, shoulders):
    sx, ex, wx = CX + s * b["sh"], CX + s * (b["sh"] + 10), CX + s * (b["sh"] + 14)
    sy, ey, wy = 176, 256, 330
    out = capsule(sx, sy, ex, ey, b["arm"], pal.U())
    out += capsule(ex, ey, wx, wy, b["fore"], pal.U())
    # biceps band
    out += capsule(sx + s * 3, sy + 38, ex, ey - 22, b["arm"] - 6, pal.S(), ow=3)
    # gauntlet
    g = b["fore"] / 2 + 5
    out += poly([(ex - g, ey + 12), (ex + g, ey + 12), (wx + g - 1, wy - 4), (wx - g + 1, wy - 4)], pal.P(), sw=4)
    out += poly([(ex + s * g, ey + 14), (ex + s * (g + 8), ey + 24), (wx + s * (g + 2), wy - 20)], pal.T(), sw=3)
    out += circle(ex, ey, 9, pal.S(), sw=4)
    # fist
    out += path(f"M{f(wx - 15)},{f(wy - 6)} L{f(wx + 15)},{f(wy - 6)} L{f(wx + 16)},{f(wy + 16)} Q{f(wx)},{f(wy + 30)} {f(wx - 16)},{f(wy + 16)} Z",
                pal.S(), sw=5)
    out += line(wx - 9, wy + 8, wx + 9, wy + 8, dark(pal.s, 0.5), 3)
    # shoulder pad
    px, py = sx, sy - 4
    if shoulders == "wide":
        out += path(f"M{f(px - s * 26)},{f(py - 6)} Q{f(px)},{f(py - 36)} {f(px + s * 36)},{f(py - 8)} L{f(px + s * 38)},{f(py + 22)} "
                    f"Q{f(px + s * 6)},{f(py + 30)} {f(px - s * 22)},{f(py + 14)} Z", pal.P(), sw=5)
        out += path(f"M{f(px - s * 10)},{f(py + 10)} Q{f(px + s * 10)},{f(py + 18)} {f(px + s * 36)},{f(py + 10)} L{f(px + s * 38)},{f(py + 30)} "
                    f"Q{f(px + s * 8)},{f(py + 40)} {f(px - s * 8)},{f(py + 26)} Z", pal.S(), sw=4)
        out += line(px - s * 12, py - 14, px + s * 24, py - 18, light(pal.p, 0.6), 3, 'opacity="0.8"')
    else:
        out += ellipse(px + s * 4, py + 2, 32, 26, pal.P(), sw=5)
        out += path(f"M{f(px + s * 4 - 30)},{f(py + 10)} Q{f(px + s * 4)},{f(py + 26)} {f(px + s * 4 + 30)},{f(py + 10)}", "none", sw=0,
                    extra=f'stroke="{pal.t}" stroke-width="5"')
        out += path(f"M{f(px + s * 4 - 30)},{f(py + 10)} Q{f(px + s * 4)},{f(py + 26)} {f(px + s * 4 + 30)},{f(py + 10)}", "none", sw=2)
        out += ellipse(px - s * 6, py - 10, 12, 6, "#ffffff", sw=0, extra='opacity="0.45"')
        if shoulders == "spike":
            out += poly([(px + s * 14, py - 16), (px + s * 46, py - 40), (px + s * 32, py - 4)], pal.T(), sw=4)
    return out


def _torso(pal, b, emblem, emblem_colours):
    sh, ch, wa, hp = b["sh"], b["chest"], b["waist"], b["hip"]
    out = poly([(CX - sh + 4, 164), (CX + sh - 4, 164), (CX + wa + 2, 262), (CX + hp, 302), (CX - hp, 302), (CX - wa - 2, 262)], pal.U())
    # abdomen plates
    for i, y in enumerate((232, 250)):
        for s in (-1, 1):
            x0 = CX + s * 3
            x1 = CX + s * (wa - 4 + (2 - i) * 2)
            out += poly([(x0, y), (x1, y), (x1 - s * 2, y + 15), (x0, y + 15)], pal.S(), sw=3)
    # chest plate
    plate = [(CX - 30, 152), (CX + 30, 152), (CX + ch, 166), (CX + ch + 2, 206), (CX + wa + 8, 230), (CX, 240),
             (CX - wa - 8, 230), (CX - ch - 2, 206), (CX - ch, 166)]
    out += poly(plate, pal.P(), sw=6)
    out += path(f"M{f(CX - ch + 8)},{f(174)} L{f(CX - 20)},{f(178)} L{f(CX - 16)},{f(222)}", "none", sw=3)
    out += path(f"M{f(CX + ch - 8)},{f(174)} L{f(CX + 20)},{f(178)} L{f(CX + 16)},{f(222)}", "none", sw=3)
    out += path(f"M{f(CX - ch + 6)},{f(170)} L{f(CX - 26)},{f(158)}", "none", sw=0, extra=f'stroke="{light(pal.p, 0.65)}" stroke-width="4"')
    # collar
    out += poly([(CX - 30, 152), (CX + 30, 152), (CX + 22, 164), (CX - 22, 164)], pal.S(), sw=4)
    # emblem disc
    out += circle(CX, 198, 25, pal.S(), sw=5)
    out += emblems.place(emblem, CX, 198, 34, pal.t if emblem != "grid9" else pal.p, ink=3, second=pal.a, colours=emblem_colours)
    return out


def _belt(pal, b, kind):
    hp = b["hip"]
    out = rect(CX - hp - 4, 262, 2 * hp + 8, 26, pal.S(), sw=5, rx=6)
    out += line(CX - hp, 268, CX + hp, 268, light(pal.s, 0.35), 2, 'opacity="0.6"')
    if kind == "vantor":
        out += rect(CX - 40, 254, 80, 42, "url(#beltSilver)", sw=5, rx=10)
        out += rect(CX - 36, 256, 14, 38, dark(pal.p, 0.2), sw=3, rx=3)
        out += rect(CX + 22, 256, 14, 38, dark(pal.p, 0.2), sw=3, rx=3)
        out += circle(CX, 275, 14, "url(#beltLens)", sw=4)
        out += circle(CX - 4, 270, 4, "#ffffff", sw=0, extra='opacity="0.8"')
        out += rect(CX - 18, 256, 36, 5, INK, sw=0, rx=2)
    else:
        out += poly([(CX - 26, 256), (CX + 26, 256), (CX + 32, 275), (CX + 26, 294), (CX - 26, 294), (CX - 32, 275)], pal.T(), sw=5)
        out += circle(CX, 275, 11, pal.A(), sw=4)
        out += circle(CX - 3, 271, 3, "#ffffff", sw=0, extra='opacity="0.8"')
    # hip plates
    for s in (-1, 1):
        x = CX + s * (hp - 8)
        out += poly([(x - 16, 290), (x + 16, 290), (x + s * 4 + 14, 322), (x + s * 4 - 12, 326)], pal.P(), sw=4)
    out += poly([(CX - 14, 292), (CX + 14, 292), (CX, 316)], pal.S(), sw=4)
    return out


def _visor(pal, kind, glow=False):
    """The eyes; with glow the same shapes in white light for the eye flash."""
    fill = "#ffffff" if glow else pal.A()
    sw = 0 if glow else 4
    out = ""
    if kind == "vee":
        eye = poly([(CX - 4, 98), (CX - 31, 84), (CX - 34, 99), (CX - 10, 113)], fill, sw=sw)
    elif kind == "twin":
        eye = path(f"M{CX - 5},98 C{CX - 12},84 {CX - 30},80 {CX - 34},90 C{CX - 34},104 {CX - 20},112 {CX - 6},107 Z", fill, sw=sw)
    elif kind == "band":
        return path(f"M{CX - 35},90 L{CX + 35},90 L{CX + 31},110 L{CX - 31},110 Z", fill, sw=sw) + \
            ("" if glow else line(CX - 28, 95, CX + 14, 95, "#ffffff", 3, 'opacity="0.7"'))
    elif kind == "grid":
        out = path(f"M{CX - 35},90 L{CX + 35},90 L{CX + 31},110 L{CX - 31},110 Z", fill, sw=sw)
        if not glow:
            for i in range(-3, 4):
                out += line(CX + i * 9, 92, CX + i * 9 * 0.93, 108, INK, 3)
        return out
    elif kind == "lens":
        out = poly([(CX - 34, 94), (CX - 10, 96), (CX - 10, 104), (CX - 32, 104)], fill, sw=sw)
        out += poly([(CX + 34, 94), (CX + 10, 96), (CX + 10, 104), (CX + 32, 104)], fill, sw=sw)
        out += circle(CX, 100, 13, fill, sw=sw)
        if not glow:
            out += circle(CX - 4, 96, 4, "#ffffff", sw=0, extra='opacity="0.85"')
        return out
    else:
        raise KeyError(kind)
    out += eye + mirror(eye, CX)
    if not glow:
        out += ellipse(CX - 20, 92, 6, 3, "#ffffff", sw=0, extra='opacity="0.8" transform="rotate(20 180 92)"')
        out += ellipse(CX + 20, 92, 6, 3, "#ffffff", sw=0, extra='opacity="0.8" transform="rotate(-20 220 92)"')
    return out


def _crest(pal, kind, front):
    """Crest parts; front=False gives the parts drawn behind the helmet."""
    T, A, P, S = pal.T(), pal.A(), pal.P(), pal.S()
    if kind == "none":
        return "" if not front else rect(CX - 26, 66, 52, 8, S, sw=3, rx=3)
    if kind == "chevron" and front:
        return poly([(CX, 86), (CX - 34, 50), (CX - 26, 46), (CX, 72), (CX + 26, 46), (CX + 34, 50)], T, sw=4) + \
            circle(CX, 80, 7, A, sw=3)
    if kind == "crown" and front:
        p = [(CX - 34, 74), (CX - 36, 40), (CX - 22, 58), (CX - 12, 28), (CX, 50), (CX + 12, 28), (CX + 22, 58), (CX + 36, 40), (CX + 34, 74)]
        return poly(p, T, sw=4) + circle(CX, 64, 7, A, sw=3) + \
            poly([(CX, 86), (CX - 30, 56), (CX - 24, 54), (CX, 74), (CX + 24, 54), (CX + 30, 56)], T, sw=3)
    if kind == "rays" and not front:
        out = ""
        for i in range(9):
            a = math.radians(-170 + i * 20)
            r0, r1 = 30, 66 if i % 2 == 0 else 54
            c = (CX + r0 * math.cos(a), 90 + r0 * math.sin(a))
            tip = (CX + r1 * math.cos(a), 90 + r1 * math.sin(a))
            da = math.radians(6)
            out += poly([(CX + r0 * math.cos(a - da), 90 + r0 * math.sin(a - da)), tip,
                         (CX + r0 * math.cos(a + da), 90 + r0 * math.sin(a + da))], T if i % 2 == 0 else A, sw=4)
        return out
    if kind == "rays" and front:
        return circle(CX, 74, 8, A, sw=3)
    if kind == "feathers" and not front:
        out = ""
        for i, (dx, dy) in enumerate(((52, -40), (62, -20), (64, 2))):
            blade = poly([(CX - 26, 84 + i * 6), (CX - 26 - dx, 84 + dy + i * 6), (CX - 30 - dx * 0.6, 96 + dy * 0.3 + i * 6)],
                         S if i != 1 else P, sw=4)
            out += blade + mirror(blade, CX)
        return out
    if kind == "feathers" and front:
        return poly([(CX, 88), (CX - 8, 70), (CX, 40), (CX + 8, 70)], T, sw=4)
    if kind == "flames" and not front:
        d = (f"M{CX - 30},84 C{CX - 60},70 {CX - 56},40 {CX - 44},22 C{CX - 42},42 {CX - 34},50 {CX - 26},54 "
             f"C{CX - 30},34 {CX - 22},14 {CX - 4},2 C{CX - 8},24 {CX},34 {CX + 6},44 C{CX + 10},26 {CX + 24},16 {CX + 34},12 "
             f"C{CX + 28},30 {CX + 34},44 {CX + 40},52 C{CX + 46},42 {CX + 52},34 {CX + 60},30 C{CX + 62},54 {CX + 52},74 {CX + 30},84 Z")
        return path(d, P, sw=5) + path(f"M{CX - 18},70 C{CX - 22},52 {CX - 14},36 {CX - 2},24 C{CX},44 {CX + 12},50 {CX + 18},70 Z", A, sw=3)
    if kind == "flames" and front:
        return poly([(CX, 88), (CX - 7, 72), (CX, 56), (CX + 7, 72)], T, sw=3)
    if kind == "tri" and not front:
        c = pal
        return (poly([(CX - 8, 70), (CX, 10), (CX + 8, 70)], f"url(#{c.id}P)", sw=4) +
                poly([(CX - 14, 74), (CX - 52, 26), (CX - 24, 66)], f"url(#{c.id}S)", sw=4) +
                poly([(CX + 14, 74), (CX + 52, 26), (CX + 24, 66)], f"url(#{c.id}A)", sw=4))
    if kind == "tri" and front:
        return circle(CX, 76, 8, T, sw=3)
    if kind == "fins" and not front:
        fin = poly([(CX - 30, 84), (CX - 60, 60), (CX - 34, 100)], S, sw=4)
        return poly([(CX - 7, 70), (CX - 2, 20), (CX + 18, 30), (CX + 8, 70)], P, sw=4) + fin + mirror(fin, CX)
    if kind == "fins" and front:
        return rect(CX - 4, 64, 8, 26, T, sw=3, rx=3)
    if kind == "wings" and not front:
        wing = path(f"M{CX - 32},90 C{CX - 48},70 {CX - 66},56 {CX - 84},52 C{CX - 74},64 {CX - 70},70 {CX - 66},76 "
                    f"C{CX - 76},74 {CX - 82},76 {CX - 86},80 C{CX - 64},86 {CX - 48},94 {CX - 34},102 Z", T, sw=4)
        return wing + mirror(wing, CX)
    if kind == "wings" and front:
        return poly([(CX, 86), (CX - 6, 70), (CX, 58), (CX + 6, 70)], A, sw=3)
    if kind == "ears" and not front:
        ear = poly([(CX - 12, 66), (CX - 38, 20), (CX - 38, 80)], P, sw=5) + poly([(CX - 20, 66), (CX - 34, 38), (CX - 33, 70)], S, sw=0)
        return ear + mirror(ear, CX)
    if kind == "ears" and front:
        return poly([(CX, 90), (CX - 10, 74), (CX, 66), (CX + 10, 74)], T, sw=3)
    if kind == "plume" and not front:
        return path(f"M{CX - 6},66 C{CX - 10},40 {CX + 4},18 {CX + 30},14 C{CX + 18},24 {CX + 14},32 {CX + 16},40 "
                    f"C{CX + 24},34 {CX + 34},34 {CX + 40},38 C{CX + 22},44 {CX + 14},56 {CX + 10},68 Z", P, sw=4) + \
            path(f"M{CX + 2},62 C{CX},44 {CX + 8},32 {CX + 20},24", "none", sw=0, extra=f'stroke="{pal.t}" stroke-width="3"')
    if kind == "plume" and front:
        return circle(CX, 76, 7, A, sw=3)
    if kind == "horn" and front:
        return path(f"M{CX - 11},86 C{CX - 12},60 {CX - 6},34 {CX + 6},14 C{CX + 4},36 {CX + 10},60 {CX + 11},86 Z", T, sw=4) + \
            path(f"M{CX - 4},78 C{CX - 4},58 {CX},40 {CX + 4},26", "none", sw=0, extra='stroke="#ffffff" stroke-width="3" opacity="0.7"')
    if kind == "antennae" and not front:
        ant = path(f"M{CX - 10},68 C{CX - 16},46 {CX - 26},30 {CX - 40},20", "none", sw=0, extra=f'stroke="{INK}" stroke-width="9"') + \
            path(f"M{CX - 10},68 C{CX - 16},46 {CX - 26},30 {CX - 40},20", "none", sw=0, extra=f'stroke="{pal.s}" stroke-width="4"') + \
            circle(CX - 41, 19, 7, A, sw=4)
        return ant + mirror(ant, CX)
    if kind == "antennae" and front:
        return poly([(CX, 90), (CX - 8, 74), (CX, 64), (CX + 8, 74)], T, sw=3)
    if kind == "crescent" and front:
        return path(f"M{CX - 44},52 C{CX - 30},80 {CX + 30},80 {CX + 44},52 C{CX + 26},66 {CX - 26},66 {CX - 44},52 Z", T, sw=4) + \
            circle(CX, 78, 6, A, sw=3)
    return ""


def _helmet(pal, look):
    out = ""
    # side discs (ears of the helmet)
    for s in (-1, 1):
        out += circle(CX + s * 35, 108, 10, pal.T(), sw=4)
    head = (f"M{CX - 37},104 C{CX - 40},70 {CX - 24},58 {CX},58 C{CX + 24},58 {CX + 40},70 {CX + 37},104 "
            f"L{CX + 31},130 Q{CX + 18},148 {CX},150 Q{CX - 18},148 {CX - 31},130 Z")
    out += path(head, pal.P(), sw=6)
    # face plate: a darker mask behind the eyes and the mouth guard
    out += path(f"M{CX - 34},88 L{CX + 34},88 L{CX + 30},116 L{CX + 22},120 L{CX - 22},120 L{CX - 30},116 Z", pal.S(), sw=4)
    out += path(f"M{CX - 22},120 L{CX + 22},120 L{CX + 16},142 L{CX},148 L{CX - 16},142 Z", pal.S(), sw=4)
    for i in (-8, 0, 8):
        out += line(CX + i, 126, CX + i * 0.8, 140, dark(pal.s, 0.55), 3)
    out += path(f"M{CX - 26},68 C{CX - 18},62 {CX - 6},60 {CX + 4},61", "none", sw=0, extra='stroke="#ffffff" stroke-width="4" opacity="0.6"')
    if look.get("visor") != "vee":
        out += rect(CX - 4, 60, 8, 28, pal.S(), sw=3, rx=3)
    out += _visor(pal, look["visor"])
    return out


def rider_body(c, gid, look):
    """SVG body (no document wrapper) and its defs for a rider."""
    pal = Pal(c, gid)
    b = BUILDS[look["build"]]
    defs = pal.defs() + lin_grad("beltSilver", [(0, "#f4f7fa"), (0.5, "#b9c3cf"), (1, "#77828f")]) + \
        rad_grad("beltLens", [(0, "#e8fffd"), (0.45, "#2ee6d6"), (1, "#0b6f66")], fx=0.35, fy=0.3)
    out = ""
    if look.get("cape"):
        out += _cape(pal, b)
    out += _crest(pal, look["crest"], front=False)
    out += _leg_half(pal, b, -1) + _leg_half(pal, b, 1)
    emb_cols = RIDER_COLOURS if look["emblem"] == "grid9" else None
    out += _torso(pal, b, look["emblem"], emb_cols)
    out += _belt(pal, b, look.get("belt", "plain"))
    out += _arm_half(pal, b, -1, look["shoulders"]) + _arm_half(pal, b, 1, look["shoulders"])
    out += rect(CX - 16, 136, 32, 22, pal.U(), sw=4, rx=4)
    out += _helmet(pal, look)
    out += _crest(pal, look["crest"], front=True)
    return defs, out


# ----------------------------------------------------------------------------- the plain human

def people_body(c):
    skin, hair, top, top2 = c["skin"], c["hair"], c["top"], c["top2"]
    pants, shoes, shoes2 = c["pants"], c["shoes"], c["shoes2"]
    defs = lin_grad("pplTop", [(0, light(top, 0.25)), (1, top2)], 0, 0, 0.4, 1) + \
        lin_grad("pplPants", [(0, light(pants, 0.15)), (1, dark(pants, 0.3))], 0, 0, 1, 0) + \
        lin_grad("pplSkin", [(0, light(skin, 0.2)), (1, dark(skin, 0.12))], 0, 0, 0, 1)
    out = ""
    for s in (-1, 1):
        hx, kx, ax = CX + s * 22, CX + s * 30, CX + s * 36
        out += capsule(hx, 300, kx, 410, 38, "url(#pplPants)")
        out += capsule(kx, 410, ax, 502, 33, "url(#pplPants)")
        out += line(kx + s * 8, 330, ax + s * 8, 494, light(pants, 0.3), 2, 'opacity="0.6" stroke-dasharray="5 4"')
        # sneaker
        out += path(f"M{f(ax - 20)},{f(500)} L{f(ax + 20)},{f(500)} L{f(ax + 24 + s * 6)},{f(536)} Q{f(ax)},{f(546)} {f(ax - 24 + s * 6)},{f(536)} Z", shoes, sw=5)
        out += path(f"M{f(ax - 24 + s * 6)},{f(528)} L{f(ax + 24 + s * 6)},{f(528)} L{f(ax + 24 + s * 6)},{f(536)} Q{f(ax)},{f(546)} {f(ax - 24 + s * 6)},{f(536)} Z", shoes2, sw=4)
        out += line(ax - 10, 508, ax + 10, 508, INK, 3) + line(ax - 10, 516, ax + 10, 516, INK, 3)
    # hood behind the neck
    out += path(f"M{CX - 44},150 C{CX - 50},128 {CX + 50},128 {CX + 44},150 L{CX + 30},170 L{CX - 30},170 Z", top2, sw=5)
    # hoodie body
    out += path(f"M{CX - 62},162 L{CX + 62},162 L{CX + 60},262 L{CX + 56},312 L{CX - 56},312 L{CX - 60},262 Z", "url(#pplTop)", sw=6)
    out += rect(CX - 56, 296, 112, 18, top2, sw=4, rx=5)
    out += path(f"M{CX - 34},250 L{CX + 34},250 L{CX + 40},290 L{CX - 40},290 Z", top2, sw=4)
    out += line(CX, 252, CX, 290, INK, 3)
    out += line(CX - 10, 166, CX - 12, 208, "#ffffff", 4) + line(CX + 10, 166, CX + 12, 208, "#ffffff", 4)
    out += circle(CX - 12, 210, 4, "#ffffff", sw=2) + circle(CX + 12, 210, 4, "#ffffff", sw=2)
    # a small star print, our own mark
    out += emblems.place("star", CX, 226, 26, "#ffffff", ink=2.5, second=light(top, 0.3))
    for s in (-1, 1):
        sx, ex, wx = CX + s * 62, CX + s * 72, CX + s * 76
        out += capsule(sx, 176, ex, 256, 30, top)
        out += capsule(ex, 256, wx, 320, 27, top)
        out += rect(wx - 15, 312, 30, 16, top2, sw=4, rx=5)
        out += circle(wx, 340, 15, "url(#pplSkin)", sw=5)
    # neck and head
    out += rect(CX - 13, 130, 26, 30, "url(#pplSkin)", sw=4, rx=6)
    for s in (-1, 1):
        out += ellipse(CX + s * 38, 104, 9, 13, skin, sw=4)
    out += path(f"M{CX - 38},92 C{CX - 40},62 {CX - 20},54 {CX},54 C{CX + 20},54 {CX + 40},62 {CX + 38},92 "
                f"C{CX + 38},124 {CX + 24},144 {CX},146 C{CX - 24},144 {CX - 38},124 {CX - 38},92 Z", "url(#pplSkin)", sw=6)
    out += path(f"M{CX - 42},96 C{CX - 50},52 {CX - 20},36 {CX + 6},38 C{CX + 40},38 {CX + 52},62 {CX + 42},96 "
                f"C{CX + 36},80 {CX + 30},72 {CX + 22},68 C{CX + 10},80 {CX - 10},82 {CX - 28},76 C{CX - 34},82 {CX - 38},88 {CX - 42},96 Z",
                hair, sw=5)
    out += path(f"M{CX - 14},50 C{CX},44 {CX + 16},46 {CX + 28},54", "none", sw=0, extra=f'stroke="{light(hair, 0.35)}" stroke-width="4"')
    for s in (-1, 1):
        out += ellipse(CX + s * 15, 102, 6, 8, INK, sw=0)
        out += circle(CX + s * 15 - 2, 99, 2.2, "#ffffff", sw=0)
        out += line(CX + s * 8, 88, CX + s * 22, 86, hair, 4)
    out += path(f"M{CX - 12},124 Q{CX},134 {CX + 12},124", "none", sw=4)
    out += ellipse(CX - 24, 116, 6, 3.5, "#ff8a8a", sw=0, extra='opacity="0.5"') + ellipse(CX + 24, 116, 6, 3.5, "#ff8a8a", sw=0, extra='opacity="0.5"')
    return defs, out


# ----------------------------------------------------------------------------- flashes and extra parts

def eye_flash(c, look):
    """Bright eyes for the eye flash: 200 x 100 canvas centred on the visor."""
    accent = c.get("accent", "#fff3a0")
    if look is None:   # the human: two small twinkles
        inner = ""
        for s in (-1, 1):
            inner += f'<polygon points="{pts(_sparkle(CX + s * 15, 100, 16, 3))}" fill="#ffffff"/>'
        glow = inner
    else:
        inner = _visor(Pal(c, "ef"), look["visor"], glow=True)
        glow = inner
    body = (f'<g transform="translate(-100,-50)">'
            f'<g filter="url(#efb)" opacity="0.95"><g fill="{accent}">{glow.replace("#ffffff", accent)}</g></g>'
            f'{inner}'
            f'<polygon points="{pts(_sparkle(CX - 30, 86, 26, 3.5))}" fill="#ffffff"/>'
            f'<polygon points="{pts(_sparkle(CX + 30, 86, 26, 3.5))}" fill="#ffffff"/></g>')
    return blur("efb", 5), body, (200, 100)


def _sparkle(cx, cy, r, w):
    p = []
    for i in range(8):
        a = math.radians(i * 45)
        rr = r if i % 2 == 0 else w
        p.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return p


def light_flash(c):
    """The light effect: a burst of rays and an aura around the whole body, 520 x 700."""
    col = c.get("accent", c.get("top"))
    col2 = c.get("primary", c.get("top2"))
    w, h = 520, 700
    defs = rad_grad("lfA", [(0, "#ffffff", 0.95), (0.35, light(col, 0.3), 0.75), (0.7, col2, 0.35), (1, col2, 0)]) + blur("lfb", 8)
    rays = ""
    for i in range(16):
        a = math.radians(i * 22.5 + 5)
        L = 330 if i % 2 == 0 else 250
        da = math.radians(3.2)
        p = [(w / 2, h / 2), (w / 2 + L * math.cos(a - da), h / 2 + L * 1.25 * math.sin(a - da)),
             (w / 2 + L * math.cos(a + da), h / 2 + L * 1.25 * math.sin(a + da))]
        rays += f'<polygon points="{pts(p)}" fill="{light(col, 0.4)}" opacity="0.55"/>'
    body = (f'<g filter="url(#lfb)">{rays}</g>'
            f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2 - 14}" ry="{h / 2 - 14}" fill="url(#lfA)"/>'
            f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="150" ry="250" fill="none" stroke="#ffffff" stroke-width="6" opacity="0.6" filter="url(#lfb)"/>')
    return defs, body, (w, h)


def aacorvane(c):
    """The rider-2 forms' extra part: burning wings of light spread behind the back, 440 x 300."""
    w, h = 440, 300
    col, col2 = c["accent"], c["primary"]
    defs = lin_grad("aaW", [(0, "#ffffff", 0.95), (0.4, col, 0.9), (1, col2, 0.6)], 0, 0, 1, 0) + blur("aab", 4)
    wing = (f"M{w / 2 - 20},150 C{w / 2 - 60},90 {w / 2 - 130},40 {w / 2 - 210},20 C{w / 2 - 170},50 {w / 2 - 160},66 {w / 2 - 150},80 "
            f"C{w / 2 - 180},78 {w / 2 - 200},84 {w / 2 - 214},94 C{w / 2 - 170},108 {w / 2 - 150},118 {w / 2 - 136},128 "
            f"C{w / 2 - 166},134 {w / 2 - 186},146 {w / 2 - 196},160 C{w / 2 - 140},166 {w / 2 - 100},180 {w / 2 - 60},230 "
            f"C{w / 2 - 44},200 {w / 2 - 30},176 {w / 2 - 20},150 Z")
    one = f'<path d="{wing}" fill="url(#aaW)" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>'
    glow = f'<path d="{wing}" fill="{col}" opacity="0.6" filter="url(#aab)"/>'
    body = glow + mirror(glow, w / 2) + one + mirror(one, w / 2)
    for i in range(3):
        body += line(w / 2 - 40 - i * 40, 140 - i * 12, w / 2 - 120 - i * 30, 60 + i * 30, "#ffffff", 3, 'opacity="0.7"')
    return defs, body, (w, h), (0.0, (CY - 200) / 100.0)


def henshin_ring(c):
    """Vantor's own transformation: a ring of card-shaped plates around the body, 640 x 260."""
    w, h = 640, 260
    col = c["primary"]
    defs = lin_grad("hrP", [(0, light(col, 0.6), 0.95), (1, col, 0.75)]) + blur("hrb", 6)
    body = f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="300" ry="90" fill="none" stroke="{light(col, 0.4)}" stroke-width="14" opacity="0.5" filter="url(#hrb)"/>'
    body += f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="300" ry="90" fill="none" stroke="#ffffff" stroke-width="3" opacity="0.8"/>'
    plates = []
    for i in range(10):
        a = math.radians(i * 36 + 18)
        plates.append((math.sin(a), a))
    for depth, a in sorted(plates):          # back plates first, dimmer and smaller
        x = w / 2 + 290 * math.cos(a)
        y = h / 2 + 86 * math.sin(a)
        sc = 0.7 + 0.3 * (depth + 1) / 2
        cw, ch = max(8.0, 50 * sc * abs(math.sin(a))), 70 * sc
        op = 0.55 if depth < 0 else 1.0
        body += f'<g opacity="{f(op)}">' + rect(x - cw / 2, y - ch / 2, cw, ch, "url(#hrP)", sw=4, rx=5)
        body += rect(x - cw / 2 + 4, y - ch / 2 + 5, max(1.0, cw - 8), ch * 0.45, light(col, 0.75), sw=0, rx=3, extra='opacity="0.6"')
        body += '</g>'
    return defs, body, (w, h)


def shard(c):
    """One armour fragment thrown off by the cast-off, 80 x 64."""
    p = Pal(c, "sh")
    body = poly([(8, 14), (58, 4), (74, 30), (50, 58), (14, 46)], p.P(), sw=5) + \
        poly([(22, 20), (52, 14), (60, 30), (40, 44)], light(c["primary"], 0.3), sw=2) + \
        line(16, 40, 46, 50, "#ffffff", 3, 'opacity="0.6"')
    return p.defs(), body, (80, 64)
