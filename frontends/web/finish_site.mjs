// Build step after the program: the page's own files into the site (without their comments and
// indentation, its scripts in one), the service worker (sw.js, versioned by the files' SHA-256) and the page in one
// file (outro.html: program, look, credits and icon inlined; it fetches nothing).
// Usage: node finish_site.mjs SOURCE_DIR SITE_DIR ONE_FILE.html -- PAGE_FILE... -- BUILT_FILE...
// (the page's files from SOURCE_DIR, the built ones, the program and icons, already in SITE_DIR).
import { createHash } from "node:crypto";
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

// Debian's node-acorn, which emscripten needs too, wherever node looks for packages or in Debian's folder.
const require = createRequire(import.meta.url);
const acorn = (() => {
  try {
    return require("acorn");
  } catch {
    return require("/usr/share/nodejs/acorn");
  }
})();

// Written under a temporary name, then renamed: whole or absent.
function writeWhole(path, text) {
  writeFileSync(`${path}.part`, text);
  renameSync(`${path}.part`, path);
}

// A script as the page ships it: without comments, blank lines and indentation (outside template
// strings, whose lines stay as they are).
export function shipped(script) {
  const removed = new Uint8Array(script.length);
  const templates = [];
  acorn.parse(script, {
    ecmaVersion: "latest",
    onComment: (_block, _text, start, end) => removed.fill(1, start, end),
    onToken: (token) => token.type.label === "template" && templates.push([token.start, token.end]),
  });
  const inTemplate = (at) => templates.some(([start, end]) => start <= at && at < end);
  for (let start = 0; start < script.length;) {
    const newline = script.indexOf("\n", start);
    const end = newline < 0 ? script.length : newline;
    if (!inTemplate(start)) {
      for (let at = start; at < end && (removed[at] || /\s/.test(script[at])); ++at) removed[at] = 1;
      // A line left empty goes with its line end.
      if (removed.subarray(start, end).every((r) => r) && newline >= 0 && !inTemplate(newline)) removed[newline] = 1;
    }
    start = end + 1;
  }
  return Array.from(script, (c, at) => (removed[at] ? "" : c)).join("");
}

// index.html as the page ships it: without comments (its own and its style's), blank lines and
// indentation, which its text and style never depend on (it has no <pre> and an empty <textarea>).
export function shippedPage(html) {
  return html.replace(/<!--[\s\S]*?-->/g, "")
    .replace(/<style>[\s\S]*?<\/style>/, (style) => style.replace(/\/\*[\s\S]*?\*\//g, ""))
    .split("\n").map((line) => line.trim()).filter((line) => line !== "").join("\n") + "\n";
}

// The page's files as the site has them (name -> bytes) from their sources (name -> text): the
// scripts index.html defers become one, page.js (the first one's "use strict" holds for all), as
// one file compresses better than three.
export function siteFiles(sources) {
  const scripts = [];
  const page = sources["index.html"].replace(/^<script defer src="([^"]+)"><\/script>\n/gm, (_, name) => {
    scripts.push(name);
    return scripts.length === 1 ? '<script defer src="page.js"></script>\n' : "";
  });
  const files = { "index.html": Buffer.from(shippedPage(page)), "page.js": Buffer.from(scripts.map((name) => shipped(sources[name])).join("")) };
  for (const [name, text] of Object.entries(sources)) {
    if (!name.endsWith(".js") && name !== "index.html") files[name] = Buffer.from(text);
  }
  return files;
}

// The service worker for `files` (name -> bytes).
export function serviceWorker(template, files) {
  // Each file's SHA-256, its first 128 bits in hex: plenty to tell versions apart.
  const digests = Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, createHash("sha256").update(bytes).digest("hex").slice(0, 32)]));
  const version = createHash("sha256").update(JSON.stringify(digests)).digest("hex").slice(0, 16);
  return template.replace("@VERSION@", version).replace("@FILES@", JSON.stringify(digests, null, 2));
}

// Text that goes between <script> and </script> unchanged: it must not end the element early.
function scriptText(name, text) {
  if (/<\/script|<!--/i.test(text)) throw new Error(`${name} holds </script or <!--: it cannot be inlined`);
  return text;
}

// index.html with its scripts, program and icon inside it, and without what only a served page has
// (the manifest, the preloads, the link preview's picture).
export function oneFile(files) {
  const text = (name) => files[name].toString("utf8");
  let page = text("index.html")
    .replace(/^<link rel="(manifest|preload)"[^>]*>\n/gm, "")
    .replace(/^<meta property="og:image"[^>]*>\n/m, "")
    .replace('href="icon.png"', `href="data:image/png;base64,${files["icon.png"].toString("base64")}"`);
  const scripts = [];
  page = page.replace(/^<script defer src="([^"]+)"><\/script>\n/gm, (_, name) => {
    scripts.push(`<script>\n${scriptText(name, text(name))}</script>\n`);
    return "";
  });
  // The program as text, which page.js runs, and its WebAssembly in base64, which it hands it.
  const program = `<script type="text/plain" id="program-js">${scriptText("outro.js", text("outro.js"))}</script>\n` +
                  `<script type="text/plain" id="program-wasm">${files["outro.wasm"].toString("base64")}</script>\n`;
  if (scripts.length === 0 || !page.includes("</body>")) throw new Error("index.html is not as finish_site.mjs knows it");
  return page.replace("</body>", () => program + scripts.join("") + "</body>");
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [sourceDir, siteDir, oneFilePath, ...lists] = process.argv.slice(2);
  const split = lists.indexOf("--", 1);
  const pageNames = lists.slice(1, split);
  const builtNames = lists.slice(split + 1);
  const files = siteFiles(Object.fromEntries(pageNames.map((name) => [name, readFileSync(join(sourceDir, name), "utf8")])));
  for (const [name, bytes] of Object.entries(files)) writeWhole(join(siteDir, name), bytes);
  for (const name of builtNames) files[name] = readFileSync(join(siteDir, name));
  const worker = serviceWorker(readFileSync(join(sourceDir, "service_worker.js"), "utf8"), files);
  writeWhole(join(siteDir, "sw.js"), shipped(worker));
  writeWhole(oneFilePath, oneFile(files));
}
