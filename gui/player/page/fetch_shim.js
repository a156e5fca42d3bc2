// The page and every file it loads come from the program's own URL scheme, which this WebEngine does not let
// fetch() read. Requests for that scheme go through XMLHttpRequest instead and come back as ordinary Responses.
(function () {
  "use strict";
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    const href = typeof input === "string" ? input : (input instanceof URL ? input.href : input.url);
    const url = new URL(href, document.baseURI);
    if (url.protocol !== location.protocol) return nativeFetch(input, init);
    return new Promise(function (resolve, reject) {
      const request = new XMLHttpRequest();
      request.open((init && init.method) || "GET", url.href);
      request.responseType = "arraybuffer";
      request.onload = function () {
        const status = request.status >= 200 && request.status <= 599 ? request.status : 200;
        const type = request.getResponseHeader("Content-Type") || "application/octet-stream";
        resolve(new Response(status === 204 ? null : request.response, { status: status, headers: { "Content-Type": type } }));
      };
      request.onerror = function () { reject(new TypeError("cannot load " + url.href)); };
      request.send();
    });
  };
})();
