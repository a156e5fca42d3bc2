// The page's side of the movie player: one player element for the page's whole life; the program calls
// orvanta.load(), play(), pause(), clear() and reads orvanta.status().
(function () {
  "use strict";
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = {
    publicPath: new URL("ruffle/", document.baseURI).href,
    polyfills: false,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    contextMenu: "off",
    showSwfDownload: false,
    allowScriptAccess: false,
    openUrlMode: "deny",
    allowNetworking: "none",
    letterbox: "on",
    logLevel: "error",
  };
  let player = null;
  let serial = 0;         // the load that status() describes
  let failure = "";
  let loaded = false;
  let shown = false;      // the movie's first frame is on the screen (and, for a paused load, it is paused)
  let wantPlaying = true; // what the program asked for last: kept across a load, applied once the movie is in
  let playedBefore = 0;   // milliseconds the movie played before its latest resume
  let playingSince = null;

  function ensurePlayer() {
    if (player) return player;
    player = window.RufflePlayer.newest().createPlayer();
    player.addEventListener("loadedmetadata", movieLoaded);
    // The program's own buttons play and pause: the player's big play button does not cover a paused movie.
    const style = document.createElement("style");
    style.textContent = "#play-button { display: none !important; }";
    if (player.shadowRoot) player.shadowRoot.appendChild(style);
    document.getElementById("stage").appendChild(player);
    return player;
  }

  function panicked() {
    return !!(player && player.shadowRoot && player.shadowRoot.querySelector("#panic"));
  }

  function showMessage(text) {
    const box = document.getElementById("message");
    box.textContent = text || "";
    box.style.display = text ? "flex" : "none";
  }

  function startClock() { if (playingSince === null) playingSince = performance.now(); }
  function stopClock() {
    if (playingSince !== null) playedBefore += performance.now() - playingSince;
    playingSince = null;
  }

  function movieLoaded() {
    loaded = true;
    const current = serial;
    if (wantPlaying) {
      startClock();
      shown = true;
      return;
    }
    // A paused movie is stopped once the player has drawn its first frame, so the picture stays.
    let frames = 3;
    const settle = function () {
      if (current !== serial) return;
      if (--frames > 0) { window.requestAnimationFrame(settle); return; }
      if (!wantPlaying && player) player.ruffle().suspend();
      shown = true;
    };
    window.requestAnimationFrame(settle);
  }

  window.orvanta = {
    // Loads the movie the program serves at `url`; options: scale ("showAll" or "noScale"), backgroundColor
    // ("#RRGGBB" or null), menu (the player's context menu), paused (stop on the first frame), muted.
    load: function (id, url, options) {
      serial = id;
      failure = "";
      loaded = false;
      shown = false;
      wantPlaying = !options.paused;
      playedBefore = 0;
      playingSince = null;
      showMessage("");
      const current = id;
      fetch(url).then(function (reply) {
        if (!reply.ok) throw new Error("the movie could not be read (" + reply.status + ")");
        return reply.arrayBuffer();
      }).then(function (bytes) {
        if (current !== serial) return;
        const target = ensurePlayer();
        target.style.display = "";
        target.ruffle().volume = options.muted ? 0 : 1;
        return target.ruffle().load({
          data: new Uint8Array(bytes),
          scale: options.scale,
          forceScale: true,
          backgroundColor: options.backgroundColor,
          contextMenu: options.menu ? "on" : "off",
          quality: "high",
        });
      }).catch(function (error) {
        if (current === serial) failure = String(error && error.message ? error.message : error);
      });
    },
    play: function () {
      wantPlaying = true;
      if (player && loaded) {
        player.ruffle().resume();
        startClock();
      }
      return orvanta.status();
    },
    pause: function () {
      wantPlaying = false;
      if (player && loaded) player.ruffle().suspend();
      stopClock();
      return orvanta.status();
    },
    // Drops the movie: the stage shows `message` (nothing when it is empty).
    clear: function (id, message) {
      serial = id;
      failure = "";
      loaded = false;
      shown = false;
      playedBefore = 0;
      playingSince = null;
      if (player) {
        player.remove();
        player = null;
      }
      showMessage(message);
    },
    status: function () {
      const api = player ? player.ruffle() : null;
      const metadata = api && loaded ? api.metadata : null;
      if (!failure && panicked()) failure = "the player could not show this movie";
      const elapsed = playedBefore + (playingSince !== null ? performance.now() - playingSince : 0);
      return JSON.stringify({
        serial: serial,
        loaded: loaded && !!metadata && !failure,
        shown: shown && !failure,
        failure: failure,
        playing: !!(api && loaded && api.isPlaying),
        frames: metadata ? metadata.numFrames : 0,
        rate: metadata ? metadata.frameRate : 0,
        elapsed: elapsed,
        width: metadata ? metadata.width : 0,
        height: metadata ? metadata.height : 0,
      });
    },
  };
})();
