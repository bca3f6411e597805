#!/usr/bin/env python3
"""Writes certificate.dat: an account certificate job with one customer record (GBK, CR LF),
and preview.dat: the same certificate shown in the preview (control line 1 "1").

With COUNT and FOLDER it writes COUNT such jobs instead, FOLDER/certificate-0001.dat and on,
each with its own customer number and fund account, and prints their paths one a line: a list
for `ZediRararCY --batch -`."""
import argparse
import pathlib

CONTROL = ["0", "0", "", ""]  # certificate, direct print, no period
PREVIEW = ["0", "1", "", ""]  # certificate, preview, no period

# Field 1 is the kind; the last field of a line is never read, so a trailing one follows 21.
CUSTOMER = [
    "1",                      # 1 record kind
    "0000582317",             # 2 customer number
    "20240315",               # 3 date written
    "张伟先生",               # 4 receiver
    "广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B座一二零五室",  # 5 address
    "518057",                 # 6 postcode
    "张伟",                   # 7 customer name
    "0",                      # 8 customer type
    "",                       # 9
    "880012345678",           # 10 fund account
    "020301",                 # 11 account-opening agency
    "0",                      # 12 ID type code
    "身份证",                 # 13 ID type
    "440305198507213618",     # 14 ID number
    "0755-86001234",          # 15 phone
    "13800138000",            # 16 mobile
    "zhangwei@example.com",   # 17 e-mail
    "",                       # 18
    "",                       # 19
    "身份证",                 # 20 agent's ID type
    "440305196203114527",     # 21 agent's ID number
    "",                       # 22 closes the record
]


def job(number: int, control: list[str] = CONTROL) -> bytes:
    """The job of the number-th customer; 0 is the bundled sample itself."""
    fields = list(CUSTOMER)
    if number:
        fields[1] = f"{582317 + number:010d}"       # 2 customer number
        fields[9] = f"{880012345678 + number:012d}"  # 10 fund account
    record = ",".join(f'"{value}"' for value in fields)
    return ("\r\n".join(control + [record]) + "\r\n").encode("gbk")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("count", nargs="?", type=int, help="how many jobs to write")
    parser.add_argument("folder", nargs="?", type=pathlib.Path, help="where to write them")
    args = parser.parse_args()
    if args.count is None:
        pathlib.Path(__file__).with_name("certificate.dat").write_bytes(job(0))
        pathlib.Path(__file__).with_name("preview.dat").write_bytes(job(0, PREVIEW))
        return
    if args.folder is None or args.count < 1:
        parser.error("give a count of at least 1 and a folder")
    args.folder.mkdir(parents=True, exist_ok=True)
    for number in range(1, args.count + 1):
        out = args.folder / f"certificate-{number:04d}.dat"
        out.write_bytes(job(number))
        print(out)


if __name__ == "__main__":
    main()
