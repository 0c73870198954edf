#!/usr/bin/env python3
"""The catalogue check: every text of the main program's sources has a finished
translation in both catalogues.

Usage: check_catalogues.py LUPDATE SOURCE_DIR WORK_DIR CATALOGUE.ts...
Runs lupdate over the sources (code and forms) into a fresh catalogue in
WORK_DIR, then reports each (context, source text) that a catalogue lacks or
leaves unfinished, and each translation that is empty or still an identifier
(act_..., menu_...). Exits 1 when anything is reported.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

IDENTIFIER = re.compile(r"^(act|menu)_?[A-Za-z0-9_]*$|^default_setting$|^menuRotate$")


def messages(ts_file):
    """(context, source) -> (translation text, type attribute) of a catalogue."""
    found = {}
    for context in ET.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            found[(name, message.findtext("source"))] = (
                translation.text or "" if translation is not None else "",
                translation.get("type", "") if translation is not None else "missing")
    return found


def main():
    lupdate, sources, work = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    catalogues = [Path(p) for p in sys.argv[4:]]
    work.mkdir(parents=True, exist_ok=True)
    extracted = work / "extracted.ts"
    extracted.unlink(missing_ok=True)
    # The program's own files: code and forms, not the tests'.
    files = sorted(str(p) for p in sources.rglob("*")
                   if p.suffix in (".cpp", ".h", ".ui")
                   and not {"tests", "testing"} & set(p.relative_to(sources).parts))
    subprocess.run([lupdate, "-silent", "-locations", "none", *files, "-ts", str(extracted)],
                   check=True)
    wanted = messages(extracted)
    if not wanted:
        print("lupdate found no texts in", sources)
        return 1
    problems = []
    for catalogue in catalogues:
        have = messages(catalogue)
        for key in sorted(wanted):
            context, source = key
            where = f"{catalogue.name}: {context}: {source!r}"
            if key not in have:
                problems.append(f"{where} has no entry")
                continue
            text, kind = have[key]
            if kind:
                problems.append(f"{where} is {kind}")
            elif not text.strip():
                problems.append(f"{where} has an empty translation")
            elif IDENTIFIER.match(source) and IDENTIFIER.match(text):
                problems.append(f"{where} still reads as an identifier: {text!r}")
    for problem in problems:
        print(problem)
    print(f"{len(wanted)} texts in the sources, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
