"""Minimal PNG reader/writer (RGBA8, standard library only) used to trim rendered
pictures to their visible pixels while keeping the pivot at the picture centre."""
import struct
import zlib

_SIG = b"\x89PNG\r\n\x1a\n"


def _chunks(data):
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def read_rgba(path):
    """Returns (width, height, rows) with rows a list of bytearrays of RGBA pixels."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != _SIG:
        raise ValueError(f"{path}: not a PNG file")
    idat = bytearray()
    width = height = 0
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype != 6 or interlace != 0:
                raise ValueError(f"{path}: expected 8-bit RGBA non-interlaced, got depth {depth} type {ctype}")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(bytes(idat))
    stride = width * 4
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(4, stride):
                line[i] = (line[i] + line[i - 4]) & 0xFF
        elif ftype == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif ftype == 3:
            for i in range(stride):
                left = line[i - 4] if i >= 4 else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                a = line[i - 4] if i >= 4 else 0
                b = prev[i]
                c = prev[i - 4] if i >= 4 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif ftype != 0:
            raise ValueError(f"{path}: bad filter {ftype}")
        rows.append(line)
        prev = line
    return width, height, rows


def write_rgba(path, width, height, rows):
    raw = bytearray()
    for r in rows:
        raw.append(0)
        raw += r
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    out = _SIG + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def alpha_bounds(width, height, rows, threshold=2):
    """Bounding box (x0, y0, x1, y1), exclusive ends, of pixels with alpha > threshold."""
    x0, y0, x1, y1 = width, height, 0, 0
    for y, r in enumerate(rows):
        alpha = r[3::4]
        idx = [i for i, a in enumerate(alpha) if a > threshold]
        if idx:
            y0 = min(y0, y)
            y1 = y + 1
            x0 = min(x0, idx[0])
            x1 = max(x1, idx[-1] + 1)
    if x1 == 0:
        return 0, 0, width, height
    return x0, y0, x1, y1


def symmetric_box(path, pad=2, pivot=None):
    """The crop box (x0, y0, w, h) of PNG at path around its visible pixels, symmetric
    about the pivot (default: the canvas centre), so the pivot is the box's centre."""
    w, h, rows = read_rgba(path)
    cx, cy = pivot if pivot else (w / 2.0, h / 2.0)
    x0, y0, x1, y1 = alpha_bounds(w, h, rows)
    hx = max(cx - x0, x1 - cx) + pad
    hy = max(cy - y0, y1 - cy) + pad
    nx0, nx1 = int(round(cx - hx)), int(round(cx + hx))
    ny0, ny1 = int(round(cy - hy)), int(round(cy + hy))
    return nx0, ny0, nx1 - nx0, ny1 - ny0


def trim_symmetric(path, pad=2, pivot=None):
    """Crops PNG at path in place to its visible pixels, symmetric about the pivot
    (default: canvas centre), so the pivot stays the centre of the result.
    Returns (width, height)."""
    w, h, rows = read_rgba(path)
    cx, cy = pivot if pivot else (w / 2.0, h / 2.0)
    x0, y0, x1, y1 = alpha_bounds(w, h, rows)
    hx = max(cx - x0, x1 - cx) + pad
    hy = max(cy - y0, y1 - cy) + pad
    nx0 = int(round(cx - hx)); nx1 = int(round(cx + hx))
    ny0 = int(round(cy - hy)); ny1 = int(round(cy + hy))
    nw, nh = nx1 - nx0, ny1 - ny0
    out = []
    empty = bytearray(4)
    for y in range(ny0, ny1):
        if 0 <= y < h:
            src = rows[y]
            left = max(0, -nx0)
            right = max(0, nx1 - w)
            mid = src[max(0, nx0) * 4:min(w, nx1) * 4]
            out.append(empty * left + mid + empty * right)
        else:
            out.append(bytearray(nw * 4))
    write_rgba(path, nw, nh, out)
    return nw, nh


def size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])
