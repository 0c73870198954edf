#!/usr/bin/env bash
# Seeds for image_decoder_fuzz, made with ImageMagick: every layout the
# decoders have a branch for, kept small so that mutations stay fast.
set -euo pipefail
out=${1:?usage: make-corpus.sh <folder>}
mkdir -p "$out"
cd "$out"
g="-size 23x17 gradient:red-blue"
p="-size 23x17 plasma:fractal -seed 4"
convert $g -type bilevel BMP3:bw.bmp
convert $g -colors 16 -type palette -depth 4 BMP3:p4.bmp
convert $p -colors 100 -type palette -compress RLE BMP3:rle8.bmp
convert $p -colors 100 -type palette -compress none BMP3:p8.bmp
convert $p -type truecolor BMP3:rgb24.bmp
convert $p -define bmp:subtype=RGB565 BMP:r565.bmp
convert $p -alpha on -channel A -evaluate set 50% +channel BMP:a32.bmp
convert $p -colors 8 -type palette BMP2:core.bmp
convert $g -type bilevel PNG:bw.png
convert $g -colorspace gray -depth 8 PNG:g8.png
convert $g -colorspace gray -depth 16 PNG:g16.png
convert $p -colors 40 PNG8:p8.png
convert $p -interlace PNG PNG24:i.png
convert $p -alpha on -channel A -evaluate set 40% +channel PNG32:rgba.png
convert $p -density 300 -units PixelsPerInch JPEG:c.jpg
convert $p -colorspace gray JPEG:g.jpg
convert $p -colorspace CMYK JPEG:cmyk.jpg
convert $p -interlace JPEG JPEG:prog.jpg
convert $g -type bilevel -compress Group4 TIFF:g4.tif
convert $g -type bilevel -compress Fax TIFF:g3.tif
convert $p -colorspace gray -depth 8 -compress lzw TIFF:g8.tif
convert $p -colors 30 -type palette TIFF:pal.tif
convert $p -depth 8 -compress zip TIFF:rgb.tif
convert $p -depth 8 -compress jpeg TIFF:jpeg.tif
convert $p -depth 8 -define tiff:tile-geometry=16x16 TIFF:tiled.tif
convert $p -depth 8 -alpha on -channel A -evaluate set 60% +channel TIFF:rgba.tif
convert $p -depth 8 -colorspace CMYK TIFF:cmyk.tif
convert $g -type bilevel GIF:bw.gif
convert $p -colors 64 GIF:c.gif
convert $p -colors 64 -interlace GIF GIF:i.gif
ls | wc -l
