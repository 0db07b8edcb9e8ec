#!/usr/bin/env python3
"""Staff figure files as Excel writes them, made with Python's csv module, and exported workbooks read back
with openpyxl: tools independent of the reader and writer under test.

  staff_files.py make DIR    writes the CSV files of the staff table tests into DIR
  staff_files.py read FILE   prints the first sheet of a workbook as JSON: [[value, type], ...] per row
"""
import csv
import json
import os
import sys

HEADER = ["工号", "姓名", "足疗|次数", "售卡|业绩", ""]  # Excel's trailing empty column
ROWS = [
    ["0001", "张三", "25", "1,200.50", ""],
    ["0002", "李四\n（夜班）", "15", "", ""],   # a quoted line break; a blank cell counts 0
    ["", "", "", "", ""],                        # a blank row as Excel writes it
    ["0003", "王五, \"小王\"", "5", "2,000", ""],  # comma and quotes in a quoted cell
]


def write(path, rows, encoding):
    with open(path, "w", encoding=encoding, newline="") as f:
        csv.writer(f, dialect="excel").writerows(rows)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "staff-utf8-bom.csv"), [HEADER] + ROWS, "utf-8-sig")
    write(os.path.join(folder, "staff-utf8.csv"), [HEADER] + ROWS, "utf-8")
    write(os.path.join(folder, "staff-gbk.csv"), [HEADER] + ROWS, "gbk")
    write(os.path.join(folder, "staff-missing.csv"), [["工号", "足疗|次数"], ["0001", "25"]], "gbk")
    write(os.path.join(folder, "staff-badcell.csv"),
          [HEADER[:4], ["0001", "张三", "25", "1200"], ["0002", "李四", "十五", "0"]], "gbk")
    write(os.path.join(folder, "staff-extra.csv"),
          [HEADER[:4], ["0001", "张三", "25", "1200", "多"]], "utf-8-sig")
    with open(os.path.join(folder, "staff-broken-quote.csv"), "wb") as f:
        f.write("工号,足疗|次数,售卡|业绩\r\n0001,\"25,0\r\n".encode("utf-8"))
    # Blank lines count as Excel rows, a quoted line break doesn't: the bad cell "x" stands in row 4.
    with open(os.path.join(folder, "staff-blank-lines.csv"), "wb") as f:
        f.write("工号,足疗|次数,售卡|业绩\r\n\r\n\"0001\n甲\",10,0\r\n0002,x,0\r\n".encode("gbk"))
    with open(os.path.join(folder, "staff-binary.csv"), "wb") as f:
        f.write(b"PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00\xff\xfe")


def read(path):
    import openpyxl
    book = openpyxl.load_workbook(path, data_only=False)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        rows.append([[c.value, c.data_type, c.number_format] for c in row])
    print(json.dumps({"sheet": sheet.title, "rows": rows}, ensure_ascii=False))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        sys.exit(__doc__)
