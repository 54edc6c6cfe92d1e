#!/usr/bin/env python3
"""The pages the Windows tray opens inside its help file: each dialog's context
(3 settings, 4 copy disk, 5 copy SD card) names a page (host/help_contexts.h)
that the viewer opens as "<file>::/<page>". Each such page must be stored in
the compiled file under that name, with the dialog's topic as its title and
the same bytes as its source page; any other context opens the contents.

Usage: help_contexts.py CHM_FILE PAGES_DIR HELP_CONTEXTS_HEADER
Pages are taken out of the file with chmls.
"""
import os
import re
import subprocess
import sys
import tempfile

TITLES = {"kHelpSettings": "Ustawienia", "kHelpCopyDisk": "Kopiuj dysk", "kHelpCopySd": "Kopiowanie karty SD"}


def extract(chm, name, folder):
    out = os.path.join(folder, name.strip("/"))
    subprocess.run(["chmls", "extract", chm, name, out], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    if not os.path.isfile(out):
        return None
    with open(out, "rb") as f:
        return f.read()


def main():
    chm, pages, header = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(header, encoding="utf-8") as f:
        source = f.read()
    pairs = dict(re.findall(r"case (k\w+):\s*return \"([^\"]+)\";", source))
    default = re.search(r"default:\s*return \"([^\"]+)\";", source)
    failures = []
    if sorted(pairs) != sorted(TITLES):
        failures.append(f"the contexts with pages are {sorted(pairs)}, expected {sorted(TITLES)}")
    if not default or default.group(1) != "index.html":
        failures.append("a context without a page does not open the contents (index.html)")
    wanted = {name: (page, TITLES.get(name)) for name, page in pairs.items()}
    wanted["contents"] = ("index.html", None)
    with tempfile.TemporaryDirectory() as folder:
        for name, (page, title) in wanted.items():
            stored = extract(chm, "/" + page, folder)
            if stored is None:
                failures.append(f"{name}: \"{page}\" is not in {chm}")
                continue
            text = stored.decode("utf-8", "replace")
            if title is not None:
                found = re.search(r"<title>([^<]*)</title>", text)
                if not found or found.group(1) != title:
                    failures.append(f"{name} opens \"{page}\", whose title is not \"{title}\"")
            with open(os.path.join(pages, page), "rb") as f:
                if f.read() != stored:
                    failures.append(f"{name}: \"{page}\" differs from its source page")
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("each dialog's context opens its page inside the help file")


main()
