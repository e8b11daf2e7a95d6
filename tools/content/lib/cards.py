"""Card fronts, card backs and card logos (160 x 240 px cards: 1.6 x 2.4 units)."""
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
# The type ribbon's words: 29 px on the card, so they stay at least 24 px on the 1080 px
# wide screen in the card case too (its entries show the card at 0.84 of its size).
RIBBON_SIZE = 29
RIBBON_LINE = 30
RIBBON_PAD = 6
RIBBON_WIDTH = 134
RIBBON_MIN_SQUEEZE = 0.6    # narrowest the words may be drawn, as a share of their width


def ribbon_lines(font, s):
    """The ribbon's lines as (words, horizontal squeeze): the fewest lines whose words fit
    the ribbon at RIBBON_SIZE without squeezing below RIBBON_MIN_SQUEEZE."""
    words = s.split(" ")
    best = None
    for n in range(1, len(words) + 1):
        # every split of the words into n lines, in order
        def splits(ws, k):
            if k == 1:
                yield [" ".join(ws)]
                return
            for i in range(1, len(ws) - k + 2):
                for rest in splits(ws[i:], k - 1):
                    yield [" ".join(ws[:i])] + rest
        for lines in splits(words, n):
            sq = [min(1.0, RIBBON_WIDTH / font.width(t, RIBBON_SIZE)) for t in lines]
            if best is None or min(sq) > best[1]:
                best = (lines, min(sq), sq)
        if best[1] >= RIBBON_MIN_SQUEEZE:
            break
    return list(zip(best[0], best[2]))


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
    # type ribbon: its words at RIBBON_SIZE px, on as many lines as they need
    lines = ribbon_lines(font, ctype.replace("_", " "))
    rh = RIBBON_PAD + RIBBON_LINE * len(lines)
    body += rect(9, 9, 142, rh, tcol, sw=2.5, rx=5)
    for i, (s, squeeze) in enumerate(lines):
        y = 9 + RIBBON_PAD / 2 + RIBBON_LINE * i + RIBBON_LINE / 2 + RIBBON_SIZE * 0.36
        # Anchored at its start: rsvg-convert misplaces a centred text under a squeeze.
        body += (f'<g transform="translate(80 {f(y)}) scale({f(squeeze)} 1)">'
                 + text(-font.width(s, RIBBON_SIZE) / 2, 0, s, RIBBON_SIZE, fill=INK if gold else "#ffffff",
                        anchor="start") + '</g>')
    # picture window, below the ribbon
    wy = 9 + rh + 3
    wh = 179 - wy
    defs = defs.replace('<rect x="12" y="29" width="136" height="150" rx="6"/>',
                        f'<rect x="12" y="{f(wy)}" width="136" height="{f(wh)}" rx="6"/>')
    art = card["art"]
    pic = rect(12, wy, 136, wh, "url(#win)", sw=0, rx=6)
    pic += _burst(80, 96, 150, "#ffffff", 16, 0.18)
    if "portrait" in art:
        ch = chars[art["portrait"]]
        if ch["kind"] == "civilian":
            d, b = figure.people_body(ch["colours"])
        else:
            d, b = figure.rider_body(ch["colours"], "pc", ch["look"])
        defs += d
        pic += f'<svg x="12" y="{f(wy)}" width="136" height="{f(wh)}" viewBox="112 22 176 194" preserveAspectRatio="xMidYMin slice">{b}</svg>'
    else:
        r = min(58, wh / 2 - 8)
        cy = wy + wh / 2
        pic += circle(80, cy, r, dark(col, 0.35), sw=0, extra='opacity="0.45"')
        pic += emblems.place(art["emblem"], 80, cy, r * 1.86, col, ink=5, second=light(col, 0.55))
    body += f'<g clip-path="url(#wclip)">{pic}</g>'
    body += rect(12, wy, 136, wh, "none", sw=3.5, rx=6)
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


def emblem_of(card, chars):
    """The mark that stands for the card's form: its rider's emblem, the civilian's star, or
    the attack's own mark."""
    art = card["art"]
    if "portrait" in art:
        ch = chars[art["portrait"]]
        return "star" if ch["kind"] == "civilian" else ch["look"]["emblem"]
    return art["emblem"]


def back(card, chars, font):
    """The side shown once the card is flipped: the form's own colours and its emblem, large,
    in the belt's lens ring, with the name below."""
    col = card_colour(card, chars)
    gold = card["cardType"] in YELLOW
    edge = "#FFC21A" if gold else "#2EE6D6"
    defs = rad_grad("bk", [(0, dark(col, 0.25)), (0.6, dark(col, 0.6)), (1, dark(col, 0.85))], cx=0.5, cy=0.45, r=0.8)
    defs += rad_grad("bkLens", [(0, light(col, 0.55)), (0.6, col), (1, dark(col, 0.45))], fx=0.38, fy=0.32)
    defs += '<clipPath id="bclip"><rect x="6" y="6" width="148" height="228" rx="10"/></clipPath>'
    defs += '<pattern id="diag" width="14" height="14" patternUnits="userSpaceOnUse" patternTransform="rotate(35)">' \
            f'<rect width="6" height="14" fill="{light(col, 0.5)}" opacity="0.12"/></pattern>'
    body = rect(2, 2, CW - 4, CH - 4, INK, sw=0, rx=13)
    inner = rect(6, 6, 148, 228, "url(#bk)", sw=0)
    inner += rect(6, 6, 148, 228, "url(#diag)", sw=0)
    inner += _burst(80, 104, 130, light(col, 0.4), 18, 0.16)
    # reading strip
    inner += rect(6, 16, 148, 18, "#05070b", sw=0, extra='opacity="0.85"')
    for i in range(7):
        inner += poly([(16 + i * 20, 19), (25 + i * 20, 25), (16 + i * 20, 31)], edge, sw=0, extra='opacity="0.85"')
    # the form's emblem, large, in the lens ring
    inner += circle(80, 106, 62, INK, sw=0)
    for i in range(12):
        a = math.radians(i * 30 + 15)
        inner += line(80 + 54 * math.cos(a), 106 + 54 * math.sin(a), 80 + 61 * math.cos(a), 106 + 61 * math.sin(a), edge, 4)
    inner += circle(80, 106, 50, "url(#bkLens)", sw=4)
    inner += emblems.place(emblem_of(card, chars), 80, 106, 76, "#ffffff", ink=4.5, second=light(col, 0.7))
    inner += circle(62, 86, 9, "#ffffff", sw=0, extra='opacity="0.35"')
    # the name, large, on a plate of the form's colour
    inner += rect(12, 180, 136, 42, INK, sw=0, rx=7)
    inner += rect(15, 183, 130, 36, dark(col, 0.35), sw=1.5, stroke=light(col, 0.35), rx=5)
    lines = _fit_lines(font, card["display"], 120, 22)
    if len(lines) == 1:
        t, sz = lines[0]
        inner += text(80, 201 + sz * 0.36, t, sz, fill="#ffffff", stroke=INK, sw=3)
    else:
        for i, (t, sz) in enumerate(lines):
            inner += text(80, 192 + i * (sz + 1.5) + sz * 0.36 - (sz - 13) * 0.5, t, sz, fill="#ffffff", stroke=INK, sw=2.5)
    body += f'<g clip-path="url(#bclip)">{inner}</g>'
    body += rect(6, 6, 148, 228, "none", stroke=edge, sw=4, rx=10)
    body += rect(11, 11, 138, 218, "none", stroke=col, sw=2, rx=7)
    return defs, body


def logo(card, chars):
    """White emblem for the reading overlay; the overlay tints it with the card's logo colour."""
    name = emblem_of(card, chars)
    colours = ["#ffffff", "#e6e6e6", "#cccccc"] * 3
    body = circle(100, 100, 92, "none", stroke="#ffffff", sw=8)
    body += circle(100, 100, 80, "none", stroke="#ffffff", sw=3, extra='stroke-dasharray="10 7"')
    body += emblems.place(name, 100, 100, 118, "#ffffff", ink=6, second="#d8d8d8", colours=colours)
    return "", body
