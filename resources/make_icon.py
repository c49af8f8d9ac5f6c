#!/usr/bin/env python3
"""Draws the application icon (app.png, app.ico) with the standard library only.

A stack of film frames on a blue tile: the back frames are outlines, the front
frame holds a small landscape, the still image taken from the moving ones.
Run from this folder: python3 make_icon.py
It also writes the sizes of the desktop's icon theme, icons/hicolor/NxN/apps/vistrel.png,
which the install step puts under the application's desktop name.
"""
import math
import os
import struct
import zlib

SS = 4  # supersampling per axis


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def shade(u, v):
    """Colour of the icon at (u, v) in [0, 1]^2, RGBA, or None for transparent."""
    if not rounded_rect(u, v, 0.03, 0.03, 0.97, 0.97, 0.2):
        return None
    colour = lerp((38, 110, 214, 255), (74, 44, 160, 255), (u + v) / 2)
    # Back frames: white outlines, offset up and to the right.
    for i, off in enumerate((0.12, 0.06)):
        x0, y0, x1, y1 = 0.20 + off, 0.24 - off, 0.74 + off, 0.66 - off
        inside_outer = rounded_rect(u, v, x0, y0, x1, y1, 0.04)
        inside_inner = rounded_rect(u, v, x0 + 0.03, y0 + 0.03, x1 - 0.03, y1 - 0.03, 0.02)
        if inside_outer and not inside_inner:
            colour = lerp(colour, (255, 255, 255, 255), 0.45 + 0.25 * i)
    # Front frame with a landscape.
    x0, y0, x1, y1 = 0.16, 0.30, 0.72, 0.78
    if rounded_rect(u, v, x0, y0, x1, y1, 0.04):
        colour = (255, 255, 255, 255)
        ix0, iy0, ix1, iy1 = x0 + 0.04, y0 + 0.04, x1 - 0.04, y1 - 0.04
        if ix0 <= u <= ix1 and iy0 <= v <= iy1:
            colour = lerp((150, 210, 255, 255), (225, 240, 255, 255), (v - iy0) / (iy1 - iy0))
            if (u - 0.56) ** 2 + (v - 0.45) ** 2 <= 0.055 ** 2:
                colour = (255, 170, 40, 255)
            if v >= iy1 - (0.28 - abs(u - 0.36) * 0.9) and v <= iy1:
                colour = (30, 150, 120, 255)
            if v >= iy1 - (0.16 - abs(u - 0.58) * 0.7) and v <= iy1:
                colour = (20, 120, 100, 255)
    return colour


def render(size):
    n = size * SS
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shade((px * SS + sx + 0.5) / n, (py * SS + sy + 0.5) / n)
                    if c:
                        acc[0] += c[0] * c[3]
                        acc[1] += c[1] * c[3]
                        acc[2] += c[2] * c[3]
                        acc[3] += c[3]
            a = acc[3]
            if a:
                row += bytes((acc[0] // a, acc[1] // a, acc[2] // a, a // (SS * SS)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png_bytes(size):
    rows = render(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico_bytes(images):
    """An ICO file whose entries are PNG images (supported since Windows Vista)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


if __name__ == "__main__":
    sizes = (16, 24, 32, 48, 64, 128, 256)
    pngs = [(s, png_bytes(s)) for s in sizes]
    with open("app.png", "wb") as f:
        f.write(dict(pngs)[256])
    with open("app.ico", "wb") as f:
        f.write(ico_bytes(pngs))
    for size, data in pngs:
        folder = os.path.join("icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "vistrel.png"), "wb") as f:
            f.write(data)
