// The page around the show: canvas, controls, keys, dropped files, and what the show reports.
"use strict";

(() => {
  // A chosen credits file is copied into the page's memory; anything larger is refused.
  const kLargestCreditsBytes = 32 * 1024 * 1024;
  const kPlayAgain = 1;
  const kPlayVisitorFile = 2;

  const body = document.body;
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const message = document.getElementById("message");
  const playAgain = document.getElementById("play-again");
  const fileInput = document.getElementById("credits-file");
  const snapshotList = document.getElementById("snapshots");
  const parameters = new URLSearchParams(location.search);

  let breakPresses = 0;
  let playRequest = 0;
  let visitorFile = new Uint8Array(0);
  let showStartMs = 0;
  let pendingDigests = 0;

  function setMessage(text) {
    message.textContent = text;
  }

  function requestPlay(kind) {
    playRequest = kind;
    playAgain.hidden = true;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch((error) => setMessage("full screen refused: " + error.message));
    }
  }

  async function playFile(file) {
    if (!file) return;
    if (file.size > kLargestCreditsBytes) {
      setMessage(`${file.name} is larger than ${kLargestCreditsBytes / 1024 / 1024} MiB: too large to play here`);
      return;
    }
    try {
      visitorFile = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      setMessage(`cannot read ${file.name}: ${error.message}`);
      return;
    }
    setMessage("");
    requestPlay(kPlayVisitorFile);
  }

  function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // Ctrl with Pause/Break or Scroll Lock is the PC's Ctrl+Break (some systems report Ctrl+Pause as
  // "Cancel"); F11 toggles full screen. Every other key stays the browser's.
  document.addEventListener("keydown", (event) => {
    const breakKey = event.code === "Pause" || event.code === "ScrollLock" || event.key === "Cancel";
    if (event.ctrlKey && breakKey) {
      event.preventDefault();
      if (!event.repeat) ++breakPresses;
    } else if (event.key === "F11") {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
  });
  stage.addEventListener("dblclick", toggleFullScreen);
  document.getElementById("full-screen").addEventListener("click", toggleFullScreen);
  playAgain.addEventListener("click", () => requestPlay(kPlayAgain));
  fileInput.addEventListener("change", () => {
    playFile(fileInput.files[0]);
    fileInput.value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    body.classList.remove("dragging");
    playFile(event.dataTransfer.files[0]);
  });

  // Called by the show's code (page_bridge.cpp).
  const outroPage = {
    parameter: (name) => parameters.get(name),

    showFrame(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                                         width, height), 0, 0);
      if (!body.dataset.firstPictureMs) body.dataset.firstPictureMs = performance.now().toFixed(1);
    },

    takeBreakPresses() {
      const presses = breakPresses;
      breakPresses = 0;
      return presses;
    },

    playRequested: () => playRequest !== 0,

    takePlayRequest() {
      const kind = playRequest;
      playRequest = 0;
      return kind;
    },

    visitorFile: () => visitorFile,

    showStarted() {
      showStartMs = performance.now();
      setMessage("");
      snapshotList.replaceChildren();
      body.dataset.state = "playing";
      body.dataset.plays = String(Number(body.dataset.plays || 0) + 1);
      delete body.dataset.exitStatus;
    },

    showEnded(exitStatus, errorLine, emulatedMs, heapBytes) {
      body.dataset.showMs = (performance.now() - showStartMs).toFixed(1);
      body.dataset.emulatedMs = emulatedMs.toFixed(1);
      body.dataset.heapBytes = String(heapBytes);
      body.dataset.exitStatus = String(exitStatus);
      body.dataset.state = "ended";
      if (errorLine) setMessage(errorLine);
      playAgain.hidden = false;
    },

    showMessage(text) {
      setMessage(text);
      body.dataset.state = "stopped";
    },

    // Snapshot moments are listed only with ?snapshots=1, each with the SHA-256 of its palette
    // indices, its palette and, on the text screen, its rows.
    snapshot(name, pixels, width, height, palette, textRows) {
      const item = document.createElement("li");
      item.dataset.name = name;
      item.dataset.width = String(width);
      item.dataset.height = String(height);
      item.dataset.palette = hex(palette);
      item.textContent = textRows;
      snapshotList.append(item);
      ++pendingDigests;
      body.dataset.pendingDigests = String(pendingDigests);
      crypto.subtle.digest("SHA-256", pixels).then((digest) => {
        item.dataset.sha256 = hex(new Uint8Array(digest));
        body.dataset.pendingDigests = String(--pendingDigests);
      });
    },
  };

  // Browsers do not let a page opened from a file fetch its .wasm: say so instead of staying black.
  if (location.protocol === "file:") {
    setMessage("This page must be served over HTTP to run: in its folder, python3 -m http.server " +
               "--bind 127.0.0.1 8000, then open http://127.0.0.1:8000/");
  }

  window.Module = {
    outroPage,
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => setMessage("the show stopped: " + what),
  };
})();
