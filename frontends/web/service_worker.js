// The page's service worker: it keeps the page's own files, so that after one visit the page plays
// without the network. finish_site.mjs writes the version and the files with their SHA-256 in.
"use strict";

const kVersion = "@VERSION@";  // from every file's SHA-256: a rebuilt page that changed has another
const kFiles = @FILES@;
const kCache = `outro-${kVersion}`;
const kScope = new URL("./", self.location.href);

// The first 128 bits of a response's SHA-256, in hex, as kFiles has them.
async function sha256(response) {
  const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
  return Array.from(new Uint8Array(digest).subarray(0, 16), (b) => b.toString(16).padStart(2, "0")).join("");
}

// Every file of this version, checked against its SHA-256: from the browser's HTTP cache when it
// holds those bytes (the visit has just loaded them; the page itself as the folder's address), else
// from the server anew.
self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    for (const [name, digest] of Object.entries(kFiles)) {
      const address = name === "index.html" ? "./" : name;
      let response = await fetch(address, { cache: "force-cache" });
      if (!response.ok || (await sha256(response.clone())) !== digest) response = await fetch(address, { cache: "reload" });
      if (!response.ok || (await sha256(response.clone())) !== digest) throw new Error(`${name} is not this version's`);
      await cache.put(name, response);
    }
    // A page of the version before has all its files already: the new one serves the next visit.
    await self.skipWaiting();
  })());
});

// The caches of earlier versions go.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("outro-") && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's own files come from the cache (the page itself whatever its URL's settings); nothing
// else is touched.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== kScope.origin || !url.pathname.startsWith(kScope.pathname)) return;
  let name = url.pathname.slice(kScope.pathname.length);
  if (name === "" && request.mode === "navigate") name = "index.html";
  if (!Object.hasOwn(kFiles, name)) return;
  event.respondWith(caches.open(kCache).then((cache) => cache.match(name)).then((cached) => cached ?? fetch(request)));
});
