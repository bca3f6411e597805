#!/usr/bin/env python3
"""Writes statement.dat: a statement job of one customer (GBK, CR LF) over three pages:
8 holdings (kind 2, six to a page) and 30 confirmed transactions (kind 3, twelve to a page).

With COUNT and FOLDER it writes COUNT such jobs instead, FOLDER/statement-0001.dat and on, each
with its own customer number and figures, and prints their paths one a line: a list for
`ZediRararCY --batch -`."""
import argparse
import pathlib
import random

# The same figures on every run; each job of a batch starts it anew from its own number.
RNG = random.Random(20261130)

CONTROL = ["1", "0", "20260101", "20261130"]  # statement, direct print, period

FUNDS = [
    ("000301", "华信成长精选混合A", "1.8342"),
    ("000517", "东方红利优选股票", "2.4017"),
    ("001208", "长盈纯债债券A", "1.0925"),
    ("002116", "恒泰货币市场基金B", "1.0000"),
    ("110043", "安泰沪深300指数", "1.5276"),
    ("160712", "鑫元中证500联接C", "0.9843"),
    ("519068", "汇丰新兴产业混合", "3.1108"),
    ("007740", "嘉信稳健养老FOF", "1.1562"),
]


def customer() -> list[str]:
    fields = ["1"] * 44
    fields[1] = "0000913046"                 # 2 customer number
    fields[2] = "20261130"                   # 3 date written
    fields[3] = "李明远先生"                 # 4 receiver
    fields[4] = "浙江省杭州市西湖区文三路四百七十八号华星时代广场A座一五零二室"  # 5 address
    fields[5] = "310012"                     # 6 postcode
    fields[6] = "李明远"                     # 7 customer name
    for number in range(8, 42):
        fields[number - 1] = ""              # not printed on the statement
    fields[12] = "身份证"                    # 13 ID type
    fields[13] = "330106198203154417"        # 14 ID number
    fields[14] = "0571-88213456"             # 15 phone
    fields[15] = "13905712468"               # 16 mobile
    fields[41] = "6802 0013 5579 1024"       # 42 fund account
    fields[42] = ""                          # 43 closes the record
    return fields


def money(value: float) -> str:
    return f"{value:.2f}"  # no thousands separator: the delimiter never stands in a value


def holding(fund) -> list[str]:
    code, name, nav = fund
    shares = round(RNG.uniform(800, 60000), 2)
    fields = [""] * 14
    fields[0] = "2"
    fields[1] = "20261130"                   # 2 valuation date
    fields[2] = name                         # 3 fund
    fields[3] = code                         # 4 fund code
    fields[4] = RNG.choice(["红利再投资", "现金分红"])  # 5 dividend mode
    fields[5] = money(shares)                # 6 shares held
    fields[6] = "人民币"                     # 7 currency
    fields[9] = nav                          # 10 unit net value
    fields[11] = money(shares * float(nav))  # 12 market value
    return fields


def transaction(day: int) -> list[str]:
    code, name, nav = RNG.choice(FUNDS)
    business = RNG.choice(["申购", "申购", "赎回", "定期定额", "红利再投资", "转换转入"])
    amount = round(RNG.uniform(500, 50000), 2)
    shares = amount / float(nav)
    fee = 0 if business == "红利再投资" else amount * 0.0015
    month, mday = 1 + day // 28, 1 + day % 28
    fields = [""] * 32
    fields[0] = "3"
    fields[1] = f"2026{month:02d}{mday:02d}"  # 2 confirmation date
    fields[2] = fields[1]                    # 3 application date
    fields[3] = code                         # 4 fund code
    fields[4] = "020301"                     # 5 agency
    fields[7] = f"T{day:06d}"                # 8 application number
    fields[8] = business                     # 9 business
    fields[10] = name                        # 11 fund
    fields[12] = money(amount)               # 13 confirmed amount
    fields[13] = money(shares)               # 14 confirmed shares
    fields[15] = nav                         # 16 unit net value
    fields[16] = "确认成功"                  # 17 result
    fields[29] = money(fee)                  # 30 fee
    return fields


def record(fields: list[str]) -> str:
    return ",".join(f'"{value}"' for value in fields)


def job(number: int) -> bytes:
    """The job of the number-th customer; 0 is the bundled sample itself."""
    global RNG
    RNG = random.Random(20261130 + number)
    person = customer()
    if number:
        person[1] = f"{913046 + number:010d}"  # 2 customer number
    lines = CONTROL + [record(person)]
    lines += [record(holding(fund)) for fund in FUNDS]
    lines += [record(transaction(day * 10 + 3)) for day in range(30)]
    return ("\r\n".join(lines) + "\r\n").encode("gbk")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("count", nargs="?", type=int, help="how many jobs to write")
    parser.add_argument("folder", nargs="?", type=pathlib.Path, help="where to write them")
    args = parser.parse_args()
    if args.count is None:
        pathlib.Path(__file__).with_name("statement.dat").write_bytes(job(0))
        return
    if args.folder is None or args.count < 1:
        parser.error("give a count of at least 1 and a folder")
    args.folder.mkdir(parents=True, exist_ok=True)
    for number in range(1, args.count + 1):
        out = args.folder / f"statement-{number:04d}.dat"
        out.write_bytes(job(number))
        print(out)


if __name__ == "__main__":
    main()
