// Opens the demo's page in the system's Chromium through Playwright, with hooks that tests read: the
// frames shown, state hashes and pixels at chosen frames, and every dialog with the answer it got.
"use strict";
const {execFileSync} = require("child_process");
const {chromium} = require("playwright-core");

// WebGL on SwiftShader, and no connections of the browser's own: this machine's network is closed.
const kChromiumArgs = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"];

function chromiumPath() {
  if (process.env.GALAXIES_CHROMIUM) return process.env.GALAXIES_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"}).trim();
    } catch (error) {
      // not this name
    }
  }
  throw new Error("no Chromium on PATH (install Debian's chromium, or set GALAXIES_CHROMIUM)");
}

// Playwright adds --no-sandbox itself when it runs as root, where Chromium's sandbox cannot start.
function launch(extraArgs = []) {
  return chromium.launch({executablePath: chromiumPath(), args: [...kChromiumArgs, ...extraArgs]});
}

// Runs in the page before the program's script: the hooks the web platform calls.
function installHooks({hashesAt, pixelsAt}) {
  const demo = {frames: 0, hashes: {}, pixels: {}, waiting: [], prevented: {}};
  window.demo = demo;
  // Screen wake locks asked for: the window keeps the screen saver off.
  demo.wakeLocks = 0;
  if (navigator.wakeLock) {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = (type) => {
      demo.wakeLocks++;
      return request(type);
    };
  }
  // Whether each key's browser default was prevented, seen last, after the page's own handlers.
  window.addEventListener("keydown", (event) => { demo.prevented[event.key] = event.defaultPrevented; });
  const canvasPixels = () => {
    const copy = document.createElement("canvas");
    copy.width = Module.canvas.width;
    copy.height = Module.canvas.height;
    const context = copy.getContext("2d");
    // Inside the frame's own task the drawing buffer still holds the frame just drawn.
    context.drawImage(Module.canvas, 0, 0);
    return context.getImageData(0, 0, copy.width, copy.height);
  };
  // Lit pixels, how far from the centre they lie on average, and the colours they come in.
  demo.measure = (image) => {
    const {data, width, height} = image;
    let lit = 0, spread = 0;
    const colours = new Map();
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        const r = data[i], g = data[i + 1], b = data[i + 2];
        const top = Math.max(r, g, b);
        if (top < 48) continue;
        lit++;
        spread += Math.hypot(x - width / 2, y - height / 2);
        // The hue, in twelve steps, of the pixels that have one.
        const low = Math.min(r, g, b);
        if (top - low < 24) continue;
        let hue;
        if (top === r) hue = ((g - b) / (top - low) + 6) % 6;
        else if (top === g) hue = (b - r) / (top - low) + 2;
        else hue = (r - g) / (top - low) + 4;
        const step = Math.floor(hue * 2) % 12;
        colours.set(step, (colours.get(step) || 0) + 1);
      }
    }
    const hues = [...colours.values()].filter((n) => n >= 30).length;
    return {lit, spread: lit ? spread / lit : 0, hues};
  };
  // The measures of the next frame shown.
  demo.next = () => new Promise((resolve) => demo.waiting.push(resolve));
  // The frame kept at `frame` beside the picture at `url`: the share of pixels whose channels differ by
  // more than `tolerance`, the mean difference of a channel, and the lit pixels of each.
  demo.compare = async (frame, url, tolerance) => {
    const picture = new Image();
    picture.src = url;
    await picture.decode();
    const copy = document.createElement("canvas");
    copy.width = picture.width;
    copy.height = picture.height;
    const context = copy.getContext("2d");
    context.drawImage(picture, 0, 0);
    const want = context.getImageData(0, 0, copy.width, copy.height);
    const got = demo.pixels[frame];
    if (!got || got.width !== want.width || got.height !== want.height) return null;
    let far = 0, sum = 0;
    for (let i = 0; i < got.data.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs(got.data[i + c] - want.data[i + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > tolerance) far++;
    }
    const pixels = got.width * got.height;
    return {farShare: far / pixels, meanDifference: sum / (3 * pixels), litGot: demo.measure(got).lit,
            litWant: demo.measure(want).lit};
  };
  window.Module = {
    onFrame() {
      demo.frames++;
      if (hashesAt.includes(demo.frames)) demo.hashes[demo.frames] = Module.stateHash();
      const grab = pixelsAt.includes(demo.frames) || demo.waiting.length > 0;
      if (!grab) return;
      const image = canvasPixels();
      if (pixelsAt.includes(demo.frames)) demo.pixels[demo.frames] = image;
      const waiting = demo.waiting.splice(0);
      if (!waiting.length) return;
      // How many pixels this look shows differently from the one before.
      let changed = 0;
      if (demo.lastLook) {
        for (let i = 0; i < image.data.length; i += 4) {
          if (image.data[i] !== demo.lastLook[i] || image.data[i + 1] !== demo.lastLook[i + 1] ||
              image.data[i + 2] !== demo.lastLook[i + 2]) changed++;
        }
      }
      demo.lastLook = image.data;
      const shown = {frame: demo.frames, changed, ...demo.measure(image)};
      for (const resolve of waiting) resolve(shown);
    },
  };
}

// Opens the page. `answers` answer the dialogs in turn (true: OK or Yes); `seconds` fixes the clock, and
// with it the seed; `routes` maps URL patterns to replies. Resolves to the page and its dialog log.
async function openDemo(browser, url, {answers = [], seconds = null, routes = {}, hashesAt = [], pixelsAt = []} = {}) {
  const page = await browser.newPage({viewport: {width: 800, height: 640}});
  const dialogs = [];
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", async (dialog) => {
    const answer = answers.length ? answers.shift() : false;
    dialogs.push({type: dialog.type(), message: dialog.message(), answer});
    if (answer) await dialog.accept();
    else await dialog.dismiss();
  });
  for (const [pattern, reply] of Object.entries(routes)) await page.route(pattern, reply);
  if (seconds !== null) await page.clock.setFixedTime(seconds * 1000);
  await page.addInitScript(installHooks, {hashesAt, pixelsAt});
  await page.goto(url);
  return {page, dialogs, errors};
}

// Waits until the page has shown `count` frames, by the page's own frame notices.
async function waitForFrames(page, count, timeout = 60000) {
  await page.waitForFunction((n) => window.demo.frames >= n, count, {timeout});
}

async function waitForEnd(page, timeout = 30000) {
  await page.waitForFunction(() => /has ended/.test(document.getElementById("status").textContent), null, {timeout});
  return page.textContent("#status");
}

module.exports = {launch, openDemo, waitForFrames, waitForEnd};
