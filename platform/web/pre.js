// Before the program starts: Data/Star.bmp, fetched from beside the page, goes into the virtual file
// system unchanged. When the server has none, there is none, and the program finds it missing.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  addRunDependency("Data/Star.bmp");
  fetch("Data/Star.bmp", {cache: "no-store"})
    .then(function(response) { return response.ok ? response.arrayBuffer() : null; })
    .catch(function() { return null; })
    .then(function(data) {
      if (data) {
        FS.mkdir("/Data");
        FS.writeFile("/Data/Star.bmp", new Uint8Array(data));
      }
      removeRunDependency("Data/Star.bmp");
    });
});
