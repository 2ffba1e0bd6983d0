// The page as visitors use it, in headless Chromium: the look switched live, credits never lost, a
// phone, landmarks (axe-core), steady controls, recordings' length, dropped files, links, offline
// after one visit, an app to install, and the page in one file from the disk.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

import { oneFile, serviceWorker, shipped } from "../../frontends/web/finish_site.mjs";
import { Browser } from "./browser.mjs";
import { readIndexedPng } from "./png.mjs";
import { serveFolder } from "./site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = process.env.OUTRO_WEB_SITE || join(root, "build-web/site");
const oneFilePage = join(dirname(siteDir), "outro.html");
const nativeDir = process.env.OUTRO_BUILD_DIR || join(root, "build");
const outro = join(nativeDir, "outro");
const axePath = join(root, "tests/web/node_modules/axe-core/axe.min.js");
const kTestClockMs = 120_000;
const kCase = { timeout: 300_000 };

let site;
let browser;
const scratch = mkdtempSync(join(tmpdir(), "outro-visit-test-"));

before(async () => {
  assert.ok(existsSync(join(siteDir, "sw.js")), `the page is missing in ${siteDir}: run scripts/build/build-web.sh`);
  assert.ok(existsSync(axePath), "axe-core is missing: npm ci --prefix tests/web");
  site = await serveFolder(siteDir);
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const closeTab = (page) => page.send("Page.close");
const state = (page) => page.evaluate("({ ...document.body.dataset, message: document.getElementById('message').value })");
const click = (page, id) => page.evaluate(`document.getElementById("${id}").click()`);

// Opens `query` on virtual time, paused until advanced.
async function openPaused(url) {
  return browser.open(url, (tab) => tab.send("Emulation.setVirtualTimePolicy", { policy: "pause" }));
}

async function advance(page, budgetMs) {
  const expired = page.waitFor("Emulation.virtualTimeBudgetExpired");
  await page.send("Emulation.setVirtualTimePolicy", { policy: "pauseIfNetworkFetchesPending", budget: budgetMs });
  await expired;
}

// The native off-screen run's snapshots from `creditsDir`: each name with the SHA-256 of its
// palette indices, in the order of the names (as pageSnapshots gives the page's).
function nativeSnapshots(startTicks, creditsDir) {
  const out = mkdtempSync(join(scratch, "native-"));
  const run = spawnSync(outro, [], { cwd: creditsDir, env: { ...process.env, OUTRO_DISPLAY: "offscreen",
    OUTRO_START_TICKS: String(startTicks), OUTRO_SPEED: "max", OUTRO_SNAPSHOTS: out } });
  assert.equal(run.status, 0, String(run.stderr));
  return readdirSync(out).filter((name) => name.endsWith(".png")).sort().map((name) =>
    `${name.slice(0, -4)} ${createHash("sha256").update(readIndexedPng(readFileSync(join(out, name))).pixels).digest("hex")}`);
}
const pageSnapshots = async (page) => (await page.evaluate(`Array.from(document.querySelectorAll("#snapshots li"),
  (item) => item.dataset.name + " " + item.dataset.sha256)`)).sort();

async function chooseFile(page, file) {
  const { root: documentRoot } = await page.send("DOM.getDocument");
  const { nodeId } = await page.send("DOM.querySelector", { nodeId: documentRoot.nodeId, selector: "#credits-file" });
  await page.send("DOM.setFileInputFiles", { nodeId, files: [file] });
}

function scratchFile(name, bytes) {
  const path = join(mkdtempSync(join(scratch, "file-")), name);
  writeFileSync(path, bytes);
  return path;
}

describe("the monitor look", () => {
  test("a plain visit loads one program; the button switches the look live: the show goes on, nothing is lost", kCase, async () => {
    // The sharp picture by nearest neighbour keeps the canvas at the text screen's own size.
    const page = await openPaused(site.url + "?ticks=0&scale=nearest");
    await advance(page, 3000);
    await page.evaluate(`window.visitMarker = 1; document.getElementById("own").open = true;
      document.getElementById("credits-text").value = "typed by the visitor"`);
    const before = await state(page);
    assert.equal(before.state, "playing");
    assert.equal(await page.evaluate("document.getElementById('screen').width"), 720);  // the text screen, sharp
    await click(page, "crt");
    await advance(page, 2000);
    const on = await page.evaluate(`(() => {
      const screen = document.getElementById("screen");
      return { marker: window.visitMarker, url: location.href, plays: document.body.dataset.plays, state: document.body.dataset.state,
               width: screen.width, device: Math.round(screen.getBoundingClientRect().width * devicePixelRatio),
               text: document.getElementById("credits-text").value, pressed: document.getElementById("crt").getAttribute("aria-pressed"),
               programs: performance.getEntriesByType("resource").map((r) => new URL(r.name).pathname).filter((p) => /outro/.test(p)).sort() };
    })()`);
    assert.equal(on.marker, 1, "the page was loaded again");
    assert.equal(on.url, site.url + "?ticks=0&scale=nearest");
    assert.equal(on.plays, before.plays, "the show started again");
    assert.equal(on.state, "playing");
    assert.equal(on.width, on.device, JSON.stringify(on));  // the look draws at device pixels
    assert.equal(on.text, "typed by the visitor");
    assert.equal(on.pressed, "true");
    assert.deepEqual(on.programs, ["/outro.js", "/outro.wasm"]);
    await click(page, "crt");
    await advance(page, 1000);
    assert.equal(await page.evaluate("document.getElementById('screen').width"), 720);
    assert.equal((await state(page)).plays, before.plays);
    await closeTab(page);
  });

  test("a press before the program has started is the visitor's choice, kept over the URL's", kCase, async () => {
    // The program's WebAssembly is held back until the button has been pressed (on an origin of
    // its own, where no service worker answers first).
    const own = await serveFolder(siteDir);
    try {
      let held;
      const page = await browser.open(own.url + "?ticks=0&crt=1", async (tab) => {
        await tab.send("Fetch.enable", { patterns: [{ urlPattern: "*outro.wasm*" }] });
        held = tab.waitFor("Fetch.requestPaused");
      });
      const { requestId } = await held;
      await page.until("!document.body.classList.contains('no-script')", kTestClockMs);  // page.js has run
      await click(page, "crt");  // off, before the program has told the page ?crt=1
      await page.send("Fetch.continueRequest", { requestId });
      await page.send("Fetch.disable");
      await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
      assert.equal(await page.evaluate("document.getElementById('crt').getAttribute('aria-pressed')"), "false");
      assert.equal(await page.evaluate("Module.outroPage.crt()"), false);  // what the program draws
      await closeTab(page);
    } finally {
      await own.close();
    }
  });

  test("the button's on state shows: a lit lamp and a lit button", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const look = () => page.evaluate(`(() => { const b = document.getElementById("crt");
      return [getComputedStyle(b).backgroundColor, getComputedStyle(b).borderColor, getComputedStyle(b, "::before").backgroundColor]; })()`);
    const off = await look();
    await click(page, "crt");
    const on = await look();
    for (let i = 0; i < 3; ++i) assert.notEqual(on[i], off[i], `${JSON.stringify(off)} and ${JSON.stringify(on)}`);
    await closeTab(page);
  });

  test("Copy link carries the look as it is: ?crt=1 only while it is on", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=5&crt=1");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const copied = async () => {
      await page.evaluate(`document.getElementById("link").textContent = ""; document.getElementById("copy-link").click()`);
      return page.until("document.getElementById('link').textContent", kTestClockMs);
    };
    assert.equal(await copied(), site.url + "?ticks=5&crt=1");
    await click(page, "crt");
    assert.equal(await copied(), site.url + "?ticks=5");
    await click(page, "crt");
    assert.equal(await copied(), site.url + "?ticks=5&crt=1");
    await closeTab(page);
  });

  test("a recording goes on through a switch of the look and is saved", kCase, async () => {
    const folder = mkdtempSync(join(scratch, "downloads-"));
    await browser.connection.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    await click(page, "record");
    await page.until("document.body.dataset.recording === 'true'", kTestClockMs);
    const plays = (await state(page)).plays;
    await click(page, "crt");
    await page.until("document.getElementById('screen').width !== 720", kTestClockMs);
    assert.equal((await state(page)).recording, "true");
    await click(page, "record");  // stops it
    await page.until("document.body.dataset.recorded", kTestClockMs);
    assert.equal((await state(page)).plays, plays);
    await closeTab(page);
  });
});

describe("credits", () => {
  const shippedText = readFileSync(join(root, "data/surpri~1.txt"), "latin1").replace(/\r\n/g, "\n");

  test("the box opens with the credits playing; an empty box is refused with a word; a button plays the shipped credits again", kCase, async () => {
    const ticks = 655360;
    const page = await openPaused(site.url + `?ticks=${ticks}&speed=max&snapshots=1`);
    await advance(page, 60_000);
    await page.evaluate(`document.getElementById("own").open = true`);
    await advance(page, 100);  // the box's toggle event
    assert.equal(await page.evaluate("document.getElementById('credits-text').value"), shippedText);

    // An empty box: nothing plays, a note says why.
    await page.evaluate(`document.getElementById("credits-text").value = " \\n "; document.getElementById("play-text").click()`);
    await advance(page, 1000);
    assert.equal((await state(page)).plays, "1");
    assert.match(await page.evaluate("document.getElementById('own-note').value"), /empty/);

    // Credits of the visitor's own, then the shipped ones back.
    await page.evaluate(`document.getElementById("credits-text").value = "Alice\\nBob"; document.getElementById("play-text").click()`);
    await advance(page, 60_000);
    assert.equal((await state(page)).plays, "2");
    assert.deepEqual(await pageSnapshots(page), nativeSnapshots(ticks, dirname(scratchFile("surpri~1.txt", "Alice\r\nBob\r\n"))));
    await click(page, "play-shipped");
    await advance(page, 60_000);
    const shipped = await state(page);
    assert.equal(shipped.plays, "3");
    assert.equal(shipped.exitStatus, "0");
    assert.deepEqual(await pageSnapshots(page), nativeSnapshots(ticks, join(root, "data")));

    // A file chosen: the box, closed and opened again, shows it.
    await page.evaluate(`document.getElementById("own").open = false`);
    await chooseFile(page, scratchFile("surpri~1.txt", "Zed\r\nYves\r\n"));
    await advance(page, 2000);
    await page.evaluate(`document.getElementById("own").open = true`);
    await advance(page, 100);
    assert.equal(await page.evaluate("document.getElementById('credits-text').value"), "Zed\nYves\n");
    await closeTab(page);
  });

  test("Convert and play opens the box with the converted credits", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&speed=max");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    await chooseFile(page, scratchFile("credits.txt", "Ann\nBen\n"));
    await page.until("!document.getElementById('offer').hidden", kTestClockMs);
    await click(page, "convert");
    assert.equal(await page.evaluate("document.getElementById('own').open"), true);
    assert.equal(await page.evaluate("document.getElementById('credits-text').value"), "Ann\nBen\n");
    await closeTab(page);
  });

  test("two files dropped: the first plays and a message says the other did not", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&speed=max");
    await page.until("document.body.dataset.state === 'playing'", kTestClockMs);
    const first = scratchFile("first.txt", "One\r\n");
    const second = scratchFile("second.txt", "Two\r\n");
    const data = { items: [], files: [first, second], dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) await page.send("Input.dispatchDragEvent", { type, x: 200, y: 150, data });
    await page.until("document.body.dataset.plays === '2'", kTestClockMs);
    const message = await page.until("document.getElementById('message').value", kTestClockMs);
    assert.match(message, /2 files were dropped: first\.txt plays, second\.txt not/);
    await closeTab(page);
  });

  test("after a Copy link too large for a link, the link shown before is gone", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0&speed=max");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    await chooseFile(page, scratchFile("small.txt", "Small\r\n"));
    await page.until("document.body.dataset.plays === '2'", kTestClockMs);
    await click(page, "copy-link");
    await page.until("document.getElementById('link').textContent.includes('#credits=')", kTestClockMs);
    await chooseFile(page, scratchFile("large.txt", "A credit of a large file\r\n".repeat(3000)));
    await page.until("document.body.dataset.plays === '3'", kTestClockMs);
    assert.equal(await page.evaluate("document.getElementById('link').textContent"), "");
    await click(page, "copy-link");
    await page.until("/too large for a link/.test(document.getElementById('message').value)", kTestClockMs);
    assert.equal(await page.evaluate("document.getElementById('link').textContent"), "");
    await closeTab(page);
  });
});

describe("the page's chrome", () => {
  // axe-core's report of the page as it is: its violations' rule ids and where.
  async function axeViolations(page) {
    await page.evaluate(readFileSync(axePath, "utf8"));
    return page.evaluate(`axe.run(document).then((result) => result.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", ")))`);
  }

  test("a main landmark and a line of context at heading level 1; axe-core finds nothing, in a window and on a phone", kCase, async () => {
    const page = await browser.open(site.url + "?ticks=0");
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    assert.equal(await page.evaluate("document.querySelectorAll('main').length"), 1);
    assert.match(await page.evaluate("document.querySelector('main h1').textContent"), /DOS-era VGA show/);
    assert.equal(await page.evaluate("document.querySelector('h1').getClientRects().length > 0"), true);
    assert.deepEqual(await axeViolations(page), []);
    await page.evaluate(`document.getElementById("own").open = true`);
    assert.deepEqual(await axeViolations(page), []);
    await page.send("Emulation.setDeviceMetricsOverride", { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await click(page, "more");
    assert.deepEqual(await axeViolations(page), []);
    await closeTab(page);
    const embedded = await browser.open(site.url + "?ticks=0&embed=1");
    await embedded.until("document.body.dataset.firstPictureMs", kTestClockMs);
    assert.deepEqual(await axeViolations(embedded), []);
    await closeTab(embedded);
  });

  test("on a 390x844 phone the picture is at the top and the controls in one compact row, the others behind More", kCase, async () => {
    const page = await browser.open("about:blank");
    await page.send("Emulation.setDeviceMetricsOverride", { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await page.send("Page.navigate", { url: site.url + "?ticks=0" });
    await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
    const layout = () => page.evaluate(`(() => {
      const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
      const shown = (id) => document.getElementById(id).getClientRects().length > 0;
      return { picture: box("screen"), row: ["play-again", "pause", "full-screen", "crt", "more"].map(box),
               others: ["break", "choose-file", "copy-link", "save-picture", "record"].filter(shown),
               expanded: document.getElementById("more").getAttribute("aria-expanded") };
    })()`);
    const closed = await layout();
    const where = JSON.stringify(closed);
    const [x, y, width, height] = closed.picture;
    assert.ok(x === 0 && y === 0 && Math.abs(width - 390) < 1 && Math.abs(height - 292.5) < 1, where);
    const top = closed.row[0][1];
    for (const [bx, by, bw, bh] of closed.row) {
      assert.ok(Math.abs(by - top) < 1 && bx >= 0 && bx + bw <= 390 && bh < 40, where);  // one row, on the screen
      assert.ok(by >= height && by < height + 20, where);  // right under the picture
    }
    assert.deepEqual(closed.others, [], where);
    await click(page, "more");
    const open = await layout();
    assert.equal(open.expanded, "true");
    assert.deepEqual(open.others, ["break", "choose-file", "copy-link", "save-picture", "record"]);
    await closeTab(page);
  });

  test("nothing over the picture has a tooltip, and the controls stay where they are when their words change", kCase, async () => {
    const page = await openPaused(site.url + "?ticks=0&speed=max");
    await advance(page, 2000);
    assert.deepEqual(await page.evaluate(`Array.from(document.querySelectorAll("#stage, #stage *")).filter((e) => e.title).map((e) => e.id)`), []);
    const boxes = () => page.evaluate(`Array.from(document.querySelectorAll("#controls > button, #more-controls > *"), (e) => {
      const r = e.getBoundingClientRect(); return e.id + " " + [r.x, r.y, r.width, r.height].join(","); })`);
    const playing = await boxes();
    assert.equal((await state(page)).state, "playing");
    await click(page, "pause");
    assert.deepEqual(await boxes(), playing);
    await click(page, "pause");
    await advance(page, 60_000);
    assert.equal((await state(page)).state, "ended");
    assert.equal(await page.evaluate("document.querySelector('#play-again .shown').textContent"), "Play again");
    assert.deepEqual(await boxes(), playing);
    await closeTab(page);
  });

  test("the page's scripts are deferred: none holds up the first rendering", () => {
    const html = readFileSync(join(siteDir, "index.html"), "utf8");
    const scripts = html.match(/<script\b[^>]*>/g);
    assert.ok(scripts.length >= 1);
    for (const tag of scripts) assert.match(tag, /\b(defer|async)\b/, tag);
  });
});

describe("recordings", () => {
  // A WebM as recorders write it: no Duration, Clusters as they come (ffmpeg's live mode).
  test("a recorder's WebM gets its Duration, the time of its last frame", async (t) => {
    const live = join(mkdtempSync(join(scratch, "webm-")), "live.webm");
    const made = spawnSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "3", "-c:v", "libvpx",
                                      "-live", "1", "-f", "webm", live]);
    if (made.status !== 0) return t.skip("ffmpeg cannot write VP8");
    const duration = (file) => spawnSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file], { encoding: "utf8" }).stdout.trim();
    assert.equal(duration(live), "N/A");
    const context = { window: {} };
    new Function("window", readFileSync(join(root, "frontends/web/webm_duration.js"), "utf8"))(context.window);
    const fixed = live.replace("live", "fixed");
    writeFileSync(fixed, context.window.outroWebm.withDurationBytes(new Uint8Array(readFileSync(live))));
    assert.equal(duration(fixed), "2.900000");
    const decoded = spawnSync("ffmpeg", ["-v", "error", "-i", fixed, "-f", "null", "-"], { encoding: "utf8" });
    assert.equal(decoded.status, 0, decoded.stderr);
    // Anything else comes back as it was.
    const other = new Blob([new Uint8Array([1, 2, 3])]);
    assert.equal(await context.window.outroWebm.withDuration(other), other);
  });
});

describe("offline and installable", () => {
  test("after one visit the page plays without the network, is installable, and takes a new version of its files", { timeout: 600_000 }, async () => {
    const folder = mkdtempSync(join(scratch, "site-"));
    for (const name of readdirSync(siteDir)) copyFileSync(join(siteDir, name), join(folder, name));
    let server = await serveFolder(folder);
    // A server left open would keep the test's process from ending.
    try {
      const url = server.url + "?ticks=0";
      const page = await browser.open(url);
      await page.until("document.body.dataset.firstPictureMs", kTestClockMs);
      // The worker takes the page over once it has kept every file.
      await page.evaluate(`navigator.serviceWorker.controller ? true :
        new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", () => done(true)))`);
      assert.deepEqual((await page.send("Page.getInstallabilityErrors")).installabilityErrors, []);
      assert.deepEqual((await page.send("Page.getAppManifest")).errors, []);
      // What the worker keeps: the page's files alone.
      const kept = await page.evaluate(`caches.keys().then(async (keys) => ({ keys,
        names: (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname).sort() }))`);
      assert.equal(kept.keys.length, 1);
      const built = Object.keys(JSON.parse(/const kFiles = (\{[^}]*\});/.exec(readFileSync(join(folder, "sw.js"), "utf8"))[1]));
      assert.deepEqual(kept.names, built.map((name) => `/${name}`).sort());

      // Without the server: the page plays from what the worker kept.
      await server.close();
      const offline = await browser.open(url + "&speed=max");
      await offline.until("document.body.dataset.firstPictureMs || document.body.dataset.state === 'failed'", kTestClockMs);
      assert.equal((await state(offline)).state, "playing");
      await closeTab(offline);

      // A new version of a file (and so of the worker) on the server: the next visit brings it in,
      // and the one after that, without the server again, has it.
      const pageScript = readFileSync(join(folder, "page.js"), "utf8") + "window.newVersion = true;\n";
      writeFileSync(join(folder, "page.js"), pageScript);
      const names = built.filter((name) => name !== "sw.js");
      const files = Object.fromEntries(names.map((name) => [name, readFileSync(join(folder, name))]));
      writeFileSync(join(folder, "sw.js"), shipped(serviceWorker(readFileSync(join(root, "frontends/web/service_worker.js"), "utf8"), files)));
      server = await serveFolder(folder, server.port);
      const updating = await browser.open(url);
      await updating.until("document.body.dataset.firstPictureMs", kTestClockMs);
      // The update that the visit began (or this one) has its worker activated, the old cache gone.
      const keys = await updating.evaluate(`(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        const worker = registration.installing || registration.waiting || registration.active;
        await new Promise((done) => worker.state === "activated" ? done() :
          worker.addEventListener("statechange", () => worker.state === "activated" && done()));
        return caches.keys();
      })()`);
      assert.equal(keys.length, 1);
      assert.notEqual(keys[0], kept.keys[0]);
      await closeTab(updating);
      await closeTab(page);
      await server.close();
      const updated = await browser.open(url);
      await updated.until("document.body.dataset.firstPictureMs || document.body.dataset.state === 'failed'", kTestClockMs);
      assert.equal(await updated.evaluate("window.newVersion === true && document.body.dataset.state"), "playing");
      await closeTab(updated);
    } finally {
      await server.close();
    }
  });
});

describe("the page in one file", () => {
  test("outro.html plays from the disk with the network blocked and fetches nothing", kCase, async () => {
    const ticks = 1234567;
    const requests = [];
    const address = `${pathToFileURL(oneFilePage).href}?ticks=${ticks}&speed=max&snapshots=1`;
    const page = await browser.open(address, async (tab) => {
      await tab.send("Network.enable");
      await tab.send("Network.setBlockedURLs", { urls: ["http://*", "https://*", "ws://*", "wss://*"] });
      tab.connection.listeners.add((message) => {
        if (message.method === "Network.requestWillBeSent" && message.sessionId === tab.sessionId) requests.push(message.params.request.url);
      });
      await tab.send("Emulation.setVirtualTimePolicy", { policy: "pause" });
    });
    await advance(page, 60_000);
    const played = await state(page);
    assert.equal(played.state, "ended", JSON.stringify(played));
    assert.equal(played.exitStatus, "0");
    assert.deepEqual(await pageSnapshots(page), nativeSnapshots(ticks, join(root, "data")));
    assert.deepEqual(requests.filter((url) => url !== address && !url.startsWith("data:")), []);
    // Monitor look, credits and icon are in it too.
    await click(page, "crt");
    await advance(page, 500);
    assert.notEqual(await page.evaluate("document.getElementById('screen').width"), 720);
    assert.match(await page.evaluate("document.querySelector('link[rel=icon]').href"), /^data:image\/png;base64,/);
    await closeTab(page);
  });

  test("outro.html is index.html with its scripts, program and icon inside it", () => {
    const files = Object.fromEntries(["index.html", "page.js", "outro.js", "outro.wasm", "icon.png"]
      .map((name) => [name, readFileSync(join(siteDir, name))]));
    const made = oneFile(files);
    assert.equal(made, readFileSync(oneFilePage, "utf8"));
    assert.doesNotMatch(made, /<(script|link|img|iframe)\b[^>]*\s(src|href)="(?!data:)/);
  });
});
