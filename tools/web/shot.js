// Runs the web page in headless Chromium, answers No to the start question, and saves a screenshot once
// the demo has shown FRAMES frames; SECONDS sets the page's clock, and with it the seed.
// Usage: node tools/web/shot.js FOLDER OUT.png [FRAMES [SECONDS]]
"use strict";
const {serve} = require("./serve.js");
const {chromium, openDemo, waitForFrames} = require("../../tests/web/drivers.js");

async function main() {
  const [folder, out, frames, seconds] = process.argv.slice(2);
  if (!folder || !out) {
    console.error("usage: node tools/web/shot.js FOLDER OUT.png [FRAMES [SECONDS]]");
    return 2;
  }
  const server = await serve(folder);
  const browser = await chromium.launch();
  try {
    const page = await openDemo(browser, server.url,
                                {answers: [false], seconds: seconds === undefined ? null : Number(seconds)});
    await waitForFrames(page, Number(frames || 240));
    await page.screenshot(out);
    if (page.errors.length) console.error(page.errors.join("\n"));
  } finally {
    await browser.close();
    server.close();
  }
  return 0;
}

main().then((code) => process.exit(code), (error) => {
  console.error(`shot.js: ${error.message}`);
  process.exit(1);
});
