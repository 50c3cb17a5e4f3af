"""The real program's song form keeps what the user enters, driven by keys and clicks:
a media choice and the typed artist survive a visit to the Notes tab, and the notes a
visit to the General tab; a release date the picture cannot read
("13/45/1999", "abc", "99/99/1997") is refused on Tab, on Enter and on the OK button:
the date keeps the typed text and has the focus again, nothing is written and the form
stays open; an entry takes no more characters than its picture stores (30 for the
artist). Minimising the frame and restoring it keeps every value entered. A readable date
is then saved with everything else."""
import os

import pyatspi

from a11y_driver import (ACCENTED_SONGS, Program, check, click, focused, has_state, import_songs, key,
                         minimize_and_restore, run, songs, text_of, type_text, wait_until)

FORM = "Adding Information"


def where_focus(p, form):
    node = focused(p, root=form)
    return "nothing in the form" if node is None else f"{node.getRoleName()} {node.name!r}"


def main():
    p = Program()
    folder = os.readlink(f"/proc/{p.pid}/cwd")
    import_songs(folder, ACCENTED_SONGS)
    before = songs(folder)
    frame = p.find("frame", "Cantaro Pro")
    key("alt+b", "Return")
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=20)
    wait_until(lambda: p.find_all("table", root=browse), "the browse shows no list")
    key("Insert")
    form = p.find("frame", FORM, timeout=20)
    artist = p.find("text", "Artist:", root=form)
    date = p.find("text", "Release Date:", root=form)
    wait_until(lambda: has_state(artist, pyatspi.STATE_FOCUSED), "the artist does not have the focus")

    print("form open", flush=True)
    # Thirty characters are all the artist holds.
    type_text("Die Ärzte und Björk spielen zusammen")
    wait_until(lambda: text_of(artist) == "Die Ärzte und Björk spielen zu",
               f"the artist reads {text_of(artist)!r}, not its first 30 characters")

    print("artist typed", flush=True)
    # A media choice survives the Notes tab.
    click(p.find("radio button", "LP", root=form))
    lp = p.find("radio button", "LP", root=form)
    wait_until(lambda: has_state(lp, pyatspi.STATE_CHECKED), "LP was not chosen")
    click(p.find("page tab", "Notes", root=form))
    notes = p.find("text", "Notes:", root=form)
    wait_until(lambda: has_state(notes, pyatspi.STATE_SHOWING), "the Notes tab did not show")
    click(notes)
    type_text("Live in Zürich")
    click(p.find("page tab", "General", root=form))
    wait_until(lambda: has_state(artist, pyatspi.STATE_SHOWING), "the General tab did not show")
    check(has_state(p.find("radio button", "LP", root=form), pyatspi.STATE_CHECKED),
          "the media choice LP was lost on the Notes tab")
    check(text_of(artist) == "Die Ärzte und Björk spielen zu",
          f"the artist reads {text_of(artist)!r} after the Notes tab")
    click(p.find("page tab", "Notes", root=form))
    wait_until(lambda: text_of(notes) == "Live in Zürich",
               f"the notes read {text_of(notes)!r} after the General tab")
    click(p.find("page tab", "General", root=form))
    wait_until(lambda: has_state(artist, pyatspi.STATE_SHOWING), "the General tab did not show")

    print("tabs visited", flush=True)
    # Unreadable dates: Tab out, Enter and OK refuse them and keep the text.
    ok = p.find("push button", "OK", root=form)
    for typed, how in [("13/45/1999", "Tab"), ("abc", "Return"), ("99/99/1997", "OK")]:
        click(date)
        # A loaded machine may take a while to move the focus: type only once it is there.
        wait_until(lambda: has_state(date, pyatspi.STATE_FOCUSED), "a click does not focus the date")
        key("ctrl+a", "BackSpace")
        type_text(typed)
        wait_until(lambda: text_of(date) == typed, f"the date does not show {typed!r} as typed")
        if how == "OK":
            click(ok)
        else:
            key(how)
        wait_until(lambda: has_state(date, pyatspi.STATE_FOCUSED),
                   f"after {how} the unreadable date {typed!r} does not have the focus"
                   f" (it reads {text_of(date)!r}; the focus is on {where_focus(p, form)})")
        wait_until(lambda: text_of(date) == typed,
                   f"after {how} the date reads {text_of(date)!r}, not the typed {typed!r}")
        check(p.find_all("frame", FORM), f"the form closed on the date {typed!r}")
        check(songs(folder) == before, f"a song was written with the date {typed!r}")
        print(f"date {typed} refused on {how}", flush=True)

    # A readable date; minimising the frame and restoring it loses nothing entered. Enter
    # then saves the song with everything entered.
    click(date)
    key("ctrl+a", "BackSpace")
    type_text("3/14/1999")
    wait_until(lambda: text_of(date) == "3/14/1999", f"the date reads {text_of(date)!r} as typed")
    minimize_and_restore(p)
    check(text_of(artist) == "Die Ärzte und Björk spielen zu",
          f"the artist reads {text_of(artist)!r} after minimising")
    check(has_state(p.find("radio button", "LP", root=form), pyatspi.STATE_CHECKED),
          "the media choice LP was lost by minimising")
    check(text_of(date) == "3/14/1999", f"the date reads {text_of(date)!r} after minimising")
    check(text_of(notes) == "Live in Zürich", f"the notes read {text_of(notes)!r} after minimising")
    print("minimised and restored", flush=True)
    click(date)
    key("Return")
    p.wait_gone("frame", FORM, timeout=20)
    print("form closed", flush=True)
    added = [s for s in songs(folder) if s not in before]
    check(len(added) == 1, f"{len(added)} songs were added, not one")
    check(added[0][:7] == ["Die Ärzte und Björk spielen zu", "", "", "LP", "", "72394",
                           "Live in Zürich"],
          f"the song stored reads {added[0][:7]}")


run(main)
