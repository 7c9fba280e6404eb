#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are the cases of the unit tests, laid out as each target reads its input (see the
comment at the top of each *_fuzz.cpp). Run it after changing a layout; commit what it writes.
"""

import pathlib
import shutil
import sqlite3
import struct
import tempfile

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def checksum(text: bytes) -> int:
    return sum(text)


def framed(command: bytes) -> bytes:
    return command + b";" + str(checksum(command)).encode() + b";"


STANDARD_FIELDS = [
    "1.2300", "4.5600", "7.8900", "0.1200", "3.4500", "6.7800", "00000", "00000",
    "00000", "00000", "0", "0", "0", "2", "1", "0",
    "480", "1200", "0", "251", "4", "1", "480", "1200",
    "0", "10", "1", "1", "10", "0", "1", "1",
]  # fmt: skip


def read_body(fields) -> bytes:
    return b"READ=" + b"".join(f.encode() + b"," for f in fields)


def with_checksum(body: bytes, offset: int = 0) -> bytes:
    return body + b";" + str(checksum(body) + offset).encode() + b";"


def replaced(field: int, text: str) -> bytes:
    fields = list(STANDARD_FIELDS)
    fields[field - 1] = text
    return with_checksum(read_body(fields))


def reply_line_seeds():
    who, read, send, sets = 0, 1, 2, 3
    no_checksum = 4
    sleeping = 0x10
    hangs_up = 0x20

    def timing(attempts=1, timeout_steps=10):
        return attempts | (timeout_steps << 2)

    def seed(command, replies: bytes, attempts=1, timeout_steps=10, pace=0):
        return bytes([command, timing(attempts, timeout_steps), pace]) + replies

    send_command = b"SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"
    sets_command = b"SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"
    return {
        "identified": seed(who, b"Roror Eviro virtual tablo\r\n"),
        "acknowledged": seed(send, b"OK\r\n"),
        "error_retried": seed(read, b"ERROR\r\n" + b"ERROR\r\n", attempts=2, pace=20),
        "echo_then_ok": seed(sets, framed(sets_command) + b"\r\nOK\r\n"),
        "echo_without_checksum": seed(who | no_checksum, b"WHO=;\r\nRoror Eviro\r\n"),
        "read_reply": seed(read, with_checksum(read_body(STANDARD_FIELDS)) + b"\r\n", pace=1),
        "modem_clock_then_ok": seed(who, b'+CCLK: "26/12/12,13:22:45+04"\r\nOK\r\n'),
        "modem_list_then_ok": seed(who, b'AT+CMGL="ALL"\r\nOK\r\n'),
        "modem_then_read": seed(who, b"+CCLK: 1\r\nREAD=1,\r\n"),
        "modem_then_identity": seed(who, b"+CCLK: 1\r\nRoror Eviro\r\n"),
        "event_then_ok": seed(who, b"EVENT 7\r\nOK\r\n"),
        "lone_cr_and_lf": seed(who, b"AB\rC\nOK\r\n"),
        "empty_line_then_ok": seed(who, b"\r\nOK\r\n"),
        "near_misses": seed(who, b"OK \r\nok\r\nError\r\nREA\r\nRoror Evir\r\n", attempts=3),
        "garbage": seed(who, bytes(range(256)), pace=3),
        "endless_line": seed(who, b"X", pace=0x80),
        "silent": seed(who, b"", attempts=0, timeout_steps=0),
        "send_echo": seed(send, framed(send_command) + b"\r\nOK\r\n", pace=2),
        "sleeping_read_reply": seed(read | sleeping,
                                    with_checksum(read_body(STANDARD_FIELDS)) + b"\r\n", pace=4),
        "sleeping_silent": seed(who | sleeping, b"", attempts=2, timeout_steps=3),
        "reply_then_hang_up": seed(send | hangs_up, b"OK\r\n"),
        "hang_up_mid_line": seed(who | hangs_up, b"Roror Ev", attempts=3, pace=10),
        "sleeping_hang_up": seed(read | sleeping | hangs_up, b"ERROR\r\n", attempts=2, pace=5),
    }


def read_reply_seeds():
    thirty_one = STANDARD_FIELDS[:31]
    thirty = STANDARD_FIELDS[:30]
    seeds = {
        "standard": with_checksum(read_body(STANDARD_FIELDS)),
        "checksum_off_by_one": with_checksum(read_body(STANDARD_FIELDS), 1),
        "no_closing_separator": with_checksum(read_body(STANDARD_FIELDS))[:-1],
        "no_checksum": read_body(STANDARD_FIELDS),
        "empty_checksum": read_body(STANDARD_FIELDS) + b";;",
        "huge_checksum": read_body(STANDARD_FIELDS) + b";99999999999999999999999;",
        "no_fields": with_checksum(b"READ="),
        "thirty_one": with_checksum(read_body(thirty_one)),
        "thirty_one_bare": read_body(thirty_one) + b";",
        "thirty": with_checksum(read_body(thirty)),
        "seven_characters": replaced(3, "1234567"),
        "empty_field": replaced(5, ""),
        "letter": replaced(1, "1.2a"),
        "blank": replaced(14, " 2"),
        "name_only": b"READ=",
    }
    for field, text in [(17, "1439"), (18, "75"), (19, "250"), (25, "129"), (26, "128"),
                        (14, "-"), (15, "1.5"), (16, "--1"), (32, "-"), (27, "."),
                        (17, "1440"), (24, "-1"), (19, "256"), (26, "-1"), (28, "1-")]:
        seeds[f"field_{field}_{text}"] = replaced(field, text)
    return seeds


def ini_file_seeds():
    return {
        "profile_values": (
            b"[Settings]\r\nPort_Number=\r\n  attempts  =  3  \r\nHex=0x1F\r\nHexUpper=0X10\r\n"
            b"AllOnes=0xFFFFFFFF\r\nNegative=-5\r\nText=abc\r\nPartly=12abc\r\n"
            b'Quoted="a b"\r\nTwo=2\r\nZero=0\r\n[Tablo]\nName_1=PREMIUM\n'
        ),
        "long_value": b"[Tablo]\r\nName_1=" + b"N" * 2100 + b"\r\n",
        "kept_lines": (
            b"; hand-written note\r\n[Settings]\r\nPort_Number=COM4\r\nOld_Key=1\r\n\r\n"
            b"[Controller]\r\nMorning_Time=08:00:00\r\nExtra=kept\r\n[Mine]\r\nx=y\r\n"
        ),
        "damaged": (
            b"\x00\xff\xfe garbage\r\n[Settings\r\n=orphan\r\n[Settings]\r\n"
            b"no equals sign\r\nAttempts=4\r\n[Settings]\r\nAttempts=9\r\n"
        ),
        "utf8": "[Tablo]\r\nName_1=ბენზინი\r\nProducts=10\r\n".encode(),
    }


def data_file_seeds():
    return {
        "mixed": b"1.2345\r\n12\n\r\n   \r\n.5\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
        "one_line": b"9\r\n",
        "saved": b"900\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n",
        "default": b"0.000\r\n" * 10,
        "damaged": b"1.5\r\n4\x00 5\r\n\x80\x81\r\n9\r\n",
        "ten_values": b"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n1.25\r\n",
        "odd_lines": b" 1.5 \r\n5.\r\n88888.\r\n1.2.3\r\n-1\r\n1,5\r\n\t1\r\n1 2\r\n1\r2\r\n.\r\n",
    }


def schedule_file_seeds():
    def spin(correction):  # as the target maps a correction into the spin edits' range
        return (correction + 127) % 256

    def seed(first, second, text: bytes, spin_range=True, month=5, day=14):
        if spin_range:
            first, second = spin(first), spin(second)
        month_byte = (month - 1) | (0x80 if spin_range else 0)
        return bytes([month_byte, day - 1]) + struct.pack("<ii", first, second) + text

    def file(today_line: bytes):
        return (b"05.14 01:01:00 01:01:00 (the first line is never read)\r\n"
                b"05.13 05:00:00 20:00:00\r\n" + today_line + b"\r\n05.14 07:07:00 07:07:00\r\n")

    return {
        "as_written": seed(0, 0, file(b"05.14 06:30:00 21:15:00")),
        "back_over_midnight": seed(-45, 15, file(b"05.14 00:30:00 23:50:00")),
        "to_midnight": seed(120, 128, file(b"05.14 22:00:00 12:00:00")),
        "empty_line_first": seed(0, 0, b"header\r\n\r\n05.14 06:30:00 21:15:00\r\n"),
        "wide_corrections": seed(2**31 - 1, -(2**31), file(b"05.14 23:59:00 00:00:00"),
                                 spin_range=False),
        "not_today": seed(0, 0, file(b"05.15 06:30:00 21:15:00"), day=16),
        "bad_times": seed(0, 0, b"header\n05.14 24:00:00 -1:99:00\n"),
        "blanks": seed(0, 0, b"header\n05.14  6: 5:00  9: 0:00\n"),
    }


def value_typing_seeds():
    def seed(work, caret, previous, last_key, digits):
        previous = previous.encode()
        return (struct.pack("<i", caret) + bytes([ord(last_key) & 0xFF, digits & 0xFF,
                                                  len(previous)])
                + previous + work.encode())

    cases = {
        "letters": ("12a3", 3, "123", "a", 3),
        "leading_point": (".5", 0, "000", ".", 3),
        "both_leading_points": ("..5", 2, "000", "v", 3),
        "second_point_of_paste": ("1.2.3", 5, "000", "v", 3),
        "too_long": ("1234", 4, "123", "4", 3),
        "empty": ("", 0, "123", "\b", 3),
        "last_point_stands": ("12.", 3, "120", ".", 3),
        "last_point_on_full_slot": ("123.", 4, "123", ".", 3),
        "typing_at_start": ("41.23", 1, "1.23", "4", 3),
        "five_digits_at_start": ("21.0000", 1, "1.0000", "2", 5),
        "pasted_letters": ("abc", 3, "1.00", "v", 3),
        "point_widens": ("12.345", 3, "12345", ".", 5),
        "new_point_moves_old": ("1.23.45", 5, "1.2345", ".", 5),
        "new_point_before_old": ("1.2.345", 2, "12.345", ".", 5),
        "typing_past_full_slot": ("1.2345", 6, "1.234", "5", 3),
        "caret_at_zero": ("..", 0, "", ".", 2),
        "one_digit": ("7", 1, "0", "7", 1),
        "file_line": ("1.0000", 0, "", "\0", 3),
        "caret_outside": ("1a.2", -3, "1.2", ".", 9),
    }
    return {name: seed(*case) for name, case in cases.items()}


# The table of history/store.cpp's first schema step; the seeds are files the store reads.
HISTORY_SCHEMA = """
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  utc_offset_minutes INTEGER NOT NULL,
  local_time TEXT NOT NULL,
  action TEXT NOT NULL,
  outcome TEXT NOT NULL,
  port TEXT NOT NULL,
  digits INTEGER NOT NULL,
  sent_1 TEXT, sent_2 TEXT, sent_3 TEXT, sent_4 TEXT, sent_5 TEXT,
  sent_6 TEXT, sent_7 TEXT, sent_8 TEXT, sent_9 TEXT, sent_10 TEXT,
  read_1 TEXT, read_2 TEXT, read_3 TEXT, read_4 TEXT, read_5 TEXT,
  read_6 TEXT, read_7 TEXT, read_8 TEXT, read_9 TEXT, read_10 TEXT
);
CREATE INDEX entries_by_time ON entries (time_ms, id, action, outcome);
"""


def history_file(rows=(), user_version=1, wal=True, damage_page=None) -> bytes:
    """A small history file (512-byte pages); each row is the SQL of one entry's values."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "history.sqlite"
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size = 512")
        if wal:
            db.execute("PRAGMA journal_mode = WAL")
        db.executescript(HISTORY_SCHEMA)
        for row in rows:
            db.execute("INSERT INTO entries VALUES (NULL, " + row + ")")
        db.execute(f"PRAGMA user_version = {user_version}")
        db.commit()
        db.close()
        data = bytearray(path.read_bytes())
    if damage_page is not None:
        start = (damage_page - 1) * 512
        data[start : start + 512] = bytes((i * 37) & 0xFF for i in range(512))
    return bytes(data)


def history_seeds():
    null10 = ", ".join(["NULL"] * 10)
    write = (
        "1797105301250, 240, '2026-12-12T23:55:01+04:00', 'write', 'verified', 'COM3', 3, "
        "'2.59', '2.79', NULL, '1.50', NULL, NULL, NULL, NULL, NULL, NULL, "
        "'2.59', '2.79', '0.00', '1.50', '0.00', '0.00', '0.00', '0.00', '0.00', '0.00'"
    )
    read = (
        "1797105361000, 240, '2026-12-12T23:56:01+04:00', 'read', 'verified', 'COM3', 4, "
        + null10
        + ", '2.590', '2.790', '0.000', '1.500', 'abc', '', NULL, NULL, NULL, NULL"
    )
    test_pattern = (
        "1797105361000, -330, '2026-12-12T14:26:01-05:30', 'test pattern', 'verified', "
        "'/dev/ttyUSB0', 5, "
        + ", ".join(["'8.8888'"] * 10)
        + ", "
        + null10
    )
    failed = [
        f"{1797105400000 + i}, 0, '', 'write', '{outcome}', 'COM{i}', 3, '9.99', "
        + ", ".join(["NULL"] * 19)
        for i, outcome in enumerate(["connection error", "data error", "no tablo"])
    ]
    awkward = [
        # Texts from outside: CSV and JSON must hold them.
        "1797105500000, 60, '', 'read', 'verified', 'a,b \"quoted\"' || char(10) || 'line', 3, "
        + null10
        + ", '=1+2', '@SUM(A1)', '-3', '+4', CAST(x'fffe41' AS TEXT), "
        "CAST(x'eda080' AS TEXT), char(9), char(13), NULL, NULL",
        # Numbers a damaged file may hold, and texts this program does not know.
        "9223372036854775807, -2147483648, '', 'write', 'verified', '', 2147483647, "
        + ", ".join(["'1'"] * 20),
        "-9223372036854775808, 2147483647, '', 'read', 'verified', CAST(x'00' AS TEXT), -1, "
        + ", ".join(["'2'"] * 20),
        "0, 0, '', 'erase', 'verified', 'COM1', 3, " + ", ".join(["NULL"] * 20),
        "1, 0, '', 'read', 'lost', 'COM1', 3, " + ", ".join(["NULL"] * 20),
    ]
    entries = [write, read, test_pattern] + failed
    return {
        "empty": b"",
        "new": history_file(),
        "entries": history_file(entries),
        "awkward_texts": history_file(awkward),
        "without_wal": history_file(entries, wal=False),
        "newer": history_file(entries, user_version=2),
        "damaged_page": history_file(entries, damage_page=3),
        "not_a_database": b"SQLite format 2\0" + bytes(range(256)) * 4,
    }


TARGETS = {
    "reply_line": reply_line_seeds,
    "read_reply": read_reply_seeds,
    "ini_file": ini_file_seeds,
    "data_file": data_file_seeds,
    "schedule_file": schedule_file_seeds,
    "value_typing": value_typing_seeds,
    "history": history_seeds,
}


def main():
    for target, seeds in TARGETS.items():
        folder = CORPUS / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds().items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
