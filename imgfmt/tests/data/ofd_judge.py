"""Converts an OFD document to PDF with easyofd, an OFD (GB/T 33190) reader
from the Python package index that this project did not write, so that
pdfinfo can tell its page count and page sizes.

usage: ofd_judge.py DOCUMENT.ofd OUT.pdf
"""
import base64
import sys

from easyofd.ofd import OFD


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        encoded = base64.b64encode(f.read()).decode("ascii")
    ofd = OFD()
    ofd.read(encoded)
    pdf = ofd.to_pdf()
    with open(target, "wb") as f:
        f.write(pdf)
    ofd.del_data()


if __name__ == "__main__":
    main()
