// The data folder's browser side: the folder in IndexedDB through emscripten's
// IDBFS store layout, read in and saved with error handling of its own (one
// transaction a save, whose abort, a full quota among others, is reported), and
// the folder's Web Lock, held for as long as the page lives.
var VantorStorageLibrary = {
  $VantorStorage__deps: ['$FS', '$IDBFS'],
  $VantorStorage: {
    mount: null,      // the IDBFS mount of the folder
    saving: false,
    again: false,     // a change came while a save was under way
    waiting: [],      // callbacks of the saves asked for

    errorText: function(e) {
      if (!e) return 'unknown error';
      if (e.name && e.message) return e.name + ': ' + e.message;
      return String(e.name || e.message || e);
    },

    // Reads every entry of the folder's database into the in-memory folder, in one
    // read-only transaction; what is already in memory and not stored stays.
    pull: function(done) {
      var mount = VantorStorage.mount;
      IDBFS.getRemoteSet(mount, function(err, remote) {
        if (err) return done(err || new Error('cannot open the database'));
        var keys = Object.keys(remote.entries).sort();  // folders before their files
        if (!keys.length) return done(null);
        var tx;
        try {
          tx = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
        } catch (e) {
          return done(e);
        }
        var store = tx.objectStore(IDBFS.DB_STORE_NAME);
        var entries = {};
        keys.forEach(function(key) {
          store.get(key).onsuccess = function(ev) { entries[key] = ev.target.result; };
        });
        tx.onabort = function() { done(tx.error || new Error('reading was aborted')); };
        tx.oncomplete = function() {
          var failed = null;
          keys.forEach(function(key) {
            if (!entries[key]) return;
            IDBFS.storeLocalEntry(key, entries[key], function(e) { failed = failed || e; });
          });
          done(failed);
        };
      });
    },

    // Writes what changed in memory since the database was last written (and deletes
    // what is gone) in one read-write transaction: all of it lands or none.
    push: function(done) {
      var mount = VantorStorage.mount;
      IDBFS.getLocalSet(mount, function(err, local) {
        if (err) return done(err);
        IDBFS.getRemoteSet(mount, function(err, remote) {
          if (err) return done(err || new Error('cannot open the database'));
          var put = [], drop = [];
          Object.keys(local.entries).forEach(function(key) {
            var l = local.entries[key], r = remote.entries[key];
            if (!r || l.timestamp.getTime() != r.timestamp.getTime()) put.push(key);
          });
          Object.keys(remote.entries).forEach(function(key) {
            if (!local.entries[key]) drop.push(key);
          });
          if (!put.length && !drop.length) return done(null);
          var tx;
          try {
            tx = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            var store = tx.objectStore(IDBFS.DB_STORE_NAME);
            put.sort().forEach(function(key) {
              IDBFS.loadLocalEntry(key, function(e, entry) {
                if (e) throw e;
                store.put(entry, key);
              });
            });
            drop.sort().reverse().forEach(function(key) { store.delete(key); });
          } catch (e) {
            if (tx) try { tx.abort(); } catch (ignored) {}
            return done(e);
          }
          tx.onabort = function() { done(tx.error || new Error('the save was aborted')); };
          tx.oncomplete = function() { done(null); };
        });
      });
    },

    save: function() {
      if (VantorStorage.saving) {
        VantorStorage.again = true;
        return;
      }
      VantorStorage.saving = true;
      VantorStorage.again = false;
      var callbacks = VantorStorage.waiting;
      VantorStorage.waiting = [];
      VantorStorage.push(function(err) {
        VantorStorage.saving = false;
        callbacks.forEach(function(cb) { cb(err); });
        if (VantorStorage.again) VantorStorage.save();
      });
    },

    callC: function(fn, code, text) {
      var ptr = text ? allocateUTF8(text) : 0;
      try {
        {{{ makeDynCall('vii', 'fn') }}}(code, ptr);
      } finally {
        if (ptr) _free(ptr);
      }
    },
  },

  vantor_storage_mount__deps: ['$VantorStorage', 'free'],
  vantor_storage_mount: function(folderPtr, done) {
    var folder = UTF8ToString(folderPtr);
    var finished = false;
    var finish = function(access, why) {
      if (finished) return;
      finished = true;
      VantorStorage.callC(done, access, why);
    };
    try {
      FS.mkdirTree(folder);
      VantorStorage.mount = FS.mount(IDBFS, {}, folder).mount;
    } catch (e) {
      return finish(2, 'the folder cannot be made: ' + VantorStorage.errorText(e));
    }
    VantorStorage.pull(function(err) {
      if (err) return finish(2, VantorStorage.errorText(err));
      var locks = typeof navigator != 'undefined' && navigator.locks;
      // A browser without Web Locks writes as a file system without locks does.
      if (!locks || !locks.request) return finish(0, 'no Web Locks here (an https address or 127.0.0.1 has them)');
      locks.request('vantor.lock:' + folder, {ifAvailable: true}, function(lock) {
        if (!lock) {
          finish(1, null);
          return undefined;
        }
        finish(0, null);
        return new Promise(function() {});  // held until the page goes away
      }).catch(function(e) { finish(0, null); });
    });
  },

  vantor_storage_save__deps: ['$VantorStorage', 'free'],
  vantor_storage_save: function(done) {
    if (!VantorStorage.mount) return;
    VantorStorage.waiting.push(function(err) {
      VantorStorage.callC(done, err ? 0 : 1, err ? VantorStorage.errorText(err) : null);
    });
    VantorStorage.save();
  },

  vantor_storage_busy__deps: ['$VantorStorage'],
  vantor_storage_busy: function() {
    return VantorStorage.saving || VantorStorage.waiting.length ? 1 : 0;
  },
};

mergeInto(LibraryManager.library, VantorStorageLibrary);
