"""Merges subset font files (WOFF2 or TrueType) of one face into one TrueType file.

    merge_font_subsets.py OUT.ttf SUBSET [SUBSET ...]
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def main(out, subsets):
    with tempfile.TemporaryDirectory() as tmp:
        plain = []
        for i, path in enumerate(subsets):
            font = TTFont(path)
            font.flavor = None
            name = os.path.join(tmp, f"{i}.ttf")
            font.save(name)
            plain.append(name)
        merged = Merger().merge(plain)
        partial = out + ".part"
        merged.save(partial)
        os.replace(partial, out)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
