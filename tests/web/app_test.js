// The web bundle as an app, in headless Chromium: installable, playing with no network after one visit, a new
// build put in place whole, the screen kept awake while the demo plays, and the page fitted to a phone on its
// side and to a new pixel ratio. GALAXIES_WEB_BUNDLE names the unpacked bundle of tools/package.sh; each case
// serves copies of it under /demos/galaxies/ with Python's own static server, which it can stop.
// Run by tests/web/run.sh app.
"use strict";
const assert = require("assert/strict");
const {execFileSync, spawn} = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const net = require("net");
const os = require("os");
const path = require("path");
const {after, before, describe, test} = require("node:test");
const {chromium, openDemo, waitForFrames, waitForEnd} = require("./drivers.js");
const {knownHashes, messages, kSeed, kStart} = require("./cases.js");

const kBundle = process.env.GALAXIES_WEB_BUNDLE;
const kRoot = path.resolve(__dirname, "../..");
const kTemp = fs.mkdtempSync(path.join(os.tmpdir(), "galaxies-app-"));
// Screenshots (tests/web/run.sh names the folder).
const kOut = process.env.GALAXIES_WEB_OUT || os.tmpdir();
const kNewBuild = /A new build of the demo has arrived: reload the page to run it\./;

const sha256 = (data) => crypto.createHash("sha256").update(data).digest("hex");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The bundle's files under `folder`, by name relative to it, with their bytes' SHA-256.
function digests(folder, prefix = "") {
  const all = {};
  for (const entry of fs.readdirSync(path.join(folder, prefix), {withFileTypes: true})) {
    const name = path.posix.join(prefix, entry.name);
    if (entry.isDirectory()) Object.assign(all, digests(folder, name));
    else all[name] = sha256(fs.readFileSync(path.join(folder, name)));
  }
  return all;
}

// The bundle's version, as its worker names its build (galaxies-VERSION-DIGEST), in a version file such as the
// build's, for stamping copies of it again.
function versionFile() {
  const worker = fs.readFileSync(path.join(kBundle, "worker.js"), "utf8");
  const build = /^const kBuild = "galaxies-([0-9.]+)-[0-9a-f]+";$/m.exec(worker);
  assert.ok(build, "the bundle's worker.js names no build");
  const file = path.join(kTemp, "version");
  fs.writeFileSync(file, `${build[1]}\n`);
  return file;
}

// A copy of the bundle in `name`, changed by `change(folder)` when given and then stamped again.
function copyBundle(name, change) {
  const folder = path.join(kTemp, name);
  fs.cpSync(kBundle, folder, {recursive: true});
  if (change) {
    change(folder);
    execFileSync(path.join(kRoot, "tools/web/stamp-worker.sh"), [folder, versionFile()]);
  }
  return folder;
}

// Another build of the same version: every file a little different, as a rebuild's would be, and each still
// of its kind (a comment, a WebAssembly custom section, bytes past the end of a picture, a manifest member).
function restamp(folder) {
  const add = (name, bytes) => fs.appendFileSync(path.join(folder, name), bytes);
  for (const name of ["galaxies.html", "index.html"]) add(name, "<!-- rebuilt -->\n");
  add("galaxies.js", "// rebuilt\n");
  const section = Buffer.from("\x07rebuilt", "latin1");
  add("galaxies.wasm", Buffer.concat([Buffer.from([0, section.length]), section]));
  add("Data/Star.bmp", Buffer.from([0]));
  for (const icon of fs.readdirSync(path.join(folder, "icons"))) add(`icons/${icon}`, Buffer.from([0]));
  const manifest = path.join(folder, "galaxies.webmanifest");
  fs.writeFileSync(manifest, JSON.stringify({...JSON.parse(fs.readFileSync(manifest)), rebuilt: true}, null, 2));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer().once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function answers(url) {
  return new Promise((resolve) => {
    http.get(url, (response) => {
      response.resume();
      resolve(response.statusCode === 200);
    }).on("error", () => resolve(false));
  });
}

// Python's static server on a site whose demos/galaxies is a link to `folder`; `serve(other)` puts another
// folder there at once, `stop()` ends the server.
async function startSite(name, folder) {
  const site = path.join(kTemp, `site-${name}`);
  const link = path.join(site, "demos", "galaxies");
  fs.mkdirSync(path.dirname(link), {recursive: true});
  const serve = (target) => {
    fs.symlinkSync(target, `${link}.new`);
    fs.renameSync(`${link}.new`, link);
  };
  serve(folder);
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "--directory", site, String(port)],
                       {stdio: "ignore"});
  const ended = new Promise((resolve) => server.once("exit", resolve));
  const base = `http://127.0.0.1:${port}/demos/galaxies/`;
  for (let i = 0; i < 100 && !(await answers(base)); i++) await sleep(50);
  return {
    url: `${base}galaxies.html`,
    base,
    serve,
    async stop() {
      server.kill();
      await ended;
    },
  };
}

// Every response the page gets from now on, by file name under `base`, with the SHA-256 of its body and
// whether the service worker gave it.
function recordResponses(page, base) {
  const got = new Map();
  page.raw.on("response", async (response) => {
    if (!response.url().startsWith(base)) return;
    const body = await response.body().catch(() => null);
    got.set(response.url().slice(base.length) || "index.html",
            {digest: body && sha256(body), fromWorker: response.fromServiceWorker()});
  });
  return got;
}

// The page's caches: each one's name, and each file in it by name with its bytes' SHA-256.
function cachesOf(page) {
  return page.evaluate(async () => {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const all = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      all[name] = {};
      for (const request of await cache.keys()) {
        const body = await (await cache.match(request)).arrayBuffer();
        all[name][request.url] = hex(await crypto.subtle.digest("SHA-256", body));
      }
    }
    return all;
  });
}

const workerTakesPage = (page) => page.waitFor(() => !!navigator.serviceWorker.controller);

// Headless pages are never hidden, so the page is told it is, as the browser would tell it.
function setHidden(page, hide) {
  return page.evaluate((h) => {
    Object.defineProperty(document, "hidden", {configurable: true, get: () => h});
    Object.defineProperty(document, "visibilityState", {configurable: true, get: () => (h ? "hidden" : "visible")});
    document.dispatchEvent(new Event("visibilitychange"));
  }, hide);
}

let browser, v1;
const sites = [];
before(async () => {
  assert.ok(kBundle && fs.existsSync(path.join(kBundle, "worker.js")), "GALAXIES_WEB_BUNDLE names the unpacked bundle");
  v1 = copyBundle("v1");
  browser = await chromium.launch();
});
after(async () => {
  if (browser) await browser.close();
  for (const site of sites) await site.stop();
  fs.rmSync(kTemp, {recursive: true, force: true});
});

async function site(name, folder = v1) {
  const s = await startSite(name, folder);
  sites.push(s);
  return s;
}

// Fails on any error that the page throws or logs beyond those `allowed`, and closes it.
async function done(page, allowed = []) {
  const unexpected = page.errors.filter((e) => !allowed.some((pattern) => pattern.test(e)));
  await page.raw.close();
  assert.deepEqual(unexpected, [], "errors in the page");
}

test("installable: Chromium's own check finds no fault in the bundle under a sub-path, nor in its manifest", async () => {
  const s = await site("install");
  const profile = await chromium.launchProfile(path.join(kTemp, "profile"));
  try {
    const page = await profile.newPage();
    const errors = [];
    page.raw.on("pageerror", (error) => errors.push(error.message));
    page.raw.on("dialog", (dialog) => dialog.dismiss());
    await page.raw.goto(s.url);
    await workerTakesPage(page);
    const cdp = await page.raw.context().newCDPSession(page.raw);
    const {installabilityErrors} = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send("Page.getAppManifest");
    assert.equal(manifest.url, `${s.base}galaxies.webmanifest`);
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.start_url, "galaxies.html");
    assert.deepEqual(parsed.icons.map((icon) => [icon.sizes, icon.purpose]),
                     [["192x192", "any"], ["512x512", "any"], ["512x512", "maskable"]]);
    assert.equal(await page.evaluate(() => document.querySelector("link[rel=apple-touch-icon]").href),
                 `${s.base}icons/galaxies-180.png`);
    assert.deepEqual(errors, []);
  } finally {
    await profile.close();
  }
});

test("after one visit the page plays with the server stopped, every file from the worker, with the known hashes", async () => {
  const s = await site("offline");
  const hashFrames = [1, 400];
  const page = await openDemo(browser, s.url, {answers: [false, false], seconds: kSeed, hashesAt: hashFrames});
  await workerTakesPage(page);
  await waitForFrames(page, 5);
  await s.stop();
  assert.equal(await answers(s.url), false, "the server is stopped");
  const got = recordResponses(page, s.base);
  await page.raw.reload();
  await waitForFrames(page, 400);
  assert.deepEqual(await page.evaluate(() => window.demo.hashes), knownHashes(kSeed, hashFrames));
  for (const name of ["galaxies.html", "galaxies.js", "galaxies.wasm", "Data/Star.bmp"]) {
    assert.equal(got.get(name) && got.get(name).fromWorker, true, `${name} from the worker`);
  }
  assert.deepEqual(messages(page), [kStart, kStart]);
  await done(page);
});

test("a new build takes over whole: the open page says so, and after a reload every file is the new build's", async () => {
  const v2 = copyBundle("v2", restamp);
  const want = digests(v2);
  const s = await site("swap");
  const page = await openDemo(browser, s.url, {answers: [false, false], seconds: kSeed});
  await workerTakesPage(page);
  const first = await page.evaluate(() => caches.keys());
  assert.equal(first.length, 1);
  await waitForFrames(page, 5);
  s.serve(v2);
  // A page shown again looks for a new build.
  await setHidden(page, true);
  await setHidden(page, false);
  await page.waitFor((pattern) => new RegExp(pattern).test(document.getElementById("status").textContent),
                     kNewBuild.source);
  await page.screenshot(path.join(kOut, "new-build.png"));
  // The page goes on with the build it has loaded.
  const frames = await page.evaluate(() => window.demo.frames);
  await waitForFrames(page, frames + 10);
  const got = recordResponses(page, s.base);
  await page.raw.reload();
  await waitForFrames(page, 10);
  assert.doesNotMatch(await page.text("#status"), kNewBuild);
  for (const name of ["galaxies.html", "galaxies.js", "galaxies.wasm", "Data/Star.bmp"]) {
    assert.ok(got.has(name), `the page asked for ${name}`);
  }
  for (const [name, {digest, fromWorker}] of got) {
    assert.equal(digest, want[name], `${name} is the new build's`);
    assert.equal(fromWorker, true, `${name} from the worker`);
  }
  // One cache, the new build's, with every file of it but the worker and the licence.
  const cached = await cachesOf(page);
  const names = Object.keys(cached);
  assert.equal(names.length, 1, `caches: ${names}`);
  assert.notEqual(names[0], first[0]);
  assert.match(names[0], new RegExp(`^galaxies-[0-9.]+-[0-9a-f]{16} ${s.base}$`));
  const wantCached = {};
  for (const [name, digest] of Object.entries(want)) {
    if (name !== "worker.js" && name !== "LICENSE") wantCached[`${s.base}${name}`] = digest;
  }
  assert.deepEqual(cached[names[0]], wantCached);
  await done(page);
});

// The page plays on without its worker: none on the server, one that does not parse, or a browser that offers
// none, as on plain http from another host than this one (a name that the browser maps to this machine).
describe("without a working service worker the page plays as before", () => {
  const cases = [
    // Chromium says so itself.
    {name: "no worker on the server", change: (folder) => fs.rmSync(path.join(folder, "worker.js")),
     allowed: [/A bad HTTP response code \(404\) was received when fetching the script/]},
    {name: "a worker that does not parse", change: (folder) => fs.writeFileSync(path.join(folder, "worker.js"), "{(\n")},
    {name: "plain http from another host", host: "galaxies.test", noWorkers: true},
  ];
  for (const c of cases) {
    test(c.name, async () => {
      let folder = v1;
      if (c.change) {
        folder = path.join(kTemp, c.name.replace(/\W+/g, "-"));
        fs.cpSync(kBundle, folder, {recursive: true});
        c.change(folder);
      }
      const s = await site(c.name.replace(/\W+/g, "-"), folder);
      const plain = c.host ? await chromium.launch([`--host-resolver-rules=MAP ${c.host} 127.0.0.1`]) : browser;
      try {
        const url = c.host ? s.url.replace("127.0.0.1", c.host) : s.url;
        const page = await openDemo(plain, url, {answers: [false], seconds: kSeed});
        await waitForFrames(page, 30);
        assert.equal(await page.evaluate(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller)), false);
        if (c.noWorkers) assert.equal(await page.evaluate(() => "serviceWorker" in navigator), false, "no service workers");
        assert.deepEqual(messages(page), [kStart]);
        await done(page, c.allowed);
      } finally {
        if (c.host) await plain.close();
      }
    });
  }
});

describe("the screen kept awake", () => {
  test("a wake lock while playing, asked again when the page is shown after it was hidden, none after Escape", async () => {
    const s = await site("awake");
    const page = await openDemo(browser, s.url, {answers: [false], seconds: kSeed});
    await waitForFrames(page, 5);
    const held = () => page.evaluate(() => [window.demo.wakeLocks, window.demo.locksHeld()]);
    const heldBecomes = (want) => page.waitFor((w) => window.demo.locksHeld() === w, want);
    await heldBecomes(1);
    assert.deepEqual(await held(), [1, 1]);
    // The browser lets go of the lock when the page is hidden, and gives it back to nobody.
    await setHidden(page, true);
    await heldBecomes(0);
    await setHidden(page, false);
    await heldBecomes(1);
    assert.deepEqual(await held(), [2, 1]);
    await page.keyDown("Escape");
    assert.match(await waitForEnd(page), /exit code 27\b/);
    await page.keyUp("Escape");
    await heldBecomes(0);
    assert.deepEqual(await held(), [2, 0]);
    await done(page);
  });

  test("a refused wake lock: the demo plays on, with no error", async () => {
    const s = await site("refused");
    const refuse = () => {
      window.refused = 0;
      navigator.wakeLock.request = () => {
        window.refused++;
        return Promise.reject(new DOMException("Wake lock refused", "NotAllowedError"));
      };
    };
    const page = await openDemo(browser, s.url, {answers: [false], seconds: kSeed, scripts: [[refuse, null]]});
    await waitForFrames(page, 5);
    await setHidden(page, true);
    await setHidden(page, false);
    const frames = await page.evaluate(() => window.demo.frames);
    await waitForFrames(page, frames + 30);
    assert.equal(await page.evaluate(() => window.refused), 2);
    assert.ok(await page.canvas(), "the canvas is shown");
    await done(page);
  });
});

describe("the page's fit", () => {
  test("a phone on its side: the whole canvas and the status line are in view", async () => {
    const s = await site("landscape");
    const phone = {viewport: {width: 915, height: 412}, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
    const page = await openDemo(browser, s.url, {answers: [false], seconds: kSeed, device: phone});
    await waitForFrames(page, 5);
    const view = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const canvas = box(Module.canvas), status = box(document.getElementById("status"));
      return {high: window.innerHeight, wide: window.innerWidth, canvas: [canvas.top, canvas.bottom, canvas.width, canvas.height],
              status: [status.top, status.bottom], scrolls: document.documentElement.scrollHeight > window.innerHeight};
    });
    const [top, bottom, width, height] = view.canvas;
    assert.ok(top >= 0 && bottom <= view.status[0] && view.status[1] <= view.high, JSON.stringify(view));
    assert.equal(view.scrolls, false, "the page does not scroll");
    // As large as the height left by the status line allows, at 4:3.
    assert.ok(Math.abs(width / height - 4 / 3) < 0.01 && height > view.high - (view.status[1] - view.status[0]) - 40,
              JSON.stringify(view));
    await page.screenshot(path.join(kOut, "landscape-phone.png"));
    await done(page);
  });

  test("a new pixel ratio with no resize is followed like a resize; the state hashes do not change", async () => {
    const s = await site("ratio");
    const hashFrames = [1, 400];
    // No resize reaches the page: what it sees is the ratio's own change, as on a move to another screen.
    const ratioOnly = () => {
      window.addEventListener("resize", (event) => event.stopImmediatePropagation(), true);
      const queries = [];
      const matchMedia = window.matchMedia.bind(window);
      window.matchMedia = (query) => {
        const list = matchMedia(query);
        queries.push(list);
        return list;
      };
      // Chromium applies an emulated ratio without telling the queries: they are told here, as a screen's would be.
      window.tellRatio = () => {
        for (const list of queries.splice(0)) if (/resolution/.test(list.media)) list.dispatchEvent(new Event("change"));
      };
    };
    const page = await openDemo(browser, s.url, {answers: [false], seconds: kSeed, hashesAt: hashFrames,
                                                 scripts: [[ratioOnly, null]]});
    await waitForFrames(page, 50);
    assert.deepEqual(Object.values(await page.canvas()).slice(2), [640, 480, 640, 480]);
    const cdp = await page.raw.context().newCDPSession(page.raw);
    await cdp.send("Emulation.setDeviceMetricsOverride", {width: 800, height: 640, deviceScaleFactor: 2, mobile: false});
    await page.evaluate(() => window.tellRatio());
    await page.waitFor(() => Module.canvas.width === 1280);
    const canvas = await page.canvas();
    assert.deepEqual([canvas.width, canvas.height, canvas.bufferWidth, canvas.bufferHeight], [640, 480, 1280, 960]);
    await waitForFrames(page, 400);
    assert.deepEqual(await page.evaluate(() => window.demo.hashes), knownHashes(kSeed, hashFrames));
    await done(page);
  });
});
