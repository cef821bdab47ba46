"""Drawings whose entities stand in their own coordinate systems, and where
ezdxf puts them in the world.

Usage: /usr/bin/python3 ocs_drawings.py make OUTDIR
       /usr/bin/python3 ocs_drawings.py corpus OUTDIR FILE.dxf ...

make writes OUTDIR/ocs.dxf (R2000) and OUTDIR/ocs_r12.dxf (R12): CIRCLE, ARC,
TEXT (aligned by its alignment point), INSERT, LWPOLYLINE (R2000), 2-D and
3-D POLYLINE, LINE and MTEXT (R2000) under mirrored, tilted and nearly
upright extrusions, and INSERTs of a block whose closed outline the module
exports; for each drawing a JSON file beside it (ocs.json, ocs_r12.json)
names every entity of model space and of the blocks by handle with its
world coordinates as ezdxf computes them from the saved file (world() below).

corpus gives each drawing, once as it is and once with every entity of the
kinds the host models set on another extrusion (mirrored: 0,0,-1; tilted),
the same description: it writes the changed copies into OUTDIR and prints
one JSON object naming, per drawing as given, "original" (its world
coordinates), "mirrored" and "tilted" (the copy's path and world
coordinates), or "open_error" when ezdxf cannot read the drawing.
"""
import json
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec3

MIRRORED = (0.0, 0.0, -1.0)
# Far from upright, and close to it (the arbitrary-axis rule's other branch).
TILTED = (0.36, -0.48, 0.8)
NEARLY_UP = (0.001, 0.012, 1.0)
SIDEWAYS = (1.0, 0.0, 0.0)


def vec(v):
    return [float(c) for c in tuple(v)[:3]]


def world(e):
    """The world coordinates of an entity of a kind the host models (None
    for another kind): points as ezdxf's OCS gives them in the world, a
    TEXT's baseline direction (not for aligned and fitted texts, whose
    points give it), an INSERT's Matrix44 by rows (the translation in the
    last)."""
    t = e.dxftype()
    d = {"type": t}
    if t == "LINE":
        d.update(start=vec(e.dxf.start), end=vec(e.dxf.end))
    elif t == "CIRCLE":
        d.update(center=vec(e.ocs().to_wcs(e.dxf.center)), points=[vec(p) for p in e.vertices([0.0, 90.0])])
    elif t == "ARC":
        d.update(center=vec(e.ocs().to_wcs(e.dxf.center)), start=vec(e.start_point), end=vec(e.end_point))
    elif t == "TEXT":
        d.update(insert=vec(e.ocs().to_wcs(e.dxf.insert)))
        if e.dxf.halign not in (3, 5):
            # Its baseline: the rotation turns it in the text's own plane.
            d.update(direction=vec(e.ocs().to_wcs(Vec3.from_deg_angle(e.dxf.rotation))))
        if e.dxf.hasattr("align_point"):
            d.update(align=vec(e.ocs().to_wcs(e.dxf.align_point)))
    elif t == "MTEXT":
        d.update(insert=vec(e.dxf.insert))
    elif t == "INSERT":
        m = e.matrix44()
        d.update(insert=vec(e.ocs().to_wcs(e.dxf.insert)), matrix=[[float(c) for c in m.get_row(r)] for r in range(4)])
    elif t == "LWPOLYLINE":
        d.update(points=[vec(p) for p in e.vertices_in_wcs()])
    elif t == "POLYLINE":
        if e.is_2d_polyline:
            ocs = e.ocs()
            z = Vec3(e.dxf.elevation).z
            d.update(points=[vec(ocs.to_wcs((v.dxf.location[0], v.dxf.location[1], z))) for v in e.vertices])
        elif e.is_3d_polyline:
            d.update(points=[vec(v.dxf.location) for v in e.vertices])
        else:
            return None
    else:
        return None
    return d


def describe(doc):
    out = {}
    for blk in doc.blocks:
        for e in blk:
            d = world(e)
            if d is not None:
                out[e.dxf.handle] = d
    return out


def add_kinds(doc, layout, extrusion, at):
    """One entity of each kind the host models, under `extrusion`, near `at`."""
    x, y = at
    ex = {"extrusion": extrusion}
    layout.add_circle((x + 3, y + 4, 5), 2.5, dxfattribs=ex)
    layout.add_arc((x - 7, y + 1, 2), 4.0, 20, 250, dxfattribs=ex)
    layout.add_text("ALIGNED", dxfattribs=dict(ex, height=2.0, rotation=30)).set_placement(
        (x + 10, y + 20, 1.5), (x + 40, y + 25, 1.5), align=ezdxf.enums.TextEntityAlignment.ALIGNED)
    layout.add_text("RIGHT", dxfattribs=dict(ex, height=2.0, rotation=-15)).set_placement(
        (x + 11, y - 3, 0.25), align=ezdxf.enums.TextEntityAlignment.BOTTOM_RIGHT)
    layout.add_text("LEFT", dxfattribs=dict(ex, height=2.0, insert=(x + 0.1, y + 0.2, 0.3)))
    layout.add_blockref("OUTLINE", (x + 100, y + 200, 0.5), dxfattribs=dict(
        ex, rotation=30, xscale=2.0, yscale=1.5, zscale=1.0))
    if doc.dxfversion != "AC1009":
        layout.add_lwpolyline([(x, y), (x + 10, y, 0.5), (x + 10, y + 10), (x, y + 5)], format="xyb", close=True,
                              dxfattribs=dict(ex, elevation=3.25))
        layout.add_mtext("MTEXT", dxfattribs=dict(ex, insert=(x + 1, y + 2, 3), char_height=2.0))
    pl = layout.add_polyline2d([(x + 1, y + 1), (x + 5, y + 1), (x + 5, y + 7)], dxfattribs=dict(ex))
    pl.dxf.elevation = (0, 0, 1.75)
    layout.add_polyline3d([(x, y, 1), (x + 2, y + 3, 4), (x - 5, y + 6, -2)])
    layout.add_line((x, y, 1), (x + 8, y - 9, 2), dxfattribs=ex)


def make(outdir):
    for name, version in (("ocs", "R2000"), ("ocs_r12", "R12")):
        doc = ezdxf.new(version)
        blk = doc.blocks.new(name="OUTLINE", base_point=(5, 5, 0))
        if version == "R12":
            blk.add_polyline2d([(-7, -7), (17, -7), (17, 17), (-7, 17)]).close(True)
        else:
            blk.add_lwpolyline([(-7, -7), (17, -7), (17, 17), (-7, 17)], close=True)
        # A block whose own entities stand in other coordinate systems.
        inner = doc.blocks.new(name="INNER", base_point=(1, 2, 0))
        add_kinds(doc, inner, MIRRORED, (0, 0))
        msp = doc.modelspace()
        for k, extrusion in enumerate((MIRRORED, TILTED, NEARLY_UP, SIDEWAYS, (0, 0, 1))):
            add_kinds(doc, msp, extrusion, (1000 * k, -500 * k))
        msp.add_blockref("INNER", (50, 60, 0), dxfattribs={"extrusion": TILTED, "rotation": 45})
        path = os.path.join(outdir, name + ".dxf")
        doc.saveas(path)
        with open(os.path.join(outdir, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(describe(ezdxf.readfile(path)), f, indent=1)


MODELLED = ("CIRCLE", "ARC", "TEXT", "INSERT", "LWPOLYLINE", "POLYLINE", "LINE", "MTEXT")


def corpus(outdir, files):
    out = {}
    for k, path in enumerate(files):
        try:
            doc = ezdxf.readfile(path)
        except Exception as ex:  # a drawing ezdxf cannot read is left out
            out[path] = {"open_error": str(ex)}
            continue
        result = {"original": describe(doc)}
        for name, extrusion in (("mirrored", MIRRORED), ("tilted", TILTED)):
            for blk in doc.blocks:
                for e in blk:
                    if e.dxftype() in MODELLED and e.dxf.is_supported("extrusion"):
                        e.dxf.extrusion = extrusion
            copy = os.path.join(outdir, "%s_%d.dxf" % (name, k))
            doc.saveas(copy)
            result[name] = {"path": copy, "world": describe(ezdxf.readfile(copy))}
        out[path] = result
    json.dump(out, sys.stdout)


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        corpus(sys.argv[2], sys.argv[3:])


if __name__ == "__main__":
    main()
