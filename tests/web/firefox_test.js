// The demo's page in Debian's Firefox (firefox-esr) on a virtual X display, driven by Puppeteer over
// WebDriver BiDi: the cases that every browser must pass (cases.js), and the state hashes of two seeds.
// Run by tests/web/run.sh firefox.
"use strict";
const {firefox} = require("./drivers.js");
const {useBrowser, startQuestion, runningDemo, badBitmap, offline, sameAsFrames} = require("./cases.js");

const ctx = useBrowser(firefox);
startQuestion(ctx);
runningDemo(ctx, {hidden: false});
badBitmap(ctx);
offline(ctx);
sameAsFrames(ctx, {hashFrames: [1, 400]});
