"""Cuts a font down to the characters of the texts drawn with it, for the
page: every glyph those characters need (and the font's layout features,
hinting and .notdef) is kept, the rest dropped. Then checks that the cut
font has a glyph for every character of the texts, and fails if not.

    python3 web/fonts.py ASSETS TEXTS OUT

TEXTS is UTF-8: the font's file (relative to ASSETS) on its first line,
then the texts drawn with it, one a line (web/font-chars.cpp prints it).
The cut font goes to OUT under the same relative name.
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    assets, texts, out_dir = sys.argv[1:]
    with open(texts, encoding="utf-8") as f:
        name, _, rest = f.read().partition("\n")
    font, out = os.path.join(assets, name), os.path.join(out_dir, name)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    chars = sorted(set(rest) - {"\n"})
    if not chars:
        sys.exit(f"fonts.py: no characters in {texts}")
    options = subset.Options()
    options.layout_features = ["*"]
    options.notdef_outline = True
    options.name_IDs = ["*"]
    cut = subset.Subsetter(options)
    # The source's own timestamp kept: a build of the same font gives the same
    # bytes, so an update of the game does not make players fetch it again.
    source = TTFont(font, recalcTimestamp=False)
    missing_before = [c for c in chars if ord(c) not in source.getBestCmap()]
    cut.populate(unicodes=[ord(c) for c in chars])
    cut.subset(source)
    source.save(out)
    cmap = TTFont(out).getBestCmap()
    missing = [c for c in chars if ord(c) not in cmap]
    if missing:
        names = ", ".join(f"U+{ord(c):04X} {c!r}" for c in missing)
        why = " (the whole font has none either)" if missing == missing_before else ""
        sys.exit(f"fonts.py: {out} has no glyph for {names}{why}")
    print(f"fonts.py: {font}: {len(chars)} characters kept")


main()
