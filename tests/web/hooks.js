// The hooks that tests install in the page before the program's script: the frames shown, state hashes
// and pixels at chosen frames, what was done with keys, and a clock that stands still.
"use strict";

// Runs in the page before the program's script: the hooks the web platform calls.
function installHooks({hashesAt, pixelsAt, seconds}) {
  const demo = {frames: 0, hashes: {}, pixels: {}, waiting: [], prevented: {}};
  window.demo = demo;
  // The program seeds its scenarios from the clock's seconds: a fixed clock gives a known scenario.
  if (seconds != null) Date.now = () => seconds * 1000;
  // Screen wake locks asked for, and those given that are still held: the window keeps the screen saver off.
  demo.wakeLocks = 0;
  const locks = [];
  demo.locksHeld = () => locks.filter((lock) => !lock.released).length;
  if (navigator.wakeLock) {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = async (type) => {
      demo.wakeLocks++;
      const lock = await request(type);
      locks.push(lock);
      return lock;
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
    let lit = 0, spread = 0, right = 0, upper = 0;
    const colours = new Map();
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        const r = data[i], g = data[i + 1], b = data[i + 2];
        const top = Math.max(r, g, b);
        if (top < 48) continue;
        lit++;
        spread += Math.hypot(x - width / 2, y - height / 2);
        if (x >= width / 2) right++;
        if (y < height / 2) upper++;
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
    // The shares of lit pixels in the right half and the top half.
    return {lit, spread: lit ? spread / lit : 0, hues, right: lit ? right / lit : 0, upper: lit ? upper / lit : 0};
  };
  // The measures of the next frame shown.
  demo.next = () => new Promise((resolve) => demo.waiting.push(resolve));
  // The frame kept at `frame` beside the picture at `url`: the share of pixels whose channels differ by
  // more than `tolerance`, the mean difference of a channel, and the lit pixels of each.
  const load = async (url) => {
    const picture = new Image();
    // The picture may come from another origin than the page's; read without that, it taints the canvas.
    picture.crossOrigin = "anonymous";
    picture.src = url;
    await picture.decode();
    const copy = document.createElement("canvas");
    copy.width = picture.width;
    copy.height = picture.height;
    const context = copy.getContext("2d");
    context.drawImage(picture, 0, 0);
    return context.getImageData(0, 0, copy.width, copy.height);
  };
  // The measures of the picture at `url`.
  demo.measureUrl = async (url) => demo.measure(await load(url));
  demo.compare = async (frame, url, tolerance) => {
    const want = await load(url);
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

module.exports = {installHooks};
