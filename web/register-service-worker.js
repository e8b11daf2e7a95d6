// Registers the page's service worker (service-worker.js beside the page) where
// the browser allows one: a secure context (https, or http on 127.0.0.1 or
// localhost). Elsewhere the page plays online only and says so once. Each visit
// online asks for a newer worker, which takes over when no tab of the old one is open.
(function() {
  if (!('serviceWorker' in navigator)) {
    console.info('vantor: no service worker here (an https address or 127.0.0.1 is needed); the page plays online only');
    return;
  }
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('service-worker.js').then(function(reg) {
      return reg.update().catch(function() {});  // offline: the cached version goes on
    }).catch(function(e) {
      console.warn('vantor: the service worker did not register (' + e.message + '); the page plays online only');
    });
  });
})();
