"""Pictures of the settings panel: the settings button and two more background
pictures (dunes at dusk, a reef under water). Same conventions as ui.py."""
import math
import random
from svgkit import INK, f, pts, poly, path, circle, rect, line, lin_grad, rad_grad, light, dark


def settings_icon():
    """A round button with a cog (140 x 140)."""
    col = "#3B4A63"
    defs = rad_grad("sg", [(0, light(col, 0.35)), (0.8, col), (1, dark(col, 0.35))], fx=0.4, fy=0.3)
    g = circle(70, 70, 62, "url(#sg)", sw=7)
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5)
        r = 40 if i % 2 == 0 else 30
        for da in (-8, 8):
            b = a + math.radians(da)
            teeth.append((70 + r * math.cos(b), 70 + r * math.sin(b)))
    g += poly(teeth, "#ffffff", sw=5)
    g += circle(70, 70, 13, col, sw=5)
    return defs, g, (140, 140)


def bg_dunes():
    w, h = 1080, 1920
    rnd = random.Random(31)
    defs = lin_grad("dsky", [(0, "#2b1b46"), (0.42, "#9b3f5c"), (0.7, "#f08a4b"), (0.82, "#ffcf7a")]) + \
        rad_grad("dsun", [(0, "#fff7d6"), (0.45, "#ffd98a"), (1, "#ffb060", 0)]) + \
        lin_grad("dune1", [(0, "#e9a25a"), (1, "#b9643a")]) + lin_grad("dune2", [(0, "#c97a45"), (1, "#8a4430")]) + \
        lin_grad("dune3", [(0, "#9c5537"), (1, "#4e2424")])
    g = rect(0, 0, w, h, "url(#dsky)", sw=0)
    for _ in range(60):
        g += circle(rnd.uniform(0, w), rnd.uniform(0, 700), rnd.uniform(1.2, 3), "#ffffff", sw=0,
                    extra=f'opacity="{f(rnd.uniform(0.2, 0.8))}"')
    g += circle(360, 1180, 340, "url(#dsun)", sw=0) + circle(360, 1180, 130, "#fff2c4", sw=0, extra='opacity="0.95"')
    g += path("M0,1240 C180,1160 380,1180 560,1250 C720,1310 900,1200 1080,1230 L1080,1920 L0,1920 Z", "url(#dune1)", sw=0)
    g += path("M0,1420 C240,1330 460,1370 620,1440 C800,1510 940,1400 1080,1380 L1080,1920 L0,1920 Z", "url(#dune2)", sw=6)
    g += path("M0,1640 C200,1560 420,1590 640,1680 C820,1750 960,1660 1080,1640 L1080,1920 L0,1920 Z", "url(#dune3)", sw=6)
    for i in range(9):
        y = 1470 + i * 26
        g += path(f"M{f(80 + i * 30)},{y} Q{f(300 + i * 20)},{y - 30} {f(560 + i * 10)},{y + 8}", "none", sw=0,
                  extra='stroke="#ffffff" stroke-width="3" opacity="0.08"')
    # a lone cactus on the middle ridge
    g += path("M846,1452 L846,1300 Q846,1280 866,1280 Q886,1280 886,1300 L886,1452 Z", "#3f6b3a", sw=5)
    for x1, y1, x2, y2 in ((846, 1384, 806, 1384), (806, 1384, 806, 1332)):
        g += line(x1, y1, x2, y2, INK, 24)
    for x1, y1, x2, y2 in ((846, 1384, 806, 1384), (806, 1384, 806, 1332)):
        g += line(x1, y1, x2, y2, "#3f6b3a", 14)
    return defs, g, (w, h)


def bg_reef():
    w, h = 1080, 1920
    rnd = random.Random(43)
    defs = lin_grad("sea", [(0, "#38c7e0"), (0.4, "#1578b8"), (1, "#0a2552")]) + \
        lin_grad("sand", [(0, "#e6d3a0"), (1, "#a68a5a")]) + \
        rad_grad("glow", [(0, "#ffffff", 0.35), (1, "#ffffff", 0)])
    g = rect(0, 0, w, h, "url(#sea)", sw=0)
    for i in range(9):
        x0 = 80 + i * 120
        g += poly([(x0, 0), (x0 + 60, 0), (x0 + 260, 1300), (x0 + 140, 1300)], "#ffffff", sw=0, extra='opacity="0.05"')
    g += circle(540, 0, 420, "url(#glow)", sw=0)
    for _ in range(40):
        x, y, r = rnd.uniform(0, w), rnd.uniform(200, 1500), rnd.uniform(4, 14)
        g += circle(x, y, r, "none", stroke="#e8fbff", sw=3, extra=f'opacity="{f(rnd.uniform(0.3, 0.7))}"')
    g += path("M0,1560 C220,1500 440,1540 640,1580 C820,1620 960,1560 1080,1570 L1080,1920 L0,1920 Z", "url(#sand)", sw=6)
    for x, col, hgt in ((120, "#ff6f91", 300), (300, "#ffb347", 220), (760, "#b388ff", 280), (940, "#ff6f91", 240)):
        for k in range(5):
            a = math.radians(-60 + k * 30)
            ex, ey = x + hgt * 0.5 * math.sin(a), 1590 - hgt * math.cos(a) * 0.9
            g += line(x, 1600, ex, ey, INK, 26) + line(x, 1600, ex, ey, col, 16)
            g += circle(ex, ey, 14, light(col, 0.3), sw=5)
    for _ in range(6):
        x, y, s = rnd.uniform(150, 930), rnd.uniform(500, 1250), rnd.uniform(0.8, 1.4)
        col = rnd.choice(["#ffd23f", "#ff8c42", "#4ee0c2"])
        body = [(x - 40 * s, y), (x, y - 22 * s), (x + 40 * s, y), (x, y + 22 * s)]
        tail = [(x + 36 * s, y), (x + 66 * s, y - 20 * s), (x + 66 * s, y + 20 * s)]
        g += poly(tail, col, sw=4) + poly(body, col, sw=4) + circle(x - 20 * s, y - 4 * s, 4 * s, INK, sw=0)
    return defs, g, (w, h)
