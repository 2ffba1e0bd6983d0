// A static file server for the page's folder on 127.0.0.1, on a free port.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { gzipSync } from "node:zlib";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".wasm": "application/wasm",
};

// Resolves to { url, port, close } once listening on `port` (by default a free one); serves only
// files directly inside `folder`, with `gzip` gzipped (level 9) to a browser that takes it, as a web
// server would. Closing ends the connections the browser keeps open too.
export function serveFolder(folder, port = 0, { gzip = false } = {}) {
  const server = createServer(async (request, response) => {
    const name = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
    if (name.includes("/") || name.startsWith(".")) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(folder, name || "index.html"));
      const gzipped = gzip && /\bgzip\b/.test(request.headers["accept-encoding"] || "");
      response.writeHead(200, { "Content-Type": kTypes[extname(name || "index.html")] || "application/octet-stream",
                                ...(gzipped ? { "Content-Encoding": "gzip" } : {}) });
      response.end(gzipped ? gzipSync(body, { level: 9 }) : body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(port, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        port: server.address().port,
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}
