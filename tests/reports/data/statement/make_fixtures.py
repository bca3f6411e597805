#!/usr/bin/env python3
"""Writes the statement fixtures (GBK, CR LF). Grid rows are named by field 2 ("U3", "L12"); every
other field k of a row holds "<name>f<k>", so a cell shows which record and field it came from.
Rows named "S.." are short: 30 fields, so field 30 (the last) is never delivered."""
import pathlib

CONTROL = ["1", "0", "20260101", "20261130"]


def quoted(fields):
    return ",".join(f'"{value}"' for value in fields)


def customer(name="王芳"):
    fields = [""] * 43
    fields[0] = "1"
    fields[3] = "上海浦东新区陆家嘴金融贸易区管理委员会财务部王芳女士收"  # 4: two lines
    fields[4] = "上海市浦东新区世纪大道一百号"  # 5: one line
    fields[5] = "200120"
    fields[6] = name
    fields[41] = "FA0000000001"
    return quoted(fields)


def row(kind, name, count):
    return quoted([kind, name] + [f"{name}f{k}" for k in range(3, count + 1)])


def upper(n):
    return row("2", f"U{n}", 14)


def lower(n, short=False):
    return row("3", f"S{n}", 30) if short else row("3", f"L{n}", 32)


FIXTURES = {
    "full_one_page": [customer()] + [upper(n) for n in range(1, 7)]
    + [lower(n) for n in range(1, 13)],
    "upper_overflow": [customer()] + [upper(n) for n in range(1, 8)]
    + [lower(n) for n in range(1, 4)],
    "lower_three_pages": [customer("欧阳上官司马诸葛端木皇甫慕容长孙")] + [lower(n) for n in range(1, 26)],
    "no_rows": [customer()],
    "upper_after_lower": [customer()] + [lower(n) for n in range(1, 13)] + [upper(1)],
    "interleaved": [customer(), upper(1), upper(2), upper(3), upper(4), upper(5), lower(1),
                    upper(6), lower(2), upper(7), lower(3)],
    "short_field30": [customer(), lower(1), lower(2, short=True)]
    + [lower(n) for n in range(3, 13)] + [lower(13, short=True)],
}


def main():
    here = pathlib.Path(__file__).parent
    for name, records in FIXTURES.items():
        write(here / f"{name}.dat", CONTROL + records)
    # No customer record, and control lines that look like grid rows to a careless scan.
    write(here / "no_customer.dat", ["1", "0", "12345678", "22261231",
                                     upper(1), upper(2), lower(1)])


def write(path, lines):
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("gbk"))


if __name__ == "__main__":
    main()
