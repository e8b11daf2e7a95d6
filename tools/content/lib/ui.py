"""Reading overlays, screen buttons, the card case and the background pictures."""
import math
import random
import emblems
from svgkit import (INK, f, pts, poly, path, circle, ellipse, rect, line, text, mirror,
                    lin_grad, rad_grad, blur, light, dark, mix)

# ----------------------------------------------------------------------------- reading overlays

def overlay_frame(col):
    """Panel behind the card-reading texts: logo socket on the left, text lanes on the right (1000 x 420)."""
    w, h = 1000, 420
    defs = lin_grad("ofBg", [(0, "#141a26", 0.92), (1, "#06080d", 0.92)]) + \
        lin_grad("ofEdge", [(0, light(col, 0.5)), (0.5, col), (1, dark(col, 0.4))], 0, 0, 1, 0) + \
        rad_grad("ofSock", [(0, dark(col, 0.2), 0.55), (0.8, "#0b0f16", 0.9), (1, col, 0.9)]) + blur("ofb", 5)
    shape = [(40, 20), (w - 20, 20), (w - 20, h - 60), (w - 60, h - 20), (20, h - 20), (20, 40)]
    g = poly(shape, "url(#ofBg)", sw=10)
    g += f'<polygon points="{pts(shape)}" fill="none" stroke="{col}" stroke-width="5" stroke-linejoin="round" filter="url(#ofb)" opacity="0.9"/>'
    g += poly(shape, "none", stroke="url(#ofEdge)", sw=4)
    # scan lines
    for y in range(44, h - 30, 8):
        g += line(30, y, w - 30, y, "#ffffff", 1, 'opacity="0.035"')
    # logo socket
    g += circle(210, 210, 170, "url(#ofSock)", sw=8)
    for i in range(24):
        a0 = math.radians(i * 15 + 2)
        a1 = math.radians(i * 15 + 11)
        r0, r1 = 176, 190
        g += f'<polygon points="{pts([(210 + r0 * math.cos(a0), 210 + r0 * math.sin(a0)), (210 + r1 * math.cos(a0), 210 + r1 * math.sin(a0)), (210 + r1 * math.cos(a1), 210 + r1 * math.sin(a1)), (210 + r0 * math.cos(a1), 210 + r0 * math.sin(a1))])}" fill="{col}" opacity="{0.95 if i % 3 else 0.4}"/>'
    g += circle(210, 210, 150, "none", stroke=light(col, 0.3), sw=2, extra='stroke-dasharray="4 8"')
    # text lanes
    for y, wd in ((70, 560), (170, 560), (250, 520), (330, 460)):
        g += poly([(410, y), (410 + wd, y), (400 + wd, y + 66), (400, y + 66)], "#ffffff", sw=0, extra='opacity="0.05"')
        g += line(410, y + 66, 410 + wd - 10, y + 66, col, 3, 'opacity="0.8"')
    g += poly([(400, 60), (440, 60), (420, 140), (380, 140)], col, sw=3)
    # hazard stripes in the lower right corner
    for i in range(7):
        x = w - 250 + i * 28
        g += poly([(x, h - 38), (x + 14, h - 38), (x + 2, h - 24), (x - 12, h - 24)], col, sw=0)
    # corner brackets
    for (x, y, sx, sy) in ((40, 34, 1, 1), (w - 34, 34, -1, 1), (34, h - 34, 1, -1)):
        g += path(f"M{x},{y + sy * 40} L{x},{y} L{x + sx * 40},{y}", "none", sw=0, extra=f'stroke="{light(col, 0.5)}" stroke-width="6"')
    return defs, g, (w, h)


def overlay_logo():
    """The Vantor mark in white for the overlay logo (tinted by the overlay's logo colour)."""
    g = circle(150, 150, 136, "none", stroke="#ffffff", sw=12)
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        g += line(150 + 112 * math.cos(a), 150 + 112 * math.sin(a), 150 + 128 * math.cos(a), 150 + 128 * math.sin(a), "#ffffff", 10)
    g += circle(150, 150, 100, "none", stroke="#ffffff", sw=5, extra='stroke-dasharray="14 9"')
    g += emblems.place("v", 150, 156, 150, "#ffffff", ink=8, second="#d9d9d9")
    return "", g, (300, 300)


def logo_name_plate():
    """Name plate under the logo, shown for attack and final cards (380 x 90); the overlay writes the form's name on it."""
    w, h = 380, 90
    defs = lin_grad("lnp", [(0, "#f6f8fb"), (0.5, "#c0c9d4"), (1, "#7d8896")])
    g = poly([(30, 8), (w - 30, 8), (w - 6, h / 2), (w - 30, h - 8), (30, h - 8), (6, h / 2)], "url(#lnp)", sw=7)
    g += poly([(44, 18), (w - 44, 18), (w - 24, h / 2), (w - 44, h - 18), (44, h - 18), (24, h / 2)], INK, sw=0)
    # The words are the scene's own: the overlay names the form on screen.
    for s in (-1, 1):
        x = w / 2 + s * 150
        g += poly([(x, h / 2 - 10), (x + s * 12, h / 2), (x, h / 2 + 10)], "#2EE6D6", sw=0)
    return defs, g, (w, h)


def circle_mask():
    return "", '<circle cx="80" cy="80" r="80" fill="#ffffff"/>', (160, 160)


# ----------------------------------------------------------------------------- buttons

def _round_button(col, icon):
    defs = rad_grad("rb", [(0, light(col, 0.35)), (0.8, col), (1, dark(col, 0.35))], fx=0.4, fy=0.3)
    g = circle(70, 70, 62, "url(#rb)", sw=7)
    g += path("M28,50 A46,46 0 0,1 100,28", "none", sw=0, extra='stroke="#ffffff" stroke-width="6" opacity="0.5"')
    return defs, g + icon, (140, 140)


def play_icon():
    return _round_button("#14B8A6", poly([(54, 40), (102, 70), (54, 100)], "#ffffff", sw=6))


def pause_icon():
    return _round_button("#F2762E", rect(44, 40, 18, 60, "#ffffff", sw=6, rx=4) + rect(78, 40, 18, 60, "#ffffff", sw=6, rx=4))


def skip_icon():
    w, h = 280, 100
    defs = lin_grad("sk", [(0, "#2b3444", 0.95), (1, "#0d1119", 0.95)])
    g = rect(6, 6, w - 12, h - 12, "url(#sk)", sw=6, rx=44)
    g += rect(14, 14, w - 28, h - 28, "none", stroke="#2EE6D6", sw=3, rx=36)
    g += text(112, 64, "SKIP", 40, fill="#ffffff")
    g += poly([(190, 32), (216, 50), (190, 68)], "#2EE6D6", sw=4) + poly([(214, 32), (240, 50), (214, 68)], "#2EE6D6", sw=4)
    g += rect(240, 32, 8, 36, "#2EE6D6", sw=3, rx=2)
    return defs, g, (w, h)


def card_case_icon():
    """A card case with three cards fanned out of it (180 x 180)."""
    defs = lin_grad("cc", [(0, "#3a4558"), (1, "#141a24")]) + lin_grad("ccLid", [(0, "#f3f6fa"), (1, "#8c97a5")])
    g = ""
    for i, (rot, col) in enumerate(((-22, "#D7263D"), (0, "#14B8A6"), (22, "#FFD400"))):
        g += (f'<g transform="rotate({rot} 90 120)">' + rect(62, 18, 56, 84, "#f4f6fa", sw=5, rx=7)
              + rect(68, 26, 44, 52, col, sw=3, rx=4) + emblems.place("v", 90, 52, 28, "#ffffff", ink=2.5, second=col)
              + rect(68, 84, 44, 10, INK, sw=0, rx=2) + '</g>')
    g += rect(22, 86, 136, 82, "url(#cc)", sw=7, rx=14)
    g += rect(22, 86, 136, 22, "url(#ccLid)", sw=5, rx=8)
    g += circle(90, 136, 16, "#14B8A6", sw=4) + circle(86, 132, 5, "#ffffff", sw=0, extra='opacity="0.7"')
    return defs, g, (180, 180)


def card_case_panel():
    """Background of the card case: a framed dark panel with a header band (1000 x 1400)."""
    w, h = 1000, 1400
    defs = lin_grad("cp", [(0, "#1b2232", 0.96), (1, "#0a0d14", 0.96)]) + \
        '<pattern id="hex" width="52" height="30" patternUnits="userSpaceOnUse">' \
        '<path d="M0,15 L9,0 L26,0 L35,15 L26,30 L9,30 Z" fill="none" stroke="#2EE6D6" stroke-width="1.5" opacity="0.08"/></pattern>'
    g = rect(10, 10, w - 20, h - 20, "url(#cp)", sw=10, rx=40)
    g += rect(10, 10, w - 20, h - 20, "url(#hex)", sw=0, rx=40)
    g += rect(26, 26, w - 52, h - 52, "none", stroke="#14B8A6", sw=4, rx=30)
    g += path(f"M40,40 L{w - 40},40 L{w - 40},130 L{w / 2 + 160},130 L{w / 2 + 130},160 L{w / 2 - 130},160 L{w / 2 - 160},130 L40,130 Z",
              "#14B8A6", sw=6)
    g += text(w / 2, 112, "CARD CASE", 58, fill="#ffffff", stroke=INK, sw=6, extra='letter-spacing="4"')
    g += emblems.place("v", 110, 90, 64, "#ffffff", ink=4, second="#0b4f48")
    g += emblems.place("v", w - 110, 90, 64, "#ffffff", ink=4, second="#0b4f48")
    # The page marks are the scene's own (Canvas/TessilPanel/PageMarks), shown only with pages to turn.
    return defs, g, (w, h)


# ----------------------------------------------------------------------------- backgrounds

def _clouds(rnd, n, y0, y1, w, col, shade, outline=True):
    g = ""
    for _ in range(n):
        cx, cy, s = rnd.uniform(-60, w + 60), rnd.uniform(y0, y1), rnd.uniform(0.7, 1.5)
        blobs = [(cx + dx * s, cy + dy * s, r * s) for dx, dy, r in
                 ((-70, 10, 44), (-30, -14, 58), (26, -24, 64), (78, 0, 48), (10, 16, 52))]
        if outline:
            g += "".join(circle(x, y, r + 5, INK, sw=0, extra='opacity="0.25"') for x, y, r in blobs)
        g += "".join(circle(x, y + 8 * s, r, shade, sw=0) for x, y, r in blobs)
        g += "".join(circle(x, y, r - 4, col, sw=0) for x, y, r in blobs)
    return g


def _skyline(rnd, w, base, hmin, hmax, col, window, lit, step=(60, 130)):
    g = ""
    x = -20
    while x < w + 20:
        bw = rnd.uniform(*step)
        bh = rnd.uniform(hmin, hmax)
        top = base - bh
        g += rect(x, top, bw, bh + 4, col, sw=0)
        if rnd.random() < 0.3:
            g += rect(x + bw * 0.35, top - 40, bw * 0.3, 40, col, sw=0) + line(x + bw / 2, top - 40, x + bw / 2, top - 90, col, 4)
        if window:
            for wy in range(int(top + 18), int(base - 24), 34):
                for wx in range(int(x + 12), int(x + bw - 18), 24):
                    if rnd.random() < lit:
                        g += rect(wx, wy, 12, 18, window, sw=0, extra=f'opacity="{f(rnd.uniform(0.5, 1))}"')
        x += bw + rnd.uniform(-6, 10)
    return g


def bg_city():
    w, h = 1080, 1920
    rnd = random.Random(7)
    defs = lin_grad("sky", [(0, "#241a4a"), (0.45, "#6b2f6f"), (0.72, "#e0645a"), (0.85, "#ffb25c")]) + \
        rad_grad("sun", [(0, "#fff4c8"), (0.5, "#ffd27a"), (1, "#ff9b54", 0)]) + \
        lin_grad("road", [(0, "#2a2438"), (1, "#120f1a")])
    g = rect(0, 0, w, h, "url(#sky)", sw=0)
    g += circle(700, 960, 300, "url(#sun)", sw=0)
    g += circle(700, 960, 120, "#fff0c0", sw=0, extra='opacity="0.9"')
    for i in range(40):
        g += circle(rnd.uniform(0, w), rnd.uniform(0, 600), rnd.uniform(1.5, 3.5), "#ffffff", sw=0, extra=f'opacity="{f(rnd.uniform(0.3, 0.9))}"')
    g += _clouds(rnd, 4, 350, 900, w, "#f6a8a0", "#c9708a", outline=False).replace('opacity="0.25"', 'opacity="0"')
    g += _skyline(rnd, w, 1420, 220, 520, "#4a3560", None, 0, (70, 150))
    g += _skyline(rnd, w, 1480, 260, 700, "#2a1f3d", "#ffd86b", 0.28)
    g += rect(0, 1470, w, 450, "url(#road)", sw=0)
    g += rect(0, 1470, w, 16, "#5a4a78", sw=0)
    for i in range(-6, 7):
        g += line(w / 2 + i * 40, 1490, w / 2 + i * 260, 1920, "#ffffff", 3, 'opacity="0.06"')
    for i in range(6):
        y = 1560 + i * i * 16
        g += rect(w / 2 - 6 - i * 3, y, 12 + i * 6, 26 + i * 10, "#ffd86b", sw=0, extra='opacity="0.5"')
    for x in (120, 960):
        g += line(x, 1480, x, 1210, "#1a1426", 10) + line(x, 1210, x + (60 if x < 500 else -60), 1210, "#1a1426", 10)
        lx = x + (60 if x < 500 else -60)
        g += circle(lx, 1222, 34, "#ffe9a8", sw=0, extra='opacity="0.25"') + circle(lx, 1220, 12, "#fff4d0", sw=0)
    return defs, g, (w, h)


def bg_sky():
    w, h = 1080, 1920
    rnd = random.Random(11)
    defs = lin_grad("sky2", [(0, "#1f7ae0"), (0.55, "#5fb8ff"), (1, "#c9ecff")]) + \
        rad_grad("sun2", [(0, "#ffffff"), (0.35, "#fff6b8"), (1, "#fff6b8", 0)]) + \
        lin_grad("hill", [(0, "#59c26b"), (1, "#2f8a46")]) + lin_grad("hill2", [(0, "#8fd4a0"), (1, "#5aa977")])
    g = rect(0, 0, w, h, "url(#sky2)", sw=0)
    for i in range(14):
        a = math.radians(i * 360 / 14)
        g += f'<polygon points="{pts([(820, 320), (820 + 1400 * math.cos(a), 320 + 1400 * math.sin(a)), (820 + 1400 * math.cos(a + 0.12), 320 + 1400 * math.sin(a + 0.12))])}" fill="#ffffff" opacity="0.07"/>'
    g += circle(820, 320, 300, "url(#sun2)", sw=0) + circle(820, 320, 110, "#fffbe0", sw=0)
    g += _clouds(rnd, 7, 200, 1300, w, "#ffffff", "#d6ebfb")
    g += path(f"M0,1500 C200,1380 420,1420 600,1480 C760,1530 900,1400 1080,1440 L1080,1920 L0,1920 Z", "url(#hill2)", sw=0)
    g += path(f"M0,1620 C240,1540 480,1580 700,1650 C860,1700 980,1620 1080,1600 L1080,1920 L0,1920 Z", "url(#hill)", sw=6)
    for _ in range(5):
        x, y = rnd.uniform(100, 900), rnd.uniform(500, 1100)
        g += path(f"M{f(x - 20)},{f(y)} Q{f(x - 10)},{f(y - 12)} {f(x)},{f(y)} Q{f(x + 10)},{f(y - 12)} {f(x + 20)},{f(y)}", "none", sw=4)
    return defs, g, (w, h)


def bg_night():
    w, h = 1080, 1920
    rnd = random.Random(23)
    defs = lin_grad("sky3", [(0, "#050814"), (0.6, "#14204a"), (1, "#2c3f7a")]) + \
        rad_grad("moon", [(0, "#fffbe6"), (0.6, "#f3eccb"), (1, "#c8c0a0")], fx=0.4, fy=0.35) + \
        rad_grad("moonGlow", [(0, "#dfe8ff", 0.45), (1, "#dfe8ff", 0)])
    g = rect(0, 0, w, h, "url(#sky3)", sw=0)
    for _ in range(160):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, 1400), rnd.uniform(0.8, 3.2)
        g += circle(x, y, r, "#ffffff", sw=0, extra=f'opacity="{f(rnd.uniform(0.35, 1))}"')
    for _ in range(6):
        x, y = rnd.uniform(60, w - 60), rnd.uniform(80, 900)
        g += poly([(x, y - 14), (x + 3, y - 3), (x + 14, y), (x + 3, y + 3), (x, y + 14), (x - 3, y + 3), (x - 14, y), (x - 3, y - 3)], "#ffffff", sw=0)
    g += circle(280, 420, 260, "url(#moonGlow)", sw=0) + circle(280, 420, 120, "url(#moon)", sw=6)
    for (x, y, r) in ((240, 390, 22), (310, 460, 14), (300, 370, 10)):
        g += circle(x, y, r, "#ddd4b0", sw=0, extra='opacity="0.8"')
    g += path("M0,1380 L160,1240 L300,1330 L480,1150 L640,1320 L780,1220 L1080,1400 L1080,1920 L0,1920 Z", "#1b2550", sw=0)
    g += path("M0,1500 L200,1400 L360,1470 L540,1380 L720,1480 L900,1410 L1080,1500 L1080,1920 L0,1920 Z", "#0e1430", sw=6)
    return defs, g, (w, h)
