#!/usr/bin/python3
"""Reads every TrueType font program embedded in the PDFs named (FontFile2) with fontTools and
prints one line per fault: "PDF FONT: what is wrong". A glyph that does not parse, a composite
whose parts are missing and a glyph outside the head table's box are faults. Exits 0 when the
files could be read, 2 when one could not."""
import io
import json
import pathlib
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont


def font_programs(pdf, folder):
    """(font name, bytes) of every FontFile2 of the PDF, extracted by qpdf."""
    listing = pathlib.Path(folder) / "objects.json"
    subprocess.run(["qpdf", "--json=2", "--json-stream-data=file",
                    "--json-stream-prefix=" + str(pathlib.Path(folder) / "stream"),
                    pdf, str(listing)], check=True, capture_output=True)
    objects = json.loads(listing.read_text())["qpdf"][1]
    for value in objects.values():
        described = value.get("value")
        if not isinstance(described, dict) or "/FontFile2" not in described:
            continue
        stream = objects["obj:" + described["/FontFile2"]]["stream"]
        yield described.get("/FontName", "?"), pathlib.Path(stream["datafile"]).read_bytes()


def faults_of(program):
    font = TTFont(io.BytesIO(program))
    head = font["head"]
    glyf = font["glyf"]
    faults = []
    for name in font.getGlyphOrder():
        try:
            glyph = glyf[name]
            glyph.expand(glyf)
            if glyph.numberOfContours == 0:
                continue
            glyph.recalcBounds(glyf)
        except Exception as error:  # fontTools says what it could not read in many ways
            faults.append("glyph %s does not parse: %s" % (name, error))
            continue
        if (glyph.xMin < head.xMin or glyph.yMin < head.yMin or glyph.xMax > head.xMax
                or glyph.yMax > head.yMax):
            faults.append("glyph %s (%d %d %d %d) outside head's box (%d %d %d %d)" % (
                name, glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax,
                head.xMin, head.yMin, head.xMax, head.yMax))
    return faults


def main():
    for pdf in sys.argv[1:]:
        with tempfile.TemporaryDirectory() as folder:
            try:
                programs = list(font_programs(pdf, folder))
            except (subprocess.CalledProcessError, OSError, ValueError, KeyError) as error:
                print("%s: cannot read: %s" % (pdf, error))
                return 2
            for name, program in programs:
                try:
                    faults = faults_of(program)
                except Exception as error:
                    faults = ["does not load: %s" % error]
                for fault in faults:
                    print("%s %s: %s" % (pdf, name, fault))
            print("%s: %d font programs read" % (pdf, len(programs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
