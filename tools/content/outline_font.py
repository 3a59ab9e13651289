"""Gives a TrueType font a built-in dark outline as a colour font (COLR 0 / CPAL).

Each inked glyph becomes two layers: a ring of copies of itself in the dark palette
colour, and itself on top in white. The game tints white text to the label's colour,
which leaves the dark ring dark, so a light colour keeps a dark rim on a light sky.

SDL_ttf copies a colour glyph's bitmap over the text surface as a rectangle, clearing
whatever the previous glyph drew there, so no two glyphs' bitmaps may overlap: each
glyph is moved and given the advance that keeps its outlined box inside its own
advance, and the kerning (which would pull boxes together again) is dropped.

usage: outline_font.py SOURCE.ttf OUT.ttf RADIUS_EM MARGIN_EM COPIES RRGGBB
"""
import math
import sys

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

ROUND_XY_TO_GRID = 0x0004


def composite(glyf, base, offsets):
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for x, y in offsets:
        c = GlyphComponent()
        c.glyphName, c.x, c.y, c.flags = base, x, y, ROUND_XY_TO_GRID
        g.components.append(c)
    return g


def main(source, out, radius_em, margin_em, copies, rim_hex):
    # A fixed timestamp (the source's own) keeps the output the same byte for byte.
    font = TTFont(source, recalcTimestamp=False)
    upem = font["head"].unitsPerEm
    radius, pad = radius_em * upem, (radius_em + margin_em) * upem
    glyf, hmtx = font["glyf"], font["hmtx"]
    order = list(font.getGlyphOrder())
    ring = [(round(radius * math.cos(2 * math.pi * k / copies)), round(radius * math.sin(2 * math.pi * k / copies)))
            for k in range(copies)]
    added, layers = [], {}
    for name in order:
        g = glyf[name]
        if g.numberOfContours == 0:
            continue
        g.recalcBounds(glyf)
        if g.xMax <= g.xMin:
            continue
        advance, _ = hmtx[name]
        left = max(g.xMin, pad)
        right = max(advance - g.xMax, pad)
        dx = round(left - g.xMin)
        hmtx[name] = (round(left + (g.xMax - g.xMin) + right), g.xMin)
        fill = composite(glyf, name, [(dx, 0)])
        rim = composite(glyf, name, [(dx + x, y) for x, y in ring])
        added += [(name + ".fill", fill, name, dx, [(0, 0)]), (name + ".rim", rim, name, dx, ring)]
        layers[name] = [(name + ".rim", 0), (name + ".fill", 1)]
    for new, g, base, dx, offsets in added:
        order.append(new)
        glyf[new] = g
        # Bounds from the base glyph's: expanding every ring of copies to measure it
        # (as saving does unless told otherwise) is most of the script's time.
        b = glyf[base]
        xs, ys = [x for x, _ in offsets], [y for _, y in offsets]
        g.xMin, g.xMax = b.xMin + dx + min(xs), b.xMax + dx + max(xs)
        g.yMin, g.yMax = b.yMin + min(ys), b.yMax + max(ys)
        hmtx[new] = (hmtx[base][0], g.xMin)
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    font["maxp"].numGlyphs = len(order)
    if "kern" in font:
        del font["kern"]
    if "GPOS" in font:
        raise SystemExit("outline_font.py: " + source + " positions glyphs with GPOS, which would overlap them")
    rgb = [int(rim_hex[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    font["COLR"] = buildCOLR(layers, version=0)
    # The fill is palette white rather than the foreground colour: FreeType 2.12 reads
    # 16 bits of the 32 of a palette's type, so the flag that makes its foreground
    # white (for dark backgrounds) is lost and the foreground comes out black.
    font["CPAL"] = buildCPAL([[(rgb[0], rgb[1], rgb[2], 1.0), (1.0, 1.0, 1.0, 1.0)]])
    # The licence asks a changed file to say so.
    font["name"].setName("Changed by tumbletot-content: a dark outline as colour layers, wider spacing, "
                         "no kerning.", 10, 3, 1, 0x409)
    font.recalcBBoxes = False
    font["maxp"].recalc(font)
    font["hhea"].recalc(font)
    font.save(out)


if __name__ == "__main__":
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
