"""Advance widths from a TrueType font (standard library only), so card names can
be sized to fit their plates before rsvg-convert lays them out."""
import struct


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        num = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(num):
            tag, _, off, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (off, length)
        self.units = struct.unpack(">H", self._t("head")[18:20])[0]
        self.num_hmetrics = struct.unpack(">H", self._t("hhea")[34:36])[0]
        self.cmap = self._read_cmap()

    def _t(self, tag):
        off, length = self.tables[tag]
        return self.data[off:off + length]

    def _read_cmap(self):
        t = self._t("cmap")
        n = struct.unpack(">H", t[2:4])[0]
        for i in range(n):
            pid, eid, off = struct.unpack(">HHI", t[4 + 8 * i:12 + 8 * i])
            if pid == 3 and eid == 1 and struct.unpack(">H", t[off:off + 2])[0] == 4:
                return self._format4(t, off)
        raise ValueError("no unicode cmap")

    @staticmethod
    def _format4(t, off):
        segx2 = struct.unpack(">H", t[off + 6:off + 8])[0]
        seg = segx2 // 2
        ends = struct.unpack(f">{seg}H", t[off + 14:off + 14 + segx2])
        sbase = off + 16 + segx2
        starts = struct.unpack(f">{seg}H", t[sbase:sbase + segx2])
        deltas = struct.unpack(f">{seg}h", t[sbase + segx2:sbase + 2 * segx2])
        rbase = sbase + 2 * segx2
        ranges = struct.unpack(f">{seg}H", t[rbase:rbase + segx2])
        m = {}
        for s in range(seg):
            for c in range(starts[s], min(ends[s], 0x2FF) + 1):
                if ranges[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    p = rbase + 2 * s + ranges[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", t[p:p + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                m[c] = g
        return m

    def advance(self, glyph):
        h = self._t("hmtx")
        i = min(glyph, self.num_hmetrics - 1)
        return struct.unpack(">H", h[4 * i:4 * i + 2])[0]

    def width(self, text, size):
        return sum(self.advance(self.cmap.get(ord(c), 0)) for c in text) * size / self.units

    def fit(self, text, max_width, max_size, min_size=6.0):
        """Largest font size <= max_size at which text fits max_width."""
        w = self.width(text, max_size)
        if w <= max_width:
            return max_size
        return max(min_size, max_size * max_width / w)
