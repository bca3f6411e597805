#!/usr/bin/env python3
"""Writes certificate.dat: an account certificate job with one customer record (GBK, CR LF)."""
import pathlib

CONTROL = ["0", "0", "", ""]  # certificate, direct print, no period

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


def main() -> None:
    record = ",".join(f'"{value}"' for value in CUSTOMER)
    text = "\r\n".join(CONTROL + [record]) + "\r\n"
    out = pathlib.Path(__file__).with_name("certificate.dat")
    out.write_bytes(text.encode("gbk"))


if __name__ == "__main__":
    main()
