# Writes the small .xls fixtures of tst_workbook (tests/data/xls/): BIFF8
# workbooks in a minimal OLE2 compound file (one FAT sector, one directory
# sector, the "Workbook" stream padded to 4096 bytes so that it needs no
# mini stream). No spreadsheet program is involved.
#   python3 tests/exchange/make_xls_fixtures.py
import struct, sys
def rec(t, data=b''): return struct.pack('<HH', t, len(data)) + data
def xlstr16(s):
    u = s.encode('utf-16-le'); return struct.pack('<HB', len(s), 1) + u
def biff(sheetname, strings, cells, filepass=False, date1904=False):
    g = rec(0x0809, struct.pack('<HHHHII', 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 6))
    if filepass: g += rec(0x002F, struct.pack('<HHH', 0, 0x1234, 0x5678))
    g += rec(0x0042, struct.pack('<H', 1200)) + rec(0x0022, struct.pack('<H', 1 if date1904 else 0))
    g += rec(0x0031, struct.pack('<HHHHHBBBB', 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + b'\x05\x01' + 'Arial'.encode('utf-16-le'))
    for fmt in (0, 14, 22):
        g += rec(0x00E0, struct.pack('<HH', 0, fmt) + b'\x00' * 16)
    name = sheetname.encode('utf-16-le')
    bs_len = 4 + 4 + 2 + 2 + len(name)  # header + lbPlyPos + hs/dt + cch/flag + chars
    sst = struct.pack('<II', len(strings), len(strings)) + b''.join(xlstr16(s) for s in strings)
    sst_rec = rec(0x00FC, sst)
    eof = rec(0x000A)
    sheet_pos = len(g) + bs_len + len(sst_rec) + len(eof)
    g += rec(0x0085, struct.pack('<IBB', sheet_pos, 0, 0) + struct.pack('<BB', len(sheetname), 1) + name) + sst_rec + eof
    assert len(g) == sheet_pos
    rows = max(c[0] for c in cells) + 1; cols = max(c[1] for c in cells) + 1
    s = rec(0x0809, struct.pack('<HHHHII', 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    s += rec(0x0200, struct.pack('<IIHHH', 0, rows, 0, cols, 0))
    for r, c, kind, v, xf in cells:
        if kind == 's': s += rec(0x00FD, struct.pack('<HHHI', r, c, xf, v))
        else: s += rec(0x0203, struct.pack('<HHHd', r, c, xf, v))
    s += eof
    return g + s
def cfbf(stream):
    stream = stream + b'\x00' * max(0, 4096 - len(stream))
    stream += b'\x00' * ((-len(stream)) % 512)
    n = len(stream) // 512
    END, FREE, FATSECT, NOS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    fat = [FATSECT, END] + [3 + i for i in range(n - 1)] + [END]
    fat += [FREE] * (128 - len(fat))
    def entry(name, typ, child, start, size):
        u = (name + '\0').encode('utf-16-le') if name else b''
        return (u.ljust(64, b'\0') + struct.pack('<HBB', len(u), typ, 1) + struct.pack('<III', NOS, NOS, child)
                + b'\0' * 16 + b'\0' * 4 + b'\0' * 16 + struct.pack('<IQ', start, size))
    d = entry('Root Entry', 5, 1, END, 0) + entry('Workbook', 2, NOS, 2, len(stream)) + b'\0' * 256
    hdr = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6
           + struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, END, 0, END, 0) + struct.pack('<I', 0) + struct.pack('<I', FREE) * 108)
    assert len(hdr) == 512 and len(d) == 512
    return hdr + struct.pack('<128I', *fat) + d + stream
import os
D = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'xls') + '/'
strings = ['拍品编号', '起拍价', '成交日', 'A001', 'A002', '备注', '另附']
cells = [(0, 0, 's', 0, 0), (0, 1, 's', 1, 0), (0, 2, 's', 2, 0), (0, 3, 's', 5, 0),
         (1, 0, 's', 3, 0), (1, 1, 'n', 12000.5, 0), (1, 2, 'n', 45430.0, 1), (1, 3, 'n', 7.0, 0),
         (2, 0, 's', 4, 0), (2, 1, 'n', 1e20, 0), (2, 2, 'n', 45430.6041666667, 2), (2, 3, 's', 6, 0)]
open(D + 'lots-biff8.xls', 'wb').write(cfbf(biff('拍品表', strings, cells)))
open(D + 'filepass-biff8.xls', 'wb').write(cfbf(biff('拍品表', strings, cells, filepass=True)))
b = cfbf(biff('拍品表', strings, cells)); open(D + 'truncated-biff8.xls', 'wb').write(b[:1500])
