// The page's service worker: it keeps one build's files in a cache of that build's own, so that the demo
// plays with no network, and puts a new build in place whole, never a mix of two.
// tools/web/stamp-worker.sh writes the build's name and each file's SHA-256 in place of the two lines below.
const kBuild = "@BUILD@";
const kFiles = {/* @FILES@ */};

// Caches are shared by every folder of the origin: this folder's carry its address, so that another copy of
// the demo elsewhere on the same server keeps its own.
const kScope = self.registration.scope;
const kCache = `${kBuild} ${kScope}`;

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

// Every file, fetched past the browser's HTTP cache, must be this build's to the byte: a server that is
// half-way through an update, or a stale copy on the way, fails the install and the old build stays.
async function fetchBuild() {
  return Promise.all(Object.entries(kFiles).map(async ([name, digest]) => {
    const response = await fetch(new Request(name, {cache: "reload"}));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest("SHA-256", body)) !== digest) throw new Error(`${name}: not this build's`);
    return [name, new Response(body, {headers: response.headers})];
  }));
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const files = await fetchBuild();
    const cache = await caches.open(kCache);
    await Promise.all(files.map(([name, response]) => cache.put(new URL(name, kScope).href, response)));
    // The new build takes over at once: a page already open keeps running the files it has loaded.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== kCache && name.startsWith("galaxies-") && name.endsWith(` ${kScope}`)) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  url.search = "";
  url.hash = "";
  // The folder's own address is its index page.
  const name = url.href === kScope ? "index.html" : url.href.slice(kScope.length);
  if (!url.href.startsWith(kScope) || !(name in kFiles)) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    return (await cache.match(new URL(name, kScope).href)) || fetch(request);
  })());
});
