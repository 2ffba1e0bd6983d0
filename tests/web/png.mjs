// Reads the indexed PNGs of the native snapshots (size, palette and the palette index of every pixel)
// and the RGB ones a canvas saves.
import { inflateSync } from "node:zlib";

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The header fields, the palette and the joined compressed image data of a PNG.
function readChunks(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let header = Buffer.alloc(13);
  let palette = Buffer.alloc(0);
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      header = body;
    } else if (type === "PLTE") {
      palette = Buffer.from(body);
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  return {
    width: header.readUInt32BE(0),
    height: header.readUInt32BE(4),
    bitDepth: header[8],
    colourType: header[9],
    interlace: header[12],
    palette,
    compressed: Buffer.concat(data),
  };
}

// The image's rows, inflated and with each row's filter undone; `channels` bytes a pixel.
function unfilteredRows(compressed, width, height, channels) {
  const raw = inflateSync(compressed);
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? out[x - channels] : 0;
      const upLeft = x >= channels ? up[x - channels] : 0;
      const predictor = [0, left, up[x], (left + up[x]) >> 1, paeth(left, up[x], upLeft)][filter];
      if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
      out[x] = (line[x] + predictor) & 0xff;
    }
  }
  return rows;
}

// 8-bit palette images only (what the snapshot writer makes); anything else is refused.
export function readIndexedPng(bytes) {
  const { width, height, bitDepth, colourType, interlace, palette, compressed } = readChunks(bytes);
  if (bitDepth !== 8 || colourType !== 3 || interlace !== 0) throw new Error("not an 8-bit palette PNG");
  return { width, height, palette, pixels: unfilteredRows(compressed, width, height, 1) };
}

// 8-bit RGB or RGBA images (what a canvas saves) as RGB bytes.
export function readRgbPng(bytes) {
  const { width, height, bitDepth, colourType, interlace, compressed } = readChunks(bytes);
  const channels = { 2: 3, 6: 4 }[colourType];
  if (bitDepth !== 8 || !channels || interlace !== 0) throw new Error("not an 8-bit RGB(A) PNG");
  const rows = unfilteredRows(compressed, width, height, channels);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

// An indexed picture as RGB bytes.
export function indexedToRgb({ width, height, palette, pixels }) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, pixels[i] * 3, pixels[i] * 3 + 3);
  return { width, height, rgb };
}
