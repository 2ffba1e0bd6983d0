// The web page's figures: size of its files, time from navigation to the first picture on
// 127.0.0.1, and the CPU the whole browser uses while a show plays on the real clock and while its
// final screen is held, against the native window (outro under Xvfb) in the same run.
// Usage: node bench/web_bench.mjs [runs of the first-picture measurement, default 10]
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { Browser } from "../tests/web/browser.mjs";
import { serveFolder } from "../tests/web/site_server.mjs";
import { processTree, treeCpuSeconds } from "./process_usage.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const outro = join(process.env.OUTRO_BUILD_DIR || join(root, "build"), "outro");
const firstPictureRuns = Number(process.argv[2] || 10);
const kIdleMs = 30_000;
const kHeldMs = 30_000;

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function sizes() {
  let gzippedAll = 0;
  for (const file of readdirSync(siteDir).sort()) {
    const bytes = readFileSync(join(siteDir, file));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    gzippedAll += gzipped;
    console.log(`size ${file}: ${kib(bytes.length)}, gzipped ${kib(gzipped)} (${gzipped} bytes)`);
  }
  console.log(`size of everything the page loads, gzipped: ${kib(gzippedAll)} (${gzippedAll} bytes; budget 100 KB)`);
}

// What a first visit of `query` fetches, in a browser of its own (nothing cached): every file the
// page or its service worker asks the server for, each counted once at its gzipped size; and the
// first picture of such visits on a slow mobile network (Chromium's throttling: 150 ms round trips,
// 1.6 Mbit/s down), the files served gzipped.
async function visit(site, query) {
  const browser = await Browser.launch();
  const fetched = new Set();
  browser.connection.listeners.add((message) => {
    if (message.method === "Network.requestWillBeSent" && message.params.request.url.startsWith(site.url)) {
      fetched.add(new URL(message.params.request.url).pathname.slice(1) || "index.html");
    }
    if (message.method === "Target.attachedToTarget") browser.connection.send("Network.enable", {}, message.params.sessionId).catch(() => {});
  });
  await browser.connection.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
  try {
    const page = await browser.open(site.url + query, (tab) => tab.send("Network.enable"));
    await page.parsed;
    await page.until("document.body.dataset.firstPictureMs", 30_000);
    await page.evaluate(`navigator.serviceWorker.controller ? true :
      new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", () => done(true)))`);
  } finally {
    await browser.close();
  }
  const names = [...fetched].map((name) => name.replace(/\?.*/, "")).sort();
  const gzipped = names.reduce((sum, name) => sum + gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length, 0);
  console.log(`a first visit of ${query || "/"} fetches ${names.join(" ")}: ${kib(gzipped)} gzipped (${gzipped} bytes; budget ` +
              `${query.includes("crt=1") ? 110 : 100} KB)`);
  const served = await serveFolder(siteDir, 0, { gzip: true });
  const times = [];
  for (let run = 0; run < 3; ++run) {
    const fresh = await Browser.launch();
    try {
      const page = await fresh.open(served.url + query, async (tab) => {
        await tab.send("Network.enable");
        await tab.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
      });
      await page.parsed;
      times.push(Number(await page.until("document.body.dataset.firstPictureMs", 60_000)));
    } finally {
      await fresh.close();
    }
  }
  await served.close();
  console.log(`first picture of a first visit of ${query || "/"} on a slow mobile network, 3 loads: median ${median(times).toFixed(0)} ms`);
}

async function firstPicture(browser, site) {
  const times = [];
  for (let run = 0; run < firstPictureRuns; ++run) {
    const page = await browser.open(`${site.url}?ticks=0`, (tab) => tab.send("Network.setCacheDisabled", { cacheDisabled: true }).then(() => tab.send("Network.enable")));
    await page.parsed;
    times.push(Number(await page.until("document.body.dataset.firstPictureMs", 30_000)));
    await page.send("Page.close");
  }
  console.log(`first picture after navigation, ${firstPictureRuns} loads without cache: median ` +
              `${median(times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms (budget 300 ms)`);
}

// The CPU share of the whole browser while `page` waits `ms`.
async function browserShare(browser, page, ms) {
  const start = treeCpuSeconds(browser.pid());
  await page.evaluate(`new Promise((done) => setTimeout(done, ${ms}))`);
  return (treeCpuSeconds(browser.pid()) - start) / (ms / 1000);
}

// A page that only redraws one character cell 8.75 times a second on a canvas like the page's, as
// the held final screen's cursor blinks: what the browser's drawing of a picture costs, whatever
// the page does.
const kBlinkPage = "data:text/html," + encodeURIComponent(`<body style="margin:0;background:#000">
  <canvas id="c" width="720" height="400" style="width:100vw;height:75vw;image-rendering:pixelated"></canvas><script>
  const c = document.getElementById("c").getContext("2d", { alpha: false, desynchronized: true });
  let on = false;
  (function blink() { on = !on; c.fillStyle = on ? "#aaa" : "#000"; c.fillRect(8, 16, 9, 2); setTimeout(blink, 114); })();
  </script>`);

async function cpu(browser, site) {
  const idlePage = await browser.open("about:blank");
  const idle = await browserShare(browser, idlePage, kIdleMs);
  await idlePage.send("Page.close");
  const blinkPage = await browser.open(kBlinkPage);
  const blink = await browserShare(browser, blinkPage, kHeldMs);
  await blinkPage.send("Page.close");

  const start = treeCpuSeconds(browser.pid());
  const page = await browser.open(`${site.url}?ticks=0`);
  await page.until("document.body.dataset.state === 'ended'", 120_000);
  const used = treeCpuSeconds(browser.pid()) - start;
  const state = await page.evaluate("({ ...document.body.dataset })");
  const showSeconds = Number(state.showMs) / 1000;
  console.log(`show on the real clock: ${showSeconds.toFixed(2)} s (paced ${(Number(state.emulatedMs) / 1000).toFixed(2)} s)`);
  console.log(`CPU of the whole browser during the show: ${used.toFixed(2)} s, ${(100 * used / showSeconds).toFixed(1)} % ` +
              `of one core; idle on about:blank: ${(100 * idle).toFixed(1)} % of one core`);
  const held = await browserShare(browser, page, kHeldMs);
  console.log(`CPU of the whole browser while the final screen is held, over ${kHeldMs / 1000} s: ` +
              `${(100 * held).toFixed(2)} % of one core (${(100 * (held - idle)).toFixed(2)} % above idle); ` +
              `a bare page redrawing one cell 8.75 times a second: ${(100 * blink).toFixed(2)} %`);
  await page.send("Page.close");
  return Number(state.emulatedMs);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The native window (outro, OUTRO_DISPLAY=window) under Xvfb with the same show: its own CPU over
// the paced length, then while the final screen is held.
async function nativeWindow(pacedMs) {
  const child = spawn("xvfb-run", ["-a", "-s", "-screen 0 1600x1200x24", outro], {
    cwd: join(root, "data"),
    env: { ...process.env, OUTRO_DISPLAY: "window", OUTRO_START_TICKS: "0", OUTRO_HOLD: "1" },
    stdio: "ignore",
    detached: true,
  });
  let pid;
  for (let look = 0; look < 100 && !pid; ++look) {
    await sleep(50);
    pid = processTree(child.pid).find(({ name }) => name === "outro")?.pid;
  }
  if (!pid) throw new Error("outro did not start under xvfb-run");
  const start = treeCpuSeconds(pid);
  await sleep(pacedMs);
  const shown = treeCpuSeconds(pid);
  await sleep(kHeldMs);
  const held = treeCpuSeconds(pid);
  process.kill(-child.pid, "SIGTERM");
  console.log(`native window under Xvfb, same run: ${(100 * (shown - start) / (pacedMs / 1000)).toFixed(1)} % of one core ` +
              `over the show, ${(100 * (held - shown) / (kHeldMs / 1000)).toFixed(2)} % while the final screen is held`);
}

sizes();
const site = await serveFolder(siteDir);
await visit(site, "");
await visit(site, "?crt=1");
const browser = await Browser.launch();
try {
  await firstPicture(browser, site);
  const pacedMs = await cpu(browser, site);
  await nativeWindow(pacedMs);
} finally {
  await browser.close();
  await site.close();
}
