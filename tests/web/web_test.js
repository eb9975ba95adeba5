// The demo's page in headless Chromium: the questions, the stars, the keys, the boxes of a bad star
// bitmap, a browser without WebGL, and the same pixels and state hashes as galaxy-frames.
// Run by tests/web/run.sh, which builds the page and galaxy-frames and names them in GALAXIES_WEB_DIR and
// GALAXY_FRAMES.
"use strict";
const assert = require("assert/strict");
const {execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const {after, before, describe, test} = require("node:test");
const {serve} = require("../../tools/web/serve.js");
const {launch, openDemo, waitForFrames, waitForEnd} = require("./page.js");

const kWebDir = process.env.GALAXIES_WEB_DIR;
const kFrames = process.env.GALAXY_FRAMES;
const kOut = process.env.GALAXIES_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), "galaxies-web-"));
const kRoot = path.resolve(__dirname, "../..");

const kStart = "Start FullScreen?\n\nWould You Like To Run In Fullscreen Mode?";
const kFallback = "Tarquel GL\n\nThe Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

let server, browser;

before(async () => {
  assert.ok(kWebDir && fs.existsSync(path.join(kWebDir, "galaxies.js")), "GALAXIES_WEB_DIR names the built page");
  // GALAXIES_WEB_URL: the page as another server serves it, under a sub-path say.
  server = process.env.GALAXIES_WEB_URL ? {url: process.env.GALAXIES_WEB_URL, close() {}} : await serve(kWebDir);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The page seeds its scenario from the clock; a fixed clock makes every run show the same scenario.
const kSeed = 58258;

function open(options, target = browser) {
  return openDemo(target, server.url, {seconds: kSeed, ...options});
}

// The page served with fullscreen forbidden, as a page that embeds it may have it: the browser refuses
// every request. (Without a key press it refuses too, but whether the page has had one is up to the
// browser: the tool driving it sometimes lends one at the start.)
const kNoFullscreen = {
  "**/galaxies.html": async (route) => {
    const response = await route.fetch();
    await route.fulfill({response, headers: {...response.headers(), "permissions-policy": "fullscreen=()"}});
  },
};

function messages(dialogs) {
  return dialogs.map((d) => d.message);
}

describe("the start question", () => {
  test("No opens a 640 x 480 window titled Quorlith, animating", async () => {
    const {page, dialogs, errors} = await open({answers: [false]});
    await waitForFrames(page, 5);
    assert.deepEqual(messages(dialogs), [kStart]);
    assert.equal(await page.title(), "Quorlith");
    const box = await page.locator("#canvas").boundingBox();
    assert.deepEqual([box.width, box.height], [640, 480]);
    // The window refuses the screen saver; the page holds the screen on instead.
    assert.equal(await page.evaluate(() => window.demo.wakeLocks), 1);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("Yes asks for fullscreen; the browser refuses, and the fallback's Yes gives the window", async () => {
    const {page, dialogs} = await open({answers: [true, true], routes: kNoFullscreen});
    await waitForFrames(page, 5);
    assert.deepEqual(messages(dialogs), [kStart, kFallback]);
    assert.equal(await page.locator("#canvas").isVisible(), true);
    await page.close();
  });

  // A failed opening ends the program with exit code 1.
  test("Yes, then No to the fallback: the program closes with its box, and the page says so", async () => {
    const {page, dialogs} = await open({answers: [true, false, true], routes: kNoFullscreen});
    assert.match(await waitForEnd(page), /exit code 1\b/);
    assert.deepEqual(messages(dialogs), [kStart, kFallback, "ERROR\n\nProgram Will Now Close."]);
    assert.equal(await page.evaluate(() => window.demo.frames), 0);
    await page.close();
  });
});

describe("the running demo", () => {
  test("moving stars in several colours", async () => {
    const {page} = await open({answers: [false]});
    await waitForFrames(page, 30);
    const first = await page.evaluate(() => window.demo.next());
    await page.screenshot({path: path.join(kOut, "stars-1.png")});
    await waitForFrames(page, first.frame + 30);
    const second = await page.evaluate(() => window.demo.next());
    await page.screenshot({path: path.join(kOut, "stars-2.png")});
    assert.ok(first.lit > 1000, `lit pixels: ${first.lit}`);
    assert.ok(first.hues >= 2, `colours: ${first.hues}`);
    assert.ok(second.changed > 500, `pixels that changed in 30 frames: ${second.changed}`);
    await page.close();
  });

  test("Page Up held moves the scene away: the star field shrinks", async () => {
    const {page} = await open({answers: [false]});
    await waitForFrames(page, 20);
    const before = await page.evaluate(() => window.demo.next());
    await page.keyboard.down("PageUp");
    await waitForFrames(page, before.frame + 60);
    await page.keyboard.up("PageUp");
    const after = await page.evaluate(() => window.demo.next());
    // Sixty passes take the camera from 10 to about 22 units away.
    assert.ok(after.spread < 0.7 * before.spread, `spread from the centre ${before.spread} -> ${after.spread}`);
    // The window has the key: the page does not scroll.
    assert.equal(await page.evaluate(() => window.demo.prevented.PageUp), true);
    await page.close();
  });

  test("F1 switches to fullscreen after the key press, and back, each time in a new window", async () => {
    const {page, dialogs} = await open({answers: [false]});
    await waitForFrames(page, 10);
    for (const fullscreen of [true, false]) {
      const frames = await page.evaluate(() => window.demo.frames);
      await page.keyboard.down("F1");
      await page.waitForFunction((want) => !!document.fullscreenElement === want, fullscreen);
      await page.keyboard.up("F1");
      await waitForFrames(page, frames + 10);
      assert.equal(await page.title(), "OrvendelWIN");
      assert.equal(await page.locator("#canvas").isVisible(), true);
    }
    // The key's default, the browser's help, is kept from it.
    assert.equal(await page.evaluate(() => window.demo.prevented.F1), true);
    assert.deepEqual(messages(dialogs), [kStart]);
    await page.close();
  });

  test("a hidden page is a minimised window: the simulation stands still until the page shows again", async () => {
    const {page} = await open({answers: [false]});
    await waitForFrames(page, 10);
    // Headless pages are never hidden, so the page is told it is, as the browser would tell it.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", {configurable: true, get: () => h});
      Object.defineProperty(document, "visibilityState", {configurable: true, get: () => (h ? "hidden" : "visible")});
      document.dispatchEvent(new Event("visibilitychange"));
      return window.demo.frames;
    }, hidden);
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
    await page.close();
  });

  test("Escape ends the loop: the window goes and the page says so, with Escape's code", async () => {
    const {page, dialogs} = await open({answers: [false]});
    await waitForFrames(page, 10);
    // Held until the loop has seen it: a press and release between two frames would both be handled
    // before the loop looks at the key.
    await page.keyboard.down("Escape");
    assert.match(await waitForEnd(page), /exit code 27\b/);
    await page.keyboard.up("Escape");
    assert.equal(await page.locator("#canvas").isVisible(), false);
    assert.deepEqual(messages(dialogs), [kStart]);
    await page.close();
  });
});

describe("a bad star bitmap", () => {
  const cases = [
    {name: "missing", reply: (route) => route.fulfill({status: 404, body: "not found"}),
     boxes: ["ERROR\n\nInitialization Failed."]},
    {name: "empty", reply: (route) => route.fulfill({status: 200, body: ""}),
     boxes: ["Error\n\nFailed to open DIB file Data/Star.bmp.\n", "ERROR\n\nInitialization Failed."]},
  ];
  for (const c of cases) {
    test(`${c.name}: its boxes, then the end`, async () => {
      const {page, dialogs} = await open({answers: [false, true, true], routes: {"**/Data/Star.bmp": c.reply}});
      assert.match(await waitForEnd(page), /exit code 1\b/);
      assert.deepEqual(messages(dialogs), [kStart, ...c.boxes]);
      assert.equal(await page.evaluate(() => window.demo.frames), 0);
      await page.close();
    });
  }
});

test("a browser without WebGL: a plain message on the page, not a blank canvas", async () => {
  const plain = await launch(["--disable-webgl", "--disable-3d-apis"]);
  try {
    const {page, dialogs} = await open({answers: [false, true]}, plain);
    assert.match(await waitForEnd(page), /exit code 1\b/);
    assert.deepEqual(messages(dialogs), [kStart, "ERROR\n\nCan't Create A GL Rendering Context."]);
    assert.equal(await page.locator("#problem").isVisible(), true);
    assert.match(await page.textContent("#problem"), /no WebGL/);
    assert.equal(await page.locator("#canvas").isVisible(), false);
  } finally {
    await plain.close();
  }
});

describe("the same scenario as galaxy-frames", () => {
  // Seed 58258 makes four galaxies, seed 1 two. Frame 801 ends the first scenario and 802 is the next one's
  // first frame.
  const kSeeds = [kSeed, 1];
  const kHashFrames = [1, 400, 801, 802];
  const kPictureFrame = 200;

  for (const seed of kSeeds) {
    describe(`seed ${seed}`, () => {
      const want = {};
      let match, got;
      // One run of the page to frame 802 for both tests, beside one run of galaxy-frames.
      before(async () => {
        assert.ok(kFrames && fs.existsSync(kFrames), "GALAXY_FRAMES names galaxy-frames");
        const pictures = fs.mkdtempSync(path.join(kOut, `frames-${seed}-`));
        const hashes = execFileSync(kFrames, ["--seed", String(seed), "--hash", "--frames", "802"],
                                    {cwd: kRoot, encoding: "utf8"});
        execFileSync(kFrames, ["--seed", String(seed), "--frames", String(kPictureFrame), "--every",
                               String(kPictureFrame), "--out", pictures], {cwd: kRoot});
        for (const line of hashes.trim().split("\n")) {
          const [frame, hash] = line.split(" ");
          if (kHashFrames.includes(Number(frame))) want[frame] = hash;
        }
        const picture = fs.readFileSync(path.join(pictures, `frame-000${kPictureFrame}.png`));
        const {page} = await open({
          answers: [false], seconds: seed, hashesAt: kHashFrames, pixelsAt: [kPictureFrame],
          routes: {"**/reference.png": (route) => route.fulfill({body: picture, contentType: "image/png"})},
        });
        await waitForFrames(page, kPictureFrame);
        match = await page.evaluate((frame) => window.demo.compare(frame, "reference.png", 32), kPictureFrame);
        console.log(`seed ${seed}, frame ${kPictureFrame} beside galaxy-frames: ${JSON.stringify(match)}`);
        await waitForFrames(page, 802);
        got = await page.evaluate(() => window.demo.hashes);
        await page.close();
      });

      test(`frame ${kPictureFrame} looks as galaxy-frames draws it`, () => {
        assert.ok(match, "frame kept, same size as galaxy-frames' picture");
        assert.ok(match.farShare < 0.002, `share of pixels far off: ${match.farShare}`);
        assert.ok(match.meanDifference < 0.5, `mean channel difference: ${match.meanDifference}`);
        assert.ok(Math.abs(match.litGot - match.litWant) < 0.02 * match.litWant,
                  `lit ${match.litGot} / ${match.litWant}`);
      });

      test(`state hashes at frames ${kHashFrames.join(", ")} equal galaxy-frames'`, () => {
        assert.deepEqual(got, want, "the same bits need generation's correctly rounded sin, cos and exp");
      });
    });
  }
});
