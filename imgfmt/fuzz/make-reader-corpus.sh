#!/usr/bin/env bash
# Usage: make-reader-corpus.sh <folder>
# The seed corpus of imgfmt_reader_fuzz: a small file of each format read by
# content (made by outside programs), and the hostile files of the tests (a
# few bytes claiming huge pictures, a PDF claiming 2^31 pages, an OFD part
# that inflates far beyond its size).
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
convert -size 24x16 gradient:red-blue src.png
convert src.png -type Palette pal.bmp
convert src.png -compress RLE rle.bmp
convert src.png -alpha set -channel A -fx 0.5 alpha.png
convert src.png -interlace PNG interlaced.png
convert src.png -quality 80 base.jpg
jpegtran -progressive base.jpg > progressive.jpg
convert src.png -compress LZW lzw.tif
convert src.png -monochrome -compress Group4 g4.tif
convert src.png -colors 16 -type Palette palette.tif
convert -delay 5 src.png \( src.png -flop \) -loop 0 anim.gif
convert src.png pgm:gray.pgm
convert src.png ppm:colour.ppm
img2pdf base.jpg -o page.pdf
python3 - <<'PY'
import struct, zipfile, zlib

def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))

side = 16384
open('hostile.bmp', 'wb').write(b'BM' + struct.pack('<IIIIiiHHIIiiII', 70, 0, 54, 40, side, side, 1, 24, 0, 0, 0, 0, 0, 0) + b'\x7f' * 16)
open('hostile.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 2, 0, 0, 0))
                                + chunk(b'IDAT', zlib.compress(b'\0' * 8)) + chunk(b'IEND', b''))
entries = [(256, 4, side), (257, 4, side), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 8 + 2 + 8 * 12 + 4), (278, 4, side), (279, 4, 10)]
ifd = struct.pack('<H', len(entries)) + b''.join(struct.pack('<HHI', t, k, 1) + (struct.pack('<HH', v, 0) if k == 3 else struct.pack('<I', v)) for t, k, v in entries)
open('hostile.tif', 'wb').write(b'II' + struct.pack('<HI', 42, 8) + ifd + struct.pack('<I', 0) + b'\x40' * 10)
open('hostile.gif', 'wb').write(b'GIF89a' + struct.pack('<HH', side, side) + b'\x80\0\0\0\0\0\xff\xff\xff'
                                + b'\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b')
def pdf(box, count):
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count ' + count + b' >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [' + box + b'] >>']
    s, offs = b'%PDF-1.4\n', []
    for i, o in enumerate(objs):
        offs.append(len(s))
        s += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(s)
    s += b'xref\n0 4\n0000000000 65535 f \n' + b''.join(b'%010d 00000 n \n' % o for o in offs)
    return s + b'trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % x
open('huge-page.pdf', 'wb').write(pdf(b'0 0 7200 7200', b'1'))
open('many-pages.pdf', 'wb').write(pdf(b'0 0 612 792', b'2147483647'))
ns = 'xmlns:ofd="http://www.ofdspec.org/2016"'
jpeg = open('base.jpg', 'rb').read()
def ofd(name, document, extra=''):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('OFD.xml', '<ofd:OFD %s><ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>' % ns)
        z.writestr('Doc_0/Document.xml', document + extra)
        z.writestr('Doc_0/Pages/Page_0/Content.xml', '<ofd:Page %s><ofd:Content><ofd:Layer ID="3" Type="Background"><ofd:ImageObject ID="4" ResourceID="2"/></ofd:Layer></ofd:Content></ofd:Page>' % ns)
        z.writestr('Doc_0/DocumentRes.xml', '<ofd:Res %s BaseLoc="Res"><ofd:MultiMedias><ofd:MultiMedia ID="2"><ofd:MediaFile>image_0.jpg</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>' % ns)
        z.writestr('Doc_0/Res/image_0.jpg', jpeg)
document = '<ofd:Document %s><ofd:Pages><ofd:Page ID="1" BaseLoc="Pages/Page_0/Content.xml"/></ofd:Pages></ofd:Document>' % ns
ofd('page.ofd', document)
ofd('bomb.ofd', document, ' ' * (64 << 20))
PY
# A JPEG whose frame claims 20000 x 20000, progressive.
python3 - <<'PY'
data = bytearray(open('progressive.jpg', 'rb').read())
at = data.find(b'\xff\xc2')
data[at + 5:at + 9] = (20000).to_bytes(2, 'big') * 2
open('hostile-progressive.jpg', 'wb').write(data)
PY
rm src.png
ls
