"""The program's song form, opened from its definition by the window engine, through
AT-SPI: the entries named by the prompts that label them, the media choices and their
box, the two pages, the OK and Cancel buttons."""
import pyatspi

from a11y_driver import Program, check, has_state, name_of, run


def main():
    p = Program()
    form = p.find("frame", "Update the Cantaro Database", timeout=15)
    for label in ["Artist:", "Title:", "Album:", "File Number:", "Release Date:"]:
        entry = p.find("text", label, root=form)
        check(has_state(entry, pyatspi.STATE_EDITABLE), f"the entry {label!r} is not editable")
        check(any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in entry.getRelationSet()),
              f"the entry {label!r} names no label")
    p.find("text", "Notes:", root=form)
    media = p.find("panel", "Media", root=form)
    radios = [name_of(r) for r in p.find_all("radio button", root=media)]
    check(radios == ["CD", "LP", "7\" Single", "Cassette (Dolby B)", "Cassette (Dolby C)",
                     "Cassette (Dolby S)", "Cassette (DBX)", "Other"], f"media choices {radios}")
    for tab in ["General", "Notes"]:
        p.find("page tab", tab, root=form)
    for button in ["OK", "Cancel"]:
        p.find("push button", button, root=form)


run(main)
