// The screen kept on while the window refuses the screen saver: a screen wake lock. The browser takes the
// lock away whenever the page is hidden, so it is asked for again each time the page is shown; a browser
// that refuses it, or has none, leaves the demo playing as before.
(function() {
  var wanted = false;
  var lock = null;
  var asking = false;

  function letGo() {
    if (lock) lock.release().catch(function() {});
    lock = null;
  }

  function ask() {
    if (!wanted || asking || (lock && !lock.released) || document.visibilityState !== "visible" ||
        !navigator.wakeLock) return;
    asking = true;
    navigator.wakeLock.request("screen").then(function(got) {
      asking = false;
      lock = got;
      // Let go at once when the demo ended, or the page was hidden, while the browser was deciding.
      if (!wanted || document.visibilityState !== "visible") letGo();
    }, function() { asking = false; });
  }

  Module.holdScreen = function(hold) {
    wanted = !!hold;
    if (wanted) ask();
    else letGo();
  };

  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "visible") ask();
    else letGo();
  });
})();
