// Time of the program's frame in the web page (headless Chromium, WebGL on SwiftShader), to set beside
// frame_bench's desktop figures: from the loop's return from the browser to its buffer swap, with the
// drawing finished (a one-pixel read waits for it).
// Usage: node bench/web_frame_bench.js [--at FRAME] [--frames N]   after tools/build-web.sh and
// (cd tests/web && npm ci). Seed 58258 (four galaxies, 5,905 stars); frames FRAME to FRAME + N - 1 are timed.
"use strict";
const path = require("path");
const {serve} = require("../tools/web/serve.js");
const {chromium} = require("../tests/web/drivers.js");

function quantile(sorted, q) {
  const i = (sorted.length - 1) * q;
  const low = Math.floor(i);
  return sorted[low] + (sorted[Math.ceil(i)] - sorted[low]) * (i - low);
}

async function main() {
  const options = {at: 200, frames: 200};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i].replace(/^--/, "");
    if (!(name in options) || !(Number(args[i + 1]) > 0)) {
      console.error("usage: node bench/web_frame_bench.js [--at FRAME] [--frames N]");
      return 2;
    }
    options[name] = Number(args[i + 1]);
  }
  const server = await serve(path.join(__dirname, "../build-web/app"));
  const browser = await chromium.launch();
  try {
    const page = await browser.raw.newPage({viewport: {width: 800, height: 640}});
    page.on("dialog", (dialog) => dialog.dismiss());
    await page.addInitScript(({at, frames}) => {
      // The seed comes from the clock; only the calendar clock is fixed, the timer stays true.
      Date.now = () => 58258 * 1000;
      const bench = {frames: 0, costs: [], intervals: [], last: 0};
      window.bench = bench;
      const pixel = new Uint8Array(4);
      window.Module = {
        onFrame() {
          bench.frames++;
          if (bench.frames < at || bench.frames >= at + frames) return;
          const gl = Module.canvas.getContext("webgl");
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
          const now = performance.now();
          bench.costs.push(now - Module.frameStartedAt);
          if (bench.last) bench.intervals.push(now - bench.last);
          bench.last = now;
        },
      };
    }, options);
    await page.goto(server.url);
    await page.waitForFunction((n) => window.bench.frames >= n, options.at + options.frames, {timeout: 120000});
    const {costs, intervals} = await page.evaluate(() => window.bench);
    const renderer = await page.evaluate(() => {
      const gl = document.createElement("canvas").getContext("webgl");
      const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "?";
    });
    costs.sort((a, b) => a - b);
    intervals.sort((a, b) => a - b);
    const median = quantile(costs, 0.5);
    console.log(`renderer      ${renderer}`);
    console.log(`frames        ${options.at} to ${options.at + options.frames - 1} of seed 58258`);
    console.log(`frame median  ${(median * 1000).toFixed(1)} us  (quartiles ${(quantile(costs, 0.25) * 1000).toFixed(1)}, ` +
                `${(quantile(costs, 0.75) * 1000).toFixed(1)}; return from the browser to the swap, drawing finished)`);
    console.log(`frame rate    ${(1000 / quantile(intervals, 0.5)).toFixed(1)} per second (one frame per display refresh)`);
  } finally {
    await browser.close();
    server.close();
  }
  return 0;
}

main().then((code) => process.exit(code), (error) => {
  console.error(`web_frame_bench: ${error.message}`);
  process.exit(1);
});
