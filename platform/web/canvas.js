// The canvas's size on the page: as wide as the page allows up to the size the program asks for (the
// whole screen when fullscreen), in the shape it asks for, and with a drawing buffer of the screen's own
// pixels, so that a dense screen shows the stars sharp instead of scaled up.
Module.fitCanvas = function(canvas) {
  var asked = Module.askedSize || [canvas.width, canvas.height];
  var ratio = window.devicePixelRatio || 1;
  var full = !!document.fullscreenElement;
  var across = Math.min(full ? Infinity : asked[0], document.documentElement.clientWidth || window.innerWidth,
                        window.innerHeight * asked[0] / asked[1]);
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

// A turned phone, a resized window, fullscreen or another screen: the window gets its new client size.
function refitCanvas() {
  var canvas = Module.canvas;
  if (!canvas || !canvas.isConnected || !Module._WebCanvasResized) return;
  if (Module.fitCanvas(canvas)) Module._WebCanvasResized(canvas.width, canvas.height);
}
window.addEventListener("resize", refitCanvas);
document.addEventListener("fullscreenchange", refitCanvas);
