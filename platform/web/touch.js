// A touch screen's gestures on the canvas, turned into the keys they stand for, so that every control
// is reachable without a keyboard: a pinch holds Page Down while the fingers spread and Page Up while
// they close, a double tap presses F1, and a press held still for a while asks whether to end, and
// presses Escape on Yes. The page's own scrolling and zooming stay off the canvas.
(function() {
  var kEscape = 27, kPageUp = 33, kPageDown = 34, kF1 = 112;
  // How far fingers move before a pinch zooms, and how far a tap may stray, in CSS pixels.
  var kPinchStep = 4, kTapSlop = 16, kDoubleTapSlop = 40;
  // Milliseconds: a tap's longest touch, the longest gap between two taps, the press that asks to end,
  // and how long a pinch that stopped moving keeps zooming.
  var kTapTime = 300, kDoubleTapGap = 350, kEndPress = 800, kPinchRest = 150;

  var held = 0;  // the zoom key that the pinch holds down
  var pinch = null;  // {distance, timer}
  var press = null;  // one finger down: {x, y, at, timer}
  var lastTap = null;  // {x, y, at}

  function key(vk, down) {
    if (Module._WebTouchKey) Module._WebTouchKey(vk, down ? 1 : 0);
  }
  // A key pressed once and released after the loop has seen it.
  function tapKey(vk) {
    if (Module._WebTapKey) Module._WebTapKey(vk);
  }
  function hold(vk) {
    if (held === vk) return;
    if (held) key(held, false);
    held = vk;
    if (vk) key(vk, true);
  }
  function spread(touches) {
    return Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
  }
  function onCanvas(event) {
    return Module.canvas && event.target === Module.canvas && !Module.canvas.hidden;
  }
  function endPress() {
    if (press) clearTimeout(press.timer);
    press = null;
  }
  function endPinch() {
    if (pinch) clearTimeout(pinch.timer);
    pinch = null;
    hold(0);
  }

  function askToEnd() {
    press = null;
    lastTap = null;
    if (window.confirm("End the demo?")) tapKey(kEscape);
  }

  function start(event) {
    if (!onCanvas(event)) return;
    event.preventDefault();
    var touches = event.touches;
    if (touches.length === 1) {
      var t = touches[0];
      press = {x: t.clientX, y: t.clientY, at: performance.now(), timer: setTimeout(askToEnd, kEndPress)};
    } else {
      endPress();
      lastTap = null;
      if (touches.length === 2) pinch = {distance: spread(touches), timer: 0};
      else endPinch();
    }
  }

  function move(event) {
    if (!onCanvas(event)) return;
    event.preventDefault();
    var touches = event.touches;
    if (press && touches.length === 1 &&
        Math.hypot(touches[0].clientX - press.x, touches[0].clientY - press.y) > kTapSlop) {
      endPress();
    }
    if (!pinch || touches.length !== 2) return;
    var distance = spread(touches);
    if (Math.abs(distance - pinch.distance) < kPinchStep) return;
    // Spreading fingers bring the scene nearer, as Page Down does.
    hold(distance > pinch.distance ? kPageDown : kPageUp);
    pinch.distance = distance;
    clearTimeout(pinch.timer);
    pinch.timer = setTimeout(function() { hold(0); }, kPinchRest);
  }

  function end(event) {
    if (!onCanvas(event)) return;
    event.preventDefault();
    if (event.touches.length < 2) endPinch();
    if (!press || event.touches.length) {
      endPress();
      return;
    }
    var now = performance.now(), tap = press;
    endPress();
    if (now - tap.at > kTapTime) return;
    if (lastTap && now - lastTap.at < kDoubleTapGap && Math.hypot(tap.x - lastTap.x, tap.y - lastTap.y) < kDoubleTapSlop) {
      lastTap = null;
      tapKey(kF1);
    } else {
      lastTap = {x: tap.x, y: tap.y, at: now};
    }
  }

  function cancel(event) {
    endPress();
    endPinch();
    lastTap = null;
  }

  document.addEventListener("touchstart", start, {passive: false});
  document.addEventListener("touchmove", move, {passive: false});
  document.addEventListener("touchend", end, {passive: false});
  document.addEventListener("touchcancel", cancel);
  // A long press would open the browser's menu over the canvas.
  document.addEventListener("contextmenu", function(event) { if (onCanvas(event)) event.preventDefault(); });
})();
