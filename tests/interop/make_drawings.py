"""Drawings written by ezdxf, each with a JSON file of what it holds.

Usage: /usr/bin/python3 make_drawings.py OUTDIR

Writes, for every case below, OUTDIR/<case>.dxf and OUTDIR/<case>.json. The
JSON is read back from the saved file by ezdxf itself, so that it names the
handles ezdxf gave out and the values exactly as written: version, code page,
layers, blocks (name, base point), and every entity of every block (model
space, paper space, the blocks, anonymous ones such as a dimension's) with
its handle, owner block, layer and geometry (angles in degrees, as DXF
stores them), and where it has them its attributes, extended data and the
record of its extension dictionary.

The cases: R12 (POLYLINE with bulges; a text outside the code page, which
R12 must escape as \\U+XXXX), R2000, R2000 in code page ANSI_936 with Chinese
texts and layer names, R2007 and R2018 (UTF-8); R12, R2000 in ANSI_936 and
R2018 once more as binary DXF. Each holds layers, LINE,
CIRCLE, ARC, TEXT, MTEXT (R2000 on), closed polylines with arc segments, a
block and an INSERT that moves, turns and scales it, and kinds the host
keeps without modelling them: POINT, SOLID, 3DFACE, an INSERT with an
ATTRIB, extended data, and from R2000 on ELLIPSE, SPLINE, HATCH, a
DIMENSION with its block, an extension dictionary with an XRECORD and a
GROUP. One more,
r2000_mislabelled, holds the Chinese drawing in GBK under a header that
says ANSI_1252.
"""
import json
import os
import re
import sys

import ezdxf
from ezdxf.tools.codepage import toencoding

CASES = [
    # name, dxf version, code page, whether the names are Chinese, format
    ("r12", "R12", "ANSI_1252", False, "asc"),
    ("r2000", "R2000", "ANSI_1252", False, "asc"),
    ("r2000_gbk", "R2000", "ANSI_936", True, "asc"),
    ("r2007", "R2007", None, True, "asc"),
    ("r2018", "R2018", None, True, "asc"),
    ("r12_bin", "R12", "ANSI_1252", False, "bin"),
    ("r2000_gbk_bin", "R2000", "ANSI_936", True, "bin"),
    ("r2018_bin", "R2018", None, True, "bin"),
]


def names(chinese):
    if chinese:
        return {
            "wall": "墙体",
            "site": "规划用地",
            "text": "文字",
            "block": "塔楼",
            "title": "西溪花园",
            "note": "西溪花园二期 1号楼",
            "mtext": "西溪花园\\P二期{\\H2.0x;地下车库}",
        }
    return {
        "wall": "Walls",
        "site": "Site_Boundary",
        "text": "Annotation",
        "block": "TOWER",
        "title": "Sample Park",
        # Latin-1 letters: one byte each in ANSI_1252.
        "note": "Caf\u00e9 \u00c4rger \u00b0 \u00b1",
        "mtext": "First line\\PSecond {\\H2.0x;line}",
    }


def build(version, codepage, chinese):
    doc = ezdxf.new(version)
    if codepage:
        # ezdxf writes $DWGCODEPAGE from its own encoding on saving.
        doc.encoding = toencoding(codepage)
    n = names(chinese)
    doc.layers.add(n["wall"], color=1)
    doc.layers.add(n["site"], color=3)
    doc.layers.add(n["text"], color=5)
    msp = doc.modelspace()

    msp.add_line((0.1, 0.2, 0), (1234.5678901234567, -98.76543210987654, 0), dxfattribs={"layer": n["wall"]})
    msp.add_line((-5, -5, 1.5), (5, 5, 2.5), dxfattribs={"layer": "0"})
    msp.add_circle((10.25, 20.125), 3.3333333333333335, dxfattribs={"layer": n["wall"]})
    msp.add_arc((-40, 15), 7.5, 30, 300, dxfattribs={"layer": n["site"]})

    # Closed outlines with arc segments of both senses.
    ring = [(0, 0, 0.0), (100, 0, 0.4142135623730951), (100, 60, 0.0), (40, 80, -0.25), (0, 60, 0.0)]
    tilted = [(200.5, 10.25, 0.1), (260.75, 12.5, 0.0), (255.0, 70.0, -1.0), (205.0, 65.0, 0.0)]
    if version == "R12":
        for pts in (ring, tilted):
            pl = msp.add_polyline2d([(x, y) for x, y, _ in pts], dxfattribs={"layer": n["site"]})
            pl.close(True)
            for v, (_, _, b) in zip(pl.vertices, pts):
                v.dxf.bulge = b
    else:
        msp.add_lwpolyline(ring, format="xyb", close=True, dxfattribs={"layer": n["site"]})
        msp.add_lwpolyline(tilted, format="xyb", close=True, dxfattribs={"layer": n["wall"], "elevation": 3.5})
        # An open one as well.
        msp.add_lwpolyline([(0, -10), (50, -10), (50, -20)], format="xy", dxfattribs={"layer": n["wall"]})

    msp.add_text(n["title"], dxfattribs={"layer": n["text"], "height": 5.0, "insert": (30, 40), "rotation": 15})
    msp.add_text(n["note"], dxfattribs={"layer": n["text"], "height": 2.5, "insert": (30, 30)})
    if not chinese:
        # A text the code page cannot hold: R12 and R2000 escape it.
        msp.add_text("西溪花园", dxfattribs={"layer": n["text"], "height": 2.0, "insert": (30, 20)})
    if version != "R12":
        msp.add_mtext(n["mtext"], dxfattribs={"layer": n["text"], "char_height": 2.5, "insert": (120, 40), "width": 40})

    blk = doc.blocks.new(name=n["block"], base_point=(5, 5))
    if version == "R12":
        pl = blk.add_polyline2d([(-7, -7), (17, -7), (17, 17), (-7, 17)], dxfattribs={"layer": "0"})
        pl.close(True)
    else:
        blk.add_lwpolyline([(-7, -7), (17, -7, 0.5), (17, 17), (-7, 17)], format="xyb", close=True)
    blk.add_circle((5, 5), 4)
    msp.add_blockref(n["block"], (300, 150, 0), dxfattribs={
        "layer": n["wall"], "rotation": 30, "xscale": 2.0, "yscale": 1.5, "zscale": 1.0})
    add_unmodelled(doc, version, n)
    return doc


def add_unmodelled(doc, version, n):
    """Kinds the host keeps without modelling them, to be written back."""
    msp = doc.modelspace()
    msp.add_point((1.5, 2.5), dxfattribs={"layer": n["wall"]})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    # A block with an attribute definition, placed with its attribute.
    tag = doc.blocks.new(name="TAG_" + n["block"])
    tag.add_circle((0, 0), 1.0)
    tag.add_attdef("NO", (0, -2), dxfattribs={"height": 0.5})
    ref = msp.add_blockref("TAG_" + n["block"], (50, 50))
    ref.add_attrib("NO", n["title"], (50, 48), dxfattribs={"height": 0.5})
    # Extended data on a line.
    doc.appids.new("VORA_TEST")
    line = msp.add_line((7, 7), (8, 9))
    line.set_xdata("VORA_TEST", [(1000, n["title"]), (1040, 3.25), (1070, 7)])
    if version == "R12":
        return
    msp.add_ellipse((10, 10), major_axis=(5, 1), ratio=0.4, start_param=0.25, end_param=5.5)
    msp.add_spline([(0, 0), (10, 5), (20, -5), (30, 0)])
    hatch = msp.add_hatch(color=3, dxfattribs={"layer": n["site"]})
    hatch.paths.add_polyline_path([(0, 0, 0.5), (10, 0), (10, 10), (0, 10)], is_closed=True)
    msp.add_linear_dim(base=(0, -15), p1=(0, -10), p2=(30, -10)).render()
    # An extension dictionary with a record, and a group.
    circle = msp.add_circle((60, 60), 2.0)
    xdict = circle.new_extension_dict()
    xrecord = xdict.add_xrecord("VORA_NOTE")
    xrecord.reset([(1, n["note"]), (40, 1.0 / 3.0), (90, 42)])
    group = doc.groups.new("G1")
    group.extend([line, circle])


def unescape(text):
    """Text with its \\U+XXXX escapes decoded (ezdxf keeps them as read)."""
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def vec(v, n=3):
    return [float(c) for c in tuple(v)[:n]]


def describe(e):
    d = {"handle": e.dxf.handle, "type": e.dxftype(), "layer": unescape(e.dxf.layer)}
    t = e.dxftype()
    if t == "LINE":
        d.update(start=vec(e.dxf.start), end=vec(e.dxf.end))
    elif t == "CIRCLE":
        d.update(center=vec(e.dxf.center), radius=e.dxf.radius)
    elif t == "ARC":
        d.update(center=vec(e.dxf.center), radius=e.dxf.radius,
                 start_angle=e.dxf.start_angle, end_angle=e.dxf.end_angle)
    elif t == "LWPOLYLINE":
        d.update(closed=e.closed, elevation=e.dxf.elevation,
                 points=[[x, y, b] for x, y, b in e.get_points("xyb")])
    elif t == "POLYLINE":
        d.update(closed=e.is_closed,
                 points=[[v.dxf.location[0], v.dxf.location[1], v.dxf.bulge] for v in e.vertices],
                 vertex_handles=[v.dxf.handle for v in e.vertices])
    elif t == "TEXT":
        d.update(text=unescape(e.dxf.text), insert=vec(e.dxf.insert), height=e.dxf.height, rotation=e.dxf.rotation)
    elif t == "MTEXT":
        d.update(text=unescape(e.text), insert=vec(e.dxf.insert), height=e.dxf.char_height, width=e.dxf.width)
    elif t == "INSERT":
        d.update(name=unescape(e.dxf.name), insert=vec(e.dxf.insert), rotation=e.dxf.rotation,
                 scale=[e.dxf.xscale, e.dxf.yscale, e.dxf.zscale],
                 attrib_entities=[[unescape(a.dxf.tag), unescape(a.dxf.text), a.dxf.handle] for a in e.attribs])
    if e.has_xdata("VORA_TEST"):
        d["xdata"] = [[code, unescape(value) if isinstance(value, str) else value]
                      for code, value in e.get_xdata("VORA_TEST")]
    if e.has_extension_dict:
        xrecord = e.get_extension_dict()["VORA_NOTE"]
        d["xrecord"] = [[code, unescape(value) if isinstance(value, str) else value]
                        for code, value in xrecord.tags]
    return d


def expected(path, encoding=None):
    doc = ezdxf.readfile(path, encoding=encoding)
    out = {
        "version": doc.dxfversion,
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "layers": [unescape(layer.dxf.name) for layer in doc.layers],
        "blocks": [],
        "entities": [],
    }
    for blk in doc.blocks:
        name = "*Model_Space" if blk.is_modelspace else unescape(blk.name)
        if not blk.is_any_layout:
            out["blocks"].append({"name": name, "base": vec(blk.block.dxf.base_point)})
        for e in blk:
            d = describe(e)
            d["block"] = name
            out["entities"].append(d)
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, version, codepage, chinese, fmt in CASES:
        path = os.path.join(outdir, name + ".dxf")
        build(version, codepage, chinese).saveas(path, fmt=fmt)
        with open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(expected(path), f, ensure_ascii=False, indent=1)
    # A Chinese drawing whose header names the wrong code page: GBK bytes
    # under $DWGCODEPAGE ANSI_1252, as some tools write them.
    path = os.path.join(outdir, "r2000_mislabelled.dxf")
    build("R2000", None, True).saveas(path, encoding="gbk")
    with open(os.path.join(outdir, "r2000_mislabelled.json"), "w", encoding="utf-8") as f:
        json.dump(expected(path, encoding="gbk"), f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
