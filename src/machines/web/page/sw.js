// @ts-check
// The service worker: keeps the whole site in a cache of its version, so that
// the page loads again without the server. Cache first: a visit after a new
// build is served from the old cache while the new worker fills its own, and
// the visit after that shows the new build. The build writes the version (a
// hash of the site's files) and the file list below (site_worker.cmake).

const VERSION = 'unbuilt';
const FILES = /** @type {string[]} */ ([]);

/**
 * The parts of the worker's scope used here (the DOM types know no workers).
 * @typedef {object} ExtendableEvent
 * @property {(p: Promise<unknown>) => void} waitUntil
 * @typedef {ExtendableEvent & { request: Request, respondWith: (r: Promise<Response>) => void }} FetchEvent
 * @typedef {object} WorkerScope
 * @property {(type: 'install' | 'activate', fn: (e: ExtendableEvent) => void) => void} addEventListener
 * @property {() => Promise<void>} skipWaiting
 * @property {{ claim: () => Promise<void> }} clients
 * @property {{ scope: string }} registration
 */
const worker = /** @type {WorkerScope} */ (/** @type {unknown} */ (self));
const onFetch = /** @type {(type: 'fetch', fn: (e: FetchEvent) => void) => void} */ (
  /** @type {unknown} */ (worker.addEventListener.bind(worker)));

// Several sites may share an origin: each keeps to the caches of its scope.
const { scope } = worker.registration;
const PREFIX = 'zolt ' + scope + ' ';
const CACHE = PREFIX + VERSION;
const INDEX = new URL('index.html', scope).href;
// The page is kept as the folder's address, the one a visit asks for (and
// has in the browser's cache already).
/** @param {string} f @returns {string} */
const kept = (f) => (f === 'index.html' ? scope : new URL(f, scope).href);
const KEPT = new Set(FILES.map(kept));

worker.addEventListener('install', (e) => {
  // 'no-cache': revalidated, so that the cache never takes a stale copy.
  e.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(kept(f), { cache: 'no-cache' }))))
    .then(() => worker.skipWaiting()));
});

worker.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => worker.clients.claim()));
});

onFetch('fetch', (e) => {
  const { request } = e;
  if (request.method !== 'GET') return;
  // The page, whatever its parameters.
  const path = request.url.split(/[?#]/)[0];
  const page = path === INDEX || (path === scope && request.mode === 'navigate');
  if (!page && !KEPT.has(request.url)) return;
  e.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(page ? scope : request))
    .then((hit) => hit || fetch(request)));
});
