// The page in headless Chromium against the native program: whole shows on virtual time snapshot
// for snapshot, bad credits files, Ctrl+Break, the URL settings, the loop and one show on the real
// clock.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { deflateSync, gzipSync } from "node:zlib";

import { Browser } from "./browser.mjs";
import { indexedToRgb, readIndexedPng, readRgbPng } from "./png.mjs";
import { serveFolder } from "./site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const nativeDir = process.env.OUTRO_BUILD_DIR || join(root, "build");
const outro = join(nativeDir, "outro");
const shippedCredits = join(root, "data");

// Everything the page loads: the files its service worker keeps (the build's list), and the worker.
const kSiteFiles = existsSync(join(siteDir, "sw.js")) ?
  [...Object.keys(JSON.parse(/const kFiles = (\{[^}]*\});/.exec(readFileSync(join(siteDir, "sw.js"), "utf8"))[1])), "sw.js"] : ["sw.js"];
const kShowBudgetMs = 60_000;  // virtual time enough for a whole show and the held final screen
const kTestClockMs = 120_000;  // how long the test waits for the page on its own clock
const kCase = { timeout: 300_000 };  // a hung browser fails its case instead of the whole run

let site;
let browser;
const scratch = mkdtempSync(join(tmpdir(), "outro-web-test-"));

before(async () => {
  for (const file of kSiteFiles) {
    assert.ok(existsSync(join(siteDir, file)), `${file} missing in ${siteDir}: run scripts/build/build-web.sh`);
  }
  assert.ok(existsSync(outro), `${outro} missing: build the native programs first`);
  site = await serveFolder(siteDir);
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The snapshots of the native program's off-screen run in `creditsDir`, in the form the page lists them.
function nativeSnapshots(startTicks, creditsDir, speed = undefined, monitor = undefined) {
  const out = mkdtempSync(join(scratch, "native-"));
  const env = { ...process.env, OUTRO_DISPLAY: "offscreen", OUTRO_START_TICKS: String(startTicks), OUTRO_SNAPSHOTS: out };
  if (speed) env.OUTRO_SPEED = speed;
  if (monitor) env.OUTRO_MONITOR = monitor;
  const run = spawnSync(outro, [], { cwd: creditsDir, env, encoding: "utf8" });
  const snapshots = readdirSync(out).filter((name) => name.endsWith(".png")).sort().map((file) => {
    const name = file.slice(0, -4);
    const png = readIndexedPng(readFileSync(join(out, file)));
    const textFile = join(out, `${name}.txt`);
    return {
      name,
      width: png.width,
      height: png.height,
      palette: png.palette.toString("hex"),
      sha256: sha256(png.pixels),
      text: existsSync(textFile) ? readFileSync(textFile, "utf8") : "",
    };
  });
  return { status: run.status, stderr: run.stderr, snapshots, folder: out };
}

// The page's list of snapshot moments of its latest play.
const pageSnapshots = (page) => page.evaluate(`Array.from(document.querySelectorAll("#snapshots li"), (item) => ({
  name: item.dataset.name, width: Number(item.dataset.width), height: Number(item.dataset.height),
  palette: item.dataset.palette, sha256: item.dataset.sha256, text: item.textContent }))`);
const snapshotTimes = (page) => page.evaluate(`Array.from(document.querySelectorAll("#snapshots li"), (item) => Number(item.dataset.atMs))`);

// A folder with `bytes` as its credits file.
function creditsFolder(bytes) {
  const folder = mkdtempSync(join(scratch, "credits-"));
  writeFileSync(join(folder, "surpri~1.txt"), bytes);
  return folder;
}

// Chooses `file` in the page's file input, as the file chooser would.
async function chooseFile(page, file) {
  const { root: documentRoot } = await page.send("DOM.getDocument");
  const { nodeId } = await page.send("DOM.querySelector", { nodeId: documentRoot.nodeId, selector: "#credits-file" });
  await page.send("DOM.setFileInputFiles", { nodeId, files: [file] });
}

// A key pressed and let go; `text` for keys that type or activate (Enter, Space).
async function press(page, key, code, windowsVirtualKeyCode, { text, modifiers = 0 } = {}) {
  await page.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", key, code, windowsVirtualKeyCode, text, modifiers });
  await page.send("Input.dispatchKeyEvent", { type: "keyUp", key, code, windowsVirtualKeyCode, modifiers });
}

// Downloads of the browser go into a new folder; resolves with the path of the next one completed.
async function nextDownload() {
  const folder = mkdtempSync(join(scratch, "downloads-"));
  await browser.connection.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const completed = browser.connection.waitFor("Browser.downloadProgress", undefined, (event) => event.state === "completed");
  return { folder, done: completed.then((event) => event.filePath) };
}

// A picture scaled nearest-neighbour to width x height, as the page's recording scales it.
function scaleNearest({ width, height, rgb }, toWidth, toHeight) {
  const out = Buffer.alloc(toWidth * toHeight * 3);
  for (let y = 0; y < toHeight; ++y) {
    const sourceY = Math.floor(((y + 0.5) * height) / toHeight);
    for (let x = 0; x < toWidth; ++x) {
      const sourceX = Math.floor(((x + 0.5) * width) / toWidth);
      rgb.copy(out, (y * toWidth + x) * 3, (sourceY * width + sourceX) * 3, (sourceY * width + sourceX) * 3 + 3);
    }
  }
  return out;
}

// A picture filling width x height as the page's sharp picture does by default: each pixel the area
// mean of the native pixels it covers, rounded half up, from the overlaps of the two grids in whole
// units (a native pixel toWidth units wide, a page pixel width units).
function scaleAreaMean({ width, height, rgb }, toWidth, toHeight) {
  const out = Buffer.alloc(toWidth * toHeight * 3);
  const overlap = (a0, a1, b0, b1) => Math.max(0, Math.min(a1, b1) - Math.max(a0, b0));
  const area = width * height;
  for (let y = 0; y < toHeight; ++y) {
    for (let x = 0; x < toWidth; ++x) {
      const sums = [0, 0, 0];
      for (let j = Math.floor((y * height) / toHeight); j < height && j * toHeight < (y + 1) * height; ++j) {
        const wy = overlap(j * toHeight, (j + 1) * toHeight, y * height, (y + 1) * height);
        for (let i = Math.floor((x * width) / toWidth); i < width && i * toWidth < (x + 1) * width; ++i) {
          const w = wy * overlap(i * toWidth, (i + 1) * toWidth, x * width, (x + 1) * width);
          for (let c = 0; c < 3; ++c) sums[c] += w * rgb[(j * width + i) * 3 + c];
        }
      }
      for (let c = 0; c < 3; ++c) out[(y * toWidth + x) * 3 + c] = Math.floor((2 * sums[c] + area) / (2 * area));
    }
  }
  return out;
}

const meanDifference = (a, b) => a.reduce((sum, value, i) => sum + Math.abs(value - b[i]), 0) / a.length;

const pageState = (page) => page.evaluate("({ ...document.body.dataset, message: document.getElementById('message').value })");

// The names say scene and number within the scene, not the order of the show: both lists by name.
function assertSameSnapshots(actualInShowOrder, expected) {
  const actual = [...actualInShowOrder].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  assert.deepEqual(actual.map((s) => s.name), expected.map((s) => s.name), "the snapshot moments differ");
  for (let i = 0; i < expected.length; ++i) assert.deepEqual(actual[i], expected[i], `snapshot ${expected[i].name}`);
}

// Opens `query` on virtual time and lets `budgetMs` of it pass (the page's timers run at once).
async function openOnVirtualTime(query, budgetMs = kShowBudgetMs) {
  const page = await browser.open(site.url + query, (tab) => tab.send("Emulation.setVirtualTimePolicy", { policy: "pause" }));
  await advanceVirtualTime(page, budgetMs);
  return page;
}

async function advanceVirtualTime(page, budgetMs) {
  const expired = page.waitFor("Emulation.virtualTimeBudgetExpired");
  await page.send("Emulation.setVirtualTimePolicy", { policy: "pauseIfNetworkFetchesPending", budget: budgetMs });
  await expired;
  await page.until("document.body.dataset.pendingDigests === '0' || !document.body.dataset.pendingDigests", 10_000);
}

const closeTab = (page) => page.send("Page.close");

// The length of the show at start tick 0 on virtual time: its paced length.
let pacedLengthMs;
async function pacedLength() {
  if (pacedLengthMs === undefined) {
    const page = await openOnVirtualTime("?ticks=0");
    pacedLengthMs = Number((await pageState(page)).emulatedMs);
    await closeTab(page);
  }
  return pacedLengthMs;
}

describe("whole shows on virtual time", () => {
  for (const ticks of [0, 655360, 1234567]) {
    test(`start tick ${ticks}: every snapshot equals the native one, then play again repeats them`, kCase, async () => {
      const expected = nativeSnapshots(ticks, shippedCredits);
      assert.equal(expected.status, 0);
      const page = await openOnVirtualTime(`?ticks=${ticks}&snapshots=1`);
      const state = await pageState(page);
      assert.equal(state.state, "ended", JSON.stringify(state));
      assert.equal(state.exitStatus, "0");
      assert.equal(state.message, "");
      const first = await pageSnapshots(page);
      assertSameSnapshots(first, expected.snapshots);
      assert.match(first.at(-1).text, /^POWER FAILURE\.\.\.\n/);
      // On virtual time the page's clock and the machine's agree: the show's paced length.
      assert.ok(Math.abs(Number(state.showMs) - Number(state.emulatedMs)) < 20, JSON.stringify(state));
      if (ticks === 0) pacedLengthMs = Number(state.emulatedMs);

      assert.equal(await page.evaluate("document.getElementById('play-again').hidden"), false);
      await page.evaluate("document.getElementById('play-again').click()");
      await advanceVirtualTime(page, kShowBudgetMs);
      assert.equal((await pageState(page)).state, "ended");
      assertSameSnapshots(await pageSnapshots(page), expected.snapshots);
      await closeTab(page);
    });
  }
});

describe("many plays", () => {
  test("30 plays in a row, ended every way, leave the stack pointer and the heap as the first did", kCase, async () => {
    const folder = mkdtempSync(join(scratch, "plays-"));
    const files = { empty: join(folder, "empty.txt"), own: join(folder, "own.txt") };
    writeFileSync(files.empty, "");
    writeFileSync(files.own, "Alice\r\nBob\r\n");
    const page = await openOnVirtualTime("?ticks=0&speed=max");
    const { root: documentRoot } = await page.send("DOM.getDocument");
    const { nodeId } = await page.send("DOM.querySelector", { nodeId: documentRoot.nodeId, selector: "#credits-file" });
    // The page reads a chosen file on the real clock: the next play has begun before virtual time goes on.
    const choose = async (file) => {
      const plays = Number(await page.evaluate("document.body.dataset.plays"));
      await page.send("DOM.setFileInputFiles", { nodeId, files: [file] });
      await page.until(`Number(document.body.dataset.plays) > ${plays}`, kTestClockMs);
    };
    const ctrlBreak = async () => {
      for (const type of ["rawKeyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, modifiers: 2, key: "Pause", code: "Pause", windowsVirtualKeyCode: 19 });
      }
    };
    // Each way a play can end or be replaced: at the final screen or during the show, by "Play
    // again", by a chosen file, by Ctrl+Break.
    const ways = [
      async () => page.evaluate("document.getElementById('play-again').click()"),
      async () => choose(files.empty),
      async () => {
        await page.evaluate("document.getElementById('play-again').click()");
        await advanceVirtualTime(page, 2000);
        await choose(files.own);
      },
      async () => {
        await choose(files.own);
        await advanceVirtualTime(page, 2000);
        await ctrlBreak();
      },
    ];
    const memory = () => page.evaluate(`({ stackPointer: stackSave(), memoryBytes: HEAP8.length,
      heapBytes: Number(document.body.dataset.heapBytes), plays: Number(document.body.dataset.plays),
      state: document.body.dataset.state })`);
    const first = await memory();
    assert.equal(first.state, "ended");
    const heapByWay = new Map();
    for (let play = 2; play <= 30; ++play) {
      const way = (play - 2) % ways.length;
      await ways[way]();
      await advanceVirtualTime(page, kShowBudgetMs);
      const now = await memory();
      const where = `play ${play} (way ${way}): ${JSON.stringify(now)}, first ${JSON.stringify(first)}`;
      assert.equal(now.state, "ended", where);
      assert.ok(now.plays >= play, where);
      assert.equal(now.stackPointer, first.stackPointer, where);
      assert.equal(now.memoryBytes, first.memoryBytes, where);
      // The heap holds the play's credits: equal for plays that ended the same way with the same
      // credits, from the second round of ways on (each way then follows the same one as before;
      // the first visitor's file also makes its folder in the page's file system).
      if (play >= 2 + ways.length) {
        if (!heapByWay.has(way)) heapByWay.set(way, now.heapBytes);
        assert.equal(now.heapBytes, heapByWay.get(way), where);
      }
    }
    await closeTab(page);
  });
});

describe("bad credits files", () => {
  const longLine = Buffer.alloc(32751, "x".charCodeAt(0));
  const cases = [
    { name: "an empty file", bytes: Buffer.alloc(0), error: 62 },
    { name: "Ctrl-Z first", bytes: Buffer.from("\x1aA\r\n", "latin1"), error: 62 },
    { name: "a line of 32,751 bytes", bytes: Buffer.concat([Buffer.from("A\r\n"), longLine]), error: 15 },
    { name: "32,740 lines", bytes: Buffer.from("x\r".repeat(32740), "latin1"), error: 9 },
  ];

  test("each shows the report screen and its standard-error line, as the native program does", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&snapshots=1&speed=max");
    await page.until("document.body.dataset.state === 'playing'", kTestClockMs);
    const { root: documentRoot } = await page.send("DOM.getDocument");
    const { nodeId } = await page.send("DOM.querySelector", { nodeId: documentRoot.nodeId, selector: "#credits-file" });
    for (const c of cases) {
      const folder = mkdtempSync(join(scratch, "credits-"));
      const file = join(folder, "surpri~1.txt");
      writeFileSync(file, c.bytes);
      const expected = nativeSnapshots(0, folder, "max");
      assert.equal(expected.status, c.error, `${c.name}: native status`);

      const plays = Number((await pageState(page)).plays);
      await page.send("DOM.setFileInputFiles", { nodeId, files: [file] });
      await page.until(`document.body.dataset.plays === '${plays + 1}' && document.body.dataset.state === 'ended' &&
                        document.body.dataset.pendingDigests === '0'`, kTestClockMs);
      const state = await pageState(page);
      assert.equal(state.exitStatus, String(c.error), c.name);
      const nativeLine = expected.stderr.trim().split("\n").at(-1);
      // The native line names its working folder by its full path, the page the visitor's file's.
      assert.equal(state.message, nativeLine.replace(` in ${realpathSync(folder)})`, " in /visitor)"), c.name);
      assertSameSnapshots(await pageSnapshots(page), expected.snapshots);
    }
    await closeTab(page);
  });

  test("a dropped file plays as a chosen one; one over 32 MiB is refused and the show goes on", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&snapshots=1&speed=max");
    await page.until("document.body.dataset.state === 'playing'", kTestClockMs);
    const folder = mkdtempSync(join(scratch, "credits-"));
    const empty = join(folder, "surpri~1.txt");
    writeFileSync(empty, "");
    const drop = async (file) => {
      const data = { items: [], files: [file], dragOperationsMask: 1 };
      for (const type of ["dragEnter", "dragOver", "drop"]) {
        await page.send("Input.dispatchDragEvent", { type, x: 200, y: 150, data });
      }
    };
    await drop(empty);
    await page.until("document.body.dataset.plays === '2' && document.body.dataset.state === 'ended'", kTestClockMs);
    assert.equal((await pageState(page)).exitStatus, "62");

    const large = join(folder, "large.txt");
    writeFileSync(large, "");
    truncateSync(large, 32 * 1024 * 1024 + 1);
    await page.evaluate("document.getElementById('play-again').click()");
    await page.until("document.body.dataset.plays === '3'", kTestClockMs);
    await drop(large);
    await page.until("document.getElementById('message').value !== ''", kTestClockMs);
    const state = await pageState(page);
    assert.equal(state.message, "large.txt is larger than 32 MiB: too large to play here");
    assert.equal(state.plays, "3");
    await closeTab(page);
  });
});

describe("make your own and share it", () => {
  test("typed credits become CR LF code page 437 with a note for what has no glyph; their link plays them as natively", kCase, async () => {
    const page = await openOnVirtualTime("?ticks=0&speed=max&snapshots=1");
    await page.evaluate(`document.getElementById("own").open = true;
      document.getElementById("credits-text").value = "Zoë Ünal ♥\\nAlice\\r\\nBob pays 5 €\\n";
      document.getElementById("play-text").click()`);
    await advanceVirtualTime(page, kShowBudgetMs);
    const expected = Buffer.from("Zo\x89 \x9anal \x03\r\nAlice\r\nBob pays 5 ?\r\n", "latin1");
    assert.deepEqual(Buffer.from(await page.evaluate("Array.from(Module.outroPage.visitorFile())")), expected);
    assert.equal(await page.evaluate("document.getElementById('own-note').value"), "No glyph on the PC's screen for “€”: shown as “?”.");
    const native = nativeSnapshots(0, creditsFolder(expected), "max");
    assertSameSnapshots(await pageSnapshots(page), native.snapshots);

    await page.evaluate("document.getElementById('copy-link').click()");
    const link = await page.until("document.getElementById('link').value", kTestClockMs);
    assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/\?ticks=0&speed=max&snapshots=1#credits=[\w-]+$/);
    assert.equal(await page.evaluate("location.href"), link);
    await closeTab(page);

    const shared = await openOnVirtualTime(link.slice(site.url.length));
    const state = await pageState(shared);
    assert.equal(state.state, "ended");
    assert.equal(state.message, "");
    assertSameSnapshots(await pageSnapshots(shared), native.snapshots);
    await closeTab(shared);
  });

  test("a damaged or oversized link says so and plays the shipped credits", kCase, async () => {
    const fragment = (bytes) => "#credits=" + deflateSync(bytes).toString("base64url");
    const good = fragment(Buffer.from("Alice\r\nBob\r\n"));
    const cases = [
      { what: "cut short", fragment: good.slice(0, -3), problem: /^The link's credits are damaged/ },
      { what: "changed", fragment: good.slice(0, 14) + (good[14] === "A" ? "B" : "A") + good.slice(15), problem: /^The link's credits are damaged/ },
      { what: "not base64", fragment: "#credits=%%%", problem: /^The link's credits are damaged/ },
      { what: "over 64 KiB", fragment: fragment(Buffer.from("Alice\r\n".repeat(10_000))), problem: /^The link's credits are larger than 64 KiB/ },
    ];
    const shipped = nativeSnapshots(0, shippedCredits, "max");
    for (const c of cases) {
      const page = await openOnVirtualTime("?ticks=0&speed=max&snapshots=1" + c.fragment);
      const state = await pageState(page);
      assert.equal(state.state, "ended", c.what);
      assert.match(state.message, c.problem, c.what);
      assert.match(state.message, /the shipped credits play instead\.$/, c.what);
      assertSameSnapshots(await pageSnapshots(page), shipped.snapshots);
      await closeTab(page);
    }
  });

  test("a chosen LF and UTF-8 file plays byte for byte; converted, it is CR LF code page 437 and plays as natively", kCase, async () => {
    const raw = Buffer.from("Zoë\nAlice\n", "utf8");
    const rawFile = join(creditsFolder(raw), "surpri~1.txt");
    const page = await openOnVirtualTime("?ticks=0&speed=max&snapshots=1");
    await chooseFile(page, join(creditsFolder(Buffer.from("Alice\r\n")), "surpri~1.txt"));
    await advanceVirtualTime(page, kShowBudgetMs);
    assert.equal(await page.evaluate("document.getElementById('offer').hidden"), true, "a CR LF ASCII file needs nothing");

    await chooseFile(page, rawFile);
    await advanceVirtualTime(page, kShowBudgetMs);
    assertSameSnapshots(await pageSnapshots(page), nativeSnapshots(0, dirname(rawFile), "max").snapshots);
    assert.equal(await page.evaluate("document.getElementById('offer').hidden"), false);
    assert.match(await page.evaluate("document.getElementById('offer-text').textContent"), /has LF line ends and UTF-8 text/);

    await page.evaluate("document.getElementById('convert').click()");
    await advanceVirtualTime(page, kShowBudgetMs);
    const converted = Buffer.from("Zo\x89\r\nAlice\r\n", "latin1");
    assert.deepEqual(Buffer.from(await page.evaluate("Array.from(Module.outroPage.visitorFile())")), converted);
    assertSameSnapshots(await pageSnapshots(page), nativeSnapshots(0, creditsFolder(converted), "max").snapshots);
    await closeTab(page);
  });
});

describe("keyboard", () => {
  test("Tab reaches every control with a visible focus, and every control works from the keyboard", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const focused = () => page.evaluate(`(() => { const e = document.activeElement;
      return { id: e.id || e.tagName.toLowerCase(), visible: e.matches(":focus-visible") && getComputedStyle(e).outlineStyle !== "none" }; })()`);
    const tab = () => press(page, "Tab", "Tab", 9);
    const enter = () => press(page, "Enter", "Enter", 13, { text: "\r" });
    const reached = new Set();
    for (let step = 0; step < 40; ++step) {
      await tab();
      const now = await focused();
      if (now.id === "body") continue;  // past the last control, before the first again
      assert.ok(now.visible, `no visible focus on ${now.id}`);
      if (now.id === "summary" && !reached.has("summary")) await enter();  // opens "Make your own credits"
      reached.add(now.id);
    }
    // Every control shown (a wide window has no "More", which gathers controls on a phone).
    const controls = await page.evaluate(`Array.from(document.querySelectorAll("#controls button, #own summary, #own textarea, #own button"))
      .filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.tagName.toLowerCase())`);
    assert.deepEqual(controls.filter((id) => !reached.has(id)), []);

    const focus = async (id) => {
      for (let step = 0; step < 40 && (await focused()).id !== id; ++step) await tab();
      assert.equal((await focused()).id, id);
    };
    await focus("pause");
    await enter();
    assert.equal((await pageState(page)).paused, "true");
    await press(page, " ", "Space", 32, { text: " " });  // Space on a button is the button's
    assert.equal((await pageState(page)).paused, "false");

    await page.send("Page.setInterceptFileChooserDialog", { enabled: true });
    const chooser = page.waitFor("Page.fileChooserOpened");
    await focus("choose-file");
    await enter();
    await chooser;

    await page.evaluate("document.activeElement.blur()");
    await press(page, "f", "KeyF", 70, { text: "f" });
    await page.until("document.fullscreenElement?.id === 'stage'", kTestClockMs);
    await press(page, "f", "KeyF", 70, { text: "f" });
    await page.until("document.fullscreenElement === null", kTestClockMs);

    await focus("break");
    await enter();
    await page.until("document.body.dataset.state === 'ended'", kTestClockMs);
    await focus("play-again");
    await enter();
    await page.until("document.body.dataset.state === 'playing' && document.body.dataset.plays === '2'", kTestClockMs);
    await closeTab(page);
  });
});

describe("pictures and recordings", () => {
  test("what reaches the screen is the native final screen, sharp, its cursor blinking", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&speed=max");
    // 1440 wide: the text screen's columns twice over, its rows 2.7 times.
    await page.send("Emulation.setDeviceMetricsOverride", { width: 1440, height: 1300, deviceScaleFactor: 1, mobile: false });
    await page.until("document.body.dataset.state === 'ended'", kTestClockMs);
    const native = nativeSnapshots(0, shippedCredits, "max");
    const final = indexedToRgb(readIndexedPng(readFileSync(join(native.folder, "final.png"))));
    let box;
    const screenshot = async () => readRgbPng(Buffer.from((await page.send("Page.captureScreenshot",
      { format: "png", clip: { ...box, scale: 1 } })).data, "base64"));
    // The screen at the canvas's box, against the final screen's area means there (computed here).
    const shownAt = async (width, height) => {
      await page.until(`(() => { const canvas = document.getElementById("screen");
        return canvas.width === ${width} && Math.round(canvas.getBoundingClientRect().width) === ${width}; })()`, 10_000);
      box = await page.evaluate(`(() => { const { x, y, width, height } = document.getElementById("screen").getBoundingClientRect();
        return { x, y, width, height }; })()`);
      const shot = await screenshot();
      assert.deepEqual([shot.width, shot.height], [width, height]);
      const expected = scaleAreaMean(final, width, height);
      let differing = 0;
      for (let i = 0; i < shot.rgb.length; i += 3) if (shot.rgb.compare(expected, i, i + 3, i, i + 3) !== 0) ++differing;
      // Only the cursor's cell may differ: in its other blink phase.
      assert.ok(differing <= Math.ceil((9 * width) / 720 + 1) * Math.ceil((16 * height) / 400 + 1),
                `${width}x${height}: ${differing} pixels differ from the native picture's area means`);
      return shot;
    };
    const first = await shownAt(1440, 1080);
    // The cursor's next blink phase reaches the screen: only its cell changes.
    let next = first;
    for (const until = Date.now() + 10_000; next.rgb.equals(first.rgb) && Date.now() < until;) next = await screenshot();
    const changed = [];
    for (let i = 0; i < first.rgb.length; i += 3) {
      if (next.rgb.compare(first.rgb, i, i + 3, i, i + 3) !== 0) changed.push([(i / 3) % first.width, Math.floor(i / 3 / first.width)]);
    }
    assert.ok(changed.length > 0, "the cursor did not blink on the screen within 10 s");
    const span = (values) => Math.max(...values) - Math.min(...values) + 1;
    assert.ok(span(changed.map(([cx]) => cx)) <= 9 * 2 && span(changed.map(([, cy]) => cy)) <= Math.ceil(16 * 2.7) + 1,
              `the blink changed more than one cell: ${JSON.stringify(changed.slice(0, 4))}`);
    // A smaller window: 1024x768, the text screen's columns 1.42 times, its rows 1.92 times.
    await page.send("Emulation.setDeviceMetricsOverride", { width: 1024, height: 1000, deviceScaleFactor: 1, mobile: false });
    await shownAt(1024, 768);
    await closeTab(page);
  });

  test("Save picture writes the current picture at native size as outro-YYYYMMDD-HHMMSS.png", kCase, async () => {
    const page = await openOnVirtualTime("?ticks=0&speed=max&snapshots=1");
    const final = (await pageSnapshots(page)).at(-1);
    const download = await nextDownload();
    await page.send("Emulation.setVirtualTimePolicy", { policy: "advance" });  // the picture is coded on the page's time
    await page.evaluate("document.getElementById('save-picture').click()");
    const file = await download.done;
    assert.match(file, /\/outro-\d{8}-\d{6}\.png$/);
    const saved = readRgbPng(readFileSync(file));
    const native = nativeSnapshots(0, shippedCredits, "max").snapshots.find((s) => s.name === "final");
    assert.deepEqual([saved.width, saved.height], [native.width, native.height]);
    assert.equal(final.name, native.name);
    // The final screen as the native snapshot has it, but for the cursor's cell in its blink phase.
    const out = mkdtempSync(join(scratch, "native-"));
    spawnSync(outro, [], { cwd: shippedCredits, env: { ...process.env, OUTRO_DISPLAY: "offscreen", OUTRO_START_TICKS: "0", OUTRO_SPEED: "max", OUTRO_SNAPSHOTS: out } });
    const expected = indexedToRgb(readIndexedPng(readFileSync(join(out, `${native.name}.png`))));
    const differing = [];
    for (let i = 0; i < saved.width * saved.height; ++i) {
      if (saved.rgb.compare(expected.rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) differing.push([i % saved.width, Math.floor(i / saved.width)]);
    }
    const xs = differing.map(([x]) => x);
    const ys = differing.map(([, y]) => y);
    assert.ok(differing.length === 0 || (Math.max(...xs) - Math.min(...xs) < 9 && Math.max(...ys) - Math.min(...ys) < 16),
              `${differing.length} pixels differ beyond one character cell`);
    await closeTab(page);
  });

  test("Record a play saves the whole play as WebM: its length (in the file too), and frames as the native pictures", { timeout: 600_000 }, async () => {
    const page = await browser.open(site.url + "?ticks=0&snapshots=1");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const download = await nextDownload();
    await page.evaluate("document.getElementById('record').click()");
    await page.until("document.body.dataset.plays === '2' && document.body.dataset.recording", kTestClockMs);
    await page.until("document.body.dataset.state === 'ended' && document.body.dataset.recorded", kTestClockMs);
    const file = await download.done;
    assert.match(file, /\/outro-\d{8}-\d{6}\.webm$/);
    const state = await pageState(page);
    const times = await snapshotTimes(page);
    const names = (await pageSnapshots(page)).map((snapshot) => snapshot.name);
    await closeTab(page);

    // The length: the last frame's end.
    const probe = spawnSync("ffprobe", ["-v", "error", "-select_streams", "v", "-show_entries", "frame=best_effort_timestamp_time,pkt_duration_time",
                                        "-of", "csv=p=0", file], { encoding: "utf8" });
    assert.equal(probe.status, 0, probe.stderr);
    const frames = probe.stdout.trim().split("\n").map((line) => line.split(",").map(Number));
    const lengthS = Math.max(...frames.map(([at]) => at));
    assert.ok(Math.abs(lengthS - Number(state.showMs) / 1000) <= 0.5, `video ${lengthS} s, show ${state.showMs} ms`);
    // And the file says so: its Duration, which players show.
    const duration = spawnSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file], { encoding: "utf8" });
    assert.ok(Math.abs(Number(duration.stdout) - lengthS) <= 0.1, `Duration ${duration.stdout.trim()}, last frame at ${lengthS} s`);

    // Pictures of pauses that last at least a second are in the video as the native snapshots of
    // them, scaled nearest-neighbour to the video's 640x480: the frame nearest to the snapshot
    // within 1 s of its moment (the recorder's clock may drift a little from the page's) differs
    // from it only by the video's own coding.
    const out = mkdtempSync(join(scratch, "native-"));
    spawnSync(outro, [], { cwd: shippedCredits, env: { ...process.env, OUTRO_DISPLAY: "offscreen", OUTRO_START_TICKS: "0", OUTRO_SNAPSHOTS: out } });
    const kFrameBytes = 640 * 480 * 3;
    let compared = 0;
    for (let i = 0; i + 1 < names.length; ++i) {
      if (times[i + 1] - times[i] < 1000) continue;
      const fromS = Math.max(0, times[i] / 1000 - 1);
      const decoded = spawnSync("ffmpeg", ["-v", "error", "-ss", fromS.toFixed(3), "-t", "2", "-i", file, "-vsync", "passthrough",
                                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                { maxBuffer: 512 << 20 });
      assert.equal(decoded.status, 0, String(decoded.stderr));
      const native = scaleNearest(indexedToRgb(readIndexedPng(readFileSync(join(out, `${names[i]}.png`)))), 640, 480);
      let nearest = Infinity;
      for (let at = 0; at + kFrameBytes <= decoded.stdout.length; at += kFrameBytes) {
        nearest = Math.min(nearest, meanDifference(decoded.stdout.subarray(at, at + kFrameBytes), native));
      }
      assert.ok(nearest < 6, `${names[i]} near ${times[i] / 1000} s: mean difference ${nearest.toFixed(2)}`);
      ++compared;
    }
    assert.ok(compared >= 3, `only ${compared} frames compared`);
  });
});

describe("a page that behaves", () => {
  test("with reduced motion a notice comes first, and the show starts on a click", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&speed=max", async (tab) => {
      await tab.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
      await tab.send("Emulation.setVirtualTimePolicy", { policy: "pause" });
    });
    await advanceVirtualTime(page, 5000);
    assert.equal(await page.evaluate("document.getElementById('notice').hidden"), false);
    const waiting = await pageState(page);
    assert.equal(waiting.state, "waiting");
    assert.equal(waiting.firstPictureMs, undefined);
    await page.evaluate("document.getElementById('start').click()");
    await advanceVirtualTime(page, kShowBudgetMs);
    assert.equal((await pageState(page)).state, "ended");
    await closeTab(page);
  });

  test("?embed=1 shows the picture alone with one small control", kCase, async () => {
    const page = await openOnVirtualTime("?ticks=0&speed=max&embed=1", 3000);
    const shown = (selector) => page.evaluate(`getComputedStyle(document.querySelector("${selector}")).display !== "none"`);
    assert.equal(await shown("#controls"), false);
    assert.equal(await shown("#own"), false);
    assert.equal(await shown("#embed-control"), true);
    await page.evaluate("document.getElementById('embed-control').click()");
    assert.equal((await pageState(page)).paused, "true");
    await page.evaluate("document.getElementById('embed-control').click()");
    await advanceVirtualTime(page, kShowBudgetMs);
    assert.equal(await page.evaluate("document.getElementById('embed-control').textContent"), "Play again");
    await page.evaluate("document.getElementById('embed-control').click()");
    await page.until("document.body.dataset.plays === '2'", kTestClockMs);
    await closeTab(page);
  });

  test("a touch screen gets no drop hint", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0", (tab) => tab.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 }));
    await page.parsed;
    assert.equal(await page.evaluate("getComputedStyle(document.getElementById('drop-hint')).display"), "none");
    await closeTab(page);
  });

  test("without JavaScript, or without outro.js or outro.wasm, the page says so plainly", kCase, async () => {
    const noScript = await browser.open(site.url, (tab) => tab.send("Emulation.setScriptExecutionDisabled", { value: true }));
    await noScript.parsed;
    assert.match(await noScript.evaluate("document.body.innerText"), /The show is drawn by JavaScript and WebAssembly/);
    assert.equal(await noScript.evaluate("getComputedStyle(document.getElementById('controls')).display"), "none");
    await closeTab(noScript);

    for (const missing of ["outro.js", "outro.wasm"]) {
      const folder = mkdtempSync(join(scratch, "site-"));
      for (const file of kSiteFiles.filter((name) => name !== missing)) writeFileSync(join(folder, file), readFileSync(join(siteDir, file)));
      const incomplete = await serveFolder(folder);
      const page = await browser.open(incomplete.url);
      await page.until("document.body.dataset.state === 'failed'", kTestClockMs);
      assert.equal(await page.evaluate("document.getElementById('fatal').hidden"), false);
      assert.match(await page.evaluate("document.getElementById('fatal-text').textContent"),
                   new RegExp(`^The show's program \\(${missing.replace(".", "\\.")}\\) could not be loaded`));
      await closeTab(page);
      await incomplete.close();
    }
  });

  test("a fault of the page shows a plain message and a reload button that starts it afresh", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    await page.evaluate("setTimeout(() => { throw new Error('a test fault'); })");
    await page.until("document.body.dataset.state === 'failed'", kTestClockMs);
    assert.match(await page.evaluate("document.getElementById('fatal-text').textContent"), /^The page stopped: .*a test fault/);
    const loaded = page.waitFor("Page.domContentEventFired");
    await page.evaluate("document.getElementById('reload').click()");
    await loaded;
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    await closeTab(page);
  });
});

describe("keys", () => {
  // Ctrl with Pause/Break or Scroll Lock, as a keyboard reports them.
  const breakKeys = [
    { key: "Pause", code: "Pause", windowsVirtualKeyCode: 19 },
    { key: "ScrollLock", code: "ScrollLock", windowsVirtualKeyCode: 145 },
  ];
  for (const breakKey of breakKeys) {
    test(`Ctrl+${breakKey.code} during the detuning bar ends the show at its next text`, kCase, async () => {
      const page = await browser.open(site.url + "?ticks=0&snapshots=1");
      await page.until("document.querySelector('#snapshots li[data-name=\"detuning-pause-03\"]')", kTestClockMs);
      for (const type of ["rawKeyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, modifiers: 2, ...breakKey });
      }
      await page.until("document.body.dataset.state === 'ended'", kTestClockMs);
      const state = await pageState(page);
      assert.equal(state.exitStatus, "0");
      assert.ok(Number(state.showMs) < 6000, `the show went on for ${state.showMs} ms`);
      const final = (await pageSnapshots(page)).at(-1);
      assert.equal(final.name, "final");
      // Title and bar stay (a solid block, if the break came while it flashed); "Ready to go..." never came.
      assert.match(final.text, /^.+\nDetuning your soundcard for optimal performance\.\.\.\n[▒█]{10}\n/);
      assert.doesNotMatch(final.text, /Ready to go/);
      await closeTab(page);
    });
  }
});

describe("pause", () => {
  test("Space, the button and a hidden tab stop the clock; the show then plays on with its pictures and schedule", kCase, async () => {
    const expected = nativeSnapshots(0, shippedCredits);
    const page = await openOnVirtualTime("?ticks=0&snapshots=1", 2000);
    const shown = async () => (await pageSnapshots(page)).length;
    const clock = () => page.evaluate("Module.outroPage.clockMs()");
    const holds = async (what) => {
      const [before, clockBefore] = [await shown(), await clock()];
      await advanceVirtualTime(page, 10_000);
      assert.equal(await shown(), before, `${what}: the show went on`);
      assert.equal(await clock(), clockBefore, `${what}: the show's clock went on`);
      assert.equal((await pageState(page)).state, "playing", what);
    };
    const space = async () => {
      for (const type of ["rawKeyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, key: " ", code: "Space", windowsVirtualKeyCode: 32 });
      }
    };

    await space();
    assert.equal((await pageState(page)).paused, "true");
    await holds("paused by Space");
    await space();
    await advanceVirtualTime(page, 3000);
    await page.evaluate("document.getElementById('pause').click()");
    await holds("paused by the button");
    await page.evaluate("document.getElementById('pause').click()");
    await advanceVirtualTime(page, 3000);

    // Another tab in front hides this one; bringing it back resumes the show.
    const other = await browser.open("about:blank");
    assert.equal(await page.evaluate("document.visibilityState"), "hidden");
    await holds("hidden");
    await closeTab(other);
    await page.send("Page.bringToFront");
    assert.equal((await pageState(page)).paused, "false");

    await advanceVirtualTime(page, kShowBudgetMs);
    const state = await pageState(page);
    assert.equal(state.state, "ended", JSON.stringify(state));
    assertSameSnapshots(await pageSnapshots(page), expected.snapshots);
    // The machine's schedule is the paced one; the page's clock ran on 30 s longer.
    assert.equal(Number(state.emulatedMs), await pacedLength(), JSON.stringify(state));
    assert.ok(Math.abs(Number(state.showMs) - Number(state.emulatedMs) - 30_000) < 20, JSON.stringify(state));
    await closeTab(page);
  });
});

describe("URL settings", () => {
  test("?speed=max draws at once: the spiral's build-up takes no time", kCase, async () => {
    const page = await openOnVirtualTime("?ticks=0&speed=max");
    const state = await pageState(page);
    assert.equal(state.state, "ended");
    assert.ok(Number(state.emulatedMs) < (await pacedLength()) - 3000, JSON.stringify(state));
    await closeTab(page);
  });

  for (const query of ["crt=1", "look=crt", "crt=0&look=crt"]) test(`?${query} plays with the monitor look: the one program, the picture at the canvas's device pixels, the button pressed`, kCase, async () => {
    const page = await openOnVirtualTime(`?ticks=655360&speed=max&${query}`);
    assert.equal((await pageState(page)).state, "ended");
    const look = await page.evaluate(`(() => {
      const screen = document.getElementById("screen");
      return {
        program: performance.getEntriesByType("resource").map((r) => new URL(r.name).pathname).filter((p) => /outro/.test(p)).sort().join(" "),
        width: screen.width,
        height: screen.height,
        device: Math.round(screen.getBoundingClientRect().width * (window.devicePixelRatio || 1)),
        pressed: document.getElementById("crt").getAttribute("aria-pressed"),
      };
    })()`);
    assert.equal(look.program, "/outro.js /outro.wasm", JSON.stringify(look));
    assert.equal(look.pressed, "true");
    assert.equal(look.width, Math.min(look.device, 1600), JSON.stringify(look));
    assert.ok(Math.abs(look.width * 3 - look.height * 4) <= 4, JSON.stringify(look));
    await closeTab(page);
  });

  test("?monitor=mono: every snapshot equals the native one with OUTRO_MONITOR=mono, its palettes grey", kCase, async () => {
    const expected = nativeSnapshots(655360, shippedCredits, "max", "mono");
    assert.equal(expected.status, 0);
    const page = await openOnVirtualTime("?ticks=655360&speed=max&snapshots=1&monitor=mono");
    assert.equal((await pageState(page)).state, "ended");
    assertSameSnapshots(await pageSnapshots(page), expected.snapshots);
    for (const { name, palette } of expected.snapshots) {
      for (let i = 0; i < palette.length; i += 6) {
        assert.ok(palette.slice(i, i + 2) === palette.slice(i + 2, i + 4) && palette.slice(i + 2, i + 4) === palette.slice(i + 4, i + 6),
                  `${name}: palette entry ${i / 6} is not grey`);
      }
    }
    await closeTab(page);
  });

  const bad = [
    { query: "?ticks=1573040", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "1573040"' },
    { query: "?ticks=-1", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "-1"' },
    { query: "?ticks=0%00", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "0\\x00"' },
    // Bytes that are no UTF-8 as the native program shows them; UTF-8 as its characters.
    { query: "?ticks=%FF%FE", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "\\xff\\xfe"' },
    { query: "?ticks=%C3%A9+1", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "\u00e9 1"' },
    { query: "?speed=0", message: 'the URL\'s speed must be pixel stores per second (a whole number from 1 to 18446744073709551615) or max, not "0"' },
    { query: "?speed=fast", message: 'the URL\'s speed must be pixel stores per second (a whole number from 1 to 18446744073709551615) or max, not "fast"' },
    { query: "?loop=yes", message: 'the URL\'s loop must be 0 or 1, not "yes"' },
    { query: "?crt=on", message: 'the URL\'s crt must be 0 or 1, not "on"' },
    { query: "?monitor=green", message: 'the URL\'s monitor must be colour or mono, not "green"' },
    { query: "?look=shiny", message: 'the URL\'s look must be sharp or crt, not "shiny"' },
    { query: "?scale=smooth", message: 'the URL\'s scale must be fit, integer or nearest, not "smooth"' },
  ];
  for (const c of bad) {
    test(`${c.query} is refused with a message and no show`, kCase, async () => {
      const page = await browser.open(site.url + c.query);
      await page.until("document.body.dataset.state === 'stopped'", kTestClockMs);
      const state = await pageState(page);
      assert.equal(state.message, c.message);
      assert.equal(state.firstPictureMs, undefined);
      await closeTab(page);
    });
  }
});

// The tick count where the loop's pause after a show of `lengthMs` from `startTicks` ends: the
// first timer tick at least 10 s after the show's end (1193180 timer cycles a second, 65536 a tick).
function tickAfterPause(startTicks, lengthMs) {
  const endNs = BigInt(Math.round(lengthMs * 1e6)) + 10_000_000_000n;
  const cycles = BigInt(startTicks) * 65536n + ((endNs - 1n) * 59659n) / 50_000_000n;
  return Number((cycles / 65536n + 1n) % 1573040n);
}

describe("?loop=1", () => {
  test("the second play, after 10 s of the final screen, equals the native show from the tick it starts at", kCase, async () => {
    const ticks = 1573000;  // the second play starts after midnight's wrap
    // Virtual time in steps of 1 s, until the first play has ended and its pause runs.
    let elapsedMs = 10_000;
    const page = await openOnVirtualTime(`?ticks=${ticks}&speed=max&loop=1&snapshots=1`, elapsedMs);
    while ((await pageState(page)).state !== "ended" && elapsedMs < kShowBudgetMs) {
      await advanceVirtualTime(page, 1000);
      elapsedMs += 1000;
    }
    const first = await pageState(page);
    assert.equal(first.state, "ended", JSON.stringify(first));
    assert.equal(first.plays, "1");
    assert.equal(await page.evaluate("document.getElementById('play-again').hidden"), false);
    // The second play ends about as long after its start as the first did; its pause follows.
    await advanceVirtualTime(page, 2 * Number(first.emulatedMs) + 10_000 + 3_000 - elapsedMs);
    const second = await pageState(page);
    assert.equal(second.state, "ended", JSON.stringify(second));
    assert.equal(second.plays, "2");
    const expected = nativeSnapshots(tickAfterPause(ticks, Number(first.emulatedMs)), shippedCredits, "max");
    assert.equal(expected.status, 0);
    assertSameSnapshots(await pageSnapshots(page), expected.snapshots);
    await closeTab(page);
  });
});

describe("the page", () => {
  test("the picture is 4:3 with sharp pixels, as large as fits and centred, in wide and tall windows", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    for (const [width, height] of [[1200, 600], [600, 1000]]) {
      await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false });
      // The resized box has the picture drawn at its device pixels with the next change.
      await page.until(`(() => { const canvas = document.getElementById("screen");
        return canvas.width === Math.round(canvas.getBoundingClientRect().width); })()`, 10_000);
      const box = await page.evaluate(`(() => {
        const canvas = document.getElementById("screen");
        const picture = canvas.getBoundingClientRect();
        const stage = document.getElementById("stage").getBoundingClientRect();
        return { native: [canvas.width, canvas.height], rendering: getComputedStyle(canvas).imageRendering,
                 picture: [picture.x - stage.x, picture.y - stage.y, picture.width, picture.height],
                 stage: [stage.width, stage.height] };
      })()`);
      const [x, y, w, h] = box.picture;
      const [stageWidth, stageHeight] = box.stage;
      const where = `${width}x${height}: ${JSON.stringify(box)}`;
      // The text screen drawn at the canvas's device pixels (no whole multiple of it).
      assert.deepEqual(box.native, [Math.round(box.picture[2]), Math.round(box.picture[3])], where);
      assert.equal(box.rendering, "pixelated", where);
      assert.ok(Math.abs(w / h - 4 / 3) < 0.01, where);
      assert.ok(Math.abs(Math.min(stageWidth, stageHeight * 4 / 3) - w) < 1, where);  // as large as fits
      assert.ok(Math.abs(x - (stageWidth - w) / 2) < 1 && Math.abs(y - (stageHeight - h) / 2) < 1, where);
    }
    await closeTab(page);
  });

  test("a double-click, F11 and the button each toggle full screen", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const click = async (selector, clickCount) => {
      const { x, y } = await page.evaluate(`(() => { const r = document.querySelector("${selector}").getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
      for (let count = 1; count <= clickCount; ++count) {
        for (const type of ["mousePressed", "mouseReleased"]) {
          await page.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: count });
        }
      }
    };
    const f11 = async () => {
      for (const type of ["rawKeyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, key: "F11", code: "F11", windowsVirtualKeyCode: 122 });
      }
    };
    const fullScreen = "document.fullscreenElement?.id === 'stage'";
    const windowed = "document.fullscreenElement === null";
    await click("#stage", 2);
    await page.until(fullScreen, kTestClockMs);
    await f11();
    await page.until(windowed, kTestClockMs);
    await f11();
    await page.until(fullScreen, kTestClockMs);
    await click("#stage", 2);
    await page.until(windowed, kTestClockMs);
    await click("#full-screen", 1);
    await page.until(fullScreen, kTestClockMs);
    await closeTab(page);
  });

  test("opened from a file, it says that it must be served over HTTP", kCase, async () => {
    const page = await browser.open(`file://${resolve(siteDir)}/index.html`);
    assert.match((await pageState(page)).message, /^This page must be served over HTTP to run/);
    await closeTab(page);
  });

  test("everything the page loads weighs at most 100 KB gzipped", kCase, () => {
    const gzipped = kSiteFiles.reduce(
      (sum, file) => sum + gzipSync(readFileSync(join(siteDir, file)), { level: 9 }).length, 0);
    assert.ok(gzipped <= 100_000, `${gzipped} bytes gzipped`);
  });

  test("holds only files of its own folder and fetches nothing from elsewhere", kCase, async () => {
    const requests = [];
    const page = await browser.open(site.url + "?ticks=0", async (tab) => {
      await tab.send("Network.enable");
      tab.connection.listeners.add((message) => {
        if (message.method === "Network.requestWillBeSent" && message.sessionId === tab.sessionId) {
          requests.push(message.params.request.url);
        }
      });
    });
    await page.parsed;
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const local = requests.filter((url) => url.startsWith(site.url));
    assert.deepEqual(requests, local);
    // Every file but the icon and the manifest (fetched when the browser wants them) and the
    // service worker (fetched by the browser for itself) is fetched.
    const files = new Set(["/", ...kSiteFiles.filter((file) => file !== "index.html").map((file) => `/${file}`)]);
    const fetched = new Set(local.map((url) => new URL(url).pathname));
    assert.deepEqual([...fetched].filter((path) => !files.has(path)), []);
    assert.deepEqual([...files].filter((path) => !["/icon.png", "/sw.js", "/manifest.webmanifest"].includes(path) && !fetched.has(path)), []);
    await closeTab(page);
  });

  test("one show on the real clock lasts its paced length within 0.5 s", kCase, async () => {
    const paced = await pacedLength();
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.state === 'ended'", kTestClockMs);
    const state = await pageState(page);
    assert.equal(state.exitStatus, "0");
    assert.ok(Math.abs(Number(state.showMs) - paced) <= 500, `the show took ${state.showMs} ms, paced ${paced} ms`);
    // The machine went through the paced schedule itself, not a stretched one.
    assert.ok(Math.abs(Number(state.emulatedMs) - paced) <= 1, JSON.stringify(state));
    await closeTab(page);
  });
});
