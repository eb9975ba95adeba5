// The canvas's size on the page: as wide as the page allows up to the size the program asks for (the
// whole screen when fullscreen), in the shape it asks for, and with a drawing buffer of the screen's own
// pixels, so that a dense screen shows the stars sharp instead of scaled up. Outside fullscreen the
// page's lines of text stay in view under it, as on a phone turned on its side.
Module.fitCanvas = function(canvas) {
  var asked = Module.askedSize || [canvas.width, canvas.height];
  var ratio = window.devicePixelRatio || 1;
  var full = !!document.fullscreenElement;
  var high = window.innerHeight - (full ? 0 : textHeight(canvas));
  var across = Math.min(full ? Infinity : asked[0], document.documentElement.clientWidth || window.innerWidth,
                        Math.max(1, high) * asked[0] / asked[1]);
  // Device pixels, whole steps of the shape's width, so that the height comes out whole and exact.
  var step = asked[0] / gcd(asked[0], asked[1]);
  var width = Math.max(step, Math.floor(across * ratio / step) * step);
  var height = width / asked[0] * asked[1];
  canvas.style.width = width / ratio + "px";
  canvas.style.height = height / ratio + "px";
  if (canvas.width === width && canvas.height === height) return false;
  canvas.width = width;
  canvas.height = height;
  return true;
};

function gcd(a, b) { return b ? gcd(b, a % b) : a; }

// The CSS pixels that the page's shown lines of text take, with the gaps between them and the canvas.
function textHeight(canvas) {
  var screen = document.getElementById("screen");
  if (!screen) return 0;
  var gap = parseFloat(getComputedStyle(screen).rowGap) || 0, taken = 0;
  for (var i = 0; i < screen.children.length; i++) {
    var child = screen.children[i];
    if (child !== canvas && child.tagName !== "CANVAS" && child.getClientRects().length)
      taken += child.getBoundingClientRect().height + gap;
  }
  return taken;
}

// A turned phone, a resized window, fullscreen or another screen: the window gets its new client size.
function refitCanvas() {
  var canvas = Module.canvas;
  if (!canvas || !canvas.isConnected || !Module._WebCanvasResized) return;
  if (Module.fitCanvas(canvas)) Module._WebCanvasResized(canvas.width, canvas.height);
}
window.addEventListener("resize", refitCanvas);
document.addEventListener("fullscreenchange", refitCanvas);
// The status line that wraps onto another line takes room from the canvas.
if (window.ResizeObserver && document.getElementById("status"))
  new ResizeObserver(refitCanvas).observe(document.getElementById("status"));
// A page moved to a screen of another density, or zoomed, may get no resize: the ratio is watched itself,
// by a query of the ratio it has now. The query is kept, since the browser drops the listeners of one
// that nothing holds.
var ratioQuery = null;
function watchRatio() {
  if (!window.matchMedia) return;
  if (ratioQuery) ratioQuery.removeEventListener("change", ratioChanged);
  ratioQuery = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
  ratioQuery.addEventListener("change", ratioChanged);
}
function ratioChanged() {
  refitCanvas();
  watchRatio();
}
watchRatio();
