// Decodes the PNG pictures that Chromium's screenshots are (8 bits a
// sample, grey, RGB or RGBA, not interlaced) into RGBA pixels, for checks of
// what a picture shows.

import zlib from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function decodePng(file) {
  if (!file.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let colourType = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      colourType = body[9];
      if (depth !== 8 || body[12] !== 0 || ![0, 2, 6].includes(colourType)) {
        throw new Error(`PNG of depth ${depth}, colour type ${colourType}, ` +
                        `interlace ${body[12]} not read here`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 6: 4}[colourType];
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels
          ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const pixels = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const from = i * channels;
    if (channels === 1) {
      pixels.fill(rows[from], i * 4, i * 4 + 3);
    } else {
      rows.copy(pixels, i * 4, from, from + 3);
    }
    pixels[i * 4 + 3] = channels === 4 ? rows[from + 3] : 255;
  }
  return {width, height, pixels};
}

// A CSS colour as the SVG writes it (#rgb, #rrggbb, rgb(r, g, b) or one of
// a few names) as [r, g, b].
export function parseColour(text) {
  const named = {red: [255, 0, 0], black: [0, 0, 0], blue: [0, 0, 255],
                 green: [0, 128, 0], grey: [128, 128, 128],
                 gray: [128, 128, 128], orange: [255, 165, 0]};
  const value = String(text).trim().toLowerCase();
  if (named[value]) return named[value];
  let match = /^#([0-9a-f]{6})$/.exec(value);
  if (match) {
    const n = parseInt(match[1], 16);
    return [n >> 16, (n >> 8) & 0xff, n & 0xff];
  }
  match = /^#([0-9a-f]{3})$/.exec(value);
  if (match) return [...match[1]].map((c) => parseInt(c + c, 16));
  match = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/.exec(value);
  if (match) return match.slice(1, 4).map(Number);
  return null;
}

// The pixels within `tolerance` of `colour` (in `area`, a box of pixels
// whose edges count, or all): how many, and the box around them.
export function findColour({width, height, pixels}, colour, tolerance = 40,
                           area = null) {
  let count = 0;
  const box = {left: width, top: height, right: -1, bottom: -1};
  const top = area ? Math.max(area.top, 0) : 0;
  const bottom = area ? Math.min(area.bottom, height - 1) : height - 1;
  const left = area ? Math.max(area.left, 0) : 0;
  const right = area ? Math.min(area.right, width - 1) : width - 1;
  for (let y = top; y <= bottom; ++y) {
    for (let x = left; x <= right; ++x) {
      const at = (y * width + x) * 4;
      if (Math.abs(pixels[at] - colour[0]) <= tolerance &&
          Math.abs(pixels[at + 1] - colour[1]) <= tolerance &&
          Math.abs(pixels[at + 2] - colour[2]) <= tolerance) {
        count += 1;
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y);
        box.bottom = Math.max(box.bottom, y);
      }
    }
  }
  return {count, box};
}

// How many pixels are not (nearly) white.
export function countNonWhite({width, height, pixels}) {
  let count = 0;
  for (let i = 0; i < width * height; ++i) {
    const at = i * 4;
    if (pixels[at] < 240 || pixels[at + 1] < 240 || pixels[at + 2] < 240) {
      count += 1;
    }
  }
  return count;
}
