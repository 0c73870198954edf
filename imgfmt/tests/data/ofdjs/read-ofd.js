// Reads an OFD file with ofd.js (a browser library) under node and prints
// what it parsed: "pages N", then per page "page I W H IW IH", the page box in
// millimetres and the pixel size of the page's image. A small stand-in for
// the browser: an XML parser, and an Image that takes its size from the JPEG.
'use strict';
const { DOMParser } = require('@xmldom/xmldom');
const fs = require('fs');

function jpegSize(bytes) {
  for (let i = 2; i + 9 < bytes.length;) {
    if (bytes[i] !== 0xff) return null;
    const marker = bytes[i + 1];
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
      return { height: bytes.readUInt16BE(i + 5), width: bytes.readUInt16BE(i + 7) };
    i += 2 + bytes.readUInt16BE(i + 2);
  }
  return null;
}

function fail(text) {
  console.error('read-ofd: ' + text);
  process.exit(2);
}

global.window = global;
global.DOMParser = DOMParser;
global.File = class File {};
global.navigator = { userAgent: 'node' };
global.Image = class Image {
  set src(url) {
    const size = jpegSize(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    if (!size) fail('a page image is no JPEG');
    Object.assign(this, size);
    setTimeout(() => this.onload && this.onload(), 0);
  }
};
const element = () => ({ style: {}, setAttribute() {}, appendChild() {}, getContext: () => null });
global.document = {
  location: { href: 'http://localhost/', hash: '' },
  currentScript: null,
  head: { appendChild() {} },
  body: { appendChild() {} },
  createElement: element,
  getElementsByTagName: () => [],
  getElementsByName: () => [],
};

const ofd = require('ofd.js/lib/ofd.common.js');
const list = (v) => (v === undefined ? [] : Array.isArray(v) ? v : [v]);
const box = (text) => (text || '').trim().split(/\s+/).map(Number);

const bytes = fs.readFileSync(process.argv[2]);
ofd.parseOfdDocument({
  ofd: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  success(docs) {
    const doc = docs[0];
    const area = doc.document['ofd:CommonData']['ofd:PageArea'];
    console.log('pages ' + doc.pages.length);
    doc.pages.forEach((page, i) => {
      const json = Object.values(page)[0].json;
      const physical = box((json['ofd:Area'] || area)['ofd:PhysicalBox']);
      let image = { width: 0, height: 0 };
      for (const layer of list(json['ofd:Content'] && json['ofd:Content']['ofd:Layer']))
        for (const object of list(layer['ofd:ImageObject'])) {
          const media = doc.multiMediaResObj[object['@_ResourceID']];
          if (media && image.width === 0) image = media.img;
        }
      console.log(['page', i, physical[2], physical[3], image.width, image.height].join(' '));
    });
  },
  fail(error) {
    fail(String(error));
  },
});
