// A static file server for the page's folder on 127.0.0.1, on a free port.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
};

// Resolves to { url, close } once listening; serves only files directly inside `folder`.
export function serveFolder(folder) {
  const server = createServer(async (request, response) => {
    const name = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
    if (name.includes("/") || name.startsWith(".")) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(folder, name || "index.html"));
      response.writeHead(200, { "Content-Type": kTypes[extname(name || "index.html")] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
