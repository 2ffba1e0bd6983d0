// The web page's figures: size of its files, time from navigation to the first picture on
// 127.0.0.1, and the CPU the whole browser uses while a show plays on the real clock.
// Usage: node bench/web_bench.mjs [runs of the first-picture measurement, default 10]
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { Browser } from "../tests/web/browser.mjs";
import { serveFolder } from "../tests/web/site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const firstPictureRuns = Number(process.argv[2] || 10);
const kIdleMs = 20_000;
const kHeldMs = 20_000;

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function sizes() {
  let gzippedProgram = 0;
  for (const file of readdirSync(siteDir).sort()) {
    const bytes = readFileSync(join(siteDir, file));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    if (file.endsWith(".js") || file.endsWith(".wasm")) gzippedProgram += gzipped;
    console.log(`size ${file}: ${kib(bytes.length)}, gzipped ${kib(gzipped)} (${gzipped} bytes)`);
  }
  console.log(`size .wasm + .js gzipped together: ${kib(gzippedProgram)} (${gzippedProgram} bytes; budget 100 KB)`);
}

// CPU seconds so far of a process and its descendants (the browser, its renderers, GPU and
// utility processes), with the children they have already reaped.
function treeCpuSeconds(pid) {
  const ticksPerSecond = 100;  // USER_HZ on Linux
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  let ticks = Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
  let children = "";
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      children += " " + readFileSync(`/proc/${pid}/task/${task}/children`, "utf8");
    } catch {
      // the thread ended meanwhile
    }
  }
  let seconds = ticks / ticksPerSecond;
  for (const child of children.split(/\s+/).filter(Boolean)) {
    try {
      seconds += treeCpuSeconds(Number(child));
    } catch {
      // the process ended meanwhile
    }
  }
  return seconds;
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

async function cpu(browser, site) {
  const idlePage = await browser.open("about:blank");
  const idleStart = treeCpuSeconds(browser.pid());
  await idlePage.evaluate(`new Promise((done) => setTimeout(done, ${kIdleMs}))`);
  const idle = (treeCpuSeconds(browser.pid()) - idleStart) / (kIdleMs / 1000);
  await idlePage.send("Page.close");

  const start = treeCpuSeconds(browser.pid());
  const page = await browser.open(`${site.url}?ticks=0`);
  await page.until("document.body.dataset.state === 'ended'", 120_000);
  const used = treeCpuSeconds(browser.pid()) - start;
  const state = await page.evaluate("({ ...document.body.dataset })");
  const showSeconds = Number(state.showMs) / 1000;
  console.log(`show on the real clock: ${showSeconds.toFixed(2)} s (paced ${(Number(state.emulatedMs) / 1000).toFixed(2)} s)`);
  console.log(`CPU of the whole browser during the show: ${used.toFixed(2)} s, ${(100 * used / showSeconds).toFixed(1)} % ` +
              `of one core; idle on about:blank: ${(100 * idle).toFixed(1)} % of one core`);
  const heldStart = treeCpuSeconds(browser.pid());
  await page.evaluate(`new Promise((done) => setTimeout(done, ${kHeldMs}))`);
  const held = (treeCpuSeconds(browser.pid()) - heldStart) / (kHeldMs / 1000);
  console.log(`CPU of the whole browser while the final screen is held, over ${kHeldMs / 1000} s: ` +
              `${(100 * held).toFixed(2)} % of one core (${(100 * (held - idle)).toFixed(2)} % above idle)`);
  await page.send("Page.close");
}

sizes();
const site = await serveFolder(siteDir);
const browser = await Browser.launch();
try {
  await firstPicture(browser, site);
  await cpu(browser, site);
} finally {
  await browser.close();
  await site.close();
}
