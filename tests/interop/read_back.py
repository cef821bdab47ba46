"""What ezdxf makes of a drawing file, as JSON on standard output.

Usage: /usr/bin/python3 read_back.py FILE.dxf
       /usr/bin/python3 read_back.py FILE.dxf FILE.dxf ...

Opens the file with ezdxf.readfile (ASCII or binary), audits it and prints:
  version, codepage, handseed
  audit_errors, audit_fixes   messages of doc.audit()
  layers                      layer names in table order
  entities                    handle -> the description make_drawings.py
                              gives (kind, layer, geometry) plus "block",
                              the owning block's name, and "attribs", every
                              DXF attribute ezdxf holds for it, as text
  header                      every header variable, as text
  records                     handle -> type and attributes of every
                              table entry and object (layers, styles, block
                              records, dictionaries, layouts, ...)
  datatables                  the tables of the named-object dictionary's
                              "VORA_DATATABLES" entry, by key: the tags of
                              each DATATABLE (ezdxf has no class for it and
                              keeps its tags) decoded into its version,
                              name, row count and columns, each column with
                              its type number, name and values as text
                              (pointers as handles)
On a file ezdxf cannot open it prints {"open_error": "..."} and exits 0.
With several files it prints one object naming each file's result by its
path as given.
"""
import json
import sys

import ezdxf

from make_drawings import describe, unescape

# Group codes of the cell values of a DATATABLE column, by cell type. The
# DXF reference lists a "2D point" (10) and a "3D point" (11) without tying
# them to the point (4) and vector (11) cell types, so either is taken.
VALUE_CODES = {
    1: (93,), 2: (40,), 3: (3,), 4: (10, 11), 5: (331, 330), 6: (360,), 7: (350,),
    8: (340,), 9: (330,), 10: (71,), 11: (10, 11),
}


def text(value):
    if isinstance(value, str):
        return unescape(value)
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return repr(float(value))
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, (tuple, list)) or hasattr(value, "x"):
        return "(" + ", ".join(text(float(c)) for c in tuple(value)) + ")"
    return str(value)


def attribs(e):
    out = {}
    for key, value in sorted(e.dxfattribs().items()):
        out[key] = text(value)
    return out


def datatable(obj):
    tags = list(obj.xtags.get_subclass("AcDbDataTable"))
    pos = 1  # after the subclass marker
    head = {}
    while pos < len(tags) and tags[pos].code in (70, 90, 91, 1):
        head[tags[pos].code] = tags[pos].value
        pos += 1
    rows = int(head.get(91, 0))
    table = {"version": int(head.get(70, 0)), "name": unescape(str(head.get(1, ""))), "rows": rows, "columns": []}
    for _ in range(int(head.get(90, 0))):
        if pos + 1 >= len(tags) or tags[pos].code != 92 or tags[pos + 1].code != 2:
            table["error"] = "column header expected at tag %d" % pos
            break
        ctype = int(tags[pos].value)
        column = {"type": ctype, "name": unescape(tags[pos + 1].value), "values": []}
        pos += 2
        for _ in range(rows):
            tag = tags[pos] if pos < len(tags) else None
            if tag is None or tag.code not in VALUE_CODES.get(ctype, ()):
                column["error"] = "value of type %d expected at tag %d, found %r" % (
                    ctype, pos, None if tag is None else tag.code)
                break
            value = tag.value
            column["values"].append(unescape(value) if isinstance(value, str) else text(value))
            pos += 1
        table["columns"].append(column)
    if pos != len(tags):
        table["trailing_tags"] = len(tags) - pos
    return table


def inspect(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # noqa: BLE001 - reported to the test
        return {"open_error": "%s: %s" % (type(exc).__name__, exc)}
    auditor = doc.audit()
    out = {
        "version": doc.dxfversion,
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "handseed": doc.header.get("$HANDSEED", ""),
        "audit_errors": [str(err.message) for err in auditor.errors],
        "audit_fixes": [str(fix.message) for fix in auditor.fixes],
        "layers": [unescape(layer.dxf.name) for layer in doc.layers],
        "entities": {},
        "header": {},
        "records": {},
        "datatables": {},
    }
    for name in doc.header.varnames():
        out["header"][name] = text(doc.header.get(name))
    for table in (doc.layers, doc.linetypes, doc.styles, doc.dimstyles, doc.ucs, doc.appids,
                  doc.views, doc.viewports, doc.block_records):
        for entry in table:
            out["records"][entry.dxf.handle] = {"type": entry.dxftype(), "attribs": attribs(entry)}
    for obj in doc.objects:
        out["records"][obj.dxf.handle] = {"type": obj.dxftype(), "attribs": attribs(obj)}
    for blk in doc.blocks:
        for e in blk:
            d = describe(e)
            d["block"] = "*Model_Space" if blk.is_modelspace else unescape(blk.name)
            d["attribs"] = attribs(e)
            out["entities"][e.dxf.handle] = d
    root = doc.rootdict
    if "VORA_DATATABLES" in root:
        store = root["VORA_DATATABLES"]
        for key, value in store.items():
            obj = value if not isinstance(value, str) else doc.entitydb.get(value)
            if obj is None:
                out["datatables"][key] = {"error": "entry names no object"}
            elif obj.dxftype() != "DATATABLE":
                out["datatables"][key] = {"error": "entry is a " + obj.dxftype()}
            else:
                out["datatables"][key] = datatable(obj)
    return out


def main():
    if len(sys.argv) == 2:
        result = inspect(sys.argv[1])
    else:
        result = {path: inspect(path) for path in sys.argv[1:]}
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
