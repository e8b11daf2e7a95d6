"""Small helpers for writing SVG text: colours, outlined shapes, documents."""

INK = "#14141c"          # the dark outline every drawing uses
FONT = "DejaVu Sans"     # rendered bold by rsvg-convert through fontconfig


def _rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def _hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in rgb)


def mix(a, b, t):
    ra, rb = _rgb(a), _rgb(b)
    return _hex([x + (y - x) * t for x, y in zip(ra, rb)])


def light(c, t=0.35):
    return mix(c, "#ffffff", t)


def dark(c, t=0.35):
    return mix(c, "#000000", t)


def f(v):
    """Compact number formatting for coordinates."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pts(points):
    return " ".join(f"{f(x)},{f(y)}" for x, y in points)


def _st(stroke, sw):
    """Stroke attributes; a width of 0 leaves the stroke to the caller's extra attributes."""
    return f'stroke="{stroke}" stroke-width="{f(sw)}" ' if sw else ""


def poly(points, fill, stroke=INK, sw=5, extra=""):
    return f'<polygon points="{pts(points)}" fill="{fill}" {_st(stroke, sw)}stroke-linejoin="round" {extra}/>'


def path(d, fill, stroke=INK, sw=5, extra=""):
    return f'<path d="{d}" fill="{fill}" {_st(stroke, sw)}stroke-linejoin="round" stroke-linecap="round" {extra}/>'


def circle(cx, cy, r, fill, stroke=INK, sw=5, extra=""):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}" {_st(stroke, sw)}{extra}/>'


def ellipse(cx, cy, rx, ry, fill, stroke=INK, sw=5, extra=""):
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}" {_st(stroke, sw)}{extra}/>'


def rect(x, y, w, h, fill, stroke=INK, sw=5, rx=0, extra=""):
    return (f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(rx)}" '
            f'fill="{fill}" {_st(stroke, sw)}stroke-linejoin="round" {extra}/>')


def capsule(x1, y1, x2, y2, width, fill, ow=5):
    """A limb: a round-capped thick line with a dark outline around it."""
    return (f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{INK}" stroke-width="{f(width + 2 * ow)}" stroke-linecap="round"/>'
            f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{fill}" stroke-width="{f(width)}" stroke-linecap="round"/>')


def line(x1, y1, x2, y2, stroke, sw, extra=""):
    return f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{stroke}" stroke-width="{f(sw)}" stroke-linecap="round" {extra}/>'


def text(x, y, s, size, fill="#ffffff", anchor="middle", stroke=None, sw=0, extra=""):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    st = f' stroke="{stroke}" stroke-width="{f(sw)}" paint-order="stroke" stroke-linejoin="round"' if stroke else ""
    return (f'<text x="{f(x)}" y="{f(y)}" font-family="{FONT}" font-weight="bold" font-size="{f(size)}" '
            f'text-anchor="{anchor}" fill="{fill}"{st} {extra}>{s}</text>')


def lin_grad(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                for o, c, a in ((st + (None,))[:3] for st in stops))
    return f'<linearGradient id="{gid}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}">{s}</linearGradient>'


def rad_grad(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                for o, c, a in ((st + (None,))[:3] for st in stops))
    fxy = f' fx="{f(fx)}" fy="{f(fy)}"' if fx is not None else ""
    return f'<radialGradient id="{gid}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{fxy}>{s}</radialGradient>'


def blur(fid, sd):
    return (f'<filter id="{fid}" x="-60%" y="-60%" width="220%" height="220%">'
            f'<feGaussianBlur stdDeviation="{f(sd)}"/></filter>')


def mirror(body, cx):
    """The same drawing reflected about the vertical line x = cx."""
    return f'<g transform="translate({f(2 * cx)},0) scale(-1,1)">{body}</g>'


def doc(width, height, body, defs="", vb=None):
    vb = vb or f"0 0 {f(width)} {f(height)}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{f(width)}" height="{f(height)}" viewBox="{vb}">'
            f'<defs>{defs}</defs>{body}</svg>\n')
