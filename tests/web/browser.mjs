// Headless Chromium driven over the DevTools protocol on a pipe: no download, no network port.
import { spawn } from "node:child_process";
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

// The browser: $OUTRO_CHROMIUM, else chromium (Debian's) or google-chrome on PATH.
export function findChromium() {
  if (process.env.OUTRO_CHROMIUM) return process.env.OUTRO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    for (const dir of (process.env.PATH || "").split(delimiter)) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error("no Chromium found: install Debian's chromium or set OUTRO_CHROMIUM");
}

// One message channel: requests with ids, replies, and events of the browser and its pages.
class Connection {
  constructor(input, output) {
    this.input = input;
    this.closedBy = null;
    input.on("error", () => {});  // a browser that has ended is reported by failAll
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buffered = Buffer.alloc(0);
    output.on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString("utf8")));
        buffered = buffered.subarray(end + 1);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const { resolve, reject, method } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
    } else {
      for (const listener of this.listeners) listener(message);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closedBy) return Promise.reject(this.closedBy);
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.input.write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  // The first event `method` of `sessionId` for which `accept` holds; fails when the browser ends.
  waitFor(method, sessionId, accept = () => true) {
    return new Promise((resolve, reject) => {
      const listener = (message) => {
        if (message.error) {
          this.listeners.delete(listener);
          reject(message.error);
        } else if (message.method === method && message.sessionId === sessionId && accept(message.params)) {
          this.listeners.delete(listener);
          resolve(message.params);
        }
      };
      this.listeners.add(listener);
    });
  }

  failAll(error) {
    this.closedBy = error;
    for (const { reject } of this.pending.values()) reject(error);
    this.pending.clear();
    for (const listener of [...this.listeners]) listener({ error });
  }
}

// A tab: protocol calls in its session.
export class Page {
  constructor(connection, sessionId) {
    this.connection = connection;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.connection.send(method, params, this.sessionId);
  }

  waitFor(method, accept) {
    return this.connection.waitFor(method, this.sessionId, accept);
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
    return result.value;
  }

  // Resolves with the value of `expression` once it is truthy, looking again at every change of
  // the document (the page reports its state in it) and of the window's full screen or size
  // (which change no node, and may settle after the last change of the document), so nothing
  // polls; gives up after `timeoutMs` of the test's own clock.
  async until(expression, timeoutMs) {
    const watch = this.evaluate(`new Promise((resolve) => {
      const events = [[document, "fullscreenchange"], [window, "resize"]];
      const look = () => {
        const value = (${expression});
        if (value) {
          observer.disconnect();
          for (const [target, event] of events) target.removeEventListener(event, look);
          resolve(value);
        }
      };
      const observer = new MutationObserver(look);
      observer.observe(document, { attributes: true, childList: true, subtree: true, characterData: true });
      for (const [target, event] of events) target.addEventListener(event, look);
      look();
    })`);
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`waited ${timeoutMs} ms for ${expression}`)), timeoutMs);
    });
    try {
      return await Promise.race([watch, timeout]);
    } finally {
      clearTimeout(timer);
    }
  }
}

export class Browser {
  static async launch({ width = 1024, height = 768 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "outro-chromium-"));
    const args = [
      "--headless=new",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-dev-shm-usage",  // containers often give /dev/shm only 64 MiB
      `--window-size=${width},${height}`,
      `--user-data-dir=${profile}`,
      "--remote-debugging-pipe",
    ];
    // Chromium's sandbox cannot start as root; an ordinary user keeps it.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const child = spawn(findChromium(), args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    await browser.connection.send("Browser.getVersion");
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = "";
    child.stderr.on("data", (chunk) => {
      this.stderr = (this.stderr + chunk).slice(-4000);
    });
    this.connection = new Connection(child.stdio[3], child.stdio[4]);
    this.exited = new Promise((resolve) => child.on("exit", resolve));
    this.exited.then((code) => this.connection.failAll(new Error(`chromium exited (${code}): ${this.stderr}`)));
  }

  // A new tab; `setUp` runs on it before it loads `url` (virtual time and the like). Resolves once
  // the document is parsed, or, with `setUp`, at once (`parsed` then tells when).
  async open(url, setUp = undefined) {
    const { targetId } = await this.connection.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.connection.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this.connection, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    if (setUp) await setUp(page);
    page.parsed = page.waitFor("Page.domContentEventFired");
    page.parsed.catch(() => {});  // a tab closed before it loaded is no failure of its own
    await page.send("Page.navigate", { url });
    if (!setUp) await page.parsed;
    return page;
  }

  // Processes of the browser: the browser's own process and its children (renderers, GPU, ...).
  pid() {
    return this.child.pid;
  }

  // Ends the browser as its own menu would; its helper processes may still be leaving the profile
  // folder for a moment, so the removal waits for them.
  async close() {
    this.connection.send("Browser.close").catch(() => {});
    const ended = await Promise.race([this.exited.then(() => true), new Promise((done) => setTimeout(done, 10_000, false))]);
    if (!ended) this.child.kill("SIGKILL");
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}
