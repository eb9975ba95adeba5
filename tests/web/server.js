// The tests' server: the built page as tools/web/serve.js serves it, and under folders of their own the
// same page with one thing changed, so that every browser and driver meets the same cases. Files that a
// test adds are served under files/. The page's addresses are relative, so it runs under any folder.
"use strict";
const http = require("http");
const {serveFolder} = require("../../tools/web/serve.js");

// Where the page lives on the server.
const kBase = "/";

const kVariants = {
  // No Data/Star.bmp on the server, and an empty one.
  "no-star": {"/Data/Star.bmp": (request, response) => response.writeHead(404).end("not found\n")},
  "empty-star": {"/Data/Star.bmp": (request, response) => response.writeHead(200, {"Content-Type": "image/bmp"}).end()},
  // The page with fullscreen forbidden by its permissions policy, as a page that embeds it may have it.
  "no-fullscreen": {
    "/galaxies.html": (request, response, next) => {
      response.setHeader("Permissions-Policy", "fullscreen=()");
      next();
    },
  },
};

// Resolves to the server once it listens; `server.pageUrl(variant)` is the page's address, `server.files`
// maps names to the bodies served under files/.
function startServer(folder) {
  const page = serveFolder(folder);
  const files = new Map();
  const server = http.createServer((request, response) => {
    const next = () => page(request, response);
    if (!request.url.startsWith(kBase)) return response.writeHead(404).end();
    const rest = "/" + request.url.slice(kBase.length);
    const [, first, inside] = /^\/([^/]*)(\/.*)?$/.exec(rest.split("?")[0]);
    if (first === "files" && files.has(inside)) {
      // Open to any origin: a page served by another server compares its frames with them too.
      return response.writeHead(200, {"Content-Type": "application/octet-stream", "Access-Control-Allow-Origin": "*"})
        .end(files.get(inside));
    }
    const variant = kVariants[first];
    request.url = variant ? inside || "/" : rest;
    const change = variant && variant[request.url];
    return change ? change(request, response, next) : next();
  });
  server.files = files;
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const root = `http://127.0.0.1:${server.address().port}${kBase}`;
      server.pageUrl = (variant) => `${root}${variant ? variant + "/" : ""}galaxies.html`;
      server.fileUrl = (name) => `${root}files/${name}`;
      resolve(server);
    });
  });
}

module.exports = {startServer};
