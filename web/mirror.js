// The game's screen for screen readers: real buttons, texts, a heading
// and a live region, kept in step with the stage (engine/web/Mirror.hpp
// sends what changed). Each element lies over the place its object is
// drawn, so exploring the screen by touch finds it there; none takes a
// pointer, so the game's own touches are as they were. Pressing a button
// presses the game's button under the same rules as a key.
"use strict";

(() => {
  const canvas = document.getElementById("canvas");
  const root = document.getElementById("mirror");
  const said = document.getElementById("said");
  const elements = new Map();  // mirror id -> element
  let beforeDialog = null;  // the id of what had focus when a dialog opened

  // Rects come in the canvas's pixels, as the game's renderer laid them out
  // (letterbox and safe area included); a new layout sends them anew.
  function place(el, box) {
    const k = canvas.width ? box.width / canvas.width : 1;
    const [x, y, w, h] = el.rect;
    Object.assign(el.style, {
      left: `${box.left + x * k}px`, top: `${box.top + y * k}px`, width: `${w * k}px`, height: `${h * k}px`,
    });
  }

  function element(id, tag) {
    let el = elements.get(id);
    if (el && el.tagName !== tag.toUpperCase()) {
      el.remove();
      el = null;
    }
    if (!el) {
      el = document.createElement(tag);
      el.id = `kavessa-${id.replace(".", "-")}`;
      if (tag === "button") {
        el.type = "button";
        el.addEventListener("click", () => press(id));
      } else {
        el.tabIndex = -1;  // focus is moved here, but Tab passes by
      }
      elements.set(id, el);
    }
    return el;
  }

  // Between frames the game takes it as a key press of that button.
  function press(id) {
    if (self.Module && Module._kavessa_press) Module.ccall("kavessa_press", null, ["string"], [id]);
  }

  // The keys that press a focused button press only it: the game's own
  // Enter and Space would press its main button as well. A held key
  // presses once, as the game's keys do.
  for (const type of ["keydown", "keypress", "keyup"]) {
    root.addEventListener(type, (e) => {
      if (e.target.tagName !== "BUTTON" || !["Enter", "NumpadEnter", " "].includes(e.key)) return;
      e.stopPropagation();
      if (e.repeat) e.preventDefault();
    });
  }

  const firstButton = () => root.querySelector("button");
  const heading = () => root.querySelector("h1");

  // Each line added anew, so a screen reader says it even when it said the
  // same before ("Incorrect Answer!" on the next question).
  function announce(lines) {
    for (const line of lines) {
      const el = document.createElement("div");
      el.textContent = line;
      said.append(el);
    }
    while (said.children.length > 4) said.firstElementChild.remove();
  }

  function update(json) {
    const m = JSON.parse(json);
    const box = canvas.getBoundingClientRect();
    const had = document.activeElement, hadFocus = root.contains(had) && had !== root;
    const wanted = [];
    for (const t of m.texts) {
      const el = element(t.id, t.heading ? "h1" : "p");
      el.textContent = t.text;
      el.rect = t.rect;
      wanted.push(el);
    }
    for (const b of m.buttons) {
      const el = element(b.id, "button");
      el.textContent = b.name;
      // Still focusable and read, "dimmed"; the game refuses the press.
      if (b.disabled) el.setAttribute("aria-disabled", "true");
      else el.removeAttribute("aria-disabled");
      el.rect = b.rect;
      wanted.push(el);
    }
    const keep = new Set(wanted);
    for (const [id, el] of elements) {
      if (!keep.has(el)) {
        el.remove();
        elements.delete(id);
      }
    }
    // In reading order; moved only where out of place, so focus stays.
    let at = root.firstElementChild;
    for (const el of wanted) {
      if (el !== at) root.insertBefore(el, at);
      else at = at.nextElementSibling;
      place(el, box);
    }
    // A dialog is named by its text, its question.
    const named = root.querySelector("p, h1");
    if (m.dialog && named) {
      root.setAttribute("role", "dialog");
      root.setAttribute("aria-modal", "true");
      root.setAttribute("aria-labelledby", named.id);
    } else {
      for (const a of ["role", "aria-modal", "aria-labelledby"]) root.removeAttribute(a);
    }

    const lost = hadFocus && !root.contains(had);
    const target = (() => {
      switch (m.focus) {
        case "screen": return heading() || firstButton();
        case "dialog":
          beforeDialog = hadFocus ? had.id : null;
          return firstButton();
        case "back": {
          // Its element was taken away with the rest under the dialog and
          // made anew: found again by its id.
          const was = beforeDialog && document.getElementById(beforeDialog);
          const back = was && root.contains(was) ? was : heading() || firstButton();
          beforeDialog = null;
          return back;
        }
        default: return lost ? heading() || firstButton() : null;
      }
    })();
    // Tab and Shift+Tab are the game's: they move its focus ring, and the
    // page's focus goes where the ring is.
    const ring = m.ring && elements.get(m.ring);
    if (ring) ring.focus({ preventScroll: true });
    else if (target) target.focus({ preventScroll: true });
    announce(m.announce);
  }

  Module.kavessaPage.mirror = update;
})();
