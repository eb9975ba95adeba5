// The page's cases that every browser must pass, for any driver of drivers.js: the questions, the stars,
// the keys, the boxes of a bad star bitmap, the same pixels as galaxy-frames and the known state hashes. Each
// test file picks its browser and the groups it runs. GALAXIES_WEB_DIR names the built page and
// GALAXY_FRAMES galaxy-frames (tests/web/run.sh sets both); screenshots go to GALAXIES_WEB_OUT.
"use strict";
const assert = require("assert/strict");
const {execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const {after, before, describe, test} = require("node:test");
const {startServer} = require("./server.js");
const {openDemo, waitForFrames, waitForEnd} = require("./drivers.js");

const kWebDir = process.env.GALAXIES_WEB_DIR;
// GALAXIES_WEB_URL: the page as another server serves it (a bundle under a sub-path, say); the page's
// variants and the tests' added files still come from the tests' own server.
const kWebUrl = process.env.GALAXIES_WEB_URL;
const kFrames = process.env.GALAXY_FRAMES;
const kOut = process.env.GALAXIES_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), "galaxies-web-"));
const kRoot = path.resolve(__dirname, "../..");

const kStart = "Start FullScreen?\n\nWould You Like To Run In Fullscreen Mode?";
const kFallback = "Tarquel GL\n\nThe Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

// The page seeds its scenario from the clock; a fixed clock makes every run show the same scenario.
const kSeed = 58258;

function messages(page) {
  return page.dialogs.map((d) => d.message);
}

// The server and one browser of `driver` for the file's tests. `ctx.open` opens the page (in `variant`'s
// folder of the server, see server.js); `ctx.done` checks that the page logged no error beyond those
// `allowed` (patterns), and closes it.
function useBrowser(driver) {
  const ctx = {driver, out: kOut};
  before(async () => {
    assert.ok(kWebDir && fs.existsSync(path.join(kWebDir, "galaxies.js")), "GALAXIES_WEB_DIR names the built page");
    ctx.server = await startServer(kWebDir);
    ctx.browser = await driver.launch();
  });
  after(async () => {
    if (ctx.browser) await ctx.browser.close();
    if (ctx.server) ctx.server.close();
  });
  ctx.open = ({variant, scripts = [], ...options} = {}, browser = ctx.browser) => {
    // Firefox does not take the permissions policy of the no-fullscreen page: the page is told that
    // fullscreen is not enabled, as Firefox tells a frame that may not have it.
    if (variant === "no-fullscreen" && driver.name === "firefox") {
      scripts = [...scripts, [() => Object.defineProperty(Document.prototype, "fullscreenEnabled", {get: () => false}), null]];
    }
    const url = kWebUrl && !variant ? kWebUrl : ctx.server.pageUrl(variant);
    return openDemo(browser, url, {seconds: kSeed, scripts, ...options});
  };
  ctx.done = async (page, allowed = []) => {
    const unexpected = page.errors.filter((e) => !allowed.some((pattern) => pattern.test(e)));
    await page.raw.close();
    assert.deepEqual(unexpected, [], "errors in the page");
  };
  return ctx;
}

function startQuestion(ctx) {
  describe("the start question", () => {
    test("No opens a 640 x 480 window titled Quorlith, animating", async () => {
      const page = await ctx.open({answers: [false]});
      await waitForFrames(page, 5);
      assert.deepEqual(messages(page), [kStart]);
      assert.equal(await page.title(), "Quorlith");
      const canvas = await page.canvas();
      assert.deepEqual([canvas.width, canvas.height, canvas.bufferWidth, canvas.bufferHeight], [640, 480, 640, 480]);
      // The window refuses the screen saver; the page holds the screen on instead.
      assert.equal(await page.evaluate(() => window.demo.wakeLocks), 1);
      await ctx.done(page);
    });

    // A browser may count the start as a key press, so these serve the page with fullscreen forbidden.
    test("Yes asks for fullscreen; the browser refuses, and the fallback's Yes gives the window", async () => {
      const page = await ctx.open({answers: [true, true], variant: "no-fullscreen"});
      await waitForFrames(page, 5);
      assert.deepEqual(messages(page), [kStart, kFallback]);
      assert.ok(await page.canvas(), "the canvas is shown");
      await ctx.done(page);
    });

    // A failed opening ends the program with exit code 1.
    test("Yes, then No to the fallback: the program closes with its box, and the page says so", async () => {
      const page = await ctx.open({answers: [true, false, true], variant: "no-fullscreen"});
      assert.match(await waitForEnd(page), /exit code 1\b/);
      assert.deepEqual(messages(page), [kStart, kFallback, "ERROR\n\nProgram Will Now Close."]);
      assert.equal(await page.evaluate(() => window.demo.frames), 0);
      await ctx.done(page);
    });
  });
}

// `hidden`: also the hidden page's case, which needs the page to believe it is hidden.
function runningDemo(ctx, {hidden = true} = {}) {
  const shot = (name) => path.join(ctx.out, `${ctx.driver.name}-${name}.png`);
  describe("the running demo", () => {
    test("moving stars in several colours", async () => {
      const page = await ctx.open({answers: [false]});
      await waitForFrames(page, 30);
      const first = await page.evaluate(() => window.demo.next());
      await page.screenshot(shot("stars-1"));
      await waitForFrames(page, first.frame + 30);
      const second = await page.evaluate(() => window.demo.next());
      await page.screenshot(shot("stars-2"));
      assert.ok(first.lit > 1000, `lit pixels: ${first.lit}`);
      assert.ok(first.hues >= 2, `colours: ${first.hues}`);
      assert.ok(second.changed > 500, `pixels that changed in 30 frames: ${second.changed}`);
      await ctx.done(page);
    });

    test("Page Up held moves the scene away: the star field shrinks", async () => {
      const page = await ctx.open({answers: [false]});
      await waitForFrames(page, 20);
      const before = await page.evaluate(() => window.demo.next());
      await page.keyDown("PageUp");
      await waitForFrames(page, before.frame + 60);
      await page.keyUp("PageUp");
      const after = await page.evaluate(() => window.demo.next());
      // Sixty passes take the camera from 10 to about 22 units away.
      assert.ok(after.spread < 0.7 * before.spread, `spread from the centre ${before.spread} -> ${after.spread}`);
      // The window has the key: the page does not scroll.
      assert.equal(await page.evaluate(() => window.demo.prevented.PageUp), true);
      await ctx.done(page);
    });

    test("F1 switches to fullscreen after the key press, and back, each time in a new window", async () => {
      const page = await ctx.open({answers: [false]});
      await waitForFrames(page, 10);
      for (const fullscreen of [true, false]) {
        const frames = await page.evaluate(() => window.demo.frames);
        await page.keyDown("F1");
        await page.waitFor((want) => !!document.fullscreenElement === want, fullscreen);
        await page.keyUp("F1");
        await waitForFrames(page, frames + 10);
        assert.equal(await page.title(), "OrvendelWIN");
        assert.ok(await page.canvas(), "the canvas is shown");
      }
      // The key's default, the browser's help, is kept from it.
      assert.equal(await page.evaluate(() => window.demo.prevented.F1), true);
      assert.deepEqual(messages(page), [kStart]);
      await ctx.done(page);
    });

    if (hidden) {
      test("a hidden page is a minimised window: the simulation stands still until the page shows again", async () => {
        const page = await ctx.open({answers: [false]});
        await waitForFrames(page, 10);
        // Headless pages are never hidden, so the page is told it is, as the browser would tell it.
        const setHidden = (h) => page.evaluate((hide) => {
          Object.defineProperty(document, "hidden", {configurable: true, get: () => hide});
          Object.defineProperty(document, "visibilityState", {configurable: true, get: () => (hide ? "hidden" : "visible")});
          document.dispatchEvent(new Event("visibilitychange"));
          return window.demo.frames;
        }, h);
        const stateAfter = async (frame) => {
          await waitForFrames(page, frame);
          return page.evaluate(() => Module.stateHash());
        };
        const hiddenAt = await setHidden(true);
        const still = await stateAfter(hiddenAt + 2);
        // The loop goes on swapping while minimised, and nothing moves.
        assert.equal(await stateAfter(hiddenAt + 12), still);
        const shownAt = await setHidden(false);
        assert.notEqual(await stateAfter(shownAt + 2), still);
        await ctx.done(page);
      });
    }

    test("Escape ends the loop: the window goes and the page says so, with Escape's code", async () => {
      const page = await ctx.open({answers: [false]});
      await waitForFrames(page, 10);
      // Held until the loop has seen it: a press and release between two frames would both be handled
      // before the loop looks at the key.
      await page.keyDown("Escape");
      assert.match(await waitForEnd(page), /exit code 27\b/);
      await page.keyUp("Escape");
      assert.equal(await page.canvas(), null);
      assert.deepEqual(messages(page), [kStart]);
      await ctx.done(page);
    });
  });
}

function badBitmap(ctx) {
  describe("a bad star bitmap", () => {
    const cases = [
      // The browser may log the failed fetch itself.
      {name: "missing", variant: "no-star", boxes: ["ERROR\n\nInitialization Failed."],
       allowed: [/404.*Data\/Star\.bmp/]},
      {name: "empty", variant: "empty-star",
       boxes: ["Error\n\nFailed to open DIB file Data/Star.bmp.\n", "ERROR\n\nInitialization Failed."], allowed: []},
    ];
    for (const c of cases) {
      test(`${c.name}: its boxes, then the end`, async () => {
        const page = await ctx.open({answers: [false, true, true], variant: c.variant});
        assert.match(await waitForEnd(page), /exit code 1\b/);
        assert.deepEqual(messages(page), [kStart, ...c.boxes]);
        assert.equal(await page.evaluate(() => window.demo.frames), 0);
        await ctx.done(page, c.allowed);
      });
    }
  });
}

// The page's service worker, which keeps its files for playing with no network (app_test.js tests that on the
// bundle, in Chromium).
function offline(ctx) {
  test("the service worker registers and takes the page, which plays on", async () => {
    const page = await ctx.open({answers: [false]});
    await page.waitFor(() => !!navigator.serviceWorker.controller);
    assert.match(await page.evaluate(() => navigator.serviceWorker.controller.scriptURL), /\/worker\.js$/);
    const frames = await page.evaluate(() => window.demo.frames);
    await waitForFrames(page, frames + 30);
    assert.deepEqual(messages(page), [kStart]);
    await ctx.done(page);
  });
}

// The state hashes that `seed` must give at `hashFrames`, from the known table (tests/sim/known_hashes.txt).
function knownHashes(seed, hashFrames) {
  const table = fs.readFileSync(path.join(kRoot, "tests/sim/known_hashes.txt"), "utf8");
  const want = {};
  for (const line of table.split("\n")) {
    const [lineSeed, frame, hash] = line.split(" ");
    if (Number(lineSeed) === seed && hashFrames.includes(Number(frame))) want[frame] = hash;
  }
  assert.equal(Object.keys(want).length, hashFrames.length, `the known table has seed ${seed} at frames ${hashFrames}`);
  return want;
}

// The known hashes of `seed`, and the picture of `pictureFrame` as galaxy-frames draws it.
function framesOf(seed, hashFrames, pictureFrame = null) {
  const want = knownHashes(seed, hashFrames);
  if (pictureFrame === null) return {want, picture: null};
  assert.ok(kFrames && fs.existsSync(kFrames), "GALAXY_FRAMES names galaxy-frames");
  const pictures = fs.mkdtempSync(path.join(kOut, `frames-${seed}-`));
  execFileSync(kFrames, ["--seed", String(seed), "--frames", String(pictureFrame), "--every", String(pictureFrame),
                         "--out", pictures], {cwd: kRoot});
  const picture = fs.readFileSync(path.join(pictures, `frame-${String(pictureFrame).padStart(6, "0")}.png`));
  return {want, picture};
}

// Seed 58258 makes four galaxies, seed 1 two. Frame 801 ends the first scenario and 802 is the next one's
// first frame.
function sameAsFrames(ctx, {seeds = [kSeed, 1], hashFrames = [1, 400, 801, 802], pictureFrame = 200} = {}) {
  describe("the same scenario as galaxy-frames", () => {
    for (const seed of seeds) {
      describe(`seed ${seed}`, () => {
        let want, match, got;
        // One run of the page for both tests, beside one run of galaxy-frames.
        before(async () => {
          const frames = framesOf(seed, hashFrames, pictureFrame);
          want = frames.want;
          ctx.server.files.set(`/frame-${seed}.png`, frames.picture);
          const page = await ctx.open({answers: [false], seconds: seed, hashesAt: hashFrames, pixelsAt: [pictureFrame]});
          await waitForFrames(page, pictureFrame);
          match = await page.evaluate(([frame, url]) => window.demo.compare(frame, url, 32),
                                      [pictureFrame, ctx.server.fileUrl(`frame-${seed}.png`)]);
          console.log(`${ctx.driver.name}, seed ${seed}, frame ${pictureFrame} beside galaxy-frames: ${JSON.stringify(match)}`);
          await waitForFrames(page, Math.max(...hashFrames));
          got = await page.evaluate(() => window.demo.hashes);
          await ctx.done(page);
        });

        test(`frame ${pictureFrame} looks as galaxy-frames draws it`, () => {
          assert.ok(match, "frame kept, same size as galaxy-frames' picture");
          assert.ok(match.farShare < 0.002, `share of pixels far off: ${match.farShare}`);
          assert.ok(match.meanDifference < 0.5, `mean channel difference: ${match.meanDifference}`);
          assert.ok(Math.abs(match.litGot - match.litWant) < 0.02 * match.litWant, `lit ${match.litGot} / ${match.litWant}`);
        });

        test(`state hashes at frames ${hashFrames.join(", ")} equal the known ones`, () => {
          assert.deepEqual(got, want, "the same bits need generation's correctly rounded sin, cos and exp");
        });
      });
    }
  });
}

module.exports = {useBrowser, startQuestion, runningDemo, badBitmap, offline, sameAsFrames, framesOf, knownHashes, messages,
                  kSeed, kStart};
