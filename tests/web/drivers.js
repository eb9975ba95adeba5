// The browsers that the page's tests drive, behind one small interface: Debian's Chromium through
// Playwright, and Debian's Firefox through Puppeteer over WebDriver BiDi (Playwright's own Firefox driver
// needs a Firefox of its own build). Each page records its dialogs with the answers they got, and every
// page error and console error.
"use strict";
const {execFileSync, spawn} = require("child_process");
const {installHooks} = require("./hooks.js");

function onPath(names, what) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"}).trim();
    } catch (error) {
      // not this name
    }
  }
  throw new Error(`no ${what} on PATH`);
}

// The page's wrapper: the driver's own page in `raw`, and the calls the tests make, alike in both.
function wrap(raw, {waitForFunction, addInitScript}) {
  return {
    raw,
    dialogs: [],
    errors: [],
    addInitScript,
    evaluate: (fn, arg) => raw.evaluate(fn, arg),
    waitFor: (fn, arg, timeout = 30000) => waitForFunction(fn, arg, timeout),
    keyDown: (key) => raw.keyboard.down(key),
    keyUp: (key) => raw.keyboard.up(key),
    title: () => raw.title(),
    screenshot: (path, options = {}) => raw.screenshot({path, ...options}),
    // Whether the canvas is shown, and its box on the page in CSS pixels.
    canvas: () => raw.evaluate(() => {
      const canvas = document.getElementById("canvas");
      if (!canvas || canvas.hidden) return null;
      const box = canvas.getBoundingClientRect();
      return {x: box.x, y: box.y, width: box.width, height: box.height, bufferWidth: canvas.width,
              bufferHeight: canvas.height};
    }),
    text: (selector) => raw.evaluate((s) => document.querySelector(s).textContent, selector),
    shown: (selector) => raw.evaluate((s) => { const e = document.querySelector(s); return !!e && !e.hidden; }, selector),
  };
}

// Answers the page's dialogs in turn from `answers` (true: OK or Yes) and logs each.
function listen(page, answers) {
  page.raw.on("dialog", async (dialog) => {
    const answer = answers.length ? answers.shift() : false;
    page.dialogs.push({type: dialog.type(), message: dialog.message(), answer});
    if (answer) await dialog.accept();
    else await dialog.dismiss();
  });
  page.raw.on("pageerror", (error) => page.errors.push(`page error: ${error.message}`));
  page.raw.on("console", (message) => {
    if (message.type() !== "error") return;
    const where = message.location && message.location() ? message.location().url || "" : "";
    page.errors.push(`console error: ${message.text()}${where ? ` (${where})` : ""}`);
  });
}

// WebGL on SwiftShader, and no connections of the browser's own: this machine's network is closed.
const kChromiumArgs = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"];

const kDesktop = {viewport: {width: 800, height: 640}};

function wrapPlaywright(raw) {
  return wrap(raw, {
    waitForFunction: (fn, arg, timeout) => raw.waitForFunction(fn, arg, {timeout}),
    addInitScript: (fn, arg) => raw.addInitScript(fn, arg),
  });
}

function chromiumOptions(extraArgs) {
  const executablePath = process.env.GALAXIES_CHROMIUM || onPath(["chromium", "chromium-browser"],
    "Chromium (install Debian's chromium, or set GALAXIES_CHROMIUM)");
  return {executablePath, args: [...kChromiumArgs, ...extraArgs]};
}

const chromium = {
  name: "chromium",
  // Playwright adds --no-sandbox itself when it runs as root, where Chromium's sandbox cannot start.
  // Each page is in a context of its own, with its own storage and service workers.
  async launch(extraArgs = []) {
    const {chromium: playwright} = require("playwright-core");
    const browser = await playwright.launch(chromiumOptions(extraArgs));
    return {
      raw: browser,
      close: () => browser.close(),
      // `device`: a Playwright context's screen and input, such as a phone's.
      async newPage({device = kDesktop} = {}) {
        const context = await browser.newContext(device);
        const raw = await context.newPage();
        raw.on("close", () => context.close().catch(() => {}));
        return wrapPlaywright(raw);
      },
    };
  },
  // A browser with a profile of its own in `folder`, as a person's is: some of Chromium's answers, such as
  // whether a page can be installed, differ in the throwaway contexts of launch().
  async launchProfile(folder, {device = kDesktop} = {}) {
    const {chromium: playwright} = require("playwright-core");
    const context = await playwright.launchPersistentContext(folder, {...chromiumOptions([]), ...device});
    return {
      raw: context,
      close: () => context.close(),
      newPage: async () => wrapPlaywright(await context.newPage()),
    };
  },
};

// Firefox has WebGL only on an X display (it tries GLX alone), so it gets a virtual one of its own.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                       {stdio: ["ignore", "ignore", "ignore", "pipe"]});
    let said = "";
    xvfb.stdio[3].on("data", (data) => {
      said += data;
      if (said.includes("\n")) resolve({display: `:${said.trim()}`, stop: () => xvfb.kill()});
    });
    xvfb.on("error", reject);
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended, status ${code}`)));
  });
}

const firefox = {
  name: "firefox",
  async launch() {
    const puppeteer = require("puppeteer-core");
    const executablePath = process.env.GALAXIES_FIREFOX || onPath(["firefox-esr", "firefox"],
      "Firefox (install Debian's firefox-esr, or set GALAXIES_FIREFOX)");
    const xvfb = await startXvfb();
    let browser;
    try {
      browser = await puppeteer.launch({
        browser: "firefox", executablePath, headless: true, env: {...process.env, DISPLAY: xvfb.display},
        // No connections of the browser's own, and no page of its own at the start.
        extraPrefsFirefox: {"network.connectivity-service.enabled": false, "app.update.disabledForTesting": true,
                            "browser.startup.page": 0},
      });
    } catch (error) {
      xvfb.stop();
      throw error;
    }
    return {
      async close() {
        await browser.close();
        xvfb.stop();
      },
      // Each page in a context of its own, with its own storage and service workers.
      async newPage() {
        const context = await browser.createBrowserContext();
        const raw = await context.newPage();
        raw.on("close", () => context.close().catch(() => {}));
        await raw.setViewport(kDesktop.viewport);
        return wrap(raw, {
          waitForFunction: (fn, arg, timeout) => raw.waitForFunction(fn, {timeout}, arg),
          addInitScript: (fn, arg) => raw.evaluateOnNewDocument(fn, arg),
        });
      },
    };
  },
};

// Opens the page at `url` in `browser`. `answers` answer the dialogs in turn; `seconds` fixes the clock,
// and with it the seed. Resolves to the wrapped page.
// `scripts`: more [function, argument] pairs to run in the page before the program's script.
async function openDemo(browser, url, {answers = [], seconds = null, hashesAt = [], pixelsAt = [], device,
                                      scripts = []} = {}) {
  const page = await browser.newPage({device});
  listen(page, [...answers]);
  await page.addInitScript(installHooks, {hashesAt, pixelsAt, seconds});
  for (const [fn, arg] of scripts) await page.addInitScript(fn, arg);
  await page.raw.goto(url);
  return page;
}

// Waits until the page has shown `count` frames, by the page's own frame notices.
function waitForFrames(page, count, timeout = 60000) {
  return page.waitFor((n) => window.demo.frames >= n, count, timeout);
}

async function waitForEnd(page, timeout = 30000) {
  await page.waitFor(() => /has ended/.test(document.getElementById("status").textContent), null, timeout);
  return page.text("#status");
}

module.exports = {chromium, firefox, openDemo, waitForFrames, waitForEnd};
