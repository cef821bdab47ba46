#!/usr/bin/python3
"""Writes the tool pane's icons (.ico) into the folder named on the command line.

Each icon is a small pictogram drawn from shapes in a unit square, sampled
4x4 per pixel into 32-bit colour with alpha; every image also carries the AND
mask (set where a pixel is fully transparent) for readers that ignore alpha.
The committed .ico files beside this script are what it writes; a test checks
that they still are.
"""

import struct
import sys
from pathlib import Path


# ----- shapes: each answers whether the point (x, y) of the unit square, y
# down, lies inside it.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def outline(points, width):
    edges = [segment(a[0], a[1], b[0], b[1], width) for a, b in zip(points, points[1:] + points[:1])]
    return lambda x, y: any(e(x, y) for e in edges)


# ----- the pictograms: layers (shape, (r, g, b, a)) painted in order.

def info():  # 108: the project's information
    return [(circle(0.5, 0.5, 0.47), (0x1F, 0x5F, 0xC0, 255)),
            (circle(0.5, 0.5, 0.40), (0x3A, 0x80, 0xE0, 255)),
            (circle(0.5, 0.27, 0.08), (255, 255, 255, 255)),
            (rect(0.42, 0.40, 0.58, 0.78), (255, 255, 255, 255))]


def boundary():  # 104: planning boundaries
    corners = [(0.12, 0.26), (0.60, 0.10), (0.90, 0.46), (0.70, 0.90), (0.16, 0.80)]
    layers = [(polygon(corners), (0xF6, 0xD8, 0xD8, 160)),
              (outline(corners, 0.09), (0xD0, 0x28, 0x28, 255))]
    for cx, cy in corners:
        layers.append((rect(cx - 0.07, cy - 0.07, cx + 0.07, cy + 0.07), (0x60, 0x10, 0x10, 255)))
    return layers


def building():  # 103: building outlines
    layers = [(rect(0.20, 0.10, 0.80, 0.94), (0x3C, 0x5A, 0x80, 255)),
              (rect(0.26, 0.16, 0.74, 0.94), (0x6E, 0x94, 0xC0, 255))]
    for row in range(3):
        for col in range(2):
            x = 0.32 + col * 0.22
            y = 0.22 + row * 0.20
            layers.append((rect(x, y, x + 0.14, y + 0.12), (0xF0, 0xF4, 0xFF, 255)))
    layers.append((rect(0.42, 0.80, 0.58, 0.94), (0x2A, 0x3A, 0x50, 255)))
    return layers


def preview():  # 102: data preview
    return [(circle(0.40, 0.40, 0.26), (0xC8, 0xE6, 0xFF, 150)),
            (ring(0.40, 0.40, 0.24, 0.34), (0x40, 0x40, 0x48, 255)),
            (segment(0.64, 0.64, 0.88, 0.88, 0.16), (0x70, 0x48, 0x20, 255))]


def package():  # 109: generate the data package
    return [(rect(0.10, 0.34, 0.90, 0.92), (0xC8, 0x96, 0x4B, 255)),
            (rect(0.10, 0.34, 0.90, 0.46), (0x96, 0x6A, 0x2C, 255)),
            (rect(0.44, 0.34, 0.56, 0.92), (0xF0, 0xDC, 0xA8, 255)),
            (polygon([(0.26, 0.02), (0.74, 0.02), (0.50, 0.30)]), (0x28, 0xA0, 0x3C, 255))]


def manual():  # 106: the user's manual
    return [(rect(0.18, 0.08, 0.84, 0.92), (0x2C, 0x6E, 0x36, 255)),
            (rect(0.28, 0.08, 0.84, 0.86), (0x3C, 0x9C, 0x4A, 255)),
            (rect(0.76, 0.12, 0.84, 0.86), (0xFA, 0xFA, 0xF0, 255)),
            (rect(0.38, 0.22, 0.70, 0.34), (0xFA, 0xFA, 0xF0, 255)),
            (rect(0.18, 0.08, 0.28, 0.92), (0x1C, 0x4A, 0x24, 255))]


ICONS = {  # resource id: (file, pictogram, sizes)
    102: ("preview.ico", preview, (16, 32, 48)),
    103: ("building.ico", building, (16,)),
    104: ("boundary.ico", boundary, (16, 32)),
    106: ("manual.ico", manual, (16,)),
    108: ("info.ico", info, (16,)),
    109: ("package.ico", package, (16, 32, 48)),
}

SAMPLES = 4


def render(layers, size):
    """Rows top first of (r, g, b, a), straight alpha."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            pr = pg = pb = pa = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    r = g = b = a = 0.0  # premultiplied
                    for inside, (lr, lg, lb, la) in layers:
                        if inside(x, y):
                            f = la / 255.0
                            r = lr * f + r * (1 - f)
                            g = lg * f + g * (1 - f)
                            b = lb * f + b * (1 - f)
                            a = f + a * (1 - f)
                    pr, pg, pb, pa = pr + r, pg + g, pb + b, pa + a
            n = SAMPLES * SAMPLES
            alpha = round(pa / n * 255)
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(min(255, round(c / pa)) for c in (pr, pg, pb)) + (alpha,))
        rows.append(row)
    return rows


def image_data(rows, size):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    body = colour + mask
    return header[:20] + struct.pack("<I", len(body)) + header[24:] + body


def ico(pictogram, sizes):
    images = [image_data(render(pictogram(), s), s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for _, (name, pictogram, sizes) in sorted(ICONS.items()):
        (folder / name).write_bytes(ico(pictogram, sizes))


if __name__ == "__main__":
    main()
