// The page around the game: what the WebAssembly build asks of the
// browser (engine/web/Browser.cpp calls Module.kavessaPage), the page's
// touch and sound rules, and window.kavessa, the automation interface.
"use strict";

(() => {
  const canvas = document.getElementById("canvas");

  // --- the save boxes' storage: one IndexedDB record per folder -----------

  // Failure kinds, turned into errno values by the C++ side (PageFailure in
  // engine/web/Browser.cpp, by the same names).
  const FAIL_IO = 1, FAIL_NO_SPACE = 2, FAIL_BUSY = 3, FAIL_DENIED = 4;
  const describe = (e) => {
    if (!e || !(e.name || e.message)) return String(e);
    return e.message ? `${e.name || "Error"}: ${e.message}` : e.name;
  };
  class NoAnswer extends Error {}
  const withTimeout = (promise, ms, what) => Promise.race([
    promise,
    new Promise((_, reject) => setTimeout(() => reject(new NoAnswer(`${what} did not answer within ${ms} ms`)), ms)),
  ]);
  // A string no JSON text can carry (a lone surrogate): the whole record
  // goes to the game as one JSON text, so one such entry would lose them all.
  const wellFormed = (s) => !/[\uD800-\uDFFF]/.test(s.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g, ""));

  const storage = (() => {
    const DB = "kavessa-trivia", STORE = "folders";
    let db = null, owner = true, stored = {}, problem = "";
    // Set once the storage has not answered in time: a save never waits
    // on it again in this session, the game's frames wait on every save.
    let silent = false;
    let chain = Promise.resolve();

    const openDb = () => new Promise((resolve, reject) => {
      if (!self.indexedDB) throw new Error("this browser has no IndexedDB");
      const req = indexedDB.open(DB, 1);
      req.onupgradeneeded = () => req.result.createObjectStore(STORE);
      req.onsuccess = () => {
        const d = req.result;
        d.onversionchange = () => { d.close(); db = null; };
        resolve(d);
      };
      req.onerror = () => reject(req.error);
      req.onblocked = () => reject(new Error("the storage is held by an older page of the game"));
    });

    // Every save writes the whole folder again: an entry of megabytes (a
    // box set aside whole) would cost seconds at each. Its head is kept,
    // enough to inspect, and to tell a box that long is no box.
    const ENTRY_HEAD = 4097;
    const headOf = (name, text) => {
      if (text.length <= ENTRY_HEAD) return text;
      problem += `${problem ? "; " : ""}${name} held ${text.length} characters; its first ${ENTRY_HEAD} are kept`;
      const cut = text.slice(0, ENTRY_HEAD);
      return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;  // never half a pair
    };

    const readAll = (d) => new Promise((resolve, reject) => {
      const out = {};
      const tx = d.transaction(STORE, "readonly");
      const cursor = tx.objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        const files = c.value && c.value.files;
        if (files && typeof files === "object") {
          out[c.key] = {};
          let bad = 0;
          for (const [name, bytes] of Object.entries(files)) {
            if (typeof bytes === "string" && wellFormed(name) && wellFormed(bytes)) out[c.key][name] = headOf(name, bytes);
            else bad++;
          }
          if (bad) {
            const many = bad > 1;
            problem += `${problem ? "; " : ""}${bad} stored ${many ? "entries are" : "entry is"} not valid text and ${many ? "were" : "was"} left out`;
          }
        } else {
          problem += `${problem ? "; " : ""}the stored folder ${c.key} is unreadable and was left out`;
        }
        c.continue();
      };
      tx.oncomplete = () => resolve(out);
      tx.onabort = () => reject(tx.error);
    });

    // Which tab saves: the first to take the lock keeps it while it is
    // open. A tab opened beside it loads the counts and plays, but keeps
    // none of its changes, so two tabs never overwrite each other's.
    const takeLock = () => new Promise((resolve) => {
      if (!navigator.locks) return resolve(true);  // no locks here: every tab saves, whole commits
      navigator.locks.request("kavessa-trivia-saves", { ifAvailable: true }, (lock) => {
        resolve(!!lock);
        return lock ? new Promise(() => {}) : undefined;
      }).catch(() => resolve(true));
    });

    const ready = (async () => {
      owner = await takeLock();
      if (!owner) problem = "another tab of the game is open and keeps the lifeline counts; this tab's changes are not kept";
      try {
        db = await withTimeout(openDb(), 5000, "IndexedDB");
        stored = await withTimeout(readAll(db), 5000, "IndexedDB");
        // Ask the browser not to evict the counts under storage pressure.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      } catch (e) {
        db = null;
        silent = e instanceof NoAnswer;
        problem += `${problem ? "; " : ""}IndexedDB cannot be used here (${describe(e)}); the lifeline counts are kept in memory only`;
        kavessaLoading.notice("This browser does not let the game keep your lifeline counts: you can play, but they are back at 10 " +
          "next time. Allowing this site to store data (or leaving private browsing) keeps them.");
      }
    })();

    const api = {
      lastError: "",
      ready,
      problem: () => problem,
      stored: (dir) => stored[dir] || {},
      isOwner: () => owner,
      // Replaces the folder's record, in one transaction; resolves to 0
      // once committed, else a failure kind with lastError saying why.
      // Commits run one after another, in the order made.
      commit(dir, files) {
        const fail = (kind, why) => { api.lastError = why; console.warn(`kavessa-trivia: storage: ${why}`); return kind; };
        const run = async () => {
          if (!owner) return fail(FAIL_BUSY, "another tab of the game keeps the lifeline counts");
          if (silent) return fail(FAIL_DENIED, "IndexedDB is not asked again in this session");
          if (!db) {
            try {
              db = await withTimeout(openDb(), 5000, "IndexedDB");
            } catch (e) {
              silent = e instanceof NoAnswer;
              return fail(FAIL_DENIED, `IndexedDB cannot be used here (${describe(e)})`);
            }
          }
          return new Promise((resolve) => {
            let tx;
            try {
              // Strict: complete only once the browser has the record on disk.
              tx = db.transaction(STORE, "readwrite", { durability: "strict" });
              tx.objectStore(STORE).put({ files, saved: Date.now() }, dir);
            } catch (e) {
              db = null;
              return resolve(fail(FAIL_IO, describe(e)));
            }
            tx.oncomplete = () => resolve(0);
            tx.onabort = () => {
              const e = tx.error;
              resolve(fail(e && e.name === "QuotaExceededError" ? FAIL_NO_SPACE : FAIL_IO, describe(e || "the commit was aborted")));
            };
          });
        };
        const p = chain.then(run, run);
        chain = p.catch(() => {});
        return withTimeout(p, 10000, "IndexedDB").catch((e) => {
          silent = silent || e instanceof NoAnswer;
          return fail(FAIL_IO, describe(e));
        });
      },
    };
    return api;
  })();

  // --- the art, fonts and sounds ------------------------------------------

  // The list of files comes while the game itself loads, so the downloads
  // begin the moment the game asks for them.
  let artInUse = [];
  // Where the game keeps the art in its file system (web/main.cpp).
  const ASSET_DIR = "/assets/";
  let list = null;  // once it has come: the downloads then start as they are asked for
  const listed = fetch("assets.json").then((r) => r.json()).then((l) => {
    kavessaLoading.sizes(l.sizes);
    return (list = l);
  }).catch(() => null);
  // Full-screen pictures come in several shapes ("env1-9x16@2x.jpg"); the
  // plain name is the 2:3 one. Only the shape the game will load is
  // fetched: `shape` is its tag, "" for 2:3.
  const SHAPED = /^(.*)-(\d+(?:\.\d+)?x\d+(?:\.\d+)?)(@2x)?(\.[a-z]+)$/;
  function forShape(names, shape) {
    const shaped = new Set();
    for (const n of names) {
      const m = SHAPED.exec(n);
      if (m) shaped.add(m[1] + (m[3] || "") + m[4]);
    }
    return names.filter((n) => {
      const m = SHAPED.exec(n);
      return m ? m[2] === shape : shape === "" || !shaped.has(n);
    });
  }

  // The game names its density and shape as early as it can guess them,
  // before it opens its window, and again once it knows them: the same
  // files are fetched once.
  const loads = new Map();
  function prefetchAssets(dir, dense, shape, early) {
    const key = `${!!dense} ${shape || ""}`;
    if (!loads.has(key)) loads.set(key, loadAssets(dir, dense, shape, new Set(early || [])));
    return loads.get(key);
  }
  // Resolves once the first group of files is in the game's file system:
  // {missing: names that did not come, coming: [[path, group], ...] still
  // on their way, in the game's order}. The rest keep coming; assetNews()
  // tells the game of each as it lands.
  async function fetchAssets(dir, dense, shape) {
    const got = await prefetchAssets(dir, dense, shape, []);
    await got.first;
    got.done.then(() => {
      artInUse = got.art;
      allIn();
      tellWorker();
    });
    handedOver = true;
    news.in.length = 0;
    return { missing: got.missing.splice(0).sort(), coming: [...pending] };
  }
  // Paths that came and that failed since the last call, or null.
  const pending = new Map();  // path -> group, of files on their way
  const news = { in: [], failed: [] };
  let handedOver = false;
  const assetNews = () => {
    if (!news.in.length && !news.failed.length) return null;
    const out = { in: news.in.splice(0), failed: news.failed.splice(0) };
    return out;
  };
  let allIn;
  const whenAllIn = new Promise((resolve) => { allIn = resolve; });
  // The game's file system, there once its runtime is (before main runs).
  let fsUp;
  const fsReady = new Promise((resolve) => { fsUp = resolve; });

  // The title's files start coming with the game's code rather than after
  // it: the page works out the screen's density and shape as the game
  // does (kavessa::displayFor, engine::nearestShape) from the canvas as it
  // is laid out. The game asks again once it knows; the same files are
  // fetched once, and other ones if it found otherwise.
  function guessScreen() {
    const r = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    const small = Math.min(Math.floor(r.width * ratio), Math.floor(r.height * ratio));
    const large = Math.max(Math.floor(r.width * ratio), Math.floor(r.height * ratio));
    if (!(small > 0)) return null;
    const aspect = large / small;
    const w = aspect > 1.5 ? 800 : Math.ceil(1200 / aspect), h = aspect < 1.5 ? 1200 : Math.ceil(800 * aspect);
    const shapes = [[3, 4, "3x4"], [2, 3, ""], [9, 16, "9x16"], [9, 19.5, "9x19.5"]];
    let best = null, bestBig = 0, bestSmall = 0;
    for (const [sw, sh, tag] of shapes) {
      const big = Math.max(h * sw, w * sh), lesser = Math.min(h * sw, w * sh);
      if (best === null || big * bestSmall < bestBig * lesser) [best, bestBig, bestSmall] = [tag, big, lesser];
    }
    return { dense: Math.min(small / w, large / h) >= 1.3, shape: best };
  }
  listed.then(() => {
    const guess = list && list.order && guessScreen();
    if (!guess) return;
    // The title's full-screen pictures (those that come in shapes) go to
    // the decoders as they land.
    const shaped = new Set(list.plain.filter((n) => SHAPED.test(n)).map(plainName));
    const early = (list.order[0] || []).filter((n) => shaped.has(n));
    prefetchAssets(ASSET_DIR.slice(0, -1), guess.dense, guess.shape, early);
  });

  // "title-9x16@2x.png" -> "title.png": the name the game draws it by.
  const plainName = (n) => {
    const m = SHAPED.exec(n);
    return (m ? m[1] + m[4] : n).replace(/@2x(\.[a-z]+)$/, "$1");
  };

  // `early`: plain names of pictures decoded as soon as their bytes are in.
  // The list's groups (plain names in the order the player needs them) are
  // fetched one after another, so what the next screen needs never shares
  // the network with what comes later; files in no group come last. Each
  // file goes into the game's files as it lands.
  async function loadAssets(dir, dense, shape, early) {
    if (!list) await listed;
    const missing = [];
    if (!list) {
      allIn();
      return { first: Promise.resolve(), done: Promise.resolve(), missing: ["assets.json"], art: [] };
    }
    const art = forShape(dense ? list.dense : list.plain, shape || "");
    const groups = list.order || [];
    const groupOf = (n) => {
      const i = groups.findIndex((g) => g.includes(plainName(n)));
      return i < 0 ? groups.length : i;
    };
    const names = [...list.common, ...art];
    for (const n of names) pending.set(`${dir}/${n}`, groupOf(n));
    const fetchHere = async (name) => {
      const res = await fetch("assets/" + name);
      if (!res.ok) throw new Error(res.status);
      return new Uint8Array(await res.arrayBuffer());
    };
    const one = async (name) => {
      const path = `${dir}/${name}`;
      try {
        let bytes;
        if (early.has(plainName(name))) {
          // A worker fetches it and starts decoding at once, off this busy
          // thread, and hands the bytes on for the game's files; where it
          // cannot, the page fetches it and gives the worker a copy.
          kavessaLoading.expect("assets/" + name);
          bytes = await fetchAndDecode("assets/" + name, ASSET_DIR + name);
          if (bytes) kavessaLoading.received("assets/" + name, bytes.length);
          if (!bytes) {
            bytes = await fetchHere(name);
            decodeBytes(ASSET_DIR + name, bytes.slice());
          }
        } else {
          bytes = await fetchHere(name);
        }
        await fsReady;
        Module.FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
        Module.FS.writeFile(path, bytes);
        if (handedOver) news.in.push(path);
      } catch (e) {
        if (handedOver) news.failed.push(path);
        else missing.push(name);
      }
      pending.delete(path);
    };
    let firstIn;
    const first = new Promise((resolve) => { firstIn = resolve; });
    const done = (async () => {
      for (let g = 0; g <= groups.length; ++g) {
        await Promise.all(names.filter((n) => groupOf(n) === g).map(one));
        if (g === 0) firstIn();
      }
    })();
    return { first, done, missing, art: art.map((n) => "assets/" + n) };
  }

  // --- pictures decoded beside the game --------------------------------------

  // A large picture takes longer to decode than a frame lasts: the game
  // asks for those it will show soon, and workers decode them with the
  // game's own decoder while its thread goes on. Results wait to be taken
  // (the game copies them in when it needs them); few are kept, the
  // oldest untaken dropped first, for what the game did not take it
  // decodes itself.
  const KEPT = 6;
  const decodes = new Map();  // path -> {pixels...} once decoded, {} while under way
  const pool = [];
  let nextId = 1;
  const waiting = new Map();  // id -> path
  let taken = 0;
  const hire = () => {
    if (pool.length || !self.Worker || new URLSearchParams(location.search).has("no-decoder")) return;
    const n = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
    for (let i = 0; i < n; ++i) {
      const w = new Worker("decoder-worker.js");
      w.busy = 0;
      w.ids = new Set();  // what it was given and has not answered
      w.onmessage = (e) => {
        if (e.data.up) return workerUp();
        if (e.data.fetched !== undefined) {
          const got = fetching.get(e.data.id);
          fetching.delete(e.data.id);
          if (got) got(e.data.fetched);
          if (!e.data.fetched) w.onmessage({ data: { id: e.data.id, failed: "not fetched" } });
          return;
        }
        w.busy--;
        w.ids.delete(e.data.id);
        const path = waiting.get(e.data.id);
        waiting.delete(e.data.id);
        if (!decodes.has(path)) return;  // dropped meanwhile
        if (e.data.failed) decodes.delete(path);
        else decodes.set(path, e.data);
      };
      // A worker that failed (its decoder did not load) is given nothing
      // more, and what it had is fetched and decoded without it: the game
      // never waits on it.
      w.onerror = (e) => {
        // Handled here: not an error of the page's (which would say the
        // game cannot start).
        e.preventDefault();
        if (w.dead) return;
        w.dead = true;
        workerUp();
        for (const id of w.ids) {
          const path = waiting.get(id);
          waiting.delete(id);
          if (decodes.has(path) && !decodes.get(path).pixels) decodes.delete(path);
          const got = fetching.get(id);
          fetching.delete(id);
          if (got) got(null);
        }
        w.ids.clear();
      };
      // The page's requests go on a port of its own: in traces, what was
      // posted to the worker itself while this thread was busy (the game
      // opening its window) sometimes waited for this thread to be free.
      const channel = new MessageChannel();
      w.postMessage({ port: channel.port2 }, [channel.port2]);
      w.port = channel.port1;
      pool.push(w);
    }
  };
  // A message posted to a worker not yet up is handed over by this thread
  // later, which the game, once started, holds until it has opened its
  // window: so the game starts once every worker has said it is up (most
  // often they are before the game has been compiled), or after a second
  // without them.
  let up = 0, allUp;
  const workersUp = new Promise((resolve) => { allUp = resolve; });
  setTimeout(() => allUp(), 1000);
  const workerUp = () => { if (++up >= pool.length) allUp(); };
  // Started as the page loads, so the decoder is compiled before it is needed.
  hire();
  if (!pool.length) allUp();
  function decodeAhead(path) {
    if (!pool.length || decodes.has(path) || !self.Module || !Module.FS) return;
    let bytes;
    try {
      bytes = Module.FS.readFile(path);
    } catch (e) {
      return;  // no such file: the game says so when it draws it
    }
    decodeBytes(path, bytes);
  }
  // The least busy worker that works, or null.
  const pick = () => {
    const live = pool.filter((w) => !w.dead);
    return live.length ? live.reduce((a, b) => (b.busy < a.busy ? b : a)) : null;
  };
  // A worker and a request id for decoding the picture at `path`, its
  // place kept among the decodes; null when no worker works or it is asked
  // for already.
  function claim(path) {
    const w = pick();
    if (!w || decodes.has(path)) return null;
    while (decodes.size >= KEPT) decodes.delete(decodes.keys().next().value);
    const id = nextId++;
    waiting.set(id, path);
    decodes.set(path, {});
    w.busy++;
    w.ids.add(id);
    return { w, id };
  }
  // Hands the bytes (transferred) of the picture at `path` to a worker.
  function decodeBytes(path, bytes) {
    const c = claim(path);
    if (c) c.w.postMessage({ id: c.id, bytes }, [bytes.buffer]);
  }
  // Has a worker fetch url and decode it as the picture at `path`: resolves
  // to its bytes, or null when the worker could not fetch them.
  const fetching = new Map();  // id -> resolve
  function fetchAndDecode(url, path) {
    const c = claim(path);
    if (!c) return Promise.resolve(null);
    const got = new Promise((resolve) => fetching.set(c.id, resolve));
    c.w.port.postMessage({ id: c.id, url: new URL(url, location.href).href });
    return got;
  }
  const decoded = (path) => decodes.get(path) || null;
  const takeDecoded = (path) => {
    const r = decodes.get(path);
    if (r && r.pixels) {
      decodes.delete(path);
      taken++;
    }
    return r;
  };

  // --- offline: the service worker ----------------------------------------

  function tellWorker() {
    if (!navigator.serviceWorker || !artInUse.length) return;
    navigator.serviceWorker.ready.then((reg) => reg.active && reg.active.postMessage({ art: artInUse })).catch(() => {});
  }
  // Registered once the title screen has been drawn and every file of the
  // game has come: installing, the worker fetches or revalidates every file
  // it keeps, which would otherwise compete with the first frame and the
  // next screens' files for the network and the processor.
  function registerWorker() {
    if (!navigator.serviceWorker || new URLSearchParams(location.search).has("no-worker")) return;
    navigator.serviceWorker.register("sw.js").then(tellWorker).catch((e) => console.warn(`kavessa-trivia: no offline play: ${describe(e)}`));
  }

  // --- the safe area: what the system leaves of the screen -----------------

  // The browser's env(safe-area-inset-*), read off an element padded by
  // them; in the canvas's pixels for the game, which asks each frame
  // whether they changed (a rotation changes them, the size with them).
  const probe = document.createElement("div");
  probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  let insetsCss = [0, 0, 0, 0], insetsSeen = 0;
  const readInsets = () => {
    const st = getComputedStyle(probe);
    const now = ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft"].map((k) => parseFloat(st[k]) || 0);
    if (now.some((v, i) => v !== insetsCss[i])) {
      insetsCss = now;
      ++insetsSeen;
    }
  };
  readInsets();
  addEventListener("resize", readInsets);
  addEventListener("orientationchange", readInsets);
  if (self.visualViewport) visualViewport.addEventListener("resize", readInsets);
  // The insets can come after the page's first layout, with no resize.
  if (self.ResizeObserver) new ResizeObserver(readInsets).observe(probe);
  // Top, right, bottom, left in device pixels, and the canvas's size in
  // them as the page lays it out now (SDL sizes its drawing buffer so).
  const insets = () => {
    readInsets();
    const r = canvas.getBoundingClientRect(), k = devicePixelRatio || 1;
    return insetsCss.map((v) => Math.round(v * k)).concat([Math.floor(r.width * k), Math.floor(r.height * k)]);
  };

  // --- touch: the game's alone --------------------------------------------

  // SDL takes the touches on the canvas (and prevents the mouse events a
  // browser would make from them); nothing else may act on them.
  for (const type of ["contextmenu", "selectstart", "dragstart", "gesturestart", "dblclick"]) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

  // A cancelled touch (the system took it) is not a release: the game is
  // told so when SDL reports the touch gone, right after this listener.
  const cancelled = new Set();
  canvas.addEventListener("touchcancel", (e) => {
    for (const t of e.changedTouches) cancelled.add(t.identifier);
    // SDL prevents the default of every touch event it handles; a cancel
    // cannot be prevented, and Chromium logs an error for each one asked.
    if (!e.cancelable) Object.defineProperty(e, "preventDefault", { value: () => {} });
  }, { capture: true });

  // --- sound ----------------------------------------------------------------

  // Browsers start sound only from a user's gesture, and WebKit (every
  // iPhone's browser) counts a touch's end, not its start, and may refuse a
  // resume() that no gesture carries: every touch, begun and ended, resumes
  // SDL's audio context, and one that wakes it also plays a moment of
  // silence, which wakes an iPhone's audio hardware. Until then the mixer
  // stands still, so the first click is heard, not lost. Hidden, the page's
  // sound is suspended. The game lets it rest when nothing has played for a
  // while (soundWanted); a gesture keeps it awake as long, so the sound a
  // touch brings a moment later (the cheer after a right answer) finds it
  // running, with no wake of its own to be refused.
  const GESTURE_AWAKE_MS = 2000;
  let gestured = false, wanted = true, lastGesture = -Infinity;
  const audioContext = () => (self.Module && Module.SDL2 && Module.SDL2.audioContext) || null;
  const resumeAudio = (inGesture) => {
    const ctx = audioContext();
    // Not only "suspended": WebKit's "interrupted" (a call took the sound) too.
    if (!ctx || ctx.state === "running" || ctx.state === "closed" || !gestured || document.hidden) return;
    ctx.resume().catch(() => {});
    if (!inGesture) return;
    try {
      const silence = ctx.createBufferSource();
      silence.buffer = ctx.createBuffer(1, 1, ctx.sampleRate);
      silence.connect(ctx.destination);
      silence.start();
    } catch (e) {
      // No silence, no harm: the resume above is what counts elsewhere.
    }
  };
  const restAudio = () => {
    const ctx = audioContext();
    if (ctx && ctx.state === "running") ctx.suspend().catch(() => {});
  };
  for (const type of ["touchstart", "touchend", "pointerdown", "pointerup", "mousedown", "mouseup", "click", "keydown", "keyup"]) {
    window.addEventListener(type, () => {
      gestured = true;
      lastGesture = performance.now();
      resumeAudio(true);
    }, { capture: true, passive: true });
  }
  // Set once the game has drawn its first frame: before that its code may
  // not be there to call (a page hidden or shown while it loads).
  let gameUp = false;
  document.addEventListener("visibilitychange", () => {
    // The game's clock stands still from the hide itself: a hidden page
    // gets no frame to notice it in.
    if (gameUp) Module._kavessa_visibility(document.hidden ? 1 : 0);
    if (document.hidden) restAudio();
    else if (wanted) resumeAudio(false);
  });
  const soundWanted = (on) => {
    wanted = on || performance.now() - lastGesture < GESTURE_AWAKE_MS;
    if (wanted) resumeAudio(false);
    else restAudio();
  };

  // --- graphics: a lost WebGL context ---------------------------------------

  // The game redraws only what changed over what the canvas kept; sizing
  // the canvas clears it, so the game is told to draw in full.
  let canvasSized = 0;
  for (const side of ["width", "height"]) {
    const own = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, side);
    Object.defineProperty(canvas, side, {
      configurable: true,
      get() { return own.get.call(this); },
      set(v) { ++canvasSized; own.set.call(this, v); },
    });
  }

  // Without preventDefault the browser never gives the context back.
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    if (Module._kavessa_context) Module._kavessa_context(1);
  });
  canvas.addEventListener("webglcontextrestored", () => {
    if (Module._kavessa_context) Module._kavessa_context(0);
  });

  // --- automation: window.kavessa -------------------------------------------

  let started;
  const whenStarted = new Promise((resolve) => { started = resolve; });
  Promise.all([whenStarted, whenAllIn]).then(() => setTimeout(registerWorker, 0));
  let capture = null;
  const consoleLines = [];
  let queue = Promise.resolve();

  const MAX_SCRIPT = 64 << 20;
  const kavessa = {
    // Resolves once the title screen is up: drawn for the first time.
    ready: whenStarted,
    // Resolves once every file of the game has come (the title's come first).
    assetsIn: whenAllIn,
    // Whether a touch now waits for the files of the screen it leads to.
    waiting: () => document.body.classList.contains("kavessa-waiting"),
    // Runs a script (the language of --script) on the virtual clock:
    // {status, output (standard output, where "dump -" goes), errors}.
    run(script) {
      const go = async () => {
        // A script may go anywhere at once: it runs on the whole game.
        await whenStarted;
        await whenAllIn;
        // Not in the middle of a frame that waits for a commit.
        while (self.Asyncify && Asyncify.currData) await new Promise((r) => setTimeout(r, 5));
        // Through the heap, never the stack (1 MB); as long as the
        // desktop reads.
        const text = String(script), bytes = Module.lengthBytesUTF8(text) + 1;
        if (bytes > MAX_SCRIPT + 1) {
          return { status: 2, output: "", errors: `kavessa-trivia: the script is larger than ${MAX_SCRIPT} bytes\n` };
        }
        const at = Module._malloc(bytes);
        if (!at) return { status: 2, output: "", errors: "kavessa-trivia: no memory to hold the script\n" };
        Module.stringToUTF8(text, at, bytes);
        capture = { out: [], err: [] };
        try {
          const status = await Module.ccall("kavessa_run", "number", ["number"], [at], { async: true });
          return { status, output: capture.out.map((l) => l + "\n").join(""), errors: capture.err.map((l) => l + "\n").join("") };
        } finally {
          capture = null;
          Module._free(at);
        }
      };
      const p = queue.then(go, go);
      queue = p.catch(() => {});
      return p;
    },
    // The same JSON as the dump command.
    dump() { return JSON.parse(Module.UTF8ToString(Module._kavessa_dump())); },
    // A file a script wrote (dump FILE, shot FILE), as bytes.
    file(path) { return Module.FS.readFile(path); },
    // The URLs the game asked the browser to open (mail, SMS), oldest first.
    opened: [],
    // Replace to keep the browser from following them (tests do).
    openUrl: (url) => { window.location.href = url; },
    // Every line the game wrote to its console.
    console: consoleLines,
    storage: { isOwner: () => storage.isOwner(), ready: storage.ready },
    // The safe area's insets in CSS pixels: {top, right, bottom, left}.
    insets() {
      readInsets();
      const [top, right, bottom, left] = insetsCss;
      return { top, right, bottom, left };
    },
    // How many pictures the game took from the page's decoding workers.
    decodedByWorkers: () => taken,
  };
  window.kavessa = kavessa;

  window.Module = {
    canvas,
    preRun: [() => {
      fsUp();
      Module.addRunDependency("kavessa-workers");
      workersUp.then(() => Module.removeRunDependency("kavessa-workers"));
    }],
    print(text) {
      if (capture) capture.out.push(text);
      else console.log(text);
    },
    // The game's diagnostic lines come here (standard error): its start
    // failing is an error, what it could not do a warning, the rest
    // information.
    printErr(text) {
      consoleLines.push(text);
      if (capture) capture.err.push(text);
      if (/^kavessa-trivia: /.test(text) && !kavessaLoading.isUp()) {
        console.error(text);
        kavessaLoading.errorLine(text);
      } else if (/^kavessa-trivia: /.test(text)) {
        console.warn(text);
      } else if (/\b(cannot|could not|failed|not committed|not saving|no file|went away|no scene|unreadable)\b/.test(text)) {
        console.warn(text);
      } else {
        console.info(text);
      }
    },
    onAbort(what) {
      kavessaLoading.failed(`the game stopped with an error (${what}).`);
    },
    kavessaPage: {
      storage,
      fetchAssets,
      prefetchAssets,
      assetNews,
      // A touch waits for the next screen's files: the page shows it waits.
      waiting(on) { document.body.classList.toggle("kavessa-waiting", on); },
      openUrl(url) {
        kavessa.opened.push(url);
        kavessa.openUrl(url);
      },
      touchCancelled(id) { return cancelled.delete(id); },
      insets,
      insetsSeen: () => insetsSeen,
      canvasSized: () => canvasSized,
      soundWanted,
      decodeAhead,
      decoded,
      takeDecoded,
      started() {
        gameUp = true;
        kavessaLoading.started();
        started();
      },
    },
  };
})();
