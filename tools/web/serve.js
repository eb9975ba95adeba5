// A small static server for the web page: one folder, on this machine's loopback only.
// Usage: node tools/web/serve.js FOLDER [PORT]   (PORT 0 or none: any free one); prints the page's address.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".bmp": "image/bmp",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// The request handler that serves `folder`.
function serveFolder(folder) {
  const root = path.resolve(folder);
  return (request, response) => {
    // A name that does not decode, or that holds a NUL (which no file name can), is a bad request.
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch (error) {
      name = null;
    }
    if (name === null || name.includes("\0")) {
      response.writeHead(400, {"Content-Type": "text/plain"}).end("bad request\n");
      return;
    }
    const file = path.join(root, path.normalize(name === "/" ? "/galaxies.html" : name));
    // Nothing outside the folder, and no listings.
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
        return;
      }
      response.writeHead(200, {"Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
                               "Cache-Control": "no-store"});
      response.end(data);
    });
  };
}

// Starts serving `folder`; resolves to the server once it listens, with its address in `server.url`.
function serve(folder, port) {
  const server = http.createServer(serveFolder(folder));
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port || 0, "127.0.0.1", () => {
      server.url = `http://127.0.0.1:${server.address().port}/galaxies.html`;
      resolve(server);
    });
  });
}

module.exports = {serve, serveFolder};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node tools/web/serve.js FOLDER [PORT]");
    process.exit(2);
  }
  serve(folder, Number(port || 0)).then(
    (server) => console.log(`The demo's page: ${server.url}  (Ctrl+C stops the server)`),
    (error) => {
      console.error(`serve.js: ${error.message}`);
      process.exit(1);
    });
}
