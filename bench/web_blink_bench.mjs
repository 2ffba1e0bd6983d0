// What the browser takes to show a text cursor's blink, way by way: bare pages that change one
// character cell 8.8 times a second over a CSS-scaled 720x400 canvas, each measured as the page's
// held screen is (the whole browser's CPU above idle), side by side in one run.
// Usage: node bench/web_blink_bench.mjs [seconds per way, default 30] [way name filter]
import { readFileSync } from "node:fs";

import { Browser } from "../tests/web/browser.mjs";
import { processTree, usageBetween } from "./process_usage.mjs";

const kSeconds = Number(process.argv[2] || 30);
const only = process.argv[3] ? new RegExp(process.argv[3]) : null;
const kBlinkMs = 114;  // the text cursor turns on or off every 8 frames of the 70 Hz monitor

// The text screen under every way: a 720x400 canvas scaled to 4:3 within the window, some text on it.
const kCell = { x: 8 * 9, y: 20 * 16 + 14, width: 9, height: 2 };
const style = `body { margin: 0; background: #000; }
  #stage { position: relative; width: 896px; height: 672px; }
  canvas { display: block; width: 100%; height: 100%; image-rendering: pixelated; }
  #cursor { position: absolute; left: ${(100 * kCell.x) / 720}%; top: ${(100 * kCell.y) / 400}%;
            width: ${(100 * kCell.width) / 720}%; height: ${(100 * kCell.height) / 400}%; background: #aaa; }`;

// `options` are the screen canvas's context attributes beside alpha: false.
function page({ css = "", canvas = `width="720" height="400"`, options = {}, overlay = false, script = "" }) {
  return "data:text/html," + encodeURIComponent(`<!DOCTYPE html><style>${style} ${css}</style>
    <div id="stage"><canvas ${canvas}></canvas>${overlay ? `<div id="cursor"></div>` : ""}</div>
    <script>
    const screen = document.querySelector("canvas");
    const context = screen.getContext("2d", ${JSON.stringify({ alpha: false, ...options })});
    context.fillStyle = "#aaa";
    for (let row = 0; row < 24; ++row) for (let column = 0; column < 60; column += 2) context.fillRect(column * 9, row * 16 + 3, 7, 10);
    const cursor = document.getElementById("cursor");
    let on = false;
    ${script}</script>`);
}

const timer = (change) => `(function blink() { on = !on; ${change}; setTimeout(blink, ${kBlinkMs}); })();`;
const fillCell = `context.fillStyle = on ? "#aaa" : "#000"; context.fillRect(${kCell.x}, ${kCell.y}, ${kCell.width}, ${kCell.height})`;
const rows = `const rows = new ImageData(720, ${kCell.height});
  const pixels = new Uint32Array(rows.data.buffer);
  pixels.fill(0xff000000);`;
// As the page draws a blink: the rows of the cursor's cell, whole.
const putRows = `${rows}
  ${timer(`pixels.fill(on ? 0xffaaaaaa : 0xff000000, ${kCell.x}, ${kCell.x + kCell.width});
           pixels.fill(on ? 0xffaaaaaa : 0xff000000, 720 + ${kCell.x}, 720 + ${kCell.x + kCell.width});
           context.putImageData(rows, 0, ${kCell.y})`)}`;
const toggleVisibility = `cursor.style.visibility = on ? "visible" : "hidden"`;
const steps = (property, off, onValue) => `#cursor { animation: blink ${2 * kBlinkMs}ms step-end infinite; }
  @keyframes blink { 0% { ${property}: ${onValue}; } 50% { ${property}: ${off}; } }`;

// A 1x1 GIF that loops through the cursor's colour and black, 110 ms each (GIF delays are centiseconds).
function blinkingGif() {
  const frame = (index) => [0x21, 0xf9, 4, 0, 11, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44 + 8 * index, 1, 0];
  const bytes = [..."GIF89a"].map((c) => c.charCodeAt(0)).concat([1, 0, 1, 0, 0xf0, 0, 0, 0xaa, 0xaa, 0xaa, 0, 0, 0],
    [0x21, 0xff, 11, ..."NETSCAPE2.0"].map((c) => (typeof c === "string" ? c.charCodeAt(0) : c)), [3, 1, 0, 0, 0],
    frame(0), frame(1), [0x3b]);
  return "data:image/gif;base64," + Buffer.from(bytes).toString("base64");
}

// The screen's canvas (or, over it, the cursor's own small canvas) handed to a worker that blinks it.
function workerPage(overlay) {
  const size = overlay ? { width: kCell.width, height: kCell.height, x: 0, y: 0 } : { ...kCell, width: 720, height: 400 };
  return page({ overlay, css: overlay ? "#cursor { background: none; } #cursor canvas { width: 100%; height: 100%; }" : "", script: `
    const shown = document.createElement("canvas");
    shown.width = ${size.width}; shown.height = ${size.height};
    (${overlay} ? cursor.append(shown) : screen.replaceWith(shown));
    const worker = new Worker(URL.createObjectURL(new Blob([\`
      onmessage = ({ data }) => {
        const context = data.getContext("2d", { alpha: false });
        let on = false;
        (function blink() {
          on = !on; context.fillStyle = on ? "#aaa" : "#000"; context.fillRect(${size.x}, ${size.y}, ${kCell.width}, ${kCell.height});
          setTimeout(blink, ${kBlinkMs});
        })();
      };\`])));
    const handle = shown.transferControlToOffscreen();
    worker.postMessage(handle, [handle]);` });
}

const ways = [
  ["about:blank (idle)", "about:blank"],
  ["still canvas, nothing changes", page({})],
  ["canvas: one cell by fillRect", page({ script: timer(fillCell) })],
  ["canvas: the cell's two rows (720x2) by putImageData", page({ script: putRows })],
  ["canvas: the cell alone (9x2) by putImageData", page({ script: `${rows}
    ${timer(`pixels.fill(on ? 0xffaaaaaa : 0xff000000); context.putImageData(rows, 0, ${kCell.y}, ${kCell.x}, 0, ${kCell.width}, ${kCell.height})`)}` })],
  ["canvas drawn at display size (896x672), fillRect", page({
    canvas: `width="896" height="672"`, script: `context.setTransform(896 / 720, 0, 0, 672 / 400, 0, 0); ${timer(fillCell)}` })],
  ["element over the canvas: visibility by a timer", page({ overlay: true, script: timer(toggleVisibility) })],
  ["element over the canvas: background by a timer", page({ overlay: true, script: timer(`cursor.style.background = on ? "#aaa" : "#000"`) })],
  ["element: visibility, will-change: transform", page({ overlay: true, css: "#cursor { will-change: transform; }", script: timer(toggleVisibility) })],
  ["element: visibility, contain: strict", page({ overlay: true, css: "#cursor { contain: strict; }", script: timer(toggleVisibility) })],
  ["element: opacity by a timer, will-change: opacity", page({ overlay: true, css: "#cursor { will-change: opacity; }", script: timer(`cursor.style.opacity = on ? 1 : 0`) })],
  ["element: CSS animation of visibility, step-end", page({ overlay: true, css: steps("visibility", "hidden", "visible") })],
  ["element: CSS animation of opacity, step-end", page({ overlay: true, css: steps("opacity", "0", "1") })],
  ["element: CSS animation of background, step-end", page({ overlay: true, css: steps("background-color", "#000", "#aaa") })],
  ["canvas with desynchronized: true, fillRect", page({ options: { desynchronized: true }, script: timer(fillCell) })],
  ["canvas with desynchronized: true, the rows by putImageData", page({ options: { desynchronized: true }, script: putRows })],
  ["canvas with willReadFrequently, fillRect", page({ options: { willReadFrequently: true }, script: timer(fillCell) })],
  ["small canvas (9x2) over the canvas, fillRect", page({ overlay: true, css: "#cursor { background: none; }",
    script: `const cell = document.createElement("canvas"); cell.width = 9; cell.height = 2; cell.style.cssText = "width:100%;height:100%";
      cursor.append(cell); const cellContext = cell.getContext("2d", { alpha: false });
      ${timer(`cellContext.fillStyle = on ? "#aaa" : "#000"; cellContext.fillRect(0, 0, 9, 2)`)}` })],
  ["animated GIF over the canvas (110 ms frames)", page({ overlay: true, css: "#cursor { background: none; }",
    script: `const image = new Image(); image.src = "${blinkingGif()}"; image.style.cssText = "display:block;width:100%;height:100%;image-rendering:pixelated";
      cursor.append(image);` })],
  ["OffscreenCanvas in a worker: one cell by fillRect", workerPage(false)],
  ["OffscreenCanvas (9x2) over the canvas in a worker", workerPage(true)],
  ["about:blank (idle) again", "about:blank"],
];

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const loadAverage = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const browser = await Browser.launch();
console.log(`${kSeconds} s per way, the whole browser (all its processes); load average ${loadAverage()}`);
try {
  // The browser's own start is over before the first way is measured.
  await (await browser.open("about:blank")).send("Page.close");
  await sleep(10_000);
  const results = [];
  for (const [name, url] of ways) {
    if (only && !only.test(name) && url !== "about:blank") continue;
    const tab = await browser.open(url);
    await sleep(3000);  // the first pictures and the page's start are not counted
    const before = processTree(browser.pid());
    await sleep(kSeconds * 1000);
    const used = usageBetween(before, processTree(browser.pid()));
    await tab.send("Page.close");
    const parts = Object.entries(used.byType).map(([type, part]) =>
      `${type} ${((100 * part.seconds) / kSeconds).toFixed(2)} %, ${(part.wakeUps / kSeconds).toFixed(0)}/s`);
    console.log(`${name}: ${((100 * used.seconds) / kSeconds).toFixed(2)} % of a core, ` +
                `${(used.wakeUps / kSeconds).toFixed(0)} wake-ups a second (${parts.join("; ")})`);
    results.push({ name, url, share: used.seconds / kSeconds });
  }
  // Idle is the quieter of the two about:blank measurements, before and after the ways.
  const idle = Math.min(...results.filter(({ url }) => url === "about:blank").map(({ share }) => share));
  console.log(`\n| way | CPU above idle (idle: ${(100 * idle).toFixed(2)} % of a core) |\n|---|---|`);
  for (const { name, url, share } of results) {
    if (url !== "about:blank") console.log(`| ${name} | ${(100 * (share - idle)).toFixed(2)} % |`);
  }
} finally {
  await browser.close();
  console.log(`load average after: ${loadAverage()}`);
}
