// Headless Firefox driven over WebDriver BiDi (its own protocol on a local WebSocket): no driver
// program, no npm package, any Node.js (the WebSocket client is the few lines below).
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Quiet first runs: no default-browser question, no welcome page, no updates or reports.
const kPreferences = {
  "browser.shell.checkDefaultBrowser": false,
  "browser.startup.homepage_override.mstone": "ignore",
  "browser.aboutwelcome.enabled": false,
  "datareporting.policy.dataSubmissionEnabled": false,
  "toolkit.telemetry.reportingpolicy.firstRun": false,
  "app.update.disabledForTesting": true,
};

// A WebSocket client of text messages (RFC 6455) for a local server: `onmessage(text)` gets each.
class TextSocket {
  static open(url, onmessage) {
    const { hostname, port, pathname } = new URL(url);
    return new Promise((resolve, reject) => {
      const socket = connect(Number(port), hostname);
      let buffered = Buffer.alloc(0);
      let opened = null;
      socket.on("error", reject);
      socket.on("connect", () => socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
        `Connection: Upgrade\r\nSec-WebSocket-Key: ${randomBytes(16).toString("base64")}\r\nSec-WebSocket-Version: 13\r\n\r\n`));
      socket.on("data", (chunk) => {
        buffered = Buffer.concat([buffered, chunk]);
        if (!opened) {
          const end = buffered.indexOf("\r\n\r\n");
          if (end < 0) return;
          if (!/^HTTP\/1\.1 101/.test(buffered.subarray(0, end).toString())) return reject(new Error(`no WebSocket at ${url}`));
          buffered = buffered.subarray(end + 4);
          opened = new TextSocket(socket);
          resolve(opened);
        }
        buffered = opened.receive(buffered, onmessage);
      });
    });
  }

  constructor(socket) {
    this.socket = socket;
    this.fragments = [];
  }

  // Takes the whole frames at the start of `bytes`; gives back what is left.
  receive(bytes, onmessage) {
    for (;;) {
      if (bytes.length < 2) return bytes;
      let length = bytes[1] & 0x7f;
      let at = 2;
      if (length === 126) [length, at] = [bytes.length >= 4 ? bytes.readUInt16BE(2) : Infinity, 4];
      else if (length === 127) [length, at] = [bytes.length >= 10 ? Number(bytes.readBigUInt64BE(2)) : Infinity, 10];
      if (bytes.length < at + length) return bytes;
      const opcode = bytes[0] & 0x0f;
      const payload = bytes.subarray(at, at + length);
      if (opcode === 9) this.frame(0xa, payload);  // a ping wants its pong
      if (opcode === 1 || opcode === 0) this.fragments.push(Buffer.from(payload));
      if ((opcode === 1 || opcode === 0) && bytes[0] & 0x80) {
        onmessage(Buffer.concat(this.fragments).toString("utf8"));
        this.fragments = [];
      }
      bytes = bytes.subarray(at + length);
    }
  }

  // One frame from the client, masked as the protocol asks.
  frame(opcode, payload) {
    const mask = randomBytes(4);
    const size = payload.length < 126 ? Buffer.from([0x80 | payload.length]) :
      payload.length < 65536 ? Buffer.from([0xfe, payload.length >> 8, payload.length & 0xff]) :
      Buffer.concat([Buffer.from([0xff]), (() => { const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(payload.length)); return b; })()]);
    const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
    this.socket.write(Buffer.concat([Buffer.from([0x80 | opcode]), size, mask, masked]));
  }

  send(text) {
    this.frame(1, Buffer.from(text, "utf8"));
  }

  close() {
    this.socket.destroy();
  }
}

export class Firefox {
  // Starts $OUTRO_FIREFOX (else firefox-esr) headless in a new profile on a free port and opens a
  // session; resolves once its first tab can be driven.
  static async launch({ width = 1024, height = 768 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "outro-firefox-"));
    writeFileSync(join(profile, "user.js"), Object.entries(kPreferences).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(""));
    const child = spawn(process.env.OUTRO_FIREFOX || "firefox-esr",
                        ["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0", `--width=${width}`, `--height=${height}`, "about:blank"],
                        { stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    const address = await new Promise((resolve, reject) => {
      child.stderr.on("data", (chunk) => {
        stderr = (stderr + chunk).slice(-4000);
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(stderr);
        if (found) resolve(found[1]);
      });
      child.on("exit", (code) => reject(new Error(`firefox exited (${code}): ${stderr}`)));
    });
    const firefox = new Firefox(child, profile);
    firefox.socket = await TextSocket.open(`${address}/session`, (text) => firefox.receive(JSON.parse(text)));
    await firefox.send("session.new", { capabilities: {} });
    firefox.context = (await firefox.send("browsingContext.getTree", {})).contexts[0].context;
    return firefox;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.exited = new Promise((resolve) => child.on("exit", resolve));
  }

  // A reply to a command (events are not asked for).
  receive(message) {
    const waiting = this.pending.get(message.id);
    if (!waiting) return;
    this.pending.delete(message.id);
    if (message.type === "error") waiting.reject(new Error(`${waiting.method}: ${message.error}: ${message.message}`));
    else waiting.resolve(message.result);
  }

  send(method, params) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  navigate(url) {
    return this.send("browsingContext.navigate", { context: this.context, url, wait: "complete" });
  }

  // The value of a JavaScript expression in the tab (awaited when it is a promise), as JSON.
  async evaluate(expression) {
    const result = await this.send("script.evaluate", {
      expression: `Promise.resolve(${expression}).then((value) => JSON.stringify(value))`,
      target: { context: this.context },
      awaitPromise: true,
    });
    if (result.type !== "success") throw new Error(`${expression.slice(0, 200)}: ${result.exceptionDetails?.text}`);
    return result.result.value === undefined ? undefined : JSON.parse(result.result.value);
  }

  // Resolves with the value of `expression` once it is truthy, looked at again at every change of
  // the document, never polled; gives up after `timeoutMs`.
  until(expression, timeoutMs) {
    return this.evaluate(`new Promise((resolve, reject) => {
      const look = () => {
        const value = (${expression});
        if (value) {
          observer.disconnect();
          clearTimeout(timer);
          resolve(value);
        }
      };
      const observer = new MutationObserver(look);
      const timer = setTimeout(() => { observer.disconnect(); reject(new Error("waited ${timeoutMs} ms")); }, ${timeoutMs});
      observer.observe(document, { attributes: true, childList: true, subtree: true, characterData: true });
      look();
    })`);
  }

  async close() {
    await Promise.race([this.send("browser.close", {}).catch(() => {}), this.exited]);
    this.socket.close();
    const ended = await Promise.race([this.exited.then(() => true), new Promise((done) => setTimeout(done, 10_000, false))]);
    if (!ended) this.child.kill("SIGKILL");
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}
