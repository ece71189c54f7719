#!/usr/bin/env python3
"""Writes Kinetra's language string tables and their resource file.

Usage: make_string_tables.py [--check] [output folder]

Writes "Kinetra_<abbreviation>.txt" for every language of
string_table_data.LANGUAGES (UTF-16 little-endian with a byte-order mark,
CR LF line ends) and "KinetraStrings.qrc", which compiles them in under
":/Resources/Strings/". The output folder defaults to app/Strings.
With --check nothing is written: the exit code is 1 when a file on disk
differs from what would be written.
"""

import os
import re
import sys

from string_table_data import (
    HEADER_FIELDS, LANGUAGES, LAYOUT, LINE_FEED_SYMBOL, Comment, Entry, header_comments,
)
from translations import INTERFACE_LANGUAGES, LANGUAGE_NEUTRAL, TRANSLATIONS

APPLICATION_NAME = "Kinetra"
RESOURCE_PREFIX = "/Resources/Strings"
QRC_NAME = "KinetraStrings.qrc"
ENTRY_COUNT = 288
COMMENT_COUNT = 149
MULTI_LINE_ID = 10011
THAI = "tha"
# First id of the user-interface and game sections.
FIRST_INTERFACE_ID = 10000
# Lines of the Thai table that carry word-break marks.
THAI_MARKED_LINES = 123

_PLACEHOLDER = re.compile(r"%\d+")


class DataError(Exception):
    pass


def _require(condition, message):
    if not condition:
        raise DataError(message)


def _entries():
    return [item for item in LAYOUT if isinstance(item, Entry)]


def check_layout():
    """Checks the entries shared by every table."""
    entries = _entries()
    _require(len(entries) == ENTRY_COUNT, "expected %d entries, found %d" % (ENTRY_COUNT, len(entries)))
    ids = [e.id for e in entries]
    _require(ids == sorted(ids) and len(set(ids)) == len(ids), "ids must be unique and ascending")
    names = [e.name for e in entries]
    _require(len(set(names)) == len(names), "symbolic names must be unique")
    for name in HEADER_FIELDS:
        _require(name in names, "header entry %s is missing" % name)
    for abbr, texts in TRANSLATIONS.items():
        _require(any(lang.abbr == abbr for lang in LANGUAGES), "translations for unknown language " + abbr)
        for name in texts:
            _require(name in names, "%s: translation for unknown entry %s" % (abbr, name))
            _require(name not in HEADER_FIELDS, "%s: %s comes from the language header" % (abbr, name))
    for name in LANGUAGE_NEUTRAL:
        _require(name in names, "language-neutral entry %s is missing" % name)
    for abbr in INTERFACE_LANGUAGES:
        untranslated = [e.name for e in entries if e.id >= FIRST_INTERFACE_ID
                        and e.name not in LANGUAGE_NEUTRAL and e.name not in TRANSLATIONS[abbr]]
        _require(not untranslated, "%s: no translation for %s" % (abbr, ", ".join(untranslated)))
    english = next(lang for lang in LANGUAGES if lang.abbr == "enu")
    for entry in entries:
        if entry.name in HEADER_FIELDS:
            _require(getattr(english, HEADER_FIELDS[entry.name]) == entry.english,
                     "English header value of %s differs from the language record" % entry.name)


def table_texts(language):
    """The text of every entry of one language's table, by symbolic name."""
    texts = {e.name: e.english for e in _entries()}
    texts.update(TRANSLATIONS.get(language.abbr, {}))
    for name, field in HEADER_FIELDS.items():
        texts[name] = getattr(language, field)
    for entry in _entries():
        text = texts[entry.name]
        where = "%s %s" % (language.abbr, entry.name)
        _require(not any(c in text for c in "\t\r\n"), where + ": tab or line break in text")
        _require(language.abbr == THAI or "~" not in text, where + ": only the Thai table uses '~'")
        _require(sorted(_PLACEHOLDER.findall(text)) == sorted(_PLACEHOLDER.findall(entry.english)),
                 where + ": placeholders differ from the English text")
        if entry.id == MULTI_LINE_ID:
            _require(LINE_FEED_SYMBOL in text, where + ": needs the line-break symbol")
    return texts


def table_lines(language):
    texts = table_texts(language)
    lines = []
    for item in header_comments(language) + list(LAYOUT):
        if isinstance(item, Comment):
            lines.append(item.text)
        else:
            lines.append("%s\t %d\t%s" % (item.name, item.id, texts[item.name]))
    comments = sum(1 for line in lines if line.startswith("/"))
    if language.abbr == THAI:
        marked = sum(1 for line in lines if "~" in line)
        _require(marked == THAI_MARKED_LINES,
                 "Thai: expected %d lines with word breaks, found %d" % (THAI_MARKED_LINES, marked))
    _require(comments == COMMENT_COUNT,
             "%s: expected %d comment lines, found %d" % (language.abbr, COMMENT_COUNT, comments))
    return lines


def table_file_name(language):
    return "%s_%s.txt" % (APPLICATION_NAME, language.abbr)


def table_bytes(language):
    text = "".join(line + "\r\n" for line in table_lines(language))
    return b"\xff\xfe" + text.encode("utf-16-le")


def qrc_bytes():
    files = "".join("        <file>%s</file>\n" % table_file_name(lang) for lang in LANGUAGES)
    return ('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="%s">\n%s    </qresource>\n</RCC>\n'
            % (RESOURCE_PREFIX, files)).encode("utf-8")


def outputs():
    check_layout()
    result = {table_file_name(lang): table_bytes(lang) for lang in LANGUAGES}
    result[QRC_NAME] = qrc_bytes()
    return result


def main(argv):
    check = "--check" in argv
    folders = [a for a in argv if a != "--check"]
    folder = folders[0] if folders else os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
    try:
        files = outputs()
    except DataError as error:
        print("string tables: " + str(error), file=sys.stderr)
        return 2
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(folder, name)
        if check:
            try:
                with open(path, "rb") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != data:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("string tables out of date (run make_string_tables.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    print("%d string tables %s" % (len(LANGUAGES), "up to date" if check else "written"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
