"""File > Import Songs from Folder on the real program, driven by keys and clicks and read
through AT-SPI: with a browse open, the folder typed into the desktop's folder chooser is
imported under the progress window; the closing message gives the summary and names the
damaged and non-audio files; the open browse then shows the new songs, with their
accented names, in each of its four orders. A second import of the same folder adds
nothing, and vdbtool agrees that every file is present. A long import shows its percentage
and stops at Cancel with the songs added so far, each whole.

Needs MAKE_AUDIO_SAMPLES (the program that writes the tagged test files) and VDBTOOL."""
import os
import re
import subprocess

import pyatspi

from a11y_driver import Program, check, do_action, fail, name_of, run, wait_until

SUMMARY = ("7 added, 1 skipped as present, 3 skipped as unreadable, 2 skipped for their "
           "characters, 1 clipped")
AGAIN = ("0 added, 8 skipped as present, 3 skipped as unreadable, 2 skipped for their "
         "characters, 0 clipped")
MANY = 6000

# (artist, title, album) of each song in the order of each tab. The media are all
# "Other", so by media is by title. "Hjartað" and "Takk…" are not imported: the song
# file's OEM set lacks the eth and the ellipsis. The long title is clipped at a word.
BY_ARTIST = [
    ("", "Noise Études", ""),
    ("Björk", "Jóga", "Homogenic"),
    ("Café Tacvba", "Eres", "Cuatro Caminos"),
    ("Die Ärzte", "Eine sehr lange Überschrift", "Jazz ist anders"),
    ("Die Ärzte", "Unrockbar", "Geräusch"),
    ("Motörhead", "Ace of Spades", "Ace of Spades"),
    ("Trio", "Da Da Da", "Trio"),
]
BY_TITLE = sorted(BY_ARTIST, key=lambda s: s[1].upper())
BY_ALBUM = sorted(BY_ARTIST, key=lambda s: (s[2].upper(), s[0].upper(), s[1].upper()))


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def choose_menu_item(p, frame, menu_letter, item_name):
    """Alt and the menu's letter, then a click on the item once its menu shows."""
    xdotool("key", f"alt+{menu_letter}")
    item = p.find("menu item", item_name, root=frame, contains=True, showing=True)
    click(item)


def rows(p, browse):
    table = p.find("table", root=browse).queryTable()
    return [tuple(name_of(table.getAccessibleAt(r, c)) for c in range(3)) for r in range(table.nRows)]


def import_folder(p, frame, folder):
    choose_menu_item(p, frame, "f", "Import Songs from Folder")
    dialog = p.find("dialog", "Import Songs from Folder", timeout=15)
    wait_until(lambda: p.find_all("text", root=dialog), "the folder chooser has no text field")
    # The chooser starts with the keyboard in its folder field.
    xdotool("type", "--delay", "20", folder)
    xdotool("key", "Return")
    box = p.find("alert", "Import Songs from Folder", timeout=60)
    text = box.description
    do_action(p.find("push button", "OK", root=box))
    p.wait_gone("alert", "Import Songs from Folder")
    return text


def main():
    work = os.path.dirname(os.environ["CANTARO_OUT"])
    music = os.path.join(work, "music")
    os.makedirs(music)
    subprocess.run([os.environ["MAKE_AUDIO_SAMPLES"], music], check=True)

    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    choose_menu_item(p, frame, "b", "Browse Cantaro Pro Database")
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=15)
    wait_until(lambda: rows(p, browse) == [], "the new song file's browse is not empty")

    text = import_folder(p, frame, music)
    check(SUMMARY in text, f"the summary reads {text!r}")
    for reason in ["bad/damaged.flac: not a valid FLAC file", "bad/fake.mp3: not a valid MP3 file",
                   "bad/notes.txt: not an audio file",
                   'Sigur Rós/Takk/01 Glósóli.flac: the album, character 5: U+2026 "…" is not in',
                   'Hjaltalín/Hjartað.opus: the title, character 7: U+00F0 "ð" is not in']:
        check(reason in text, f"the summary does not list {reason!r}: {text!r}")

    # The open browse shows the songs without being touched.
    wait_until(lambda: rows(p, browse) == BY_ARTIST, f"by artist the browse shows {rows(p, browse)}")
    for tab, expected in [("By Title", BY_TITLE), ("By Album", BY_ALBUM), ("By Media", BY_TITLE),
                          ("By Artist", BY_ARTIST)]:
        click(p.find("page tab", tab, root=browse))
        wait_until(lambda: rows(p, browse) == expected, f"{tab} the browse shows {rows(p, browse)}")
    media = {name_of(p.find("table", root=browse).queryTable().getAccessibleAt(r, 3)) for r in range(len(BY_ARTIST))}
    check(media == {"Other"}, f"the media read {media}")

    text = import_folder(p, frame, music)
    check(AGAIN in text, f"the second import's summary reads {text!r}")
    check(rows(p, browse) == BY_ARTIST, f"after the second import the browse shows {rows(p, browse)}")

    # vdbtool reads the file the program wrote as its own.
    song_file = os.path.join(os.readlink(f"/proc/{p.pid}/cwd"), "krd")
    out = subprocess.run([os.environ["VDBTOOL"], "import-audio", song_file, music, "--dry-run"],
                         capture_output=True, text=True)
    check(out.returncode == 0 and "0 would be added, 8 skipped as present" in out.stdout,
          f"vdbtool says {out.stdout!r} {out.stderr!r}")

    # A long import shows its percentage; Cancel stops it and keeps whole songs only.
    many = os.path.join(work, "many")
    os.makedirs(many)
    subprocess.run([os.environ["MAKE_AUDIO_SAMPLES"], "--many", many, str(MANY)], check=True)
    choose_menu_item(p, frame, "f", "Import Songs from Folder")
    dialog = p.find("dialog", "Import Songs from Folder", timeout=15)
    wait_until(lambda: p.find_all("text", root=dialog), "the folder chooser has no text field")
    xdotool("type", "--delay", "20", many)
    xdotool("key", "Return")
    progress = p.find(None, "Importing Songs", timeout=30)
    p.find("label", "% Completed", root=progress, contains=True)
    click(p.find("push button", "Cancel", root=progress))
    box = p.find("alert", "Import Songs from Folder", timeout=60)
    text = box.description
    do_action(p.find("push button", "OK", root=box))
    check("The import was cancelled" in text, f"the cancelled import's message reads {text!r}")
    added = int(re.search(r"(\d+) added", text).group(1))
    check(0 < added < MANY, f"the cancelled import added {added} of {MANY} songs")
    out = subprocess.run([os.environ["VDBTOOL"], "import-audio", song_file, many, "--dry-run"],
                         capture_output=True, text=True)
    check(f"{MANY - added} would be added, {added} skipped as present" in out.stdout,
          f"after {added} added vdbtool says {out.stdout!r}")


run(main)
