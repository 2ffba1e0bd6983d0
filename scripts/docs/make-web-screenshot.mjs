// Writes a screenshot of the web page in the middle of the show (docs/web-page.png by default):
// the page from build-web/site served on 127.0.0.1, on virtual time, in headless Chromium.
// Usage: node scripts/docs/make-web-screenshot.mjs [OUT.png] [MS into the show, default 12000: the spiral]
import { renameSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { Browser } from "../../tests/web/browser.mjs";
import { serveFolder } from "../../tests/web/site_server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const out = process.argv[2] || join(root, "docs/web-page.png");
const atMs = Number(process.argv[3] || 12000);

const site = await serveFolder(process.env.OUTRO_WEB_SITE || join(root, "build-web/site"));
const browser = await Browser.launch({ width: 800, height: 640 });
try {
  const page = await browser.open(`${site.url}?ticks=655360`, (tab) =>
    tab.send("Emulation.setVirtualTimePolicy", { policy: "pause" }));
  const expired = page.waitFor("Emulation.virtualTimeBudgetExpired");
  await page.send("Emulation.setVirtualTimePolicy", { policy: "pauseIfNetworkFetchesPending", budget: atMs });
  await expired;
  const { data } = await page.send("Page.captureScreenshot", { format: "png" });
  writeFileSync(`${out}.part`, Buffer.from(data, "base64"));
  renameSync(`${out}.part`, out);
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  await site.close();
}
