// The page's server under raw request lines: bad ones get an error status, nothing outside its folder is
// served, and the request after each one is still answered.
"use strict";
const assert = require("assert/strict");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const {spawn} = require("child_process");
const {after, before, test} = require("node:test");

let server, port, top;

// A page folder with a bitmap, and a file beside the folder that must stay out of reach.
before(async () => {
  top = fs.mkdtempSync(path.join(os.tmpdir(), "galaxies-serve-"));
  const folder = path.join(top, "app");
  fs.mkdirSync(path.join(folder, "Data"), {recursive: true});
  fs.writeFileSync(path.join(folder, "galaxies.html"), "<!doctype html>page\n");
  fs.writeFileSync(path.join(folder, "Data", "Star.bmp"), "BM");
  fs.writeFileSync(path.join(top, "secret.txt"), "secret\n");
  // The server as the user runs it, in a process of its own: a request that kills it shows as no answer.
  server = spawn(process.execPath, [path.join(__dirname, "../../tools/web/serve.js"), folder],
                 {stdio: ["ignore", "pipe", "inherit"]});
  const address = await new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (data) => {
      said += data;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (match) resolve(match[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended at once, status ${code}`)));
  });
  port = Number(address);
});

after(() => {
  if (server) server.kill();
  if (top) fs.rmSync(top, {recursive: true, force: true});
});

// Sends one raw request line on a new connection; resolves to the status code (0: no answer at all).
function statusOf(target) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    let reply = "";
    socket.on("connect", () => socket.write(`GET ${target} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n`));
    socket.on("data", (data) => { reply += data.toString("latin1"); });
    socket.on("error", () => {});
    socket.on("close", () => {
      const match = /^HTTP\/1\.1 (\d{3})/.exec(reply);
      resolve(match ? Number(match[1]) : 0);
    });
  });
}

const cases = [
  {target: "/", status: 200},
  {target: "/galaxies.html", status: 200},
  {target: "/Data/Star.bmp", status: 200},
  {target: "/Data%2FStar.bmp", status: 200},
  {target: "/missing.js", status: 404},
  {target: "/Data", status: 404},
  // A malformed escape, and NULs, which no file name holds.
  {target: "/%E0%A4%A", status: 400},
  {target: "/%", status: 400},
  {target: "/%00", status: 400},
  {target: "/Data/%00.bmp", status: 400},
  {target: "/galaxies.html%00.png", status: 400},
  // Ways out of the folder, plain and escaped: the URL parser folds the plain ones, and the decoded name is
  // normalised from the folder's root, so each names a file inside that is not there.
  {target: "/../secret.txt", status: 404},
  {target: "/Data/../../secret.txt", status: 404},
  {target: "/%2e%2e/secret.txt", status: 404},
  {target: "/..%2Fsecret.txt", status: 404},
  {target: "/Data%2F..%2F..%2Fsecret.txt", status: 404},
  {target: "/..%5Csecret.txt", status: 404},
  // A name longer than the file system takes, and a request line longer than the server reads.
  {target: "/" + "a".repeat(5000), status: 404},
  {target: "/" + "a".repeat(20000), status: 431},
];

test("raw request lines: each gets its status, and the next request is still served", {timeout: 60000}, async () => {
  for (const c of cases) {
    const shown = c.target.length > 60 ? `${c.target.slice(0, 20)}... (${c.target.length} characters)` : c.target;
    assert.equal(await statusOf(c.target), c.status, `GET ${shown}`);
    assert.equal(await statusOf("/galaxies.html"), 200, `the request after GET ${shown}`);
  }
});
