#!/usr/bin/env python3
# Writes filled-in .xls workbooks for the import walk test, as an office
# saves them from Excel 97-2003: BIFF8 in an OLE2 compound file of any size
# (as many FAT sectors as the stream needs), the shared string table split
# into CONTINUE records past 8,224 bytes (a string's characters may be split
# across two records, as Excel does), numbers as RK records where Excel
# writes them so, code columns formatted as text and dates as date cells. The records themselves come from
# scripts/make-basic-excel.py, which writes the blank templates.
#
# Reads from stdin a JSON list of books:
#   {"file": path, "sheet": name, "headings": [...], "text_columns": [index, ...],
#    "rows": [[cell, ...], ...]}
# where a cell is a string (text), a number, {"date": "yyyy-mm-dd"} or null.
import datetime
import importlib.util
import json
import os
import struct
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    'make_basic_excel', os.path.join(_here, '..', '..', 'scripts', 'make-basic-excel.py'))
mbe = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mbe)
rec, ustr8, bof, font, xf = mbe.rec, mbe.ustr8, mbe.bof, mbe.font, mbe.xf

MAX_DATA = 8224
XF_CELL, XF_TEXT, XF_DATE, XF_HEADING = 15, 16, 17, 18
FMT_DATE = 14  # the built-in short date


def sst_records(strings):
    """SST followed by CONTINUE records; a string split between two records
    carries its option byte again at the start of the next one."""
    out = []
    cur = bytearray(struct.pack('<II', len(strings), len(strings)))
    for s in strings:
        u = s.encode('utf-16-le')
        if len(cur) + 3 + (2 if u else 0) > MAX_DATA:
            out.append(bytes(cur))
            cur = bytearray()
        cur += struct.pack('<HB', len(s), 1)
        pos = 0
        while pos < len(u):
            take = min((MAX_DATA - len(cur)) // 2 * 2, len(u) - pos)
            cur += u[pos:pos + take]
            pos += take
            if pos < len(u):
                out.append(bytes(cur))
                cur = bytearray(b'\x01')
    out.append(bytes(cur))
    return rec(0x00FC, out[0]) + b''.join(rec(0x003C, part) for part in out[1:])


def number_cell(r, c, xf_index, v):
    """An RK record where Excel writes one (whole numbers and hundredths
    that fit in 30 bits, dates among them), else a NUMBER record."""
    v = float(v)
    for scaled, flags in ((v, 2), (v * 100, 3)):
        n = round(scaled)
        if -(1 << 29) <= n < (1 << 29) and (n if flags == 2 else n / 100) == v:
            return rec(0x027E, struct.pack('<HHHI', r, c, xf_index, ((n << 2) | flags) & 0xFFFFFFFF))
    return rec(0x0203, struct.pack('<HHHd', r, c, xf_index, v))


def serial(date_text):
    d = datetime.date.fromisoformat(date_text)
    return float((d - datetime.date(1899, 12, 30)).days)


def biff(book):
    headings, rows = book['headings'], book['rows']
    text_cols = set(book.get('text_columns', []))
    strings, index = [], {}

    def sst(s):
        if s not in index:
            index[s] = len(strings)
            strings.append(s)
        return index[s]

    cells = []  # (row, col, record)
    for c, h in enumerate(headings):
        cells.append(rec(0x00FD, struct.pack('<HHHI', 0, c, XF_HEADING, sst(h))))
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row):
            if v is None or v == '':
                continue
            if isinstance(v, str):
                cells.append(rec(0x00FD, struct.pack('<HHHI', r, c, XF_TEXT if c in text_cols else XF_CELL, sst(v))))
            elif isinstance(v, dict):
                cells.append(number_cell(r, c, XF_DATE, serial(v['date'])))
            else:
                cells.append(number_cell(r, c, XF_CELL, v))

    g = bof(0x0005)
    g += rec(0x0042, struct.pack('<H', 1200))  # CODEPAGE: UTF-16
    g += rec(0x0022, struct.pack('<H', 0))     # DATEMODE 1900
    g += font(False) * 4 + font(True)
    g += xf(0, 0, True)
    g += xf(1, 0, True, 0xF4) * 2 + xf(2, 0, True, 0xF4) * 2 + xf(0, 0, True, 0xF4) * 10
    g += xf(0, 0, False)                          # 15: general
    g += xf(0, 49, False, 0x04)                   # 16: text ("@")
    g += xf(0, FMT_DATE, False, 0x04)             # 17: date
    g += xf(mbe.BOLD, 0, False, 0x08)             # 18: heading
    g += rec(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF))
    boundsheet_at = len(g)
    g += rec(0x0085, struct.pack('<IBB', 0, 0, 0) + ustr8(book['sheet']))
    g += sst_records(strings)
    g += rec(0x000A)
    g = g[:boundsheet_at + 4] + struct.pack('<I', len(g)) + g[boundsheet_at + 8:]

    s = bof(0x0010)
    s += rec(0x0200, struct.pack('<IIHHH', 0, len(rows) + 1, 0, len(headings), 0))
    s += b''.join(cells)
    s += rec(0x000A)
    return g + s


def cfbf(stream):
    """A compound file with the Workbook stream in regular sectors, its FAT
    as long as the stream needs (all FAT sectors listed in the header)."""
    size = max(len(stream), 4096)  # below 4096 bytes it would belong in the mini stream
    stream = stream + b'\0' * (size - len(stream))
    stream += b'\0' * ((-len(stream)) % 512)
    n = len(stream) // 512
    nfat = 1
    while nfat * 128 < nfat + 1 + n:
        nfat += 1
    assert nfat <= 109
    END, FREE, FATSECT, NOS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    dir_sect = nfat
    first = nfat + 1
    fat = [FATSECT] * nfat + [END] + [first + i + 1 for i in range(n - 1)] + [END]
    fat += [FREE] * (nfat * 128 - len(fat))

    def entry(name, typ, child, start, sz):
        u = (name + '\0').encode('utf-16-le') if name else b''
        return (u.ljust(64, b'\0') + struct.pack('<HBB', len(u), typ, 1) + struct.pack('<III', NOS, NOS, child)
                + b'\0' * 16 + b'\0' * 4 + b'\0' * 16 + struct.pack('<IQ', start, sz))
    d = entry('Root Entry', 5, 1, END, 0) + entry('Workbook', 2, NOS, first, size) + b'\0' * 256
    difat = list(range(nfat)) + [FREE] * (109 - nfat)
    hdr = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6)
           + b'\0' * 6 + struct.pack('<IIIIIIIII', 0, nfat, dir_sect, 0, 4096, END, 0, END, 0)
           + struct.pack('<109I', *difat))
    assert len(hdr) == 512 and len(d) == 512
    return hdr + struct.pack('<%dI' % len(fat), *fat) + d + stream


def main():
    for book in json.load(sys.stdin):
        data = cfbf(biff(book))
        with open(book['file'], 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
