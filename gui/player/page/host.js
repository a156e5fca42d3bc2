// The page's side of the movie player: one player element for the page's whole life; the program calls
// orvanta.load(), play(), pause() and reads orvanta.status().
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

  function ensurePlayer() {
    if (player) return player;
    player = window.RufflePlayer.newest().createPlayer();
    player.addEventListener("loadedmetadata", function () { loaded = true; });
    document.getElementById("stage").appendChild(player);
    return player;
  }

  function panicked() {
    return !!(player && player.shadowRoot && player.shadowRoot.querySelector("#panic"));
  }

  window.orvanta = {
    // Loads the movie the program serves at `url`; options: scale ("showAll" or "noScale"), backgroundColor
    // ("#RRGGBB" or null), menu (the player's context menu).
    load: function (id, url, options) {
      serial = id;
      failure = "";
      loaded = false;
      const current = id;
      fetch(url).then(function (reply) {
        if (!reply.ok) throw new Error("the movie could not be read (" + reply.status + ")");
        return reply.arrayBuffer();
      }).then(function (bytes) {
        if (current !== serial) return;
        const target = ensurePlayer();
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
    play: function () { if (player) player.ruffle().resume(); return orvanta.status(); },
    pause: function () { if (player) player.ruffle().suspend(); return orvanta.status(); },
    status: function () {
      const api = player ? player.ruffle() : null;
      const metadata = api ? api.metadata : null;
      if (!failure && panicked()) failure = "the player could not show this movie";
      return JSON.stringify({
        serial: serial,
        loaded: loaded && !!metadata && !failure,
        failure: failure,
        playing: !!(api && api.isPlaying),
        frames: metadata ? metadata.numFrames : 0,
        width: metadata ? metadata.width : 0,
        height: metadata ? metadata.height : 0,
      });
    },
  };
})();
