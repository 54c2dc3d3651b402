// What the page shows before the game's first frame: the bytes received
// of what is expected, and a plain message when the game cannot start.
// index.html holds the display itself, so it is there at the first paint;
// this file counts the bytes and says what went wrong. The loader
// (page.js) calls window.kavessaLoading:
//   sizes(table)          the site's files and their sizes, from assets.json
//   counted(path, res)    a fetch's response whose body is counted as it comes
//   expect(path, bytes)   a file coming some other way (a worker fetches it)
//   received(path, bytes) ... and what of it has come
//   failed(what, tryThis) the game cannot start: says so, and what to try
//   notice(text)          something the player should know, while playing
//   started()             the first frame is up: the display goes
"use strict";

(() => {
  const box = document.getElementById("loading");
  const bar = document.getElementById("loading-bar");
  const said = document.getElementById("loading-said");
  const spoken = document.getElementById("loading-spoken");
  let spokenQuarter = 0;
  const problem = document.getElementById("problem");
  const files = new Map();  // path -> {expected, received}
  let table = {}, sized = false;
  let up = false, broken = false;
  // A page being left has its downloads cut short: nothing went wrong.
  let leaving = false;
  addEventListener("pagehide", () => { leaving = true; });
  addEventListener("beforeunload", () => { leaving = true; });
  addEventListener("pageshow", () => { leaving = false; });
  const pending = [];  // notices kept for when the game is up

  const mb = (n) => (n / 1e6).toFixed(1);
  function show() {
    // Until the sizes come, nothing is known of the whole.
    if (up || broken || !sized) return;
    let expected = 0, received = 0;
    for (const f of files.values()) {
      expected += Math.max(f.expected, f.received);
      received += Math.min(f.received, Math.max(f.expected, f.received));
    }
    if (!expected) return;
    bar.max = expected;
    bar.value = received;
    said.textContent = `${mb(received)} of ${mb(expected)} MB`;
    const quarter = Math.min(3, Math.floor((4 * received) / expected));
    if (quarter > spokenQuarter) {
      spokenQuarter = quarter;
      spoken.textContent = `Loading the game: ${quarter * 25} percent`;
    }
  }
  const entry = (path) => {
    if (!files.has(path)) files.set(path, { expected: table[path] || 0, received: 0 });
    return files.get(path);
  };
  // The site's paths, as the sizes table names them: "assets/x.png".
  const siteName = (url) => {
    const u = new URL(url, location.href);
    if (u.origin !== location.origin) return null;
    const base = new URL(".", location.href).pathname;
    return u.pathname.startsWith(base) ? decodeURIComponent(u.pathname.slice(base.length)) : null;
  };

  const api = {
    sizes(t) {
      table = t || {};
      sized = true;
      for (const [path, f] of files) if (!f.expected) f.expected = table[path] || 0;
      // The game's own code is expected from the start.
      for (const p of ["kavessa-trivia.js", "kavessa-trivia.wasm"]) entry(p);
      show();
    },
    expect(path, bytes) {
      const f = entry(path);
      if (bytes) f.expected = bytes;
      show();
    },
    received(path, bytes) {
      entry(path).received += bytes;
      show();
    },
    counted(path, res) {
      if (up || !res.body || typeof TransformStream !== "function") return res;
      const f = entry(path);
      // Without a size in the table, the length the server gave, when it
      // is the length of the body as it comes out (not compressed).
      const length = Number(res.headers.get("content-length"));
      if (!f.expected && length && !res.headers.get("content-encoding")) f.expected = length;
      const counter = new TransformStream({
        transform(chunk, out) {
          f.received += chunk.byteLength;
          show();
          out.enqueue(chunk);
        },
      });
      return new Response(res.body.pipeThrough(counter), { status: res.status, statusText: res.statusText, headers: res.headers });
    },
    failed(what, tryThis) {
      if (broken || up || leaving) return;
      broken = true;
      box.hidden = true;
      problem.querySelector(".what").textContent = what.charAt(0).toUpperCase() + what.slice(1);
      problem.querySelector(".try").textContent = tryThis || "Reload the page. If it happens again, try another browser.";
      problem.hidden = false;
      console.error(`kavessa-trivia: cannot start: ${what}`);
    },
    notice(text) {
      if (!up) return void pending.push(text);
      const n = document.getElementById("notice");
      n.textContent = text;
      n.hidden = false;
      // Read, then out of the way: it covers the top of the game.
      setTimeout(() => { n.hidden = true; }, 8000);
    },
    started() {
      if (broken) return;
      up = true;
      box.hidden = true;
      for (const text of pending.splice(0)) api.notice(text);
    },
    // The game's error line before it started (its start-up failed).
    errorLine(text) {
      if (up || broken) return;
      if (!webgl()) return noWebgl();
      api.failed(`the game could not start (${text.replace(/^kavessa-trivia: /, "")}).`);
    },
    isUp: () => up,
  };
  window.kavessaLoading = api;

  // --- what the browser lacks ------------------------------------------------

  const webgl = () => {
    try {
      const c = document.createElement("canvas");
      return !!(c.getContext("webgl2") || c.getContext("webgl"));
    } catch (e) {
      return false;
    }
  };
  const noWebgl = () => api.failed("this browser gives the page no WebGL, which the game draws with.",
    "Turn on hardware acceleration (or WebGL) in the browser's settings, or try another browser.");

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    api.failed("this browser cannot run WebAssembly, which the game is made of.",
      "Open the page in a current Chrome, Edge, Firefox or Safari; where WebAssembly is turned off in the settings (some strict security modes do), turn it on.");
  }
  // SDL asks the game's canvas for its context: the browser says here if
  // it would not make one.
  document.getElementById("canvas").addEventListener("webglcontextcreationerror", noWebgl);

  // --- what goes wrong on the way ---------------------------------------------

  // The page's own files are counted as they come until the game is up;
  // one that does not come stops the start.
  const plainFetch = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    const path = up ? null : siteName(url);
    if (!path) return plainFetch(input, init);
    let res;
    try {
      res = await plainFetch(input, init);
    } catch (e) {
      if (!(e && e.name === "AbortError")) {
        api.failed(`a file of the game did not come (${path}: ${e.message || e}).`, "Check the connection and reload the page.");
      }
      throw e;
    }
    if (!res.ok) {
      api.failed(`a file of the game did not come (${path}: HTTP ${res.status}).`, "Reload the page in a moment.");
      return res;
    }
    return api.counted(path, res);
  };
  window.addEventListener("error", (e) => {
    // A script that did not load fires on its element, not the window.
    const src = e.target && e.target.src;
    if (src) {
      api.failed(`a file of the game did not come (${siteName(src) || src}).`, "Check the connection and reload the page.");
    } else if (!up) {
      api.failed(`the game stopped with an error: ${e.message}.`);
    }
  }, true);
  // The game's script comes through its element, whole: counted once in.
  window.addEventListener("load", (e) => {
    const path = e.target && e.target.src && siteName(e.target.src);
    const f = path && files.get(path);
    if (f && !f.received) api.received(path, f.expected);
  }, true);
  window.addEventListener("unhandledrejection", (e) => {
    if (!up) api.failed(`the game stopped with an error: ${(e.reason && e.reason.message) || e.reason}.`);
  });
})();
