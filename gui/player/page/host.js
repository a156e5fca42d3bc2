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

  // Every movie gets a player of its own: a load still coming in for the movie before can then neither take the
  // stage nor report itself as the new movie. The player stays invisible until the movie's first frame is drawn.
  function newPlayer(current) {
    dropPlayer();
    const created = window.RufflePlayer.newest().createPlayer();
    created.addEventListener("loadedmetadata", function () {
      if (current === serial && created === player) movieLoaded(current);
    });
    // The program's own buttons play and pause: the player's big play button does not cover a paused movie.
    const style = document.createElement("style");
    style.textContent = "#play-button { display: none !important; }";
    if (created.shadowRoot) created.shadowRoot.appendChild(style);
    created.style.opacity = "0";
    document.getElementById("stage").appendChild(created);
    player = created;
    return created;
  }

  function dropPlayer() {
    if (player) {
      player.remove();
      player = null;
    }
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

  // The movie is in. It counts as shown once the player has drawn its first frame: a few frames of the page later
  // (the first frame of a movie is drawn at the page's next frame at the soonest, later where drawing is slow).
  // Only then does it appear and its playing time start; a paused movie is stopped there, so the picture stays.
  function movieLoaded(current) {
    loaded = true;
    let frames = 3;
    const settle = function () {
      if (current !== serial || !player) return;
      if (--frames > 0) { window.requestAnimationFrame(settle); return; }
      if (wantPlaying) startClock();
      else player.ruffle().suspend();
      player.style.opacity = "";
      shown = true;
    };
    window.requestAnimationFrame(settle);
  }

  // The player's code is fetched and compiled when its first player loads a movie, which takes the better part of
  // a second: a player of its own loads an empty movie as soon as the page is there, so the first movie the program
  // gives comes in without that wait. It shows nothing and goes once its movie is in.
  function warmUp() {
    const empty = new Uint8Array([0x46, 0x57, 0x53, 0x0A, 17, 0, 0, 0, 0x00, 0x00, 0x0C, 1, 0, 0x40, 0x00, 0x00, 0x00]);
    const warm = window.RufflePlayer.newest().createPlayer();
    warm.style.cssText = "position: absolute; width: 1px; height: 1px; opacity: 0; pointer-events: none;";
    const done = function () { warm.remove(); };
    warm.addEventListener("loadedmetadata", done);
    document.body.appendChild(warm);
    warm.ruffle().volume = 0;
    warm.ruffle().load({ data: empty }).catch(done);
  }
  window.addEventListener("load", function () { window.setTimeout(warmUp, 0); });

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
      // Nothing of the movie before stays on the stage while this one comes in.
      dropPlayer();
      const current = id;
      fetch(url).then(function (reply) {
        if (!reply.ok) throw new Error("the movie could not be read (" + reply.status + ")");
        return reply.arrayBuffer();
      }).then(function (bytes) {
        if (current !== serial) return;
        const target = newPlayer(current);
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
      if (player && loaded) player.ruffle().resume();
      if (player && shown) startClock();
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
      dropPlayer();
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
