// The page in Firefox ESR (headless, over WebDriver BiDi): it plays, switches the look live, has
// nothing for axe-core to report, gives Firefox's own recordings their length, plays offline after
// one visit and from its one file on the disk.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

import { Firefox } from "./firefox.mjs";
import { serveFolder } from "./site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const oneFilePage = join(dirname(siteDir), "outro.html");
const axePath = join(root, "tests/web/node_modules/axe-core/axe.min.js");
const kTestClockMs = 60_000;
const kCase = { timeout: 300_000 };

let firefox;
const scratch = mkdtempSync(join(tmpdir(), "outro-firefox-test-"));

before(async () => {
  assert.ok(existsSync(join(siteDir, "sw.js")), `the page is missing in ${siteDir}: run scripts/build/build-web.sh`);
  firefox = await Firefox.launch();
});

after(async () => {
  await firefox?.close();
  rmSync(scratch, { recursive: true, force: true });
});

test("it plays, the look switches live and axe-core finds nothing", kCase, async () => {
  const site = await serveFolder(siteDir);
  try {
    // The sharp picture by nearest neighbour keeps the canvas at the text screen's own size.
    await firefox.navigate(site.url + "?ticks=0&scale=nearest");
    await firefox.until("document.body.dataset.firstPictureMs", kTestClockMs);
    assert.equal(await firefox.evaluate("document.getElementById('screen').width"), 720);
    await firefox.evaluate("document.getElementById('crt').click()");
    await firefox.until("document.getElementById('screen').width !== 720", kTestClockMs);
    const state = await firefox.evaluate("({ ...document.body.dataset })");
    assert.equal(state.plays, "1");
    assert.equal(state.state, "playing");
    await firefox.evaluate(`((0, eval)(${JSON.stringify(readFileSync(axePath, "utf8"))}), true)`);
    assert.deepEqual(await firefox.evaluate("axe.run(document).then((r) => r.violations.map((v) => v.id))"), []);
  } finally {
    await site.close();
  }
});

test("Firefox's own recording of the canvas gets its Duration", kCase, async () => {
  const site = await serveFolder(siteDir);
  try {
    await firefox.navigate(site.url + "?ticks=0");
    await firefox.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const recorded = await firefox.evaluate(`(async () => {
      const recorder = new MediaRecorder(document.getElementById("screen").captureStream(), { mimeType: "video/webm" });
      const chunks = [];
      recorder.ondataavailable = (event) => chunks.push(event.data);
      const stopped = new Promise((done) => (recorder.onstop = done));
      recorder.start();
      await new Promise((done) => setTimeout(done, 2000));
      recorder.stop();
      await stopped;
      const video = await window.outroWebm.withDuration(new Blob(chunks, { type: "video/webm" }));
      return Array.from(new Uint8Array(await video.arrayBuffer()));
    })()`);
    const file = join(scratch, "firefox.webm");
    writeFileSync(file, Buffer.from(recorded));
    const probe = spawnSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file], { encoding: "utf8" });
    assert.ok(Math.abs(Number(probe.stdout) - 2) < 0.3, `Duration ${probe.stdout.trim()} for 2 s`);
    assert.equal(spawnSync("ffmpeg", ["-v", "error", "-i", file, "-f", "null", "-"]).status, 0);
  } finally {
    await site.close();
  }
});

test("after one visit it plays without the server, and from its one file on the disk", kCase, async () => {
  const folder = mkdtempSync(join(scratch, "site-"));
  for (const name of readdirSync(siteDir)) copyFileSync(join(siteDir, name), join(folder, name));
  const site = await serveFolder(folder);
  await firefox.navigate(site.url + "?ticks=0");
  await firefox.until("document.body.dataset.firstPictureMs", kTestClockMs);
  await firefox.evaluate(`navigator.serviceWorker.controller ? true :
    new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", () => done(true)))`);
  await site.close();
  await firefox.navigate(site.url + "?ticks=0&speed=max");
  await firefox.until("document.body.dataset.firstPictureMs || document.body.dataset.state === 'failed'", kTestClockMs);
  assert.equal(await firefox.evaluate("document.body.dataset.state"), "playing");

  await firefox.navigate(`${pathToFileURL(oneFilePage).href}?ticks=0&speed=max`);
  await firefox.until("document.body.dataset.firstPictureMs || document.body.dataset.state === 'failed'", kTestClockMs);
  assert.equal(await firefox.evaluate("document.body.dataset.state"), "playing");
  assert.equal(await firefox.evaluate("performance.getEntriesByType('resource').filter((r) => !r.name.startsWith('data:')).length"), 0);
});
