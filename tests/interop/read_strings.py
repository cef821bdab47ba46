"""The strings of a drawing as ezdxf reads them, as JSON on standard output.

Usage: /usr/bin/python3 read_strings.py FILE.dxf ...

ezdxf keeps a string value as it is in the file and decodes the caret
notation of control characters (^J, ^I, "^ " for a caret) where it reads
the text itself (ezdxf.tools.text.caret_decode, which plain_text and the
MTEXT parser use, for ASCII and binary files alike); the strings are given
decoded that way. Prints, by each file's path as given:
  texts    handle -> a TEXT's text
  mtexts   handle -> an MTEXT's text (its chunks joined)
  layers   the layer names in table order
  blocks   the block names (paper and model space left out)
  keys     the named-object dictionary's keys
"""
import json
import sys

import ezdxf
from ezdxf.tools.text import caret_decode


def strings(path):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    return {
        "texts": {e.dxf.handle: caret_decode(e.dxf.text) for e in msp.query("TEXT")},
        "mtexts": {e.dxf.handle: caret_decode(e.text) for e in msp.query("MTEXT")},
        "layers": [caret_decode(layer.dxf.name) for layer in doc.layers],
        "blocks": [caret_decode(b.name) for b in doc.blocks if not b.name.lower().startswith(("*model", "*paper"))],
        "keys": [caret_decode(key) for key in doc.rootdict.keys()],
    }


def main():
    json.dump({path: strings(path) for path in sys.argv[1:]}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
