#!/usr/bin/env python3
"""Builds the uploader's embedded "WebSubsetFont" fonts from Debian's Noto
Sans CJK KR collection: a subset with ASCII, Latin-1, common punctuation and
symbols, Hangul jamo and the 2350 Hangul syllables of KS X 1001, renamed to
the family "WebSubsetFont". The copyright and licence records of the source
font (SIL Open Font License 1.1) stay in each file's name table.

usage: make_web_fonts.py SOURCE_FOLDER OUTPUT_FOLDER
The collection ships Regular and Bold; Medium is made from Regular with the
weight class 500, so a style sheet asking for medium weight finds it.
"""

import os
import sys

from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTCollection

FAMILY = "WebSubsetFont"
SOURCE_FAMILY = "Noto Sans CJK KR"
# (output file, source collection, style name, weight class)
OUTPUTS = [
    ("NotoSansCJKkr-Medium-web.ttf", "NotoSansCJK-Regular.ttc", "Medium", 500),
    ("NotoSansCJKkr-Regular-web.ttf", "NotoSansCJK-Regular.ttc", "Regular", 400),
    ("NotoSansCJKkr-Bold-web.ttf", "NotoSansCJK-Bold.ttc", "Bold", 700),
]
KEPT_NAME_IDS = {0, 7, 8, 9, 11, 12, 13, 14}  # copyright, trademark, vendor, licence


def code_points():
    points = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    points |= set(range(0x2000, 0x206F))   # general punctuation
    points |= set(range(0x2190, 0x2200))   # arrows
    points |= set(range(0x25A0, 0x2600))   # geometric shapes
    points |= set(range(0x3000, 0x3040))   # CJK symbols and punctuation
    points |= set(range(0x3130, 0x3190))   # Hangul compatibility jamo
    points |= set(range(0xFF01, 0xFF5F))   # full-width forms
    for lead in range(0xB0, 0xC9):         # KS X 1001 Hangul rows
        for trail in range(0xA1, 0xFF):
            points.add(ord(bytes([lead, trail]).decode("euc-kr")))
    return points


def korean_font(collection_path):
    for font in TTCollection(collection_path).fonts:
        if font["name"].getDebugName(1) == SOURCE_FAMILY:
            return font
    raise SystemExit("no %s in %s" % (SOURCE_FAMILY, collection_path))


def rename(font, style, weight):
    name = font["name"]
    kept = [record for record in name.names if record.nameID in KEPT_NAME_IDS]
    name.names = kept
    postscript = FAMILY + "-" + style
    for name_id, text in ((1, FAMILY), (2, "Bold" if weight == 700 else "Regular"),
                          (3, postscript + ";subset"), (4, FAMILY + " " + style),
                          (5, "Version 1.0"), (6, postscript), (16, FAMILY), (17, style)):
        name.setName(text, name_id, 3, 1, 0x409)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.fsSelection &= ~0b1100001  # italic, bold, regular bits
    os2.fsSelection |= 0b100000 if weight == 700 else 0b1000000
    font["head"].macStyle = 1 if weight == 700 else 0
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = FAMILY
        top.FullName = FAMILY + " " + style
        top.Weight = style


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source_folder, output_folder = sys.argv[1], sys.argv[2]
    os.makedirs(output_folder, exist_ok=True)
    points = code_points()
    for output, collection, style, weight in OUTPUTS:
        font = korean_font(os.path.join(source_folder, collection))
        options = Options()
        options.name_IDs = ["*"]
        options.name_languages = ["*"]
        options.layout_features = ["*"]
        options.notdef_outline = True
        subsetter = Subsetter(options)
        subsetter.populate(unicodes=points)
        subsetter.subset(font)
        rename(font, style, weight)
        target = os.path.join(output_folder, output)
        font.save(target + ".part")
        os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
