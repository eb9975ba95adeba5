// The demo's page in headless Chromium: the cases every browser passes (cases.js), and the ones that
// need Chromium's switches or its emulation: a browser without WebGL, WebGL that fails on the shaders,
// a phone's touch screen, and a dense screen.
// Run by tests/web/run.sh, which builds the page and galaxy-frames and names them in GALAXIES_WEB_DIR and
// GALAXY_FRAMES.
"use strict";
const assert = require("assert/strict");
const fs = require("fs");
const path = require("path");
const {describe, test} = require("node:test");
const {chromium, waitForFrames, waitForEnd} = require("./drivers.js");
const {startServer} = require("./server.js");
const {useBrowser, startQuestion, runningDemo, badBitmap, offline, sameAsFrames, framesOf, messages, kSeed, kStart} =
  require("./cases.js");

const ctx = useBrowser(chromium);
startQuestion(ctx);
runningDemo(ctx);
badBitmap(ctx);
offline(ctx);

const kNoContext = "ERROR\n\nCan't Create A GL Rendering Context.";

test("a browser without WebGL: a plain message on the page, not a blank canvas", async () => {
  const plain = await chromium.launch(["--disable-webgl", "--disable-3d-apis"]);
  try {
    const page = await ctx.open({answers: [false, true]}, plain);
    assert.match(await waitForEnd(page), /exit code 1\b/);
    assert.deepEqual(messages(page), [kStart, kNoContext]);
    assert.equal(await page.shown("#problem"), true);
    assert.match(await page.text("#problem"), /no WebGL/);
    assert.equal(await page.canvas(), null);
    await ctx.done(page);
  } finally {
    await plain.close();
  }
});

// The page's WebGL handed a broken shader, as a driver that rejects one would see it.
function breakShaders(how) {
  const shaderSource = WebGLRenderingContext.prototype.shaderSource;
  WebGLRenderingContext.prototype.shaderSource = function(shader, source) {
    if (/gl_Position/.test(source)) {
      if (how === "compile") source = source.replace("void main", "void main(");
      if (how === "link") source = source.replace("void main", "void unused");
    }
    return shaderSource.call(this, shader, source);
  };
}

describe("WebGL that cannot build the shaders: the program's box, and the page says why", () => {
  for (const how of ["compile", "link"]) {
    test(`the vertex shader fails to ${how}`, async () => {
      const page = await ctx.open({answers: [false, true], scripts: [[breakShaders, how]]});
      assert.match(await waitForEnd(page), /exit code 1\b/);
      assert.deepEqual(messages(page), [kStart, kNoContext]);
      assert.match(await page.text("#problem"), /shaders/);
      assert.equal(await page.evaluate(() => window.demo.frames), 0);
      await ctx.done(page);
    });
  }
});

// A phone: a 412 x 915 CSS-pixel screen of 2.625 device pixels to the CSS pixel, touch only.
const kPhone = {viewport: {width: 412, height: 915}, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};

// Touches through the browser's own input, as a touch screen gives them: points are [x, y] in CSS pixels.
async function touchOf(page) {
  const cdp = await page.raw.context().newCDPSession(page.raw);
  const send = (type, points) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map(([x, y], id) => ({x, y, id})),
  });
  return {
    start: (points) => send("touchStart", points),
    move: (points) => send("touchMove", points),
    end: () => send("touchEnd", []),
  };
}

// The measures of the page's frame and of galaxy-frames' picture of it, served under files/.
function pictureBeside(page, frame, name) {
  return page.evaluate(async ([f, url]) => [window.demo.measure(window.demo.pixels[f]), await window.demo.measureUrl(url)],
                       [frame, ctx.server.fileUrl(name)]);
}

// A frame drawn `scale` times as wide as galaxy-frames' 640 x 480 picture: its stars cover about scale²
// times the pixels, as far from the centre in proportion, in the same parts of the picture.
function sameLayout([got, want], scale) {
  const area = got.lit / (want.lit * scale * scale);
  assert.ok(area > 0.75 && area < 1.25, `lit ${got.lit} beside ${want.lit}`);
  assert.ok(Math.abs(got.spread / want.spread - scale) < 0.05 * scale, `spread ${got.spread} beside ${want.spread}`);
  assert.ok(Math.abs(got.right - want.right) < 0.03 && Math.abs(got.upper - want.upper) < 0.03,
            `shares right ${got.right} / ${want.right}, top ${got.upper} / ${want.upper}`);
}

async function canvasCentre(page) {
  const c = await page.canvas();
  return [c.x + c.width / 2, c.y + c.height / 2];
}

async function doubleTap(page, touch) {
  const [x, y] = await canvasCentre(page);
  for (let i = 0; i < 2; i++) {
    await touch.start([[x, y]]);
    await touch.end();
  }
}

describe("a phone's touch screen", () => {
  test("the canvas fits the screen's width at 4:3, with the screen's own pixels; the state hashes do not change", async () => {
    const hashFrames = [1, 400], frame = 30;
    const {want, picture} = framesOf(kSeed, hashFrames, frame);
    ctx.server.files.set("/phone.png", picture);
    const page = await ctx.open({answers: [false], device: kPhone, hashesAt: hashFrames, pixelsAt: [frame]});
    await waitForFrames(page, frame);
    const canvas = await page.canvas();
    // 412 CSS pixels are 1081.5 device pixels: the buffer takes the 1080 x 810 that keep 4:3 exactly.
    assert.deepEqual([canvas.bufferWidth, canvas.bufferHeight], [1080, 810]);
    assert.ok(Math.abs(canvas.width - 1080 / 2.625) < 0.01 && Math.abs(canvas.height - 810 / 2.625) < 0.01,
              `canvas ${canvas.width} x ${canvas.height} CSS pixels`);
    assert.match(await page.text("#status"), /Pinch/);
    await page.screenshot(path.join(ctx.out, "phone.png"));
    // The window's client area is the whole buffer: the scene lies across it as across galaxy-frames' picture.
    sameLayout(await pictureBeside(page, frame, "phone.png"), 1080 / 640);
    await waitForFrames(page, 400);
    assert.deepEqual(await page.evaluate(() => window.demo.hashes), want);
    await ctx.done(page);
  });

  // Two fingers 40 and 160 CSS pixels apart, moved one way or the other a step each frame.
  const pinches = [
    {name: "fingers spreading bring the scene nearer, as Page Down held does", from: 40, to: 160, nearer: true},
    {name: "fingers closing move the scene away, as Page Up held does", from: 160, to: 40, nearer: false},
  ];
  for (const pinch of pinches) {
    test(`a pinch: ${pinch.name}`, async () => {
      const page = await ctx.open({answers: [false], device: kPhone});
      await waitForFrames(page, 20);
      const touch = await touchOf(page);
      const [x, y] = await canvasCentre(page);
      const fingers = (apart) => [[x - apart / 2, y], [x + apart / 2, y]];
      const before = await page.evaluate(() => window.demo.next());
      await touch.start(fingers(pinch.from));
      const steps = 24;
      for (let i = 1; i <= steps; i++) {
        const frame = await page.evaluate(() => window.demo.frames);
        await touch.move(fingers(pinch.from + (pinch.to - pinch.from) * i / steps));
        await waitForFrames(page, frame + 1);
      }
      await touch.end();
      const after = await page.evaluate(() => window.demo.next());
      const ratio = after.spread / before.spread;
      assert.ok(pinch.nearer ? ratio > 1.15 : ratio < 0.85, `spread from the centre ${before.spread} -> ${after.spread}`);
      // The browser did not zoom the page itself.
      assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
      await ctx.done(page);
    });
  }

  test("a double tap switches to fullscreen, as F1 does, and back, each time in a new window", async () => {
    const page = await ctx.open({answers: [false], device: kPhone});
    await waitForFrames(page, 10);
    const touch = await touchOf(page);
    for (const fullscreen of [true, false]) {
      const frames = await page.evaluate(() => window.demo.frames);
      await doubleTap(page, touch);
      await page.waitFor((want) => !!document.fullscreenElement === want, fullscreen);
      await waitForFrames(page, frames + 10);
      assert.equal(await page.title(), "OrvendelWIN");
      assert.ok(await page.canvas(), "the canvas is shown");
    }
    assert.deepEqual(messages(page), [kStart]);
    await ctx.done(page);
  });

  test("a single tap and a short press do nothing", async () => {
    const page = await ctx.open({answers: [false], device: kPhone});
    await waitForFrames(page, 10);
    const touch = await touchOf(page);
    const [x, y] = await canvasCentre(page);
    await touch.start([[x, y]]);
    await touch.end();
    await new Promise((resolve) => setTimeout(resolve, 500));
    await touch.start([[x, y]]);
    await new Promise((resolve) => setTimeout(resolve, 400));
    await touch.end();
    // Past the longest wait of a double tap and of the press that asks to end.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);
    assert.equal(await page.title(), "Quorlith");
    assert.deepEqual(messages(page), [kStart]);
    await ctx.done(page);
  });

  // A press held still asks first, so a finger left on the screen cannot end the demo by itself.
  const presses = [
    {answer: false, ends: false},
    {answer: true, ends: true},
  ];
  for (const press of presses) {
    test(`a press held on the canvas asks to end; ${press.answer ? "Yes ends it with Escape's code" : "No goes on"}`, async () => {
      const page = await ctx.open({answers: [false, press.answer], device: kPhone});
      await waitForFrames(page, 10);
      const touch = await touchOf(page);
      const [x, y] = await canvasCentre(page);
      await touch.start([[x, y]]);
      const asked = Date.now();
      while (page.dialogs.length < 2 && Date.now() - asked < 10000) await new Promise((r) => setTimeout(r, 50));
      await touch.end();
      assert.deepEqual(messages(page), [kStart, "End the demo?"]);
      if (press.ends) {
        assert.match(await waitForEnd(page), /exit code 27\b/);
        assert.equal(await page.canvas(), null);
      } else {
        const frames = await page.evaluate(() => window.demo.frames);
        await waitForFrames(page, frames + 20);
        assert.ok(await page.canvas(), "the canvas is shown");
      }
      await ctx.done(page);
    });
  }
});

test("a screen of two device pixels to the CSS pixel: a 640 x 480 canvas drawn in 1280 x 960", async () => {
  const frame = 200;
  const {picture} = framesOf(kSeed, [1], frame);
  ctx.server.files.set("/ratio-2.png", picture);
  const page = await ctx.open({answers: [false], pixelsAt: [frame],
                               device: {viewport: {width: 800, height: 640}, deviceScaleFactor: 2}});
  await waitForFrames(page, frame);
  const canvas = await page.canvas();
  assert.deepEqual([canvas.width, canvas.height, canvas.bufferWidth, canvas.bufferHeight], [640, 480, 1280, 960]);
  sameLayout(await pictureBeside(page, frame, "ratio-2.png"), 2);
  await page.raw.locator("#canvas").screenshot({path: path.join(ctx.out, "ratio-2.png")});
  await ctx.done(page);
});

sameAsFrames(ctx);

// The Win32 contract's table (tests/contract) on the page's stand-in, which tests/web/run.sh builds beside the
// page and names in GALAXIES_CONTRACT_DIR. Its boxes say which key answers them: OK for Return, Cancel for
// Escape, as the browser's confirm gives them.
test("the Win32 contract's cases give on the page what the table wants", async () => {
  const folder = process.env.GALAXIES_CONTRACT_DIR;
  assert.ok(folder && fs.existsSync(path.join(folder, "contract.js")), "GALAXIES_CONTRACT_DIR names the built cases");
  const server = await startServer(folder);
  const page = await ctx.browser.newPage();
  try {
    const lines = [];
    page.raw.on("console", (message) => lines.push(message.text()));
    page.raw.on("dialog", (dialog) => (/press Escape/.test(dialog.message()) ? dialog.dismiss() : dialog.accept()));
    await page.raw.goto(server.pageUrl().replace(/galaxies\.html$/, "contract.html"));
    await page.waitFor(() => /contract done/.test(document.getElementById("lines").textContent), null, 60000);
    const failed = lines.filter((line) => /^FAIL /.test(line));
    assert.deepEqual(failed, [], lines.join("\n"));
    assert.ok(lines.some((line) => /^pass context-made-twice/.test(line)), lines.join("\n"));
  } finally {
    await page.raw.close();
    server.close();
  }
});
