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
  const pauseButton = document.getElementById("pause");
  const fileInput = document.getElementById("credits-file");
  const snapshotList = document.getElementById("snapshots");
  const parameters = new URLSearchParams(location.search);

  let breakPresses = 0;
  // The show's clock stands still while paused; pausedMs is the time it stood still before.
  let pausedMs = 0;
  let pausedSince = null;  // page clock when the pause began; null while the show runs
  let pausedByHiding = false;  // the pause came with a hidden page and ends when it is shown
  let wakeShow = null;  // ends the show's current wait at once
  let playRequest = 0;
  let visitorFile = new Uint8Array(0);
  let showStartMs = 0;
  let pendingDigests = 0;

  function setMessage(text) {
    message.textContent = text;
  }

  // The show waits on the page (wait); anything it must see at once ends that wait.
  function wake() {
    if (wakeShow) wakeShow();
  }

  function requestPlay(kind) {
    playRequest = kind;
    playAgain.hidden = true;
    wake();
  }

  function setPaused(paused, byHiding = false) {
    if (paused === (pausedSince !== null)) return;
    if (paused) {
      pausedSince = performance.now();
      pausedByHiding = byHiding;
    } else {
      pausedMs += performance.now() - pausedSince;
      pausedSince = null;
    }
    body.dataset.paused = String(paused);
    pauseButton.textContent = paused ? "Resume" : "Pause";
    pauseButton.setAttribute("aria-pressed", String(paused));
    wake();
  }

  function pressBreak() {
    ++breakPresses;
    wake();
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
      if (!event.repeat) pressBreak();
    } else if (event.key === " " && !event.ctrlKey && !event.altKey && !event.metaKey &&
               !event.target.closest("button, input, textarea, select, a, label")) {
      // Space on a control is that control's; elsewhere it pauses and resumes the show.
      event.preventDefault();
      if (!event.repeat) setPaused(pausedSince === null);
    } else if (event.key === "F11") {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
  });
  stage.addEventListener("dblclick", toggleFullScreen);
  pauseButton.addEventListener("click", () => setPaused(pausedSince === null));
  // A hidden page pauses the show (its timers would crawl at one a second) and resumes it where it
  // was when shown again, unless the visitor had paused it.
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") setPaused(true, true);
    else if (pausedByHiding) setPaused(false);
  });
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

    clockMs: () => (pausedSince ?? performance.now()) - pausedMs,

    // Resolves after `ms` of the page's timers (none while paused, none for a negative `ms`), or
    // at once when woken.
    wait(ms) {
      return new Promise((resolve) => {
        const timer = ms >= 0 && pausedSince === null ? setTimeout(done, ms) : undefined;
        function done() {
          clearTimeout(timer);
          wakeShow = null;
          resolve();
        }
        wakeShow = done;
      });
    },

    showFrame(rgba, width, height, firstRow, endRow) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        [firstRow, endRow] = [0, height];
      }
      const picture = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
      context.putImageData(picture, 0, 0, 0, firstRow, width, endRow - firstRow);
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
