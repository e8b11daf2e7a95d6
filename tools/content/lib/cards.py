"""Card fronts, card backs and card logos (160 x 240 px cards: 1.6 x 2.4 units)."""
import hashlib
import math
import figure
import emblems
from svgkit import (INK, f, pts, poly, path, circle, rect, line, text, lin_grad, rad_grad, blur, light, dark, mix)

CW, CH = 160, 240
TYPE_COLOURS = {
    "ORVEKRIDE": "#14B8A6", "FORMRIDE": "#7B5CFF", "ATTACKRIDE": "#E8364F",
    "FINAL_ATTACKRIDE": "#FFB400", "FINAL_FORMRIDE": "#FFB400", "FINAL_ORVEK_ATTACK_FORMRIDE": "#FFB400",
}
YELLOW = {"FINAL_ATTACKRIDE", "FINAL_FORMRIDE", "FINAL_ORVEK_ATTACK_FORMRIDE"}


def card_colour(card, chars):
    art = card["art"]
    if "portrait" in art:
        return chars[art["portrait"]]["colours"]["primary"]
    return art["colour"]


def _fit_lines(font, s, width, max_size):
    """One line if it reads at a good size, else two lines split at the middle blank."""
    size = font.fit(s, width, max_size)
    if size >= max_size * 0.8 or " " not in s:
        return [(s, size)]
    words = s.split(" ")
    best = None
    for i in range(1, len(words)):
        a, b = " ".join(words[:i]), " ".join(words[i:])
        sz = min(font.fit(a, width, max_size * 0.8), font.fit(b, width, max_size * 0.8))
        if best is None or sz > best[2]:
            best = (a, b, sz)
    return [(best[0], best[2]), (best[1], best[2])]


def _burst(cx, cy, r, col, n=14, opacity=0.35):
    out = ""
    for i in range(n):
        a0 = math.radians(i * 360 / n)
        a1 = math.radians(i * 360 / n + 360 / n / 2)
        out += f'<polygon points="{pts([(cx, cy), (cx + r * math.cos(a0), cy + r * math.sin(a0)), (cx + r * math.cos(a1), cy + r * math.sin(a1))])}" fill="{col}" opacity="{opacity}"/>'
    return out


def front(card, chars, font):
    col = card_colour(card, chars)
    ctype = card["cardType"]
    tcol = TYPE_COLOURS[ctype]
    gold = ctype in YELLOW
    defs = lin_grad("frame", [(0, "#fff6c8" if gold else "#f3f6fa"), (0.45, "#f0b81c" if gold else "#aeb8c4"),
                              (1, "#9a6400" if gold else "#5f6a78")], 0, 0, 1, 1)
    defs += rad_grad("win", [(0, light(col, 0.75)), (0.55, col), (1, dark(col, 0.55))], cx=0.5, cy=0.42, r=0.75)
    defs += '<clipPath id="wclip"><rect x="12" y="29" width="136" height="150" rx="6"/></clipPath>'
    body = rect(2, 2, CW - 4, CH - 4, INK, sw=0, rx=13)
    body += rect(6, 6, CW - 12, CH - 12, "url(#frame)", sw=2.5, rx=10)
    # type bar
    body += rect(12, 11, 136, 15, tcol, sw=2.5, rx=4)
    tt = ctype.replace("_", " ")
    ts = font.fit(tt, 126, 9.5, 5.5)
    body += text(80, 18.5 + ts * 0.36, tt, ts, fill=INK if gold else "#ffffff")
    # picture window
    art = card["art"]
    pic = rect(12, 29, 136, 150, "url(#win)", sw=0, rx=6)
    pic += _burst(80, 96, 150, "#ffffff", 16, 0.18)
    if "portrait" in art:
        ch = chars[art["portrait"]]
        if ch["kind"] == "civilian":
            d, b = figure.people_body(ch["colours"])
        else:
            d, b = figure.rider_body(ch["colours"], "pc", ch["look"])
        defs += d
        pic += f'<svg x="12" y="29" width="136" height="150" viewBox="112 22 176 194" preserveAspectRatio="xMidYMin slice">{b}</svg>'
    else:
        pic += circle(80, 104, 58, dark(col, 0.35), sw=0, extra='opacity="0.45"')
        pic += emblems.place(art["emblem"], 80, 104, 108, col, ink=5, second=light(col, 0.55))
    body += f'<g clip-path="url(#wclip)">{pic}</g>'
    body += rect(12, 29, 136, 150, "none", sw=3.5, rx=6)
    # name plate
    body += rect(10, 184, 140, 36, INK, sw=0, rx=6)
    body += rect(13, 187, 134, 30, dark(col, 0.55), sw=1.5, stroke=light(col, 0.3), rx=4)
    lines = _fit_lines(font, card["display"], 124, 19)
    if len(lines) == 1:
        s, sz = lines[0]
        body += text(80, 202 + sz * 0.36, s, sz, fill="#ffffff", stroke=INK, sw=3)
    else:
        for i, (s, sz) in enumerate(lines):
            body += text(80, 195.5 + i * (sz + 1.5) + sz * 0.36 - (sz - 12) * 0.5, s, sz, fill="#ffffff", stroke=INK, sw=2.5)
    # bottom strip in the card colour
    body += rect(14, 224, 132, 8, col, sw=2, rx=3)
    for i in range(6):
        body += rect(20 + i * 21, 226, 10, 4, light(col, 0.5), sw=0, rx=1)
    return defs, body


def back(card, chars, font):
    """The side shown once the card is flipped: dark, striped, with the belt's lens mark."""
    col = card_colour(card, chars)
    gold = card["cardType"] in YELLOW
    edge = "#FFC21A" if gold else "#2EE6D6"
    defs = lin_grad("bk", [(0, "#1d2a40"), (1, "#0b1019")], 0, 0, 0.3, 1)
    defs += rad_grad("bkLens", [(0, "#ffffff"), (0.35, light(edge, 0.3)), (1, dark(edge, 0.4))], fx=0.38, fy=0.32)
    defs += '<clipPath id="bclip"><rect x="6" y="6" width="148" height="228" rx="10"/></clipPath>'
    defs += '<pattern id="diag" width="14" height="14" patternUnits="userSpaceOnUse" patternTransform="rotate(35)">' \
            f'<rect width="6" height="14" fill="{edge}" opacity="0.10"/></pattern>'
    body = rect(2, 2, CW - 4, CH - 4, INK, sw=0, rx=13)
    inner = rect(6, 6, 148, 228, "url(#bk)", sw=0)
    inner += rect(6, 6, 148, 228, "url(#diag)", sw=0)
    # magnetic strip
    inner += rect(6, 20, 148, 22, "#05070b", sw=0)
    for i in range(7):
        inner += poly([(16 + i * 20, 24), (26 + i * 20, 31), (16 + i * 20, 38)], edge, sw=0, extra='opacity="0.8"')
    # the lens mark
    inner += circle(80, 116, 52, "#2a3342", sw=5)
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        inner += line(80 + 44 * math.cos(a), 116 + 44 * math.sin(a), 80 + 52 * math.cos(a), 116 + 52 * math.sin(a), edge, 4)
    inner += circle(80, 116, 36, "url(#bkLens)", sw=4)
    inner += emblems.place("v", 80, 118, 40, INK, ink=0.01, second=INK)
    inner += circle(68, 104, 7, "#ffffff", sw=0, extra='opacity="0.6"')
    # code bars from the card's name, so every back differs a little
    h = hashlib.sha1(card["name"].encode()).digest()
    x = 22
    for i in range(16):
        w = 2 + h[i] % 4
        if x + w > 138:
            break
        inner += rect(x, 182, w, 18, "#e8edf3", sw=0)
        x += w + 2 + h[i + 1] % 3
    inner += text(80, 220, card["display"], font.fit(card["display"], 120, 11), fill=light(col, 0.45))
    body += f'<g clip-path="url(#bclip)">{inner}</g>'
    body += rect(6, 6, 148, 228, "none", stroke=edge, sw=4, rx=10)
    body += rect(11, 11, 138, 218, "none", stroke=col, sw=2, rx=7)
    return defs, body


def logo(card, chars):
    """White emblem for the reading overlay; the overlay tints it with the card's logo colour."""
    art = card["art"]
    if "portrait" in art:
        ch = chars[art["portrait"]]
        name = "star" if ch["kind"] == "civilian" else ch["look"]["emblem"]
    else:
        name = art["emblem"]
    colours = ["#ffffff", "#e6e6e6", "#cccccc"] * 3
    body = circle(100, 100, 92, "none", stroke="#ffffff", sw=8)
    body += circle(100, 100, 80, "none", stroke="#ffffff", sw=3, extra='stroke-dasharray="10 7"')
    body += emblems.place(name, 100, 100, 118, "#ffffff", ink=6, second="#d8d8d8", colours=colours)
    return "", body
