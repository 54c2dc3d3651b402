// The benchmarks' peer: the game's title and success screen drawn with
// Phaser from the game's own files, as a Phaser developer would write it.
// The title's six files are loaded first and drawn; every other file the
// game uses (the success screen's and the questions' pictures, the sounds
// and fonts) comes in behind it. window.peer.success() shows
// the success screen (again); window.peer.firstFrame is the end of the
// first frame that drew the title (ms since the navigation began).
"use strict";

(() => {
  const ratio = window.devicePixelRatio || 1;
  const pw = Math.floor(innerWidth * ratio), ph = Math.floor(innerHeight * ratio);
  // The game's content area: an upright 800 x 1200 lengthened to the screen's shape.
  const aspect = Math.max(pw, ph) / Math.min(pw, ph);
  const W = aspect > 1.5 ? 800 : Math.ceil(1200 / aspect), H = aspect < 1.5 ? 1200 : Math.ceil(800 * aspect);
  const dense = Math.min(pw / W, ph / H) >= 1.3 ? "@2x" : "";
  // The full-screen pictures' shape nearest the content area.
  const shapes = [[3, 4, "-3x4"], [2, 3, ""], [9, 16, "-9x16"], [9, 19.5, "-9x19.5"]];
  const pull = ([w, h]) => Math.max(H * w, W * h) / Math.min(H * w, W * h);
  const tag = shapes.reduce((a, b) => (pull(b) < pull(a) ? b : a))[2];
  const full = (name, ext) => `assets/${name}${tag}${dense}.${ext}`;
  const small = (name) => `assets/${name}${dense}.png`;

  const peer = { firstFrame: undefined, success: null };
  window.peer = peer;

  class Title extends Phaser.Scene {
    constructor() { super("title"); }
    preload() {
      this.load.image("startPage", full("startPage", "png"));
      this.load.image("title", full("title", "png"));
      this.load.image("lorvik5", full("lorvik5", "jpg"));
      this.load.image("start", small("start"));
      this.load.image("email", small("email"));
      this.load.image("text", small("text"));
    }
    create() {
      this.cameras.main.setZoom(pw / W).centerOn(W / 2, H / 2);
      this.add.image(W / 2, H / 2, "startPage").setDisplaySize(W, H).setAlpha(0.8);
      this.add.image(W / 2, H / 2 - 10, "title").setDisplaySize(W, H);
      this.add.image(W / 2, H / 2, "lorvik5").setDisplaySize(W, H).setAlpha(0.2);
      this.add.image(W / 2, H - 200, "start").setDisplaySize(400, 120).setInteractive();
      this.add.image(W - 85, H - 270, "email").setDisplaySize(70, 70).setInteractive();
      this.add.image(W - 85, H - 130, "text").setDisplaySize(70, 70).setInteractive();
      this.game.events.once("postrender", () => { peer.firstFrame = performance.now(); });
      // The rest comes in behind the title.
      this.load.image("env1", full("env1", "jpg"));
      this.load.image("starOn", small("Star-Active"));
      this.load.image("starOff", small("Star-Inactive"));
      this.load.image("next", small("next1"));
      this.load.audio("cheers", "assets/cheers.mp3");
      this.load.audio("click", "assets/click.mp3");
      // The rest of the game's files, which its questions draw.
      for (let n = 1; n <= 4; ++n) this.load.image(`lorvik${n}`, full(`lorvik${n}`, "jpg"));
      for (const f of ["template", "skips", "removes", "hints"]) this.load.image(f, small(f));
      this.load.once("complete", () => Promise.all([document.fonts.load('65px "chalkduster"'), document.fonts.load('62px "marker felt"')])
        .then(() => { peer.loaded = true; }));
      this.load.start();
    }
  }

  // Particles of one burst: x, y offset and duration (the game's table).
  const burst = [
    [-22, 100, 700], [-30, 80, 700], [-50, -100, 700], [-60, 55, 700], [-80, -70, 700], [-90, 70, 700],
    [-34, 100, 700], [-103, 45, 700], [-103, -45, 700], [-34, -100, 700], [-103, -22, 700], [-95, -13, 1000],
    [-70, -110, 1000], [-95, -50, 1000], [-103, 45, 1000], [-86, 13, 1000], [-85, 63, 1000], [-77, -77, 1000],
    [-27, 92, 1000], [-33, 72, 1000], [-56, -111, 1000], [-52, 57, 1000], [42, 100, 800], [55, 80, 800],
    [50, -100, 800], [60, 55, 800], [80, -70, 800], [90, 70, 800], [60, 100, 800], [103, 45, 850],
    [103, -45, 850], [66, -100, 850], [103, -12, 860], [95, -13, 960], [70, -110, 960], [95, -50, 960],
    [103, 45, 960], [86, 13, 960], [85, 63, 1060], [77, -77, 960], [47, 92, 1060], [53, 72, 930],
    [56, -111, 980], [52, 57, 970],
  ];

  class Success extends Phaser.Scene {
    constructor() { super("success"); }
    create() {
      this.cameras.main.setZoom(pw / W).centerOn(W / 2, H / 2);
      this.add.image(W / 2, H / 2, "env1").setDisplaySize(W, H);
      this.add.image(W / 2, H / 2, "lorvik5").setDisplaySize(W, H).setAlpha(0.4);
      this.add.graphics().fillStyle(0x000000, 0.5).fillRoundedRect(50, 20, W - 100, H - 40, 25);
      this.add.text(W / 2, H / 2 - 320, "You Are Awesome!", { fontFamily: "chalkduster", fontSize: "65px", color: "#ffff00" })
        .setOrigin(0.5).setResolution(pw / W);
      const sound = this.sound.add("cheers", { volume: 0.2 });
      this.time.delayedCall(100, () => sound.play());
      const from = [[-100, H + 100], [W / 2, H + 320], [W + 100, H + 100]];
      for (let n = 0; n < 3; ++n) {
        const x = W / 2 - 140 + 140 * n, y = H / 2 + 120;
        this.add.image(x, y, "starOff").setDisplaySize(120, 120);
        const star = this.add.image(from[n][0], from[n][1], "starOn").setDisplaySize(120, 120).setDepth(1);
        this.time.delayedCall(100 + 300 * n, () => this.tweens.add({
          targets: star, x, y, duration: 300, ease: "Quad.easeInOut",
          onComplete: () => {
            const flash = this.add.image(x, y, "starOn").setDisplaySize(120, 120).setScale(-3.2 * star.scaleX).setDepth(2);
            this.time.delayedCall(500, () => flash.destroy());
            for (const [dx, dy, ms] of burst) {
              const ball = this.add.image(x + 30, y, "starOn").setDisplaySize(15, 15).setDepth(1);
              this.tweens.add({ targets: ball, x: x + 30 + dx, y: y + dy, alpha: 0, duration: ms, onComplete: () => ball.destroy() });
            }
          },
        }));
      }
      const next = this.add.image(-400 + 210, H - 235, "next").setDisplaySize(420, 130).setDepth(1);
      this.tweens.add({ targets: next, x: W / 2 + 210, duration: 2000, ease: "Linear", onComplete: () => next.setInteractive() });
    }
  }

  const game = new Phaser.Game({
    type: Phaser.WEBGL,
    canvas: document.getElementById("canvas"),
    width: pw,
    height: ph,
    backgroundColor: "#000000",
    scale: { mode: Phaser.Scale.NONE, zoom: 1 / ratio },
    banner: false,
    // Quads of pictures gain nothing from a multisampled canvas, which costs
    // a phone every pixel of every frame.
    render: { antialiasGL: false },
    scene: [Title, Success],
  });
  peer.success = () => {
    if (!peer.loaded) return false;
    game.scene.stop("title");
    game.scene.stop("success");
    game.scene.start("success");
    return true;
  };
})();
