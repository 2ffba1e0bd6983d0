// The page in headless Chromium against the native program: whole shows on virtual time snapshot
// for snapshot, bad credits files, Ctrl+Break, the URL settings, the loop and one show on the real
// clock.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { Browser } from "./browser.mjs";
import { readIndexedPng } from "./png.mjs";
import { serveFolder } from "./site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const nativeDir = process.env.OUTRO_BUILD_DIR || join(root, "build");
const outro = join(nativeDir, "outro");
const shippedCredits = join(root, "data");

// Everything the page loads.
const kSiteFiles = ["index.html", "page.js", "credits.js", "icon.png", "outro.js", "outro.wasm"];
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
function nativeSnapshots(startTicks, creditsDir, speed = undefined) {
  const out = mkdtempSync(join(scratch, "native-"));
  const env = { ...process.env, OUTRO_DISPLAY: "offscreen", OUTRO_START_TICKS: String(startTicks), OUTRO_SNAPSHOTS: out };
  if (speed) env.OUTRO_SPEED = speed;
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
  return { status: run.status, stderr: run.stderr, snapshots };
}

// The page's list of snapshot moments of its latest play.
const pageSnapshots = (page) => page.evaluate(`Array.from(document.querySelectorAll("#snapshots li"), (item) => ({
  name: item.dataset.name, width: Number(item.dataset.width), height: Number(item.dataset.height),
  palette: item.dataset.palette, sha256: item.dataset.sha256, text: item.textContent }))`);

const pageState = (page) => page.evaluate("({ ...document.body.dataset, message: document.getElementById('message').value })");

function assertSameSnapshots(actual, expected) {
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
    const choose = (file) => page.send("DOM.setFileInputFiles", { nodeId, files: [file] });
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
      assert.equal(state.message, nativeLine.replace(' in .)', " in /visitor)"), c.name);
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

describe("keys", () => {
  // Ctrl with Pause/Break or Scroll Lock, as a keyboard reports them.
  const breakKeys = [
    { key: "Pause", code: "Pause", windowsVirtualKeyCode: 19 },
    { key: "ScrollLock", code: "ScrollLock", windowsVirtualKeyCode: 145 },
  ];
  for (const breakKey of breakKeys) {
    test(`Ctrl+${breakKey.code} during the detuning bar ends the show at its next text`, kCase, async () => {
      const page = await browser.open(site.url + "?ticks=0&snapshots=1");
      await page.until("document.querySelector('#snapshots li[data-name=\"0003-detuning-pause\"]')", kTestClockMs);
      for (const type of ["rawKeyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, modifiers: 2, ...breakKey });
      }
      await page.until("document.body.dataset.state === 'ended'", kTestClockMs);
      const state = await pageState(page);
      assert.equal(state.exitStatus, "0");
      assert.ok(Number(state.showMs) < 6000, `the show went on for ${state.showMs} ms`);
      const final = (await pageSnapshots(page)).at(-1);
      assert.equal(final.name.endsWith("-final"), true);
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

  const bad = [
    { query: "?ticks=1573040", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "1573040"' },
    { query: "?ticks=-1", message: 'the URL\'s ticks must be a tick count from 0 to 1573039, not "-1"' },
    { query: "?speed=0", message: 'the URL\'s speed must be pixel stores per second (a positive whole number) or max, not "0"' },
    { query: "?speed=fast", message: 'the URL\'s speed must be pixel stores per second (a positive whole number) or max, not "fast"' },
    { query: "?loop=yes", message: 'the URL\'s loop must be 0 or 1, not "yes"' },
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
      assert.deepEqual(box.native, [720, 400], where);  // the text screen at its own size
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
    // Headless Chromium fetches no icon; everything else is fetched.
    const files = new Set(["/", ...kSiteFiles.filter((file) => file !== "index.html").map((file) => `/${file}`)]);
    const fetched = new Set(local.map((url) => new URL(url).pathname));
    assert.deepEqual([...fetched].filter((path) => !files.has(path)), []);
    assert.deepEqual([...files].filter((path) => path !== "/icon.png" && !fetched.has(path)), []);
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
