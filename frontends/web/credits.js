// Credits as the show reads them: text turned into code page 437 with CR LF line ends, files that
// need that, and credits carried in a link (compressed by the browser, nothing sent anywhere).
"use strict";

window.outroCredits = (() => {
  // Codes that a text file uses as controls (bell, backspace, tab, line feed, carriage return and
  // Ctrl-Z, the end of the file) are never written for a character, whatever their glyph.
  const kControlCodes = new Set([0, 7, 8, 9, 10, 13, 26]);
  const kQuestionMark = 0x3f;
  // A link carries at most this much: a credits file is a few KiB; anything larger goes as a file.
  const kLargestLinkBytes = 64 * 1024;
  const kLinkKey = "credits=";

  // `glyphs`: the 256 characters of code page 437 as the program shows them. Printable codes keep
  // their own characters; the symbols of the other control codes take only characters no printable
  // code has.
  function codePage(glyphs) {
    const codes = new Map();
    for (let code = 32; code < 256; ++code) if (!codes.has(glyphs[code])) codes.set(glyphs[code], code);
    for (let code = 1; code < 32; ++code) {
      if (!kControlCodes.has(code) && !codes.has(glyphs[code])) codes.set(glyphs[code], code);
    }
    return codes;
  }

  // The file the show reads for `text`: one line per line of the text, each ended by CR LF, every
  // character in code page 437; those without a glyph there become "?" and are listed in `missing`.
  function encode(text, glyphs) {
    const codes = codePage(glyphs);
    const lines = text.normalize("NFC").split(/\r\n|\n|\r/);
    if (lines.at(-1) === "") lines.pop();
    const bytes = [];
    const missing = new Set();
    for (const line of lines) {
      for (const character of line) {
        const code = codes.get(character);
        if (code === undefined) missing.add(character);
        bytes.push(code ?? kQuestionMark);
      }
      bytes.push(13, 10);
    }
    return { bytes: new Uint8Array(bytes), missing: [...missing] };
  }

  function utf8Text(bytes) {
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      return null;
    }
  }

  // What a chosen file has that the show does not read as a text editor shows it: line ends of LF
  // alone, and UTF-8 text beyond ASCII.
  function needsConversion(bytes) {
    const reasons = [];
    if (bytes.some((byte, at) => byte === 10 && (at === 0 || bytes[at - 1] !== 13))) reasons.push("LF line ends");
    if (bytes.some((byte) => byte >= 0x80) && utf8Text(bytes) !== null) reasons.push("UTF-8 text");
    return reasons;
  }

  // A file's text: UTF-8 where it is that, else its bytes read as code page 437.
  function decode(bytes, glyphs) {
    return utf8Text(bytes) ?? Array.from(bytes, (byte) => (byte === 10 || byte === 13 ? String.fromCharCode(byte) : glyphs[byte])).join("");
  }

  const base64url = (bytes) => btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(""))
    .replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  const fromBase64url = (text) => Uint8Array.from(atob(text.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));

  async function piped(bytes, transform, limit = Infinity) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel();
        throw new RangeError("too large");
      }
      chunks.push(value);
    }
    const out = new Uint8Array(length);
    chunks.reduce((at, chunk) => (out.set(chunk, at), at + chunk.length), 0);
    return out;
  }

  // The fragment of a link that carries `bytes` (zlib's format, whose checksum finds damage), or
  // null when they are too large for a link.
  async function toFragment(bytes) {
    if (bytes.length > kLargestLinkBytes) return null;
    return kLinkKey + base64url(await piped(bytes, new CompressionStream("deflate")));
  }

  // The credits a link's fragment carries: { bytes }, { problem } when it is damaged or too large,
  // or null when it carries none.
  async function fromFragment(fragment) {
    const text = fragment.replace(/^#/, "");
    if (!text.startsWith(kLinkKey)) return null;
    const packed = text.slice(kLinkKey.length);
    const tooLarge = { problem: `The link's credits are larger than ${kLargestLinkBytes / 1024} KiB, more than a link carries` };
    // Compressed text is seldom under a tenth of its size: a longer fragment is refused unread.
    if (packed.length > kLargestLinkBytes * 2) return tooLarge;
    try {
      return { bytes: await piped(fromBase64url(packed), new DecompressionStream("deflate"), kLargestLinkBytes) };
    } catch (error) {
      if (error instanceof RangeError) return tooLarge;
      return { problem: "The link's credits are damaged (cut short or changed on the way)" };
    }
  }

  return { encode, needsConversion, decode, toFragment, fromFragment, kLargestLinkBytes };
})();
