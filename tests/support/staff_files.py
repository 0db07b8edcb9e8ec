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
import zipfile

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
    workbooks(folder)


def patch(path, edits, added=()):
    """Rewrites parts of the workbook at path, edits[name](text), and adds the parts added (name, text):
    what openpyxl doesn't write (a formula's cached value, shared strings) as Excel saves it."""
    with zipfile.ZipFile(path) as z:
        parts = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in parts:
            if info.filename in edits:
                data = edits[info.filename](data.decode("utf-8")).encode("utf-8")
            z.writestr(info, data)
        for name, text in added:
            z.writestr(name, text.encode("utf-8"))


def shared_strings(path, sheet):
    """Moves the inline strings of sheet into shared strings, as Excel keeps them; 张三 in two runs of rich
    text."""
    import re
    strings = []

    def share(m):
        strings.append(m.group(3))
        return '<c r="%s"%s t="s"><v>%d</v></c>' % (m.group(1), m.group(2) or "", len(strings) - 1)

    def sheet_edit(text):
        return re.sub(r'<c r="([A-Z]+[0-9]+)"( s="[0-9]+")? t="inlineStr"><is><t[^>]*>(.*?)</t></is></c>',
                      share, text, flags=re.S)

    with zipfile.ZipFile(path) as z:
        sheet_text = sheet_edit(z.read(sheet).decode("utf-8"))
    items = []
    for s in strings:
        if s == "&#24352;&#19977;":  # 张三
            items.append("<si><r><t>&#24352;</t></r><r><rPr><b/></rPr><t>&#19977;</t></r>"
                         "<rPh sb=\"0\" eb=\"1\"><t>zhang</t></rPh></si>")
        else:
            items.append('<si><t xml:space="preserve">%s</t></si>' % s)
    sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>' % (len(items), len(items),
                                                                            "".join(items)))
    rel = ('<Relationship Id="rIdShared" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
           'relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    kind = ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    patch(path, {sheet: lambda t: sheet_text,
                 "xl/_rels/workbook.xml.rels": lambda t: t.replace("</Relationships>", rel),
                 "[Content_Types].xml": lambda t: t.replace("</Types>", kind)},
          [("xl/sharedStrings.xml", sst)])


def workbooks(folder):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "员工"
    sheet.append(["工号", "姓名", "足疗|次数", "售卡|业绩"])
    sheet.append(["0001", "张三", 25, None])
    sheet["D2"] = "=1000+200.5"         # a formula; its cached value is patched in below
    sheet.append(["0002", "李四\n（夜班）", 15, None])  # a blank cell counts 0
    sheet.append([])                                    # a blank row
    sheet.append(["0007", "王五", 5, 2000])
    sheet.append([None, " ", None, None])               # a row of one blank: blank
    for row in range(2, 7):
        sheet.cell(row, 1).number_format = "@"          # text: "0007" stays "0007"
    other = book.create_sheet("二月")
    other.append(["工号", "足疗|次数", "售卡|业绩"])
    other.append(["0009", 30, 1000])
    other.append([12, 10, 0])
    other["A3"].number_format = "0000"  # a number shown as 0012
    path = os.path.join(folder, "staff.xlsx")
    book.save(path)
    patch(path, {"xl/worksheets/sheet1.xml":
                 lambda t: t.replace("<f>1000+200.5</f><v></v>", "<f>1000+200.5</f><v>1200.5</v>")
                            .replace("<f>1000+200.5</f><v/>", "<f>1000+200.5</f><v>1200.5</v>")})
    shared_strings(path, "xl/worksheets/sheet1.xml")  # the second sheet keeps its inline strings

    bad = openpyxl.Workbook()
    sheet = bad.active
    sheet.title = "Sheet1"
    sheet.append(["工号", "姓名", "足疗|次数", "售卡|业绩"])
    sheet.append(["0001", "张三", 25, 0])
    sheet.append([])
    sheet.append(["0002", "李四", 10, 0])
    sheet.append(["0003", "王五", "十五", 0])
    bad.save(os.path.join(folder, "staff-badcell.xlsx"))

    # A formula that no spreadsheet calculated yet: openpyxl saves none of its values.
    uncalculated = openpyxl.Workbook()
    sheet = uncalculated.active
    sheet.title = "Sheet1"
    sheet.append(["工号", "足疗|次数", "售卡|业绩"])
    sheet.append(["0001", "=10+15", 0])
    uncalculated.save(os.path.join(folder, "staff-uncalculated.xlsx"))

    # Office's compound files: an old .xls, and a workbook that a password protects.
    with open(os.path.join(folder, "staff-old.xls"), "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504) + "Workbook".encode("utf-16-le"))
    with open(os.path.join(folder, "staff-password.xlsx"), "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504) + "EncryptionInfo".encode("utf-16-le"))


def big(path, rows):
    """A workbook of rows members, as a benchmark reads it."""
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("员工")
    sheet.append(["工号", "姓名", "足疗|次数", "售卡|业绩"])
    for i in range(rows):
        sheet.append(["%05d" % i, "员工%d" % i, i % 40, 1000 + i % 7 * 100.5])
    book.save(path)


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
    elif len(sys.argv) == 4 and sys.argv[1] == "big":
        big(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
