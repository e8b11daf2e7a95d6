// The page offline: every file of this version is fetched into a cache of its own
// when the worker installs, and served from it from then on (cache first; a file
// not listed is cached the first time it is fetched). A new version installs
// beside the old one and takes over once no tab of the old one is open (or at
// once when a page posts {type: 'vantor-activate'}); its activation deletes the
// caches of every other version.
// tools/web/make-service-worker writes the version and the file list below.
'use strict';

const VERSION = '__VANTOR_VERSION__';
const CACHE = 'vantor-' + VERSION;
const CACHE_PREFIX = 'vantor-';
// Without these the page cannot start: the install fails when one cannot be fetched.
const SHELL = __VANTOR_SHELL__;
// Everything else the toy may fetch; one that fails now is fetched when first used.
const REST = __VANTOR_REST__;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(SHELL.map((f) => new Request(f, {cache: 'reload'})));
    await Promise.all(REST.map((f) => cache.add(new Request(f, {cache: 'reload'})).catch(() => {})));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'vantor-activate') self.skipWaiting();
});

// A media element asks for byte ranges; the cache holds whole files, so a range
// is cut from the cached file.
async function rangeOf(response, header) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  const blob = await response.blob();
  if (!m || (m[1] === '' && m[2] === '')) return new Response(blob, {status: 200, headers: response.headers});
  let start, end;
  if (m[1] === '') {
    start = Math.max(0, blob.size - Number(m[2]));
    end = blob.size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? blob.size - 1 : Math.min(Number(m[2]), blob.size - 1);
  }
  if (start >= blob.size || start > end)
    return new Response('', {status: 416, headers: {'Content-Range': 'bytes */' + blob.size}});
  const headers = new Headers(response.headers);
  headers.set('Content-Range', 'bytes ' + start + '-' + end + '/' + blob.size);
  headers.set('Content-Length', String(end - start + 1));
  return new Response(blob.slice(start, end + 1), {status: 206, statusText: 'Partial Content', headers});
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address carries the runner's script and other options: one cached page serves them all.
    const navigate = request.mode === 'navigate';
    const cached = (await cache.match(request, {ignoreSearch: navigate})) ||
                   (navigate && new URL(request.url).pathname.endsWith('/') ? await cache.match('index.html') : undefined);
    const range = request.headers.get('range');
    if (cached) return range ? rangeOf(cached, range) : cached;
    if (range) return fetch(request);  // not cached yet: a part of a file is not kept
    const response = await fetch(request);
    if (response.ok && response.status === 200 && response.type === 'basic')
      cache.put(request, response.clone()).catch(() => {});
    return response;
  })());
});
