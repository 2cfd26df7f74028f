#!/usr/bin/env python3
# Writes the blank .xls template workbooks of BasicExcel/ into
# assets/BasicExcel/ (quillon-setup copies them into an installation; the
# .xlsx twins are written by quillon-setup itself). Each workbook is an Excel
# 97-2003 (BIFF8) file in an OLE2 compound file: one sheet named like the
# file, the headings in row 1 in bold, code columns formatted as text ("@"),
# column widths set and the heading row frozen. No spreadsheet program is
# involved, so the files come out the same byte for byte on every run.
#
# The headings must stay those of exchange/BasicExcel.cpp; tst_basicexcel
# reads the shipped files back and compares.
#   python3 scripts/make-basic-excel.py
import os
import struct

PARTY = ['所在地区', '联系地址', '邮政编码', '开户银行', '帐号', '网站', '联系人姓名', '身份证号',
         '联系电话', '手机号码', '电子邮件']
TEMPLATES = {
    '拍品表': ['拍品编号', '拍品名称', '委托人', '竞价方式', '竞价单位', '拍品数量', '拍品单位', '起拍价',
            '增价幅度', '保证金', '保留价'],
    '委托人': ['委托人编码', '委托人名称'] + PARTY,
    '竞买人': ['竞买人编码', '竞买人名称'] + PARTY,
    '报名表': ['报名编号', '竞买人名称', '公告号', '缴纳保证金_万', '竞价号牌'],
}
CODES = {'拍品编号', '委托人编码', '竞买人编码', '邮政编码', '帐号', '身份证号', '联系电话', '手机号码',
         '报名编号', '公告号', '竞价号牌'}
WIDE = {'拍品名称': 30, '委托人': 20, '委托人名称': 24, '竞买人名称': 24, '联系地址': 36, '开户银行': 24,
        '帐号': 24, '网站': 24, '身份证号': 22, '联系电话': 16, '手机号码': 14, '电子邮件': 24, '报名编号': 16}


def width(h):
    return WIDE.get(h, max(10, 2 * len(h) + 2))


def rec(t, data=b''):
    assert len(data) <= 8224
    return struct.pack('<HH', t, len(data)) + data


def ustr8(s):  # ShortXLUnicodeString, always stored as UTF-16
    return struct.pack('<BB', len(s), 1) + s.encode('utf-16-le')


def ustr16(s):  # XLUnicodeString
    return struct.pack('<HB', len(s), 1) + s.encode('utf-16-le')


def bof(kind):
    return rec(0x0809, struct.pack('<HHHHII', 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


def font(bold):
    return rec(0x0031, struct.pack('<HHHHHBBBB', 220, 1 if bold else 0, 0x7FFF, 700 if bold else 400, 0, 0, 2, 0x86, 0)
               + ustr8('宋体'))


def xf(ifnt, ifmt, style, used=0):
    # Protection: locked; a style XF has parent 0xFFF. Vertical alignment
    # bottom, no borders, pattern colours the system defaults.
    prot = 0xFFF5 if style else 0x0001
    return rec(0x00E0, struct.pack('<HHHBBBB', ifnt, ifmt, prot, 0x20, 0, 0, used) + b'\0' * 8
               + struct.pack('<H', 0x40 | (0x41 << 7)))


XF_CELL, XF_HEADING, XF_CODE_HEADING, XF_CODE = 15, 16, 17, 18
FMT_TEXT = 49  # the built-in "@"
BOLD = 5       # font index 4 does not exist in BIFF


def globals_part(sheet_name, strings, sheet_pos_placeholder):
    g = bof(0x0005)
    g += rec(0x00E1, struct.pack('<H', 1200))              # INTERFACEHDR
    g += rec(0x00E2)                                         # INTERFACEEND
    g += rec(0x0042, struct.pack('<H', 1200))              # CODEPAGE: UTF-16
    g += rec(0x003D, struct.pack('<HHHHHHHHH', 0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258))  # WINDOW1
    g += rec(0x0022, struct.pack('<H', 0))                 # DATEMODE 1900
    g += font(False) * 4 + font(True)
    g += xf(0, 0, True)
    g += xf(1, 0, True, 0xF4) * 2 + xf(2, 0, True, 0xF4) * 2 + xf(0, 0, True, 0xF4) * 10
    g += xf(0, 0, False)                                     # 15: the default cell
    g += xf(BOLD, 0, False, 0x08)                            # 16: heading
    g += xf(BOLD, FMT_TEXT, False, 0x0C)                     # 17: heading of a code column
    g += xf(0, FMT_TEXT, False, 0x04)                        # 18: code column
    g += rec(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF))  # STYLE: Normal
    boundsheet_at = len(g)
    g += rec(0x0085, struct.pack('<IBB', sheet_pos_placeholder, 0, 0) + ustr8(sheet_name))
    sst_at = len(g)
    body = struct.pack('<II', len(strings), len(strings))
    offsets = []
    for s in strings:
        offsets.append(4 + len(body))
        body += ustr16(s)
    g += rec(0x00FC, body)
    # EXTSST: where every eighth string starts, for Excel's quick lookup.
    ext = struct.pack('<H', 8)
    for i in range(0, len(strings), 8):
        ext += struct.pack('<IHH', sst_at + offsets[i], offsets[i], 0)
    g += rec(0x00FF, ext)
    g += rec(0x000A)
    return g, boundsheet_at


def sheet_part(headings):
    n = len(headings)
    s = bof(0x0010)
    s += rec(0x0055, struct.pack('<H', 8))                 # DEFCOLWIDTH
    for c, h in enumerate(headings):                         # COLINFO, user-set width
        s += rec(0x007D, struct.pack('<HHHHHH', c, c, int(width(h) * 256 + 0.5),
                                     XF_CODE if h in CODES else XF_CELL, 0x0002, 0))
    s += rec(0x0200, struct.pack('<IIHHH', 0, 1, 0, n, 0))  # DIMENSIONS
    s += rec(0x0208, struct.pack('<HHHHHHHH', 0, 0, n, 0x00FF, 0, 0, 0x0100, XF_CELL))  # ROW
    for c, h in enumerate(headings):                         # LABELSST
        s += rec(0x00FD, struct.pack('<HHHI', 0, c, XF_CODE_HEADING if h in CODES else XF_HEADING, c))
    # WINDOW2: grid, headers, zeros, outline symbols, selected, frozen panes
    # without split.
    s += rec(0x023E, struct.pack('<HHHHHHHI', 0x07BE, 0, 0, 0x40, 0, 0, 0, 0))
    s += rec(0x0041, struct.pack('<HHHHH', 0, 1, 1, 0, 2))  # PANE: one row frozen
    s += rec(0x001D, struct.pack('<BHHHHHHBB', 2, 1, 0, 0, 1, 1, 1, 0, 0))  # SELECTION in the lower pane
    s += rec(0x000A)
    return s


def biff(sheet_name, headings):
    g, at = globals_part(sheet_name, headings, 0)
    # The sheet starts right after the globals; patch its position in.
    g = g[:at + 4] + struct.pack('<I', len(g)) + g[at + 8:]
    return g + sheet_part(headings)


def cfbf(stream):
    # One FAT sector, one directory sector, the Workbook stream from sector 2,
    # padded to 4096 bytes so that it needs no mini stream.
    stream = stream + b'\0' * max(0, 4096 - len(stream))
    stream += b'\0' * ((-len(stream)) % 512)
    n = len(stream) // 512
    assert n <= 126
    END, FREE, FATSECT, NOS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    fat = [FATSECT, END] + [3 + i for i in range(n - 1)] + [END]
    fat += [FREE] * (128 - len(fat))

    def entry(name, typ, child, start, size):
        u = (name + '\0').encode('utf-16-le') if name else b''
        return (u.ljust(64, b'\0') + struct.pack('<HBB', len(u), typ, 1) + struct.pack('<III', NOS, NOS, child)
                + b'\0' * 16 + b'\0' * 4 + b'\0' * 16 + struct.pack('<IQ', start, size))
    d = entry('Root Entry', 5, 1, END, 0) + entry('Workbook', 2, NOS, 2, len(stream)) + b'\0' * 256
    hdr = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6)
           + b'\0' * 6 + struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, END, 0, END, 0) + struct.pack('<I', 0)
           + struct.pack('<I', FREE) * 108)
    assert len(hdr) == 512 and len(d) == 512
    return hdr + struct.pack('<128I', *fat) + d + stream


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'BasicExcel')
    for name, headings in TEMPLATES.items():
        with open(os.path.join(out, name + '.xls'), 'wb') as f:
            f.write(cfbf(biff(name, headings)))


if __name__ == '__main__':
    main()
