// The page around the show: canvas, controls, keys, files and links, pause, pictures and recordings,
// and what the show reports.
"use strict";

(() => {
  // A chosen credits file is copied into the page's memory; anything larger is refused.
  const kLargestCreditsBytes = 32 * 1024 * 1024;
  const kPlayAgain = 1;
  const kPlayVisitorFile = 2;
  const kPlayShipped = 3;

  const body = document.body;
  const byId = (id) => document.getElementById(id);
  const stage = byId("stage");
  const canvas = byId("screen");
  // Desynchronized: pictures go straight to the compositor, at half the cost (docs/performance.md).
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  const message = byId("message");
  const playAgain = byId("play-again");
  const pauseButton = byId("pause");
  const crtButton = byId("crt");
  const embedControl = byId("embed-control");
  const recordButton = byId("record");
  const fileInput = byId("credits-file");
  const creditsText = byId("credits-text");
  const own = byId("own");
  const linkShown = byId("link");
  const controls = byId("controls");
  const moreButton = byId("more");
  const ownNote = byId("own-note");
  const offer = byId("offer");
  const snapshotList = byId("snapshots");
  const parameters = new URLSearchParams(location.search);
  const credits = window.outroCredits;

  let breakPresses = 0;
  // The monitor look, drawn by the show's code at the canvas's device pixels; the button switches
  // it live (the program starts it as ?look= or else ?crt=1 says, which the button shows from the first).
  let crt = parameters.has("look") ? parameters.get("look") === "crt" : parameters.get("crt") === "1";
  let lookChosen = false;  // the visitor has pressed the button
  // The show's clock stands still while paused; pausedMs is the time it stood still before.
  let pausedMs = 0;
  let pausedSince = null;  // page clock when the pause began; null while the show runs
  let pausedByHiding = false;  // the pause came with a hidden page and ends when it is shown
  let wakeShow = null;  // ends the show's current wait at once
  let playRequest = 0;
  let visitorFile = new Uint8Array(0);  // the credits of the requested play, when the visitor's
  let playingFile = null;  // the credits of the current play: null for the shipped ones
  let requestedFile = null;
  let glyphs = null;  // code page 437 as the program shows it
  let shippedFile = null;  // the shipped credits file, from the program
  let showStartMs = 0;
  let pendingDigests = 0;
  let playNote = "";  // shown when the next play starts: what became of a link or of dropped files
  let recordNextPlay = false;
  let recorder = null;
  let boxFilledWith = "";  // the text the box was last filled with, to tell when the visitor typed
  let boxShows = null;  // the credits file that text is of

  // Shows the `index`th words of a button with several (each keeps its place, so nothing moves).
  function showLabel(button, index) {
    Array.from(button.children, (label, at) => label.classList.toggle("shown", at === index));
  }

  function setMessage(text) {
    message.textContent = text;
  }

  // A fault of the page itself: a plain message and a way out, instead of a frozen picture. The first
  // fault says what happened; those that follow from it are not shown.
  function fail(text) {
    if (body.dataset.state === "failed") return;
    byId("fatal-text").textContent = text;
    byId("fatal").hidden = false;
    body.dataset.state = "failed";
    byId("reload").focus();
  }

  // The show waits on the page (wait); anything it must see at once ends that wait.
  function wake() {
    if (wakeShow) wakeShow();
  }

  function requestPlay(kind, file = playingFile) {
    playRequest = kind;
    requestedFile = file;
    // A link shown for other credits would no longer be the page's.
    if (file !== playingFile) linkShown.textContent = "";
    if (file) visitorFile = file;
    setPaused(false);
    wake();
  }

  function setPaused(paused, byHiding = false) {
    if (paused === (pausedSince !== null)) return;
    if (paused) {
      pausedSince = performance.now();
      pausedByHiding = byHiding;
      if (recorder?.state === "recording") recorder.pause();
    } else {
      pausedMs += performance.now() - pausedSince;
      pausedSince = null;
      if (recorder?.state === "paused") recorder.resume();
    }
    body.dataset.paused = String(paused);
    showLabel(pauseButton, paused ? 1 : 0);
    pauseButton.setAttribute("aria-pressed", String(paused));
    showEmbedControl();
    wake();
  }

  function togglePause() {
    setPaused(pausedSince === null);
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

  // outro-YYYYMMDD-HHMMSS.EXT at the local time, as the native program names its screenshots.
  function fileName(extension, at = new Date()) {
    const two = (n) => String(n).padStart(2, "0");
    return `outro-${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-` +
           `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}.${extension}`;
  }

  function save(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  }

  // The offer to convert a file whose line ends or text the show would not read as intended.
  function offerConversion(bytes, name) {
    const reasons = credits.needsConversion(bytes);
    offer.hidden = reasons.length === 0 || !glyphs;
    if (offer.hidden) return;
    byId("offer-text").textContent =
      `${name} has ${reasons.join(" and ")}. It plays byte for byte as the PC reads it: one long line ` +
      `with ◙ for each line end and other glyphs for accents. Converted, it has CR LF line ends and code page 437.`;
    byId("convert").onclick = () => {
      offer.hidden = true;
      fillBox(credits.decode(bytes, glyphs), bytes);
      own.open = true;
      playText();
    };
  }

  async function playFile(file, note = "") {
    if (!file) return;
    if (file.size > kLargestCreditsBytes) {
      setMessage(`${file.name} is larger than ${kLargestCreditsBytes / 1024 / 1024} MiB: too large to play here`);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      setMessage(`cannot read ${file.name}: ${error.message}`);
      return;
    }
    setMessage("");
    offerConversion(bytes, file.name);
    playNote = note;
    requestPlay(kPlayVisitorFile, bytes);
  }

  // The text box as the file the show reads.
  function typedFile() {
    const { bytes, missing } = credits.encode(creditsText.value, glyphs);
    ownNote.textContent = missing.length === 0 ? "" :
      `No glyph on the PC's screen for ${missing.map((c) => `“${c}”`).join(" ")}: shown as “?”.`;
    return bytes;
  }

  function playText() {
    if (!glyphs) return;
    if (creditsText.value.trim() === "") {
      ownNote.textContent = "The box is empty: type one credit a line, or play the shipped credits.";
      creditsText.focus();
      return;
    }
    const bytes = typedFile();
    boxFilledWith = creditsText.value;  // what the box shows plays now
    boxShows = bytes;
    requestPlay(kPlayVisitorFile, bytes);
  }

  // The box shows the credits that play when it opens, and when a play of other credits starts,
  // unless the visitor has typed in it since it was filled.
  function fillBox(text, bytes) {
    creditsText.value = text;
    boxFilledWith = creditsText.value;  // as the box keeps it: line ends as LF
    boxShows = bytes;
    ownNote.textContent = "";
  }

  function fillBoxWithPlaying() {
    const bytes = playingFile ?? shippedFile;
    if (own.open && bytes && glyphs && bytes !== boxShows && creditsText.value === boxFilledWith) {
      fillBox(credits.decode(bytes, glyphs), bytes);
    }
  }

  // The page's address for what plays now: its credits in the fragment, the look as it is.
  async function copyLink() {
    const link = new URL(location.href);
    link.hash = "";
    const settings = new URLSearchParams(link.search);
    settings.delete("crt");
    settings.delete("look");
    if (crt) settings.set("crt", "1");
    link.search = settings.toString();
    if (playingFile) {
      const fragment = await credits.toFragment(playingFile);
      if (fragment === null) {
        linkShown.textContent = "";
        setMessage(`These credits are larger than ${credits.kLargestLinkBytes / 1024} KiB: too large for a link. ` +
                   "Send the file instead.");
        return;
      }
      link.hash = fragment;
    }
    history.replaceState(null, "", link);
    linkShown.textContent = link.href;
    try {
      await navigator.clipboard.writeText(link.href);
      setMessage("");
    } catch {
      setMessage("The browser did not let the page copy: the link is below.");
    }
  }

  // Every mode is recorded at one size, 4:3, its pixels scaled nearest-neighbour as on the page.
  const recording = document.createElement("canvas");
  recording.width = 640;
  recording.height = 480;
  const recordingContext = recording.getContext("2d", { alpha: false });
  recordingContext.imageSmoothingEnabled = false;

  function drawRecording() {
    if (recorder) recordingContext.drawImage(canvas, 0, 0, recording.width, recording.height);
  }

  function startRecording() {
    recordNextPlay = false;
    const type = ["video/webm;codecs=vp8", "video/webm"].find((t) => MediaRecorder.isTypeSupported(t));
    const chunks = [];
    const name = fileName("webm");
    recorder = new MediaRecorder(recording.captureStream(), { mimeType: type, videoBitsPerSecond: 8_000_000 });
    drawRecording();
    recorder.ondataavailable = (event) => chunks.push(event.data);
    recorder.onstop = async () => {
      // Recorders write the video as it comes, without its length: it is put in afterwards.
      const video = await window.outroWebm.withDuration(new Blob(chunks, { type: "video/webm" }));
      save(video, name);
      body.dataset.recorded = name;
    };
    recorder.start();
    showLabel(recordButton, 1);
    body.dataset.recording = "true";
  }

  function stopRecording() {
    if (!recorder) return;
    // The picture once more, so that the video lasts until now and not only until its last change
    // (the final screen may not change at all); the recorder takes it as it comes.
    const ending = recorder;
    recordingContext.drawImage(canvas, 0, 0, recording.width, recording.height);
    setTimeout(() => ending.state !== "inactive" && ending.stop(), 200);
    recorder = null;
    showLabel(recordButton, 0);
    delete body.dataset.recording;
  }

  function showEmbedControl() {
    embedControl.textContent = body.dataset.state === "ended" ? "Play again" : pausedSince === null ? "Pause" : "Resume";
  }

  // Ctrl with Pause/Break or Scroll Lock is the PC's Ctrl+Break (some systems report Ctrl+Pause as
  // "Cancel"); Space pauses; F (which browsers leave to the page, unlike F11) toggles full screen.
  // Keys on a control or in the text box are theirs; every other key stays the browser's.
  document.addEventListener("keydown", (event) => {
    const breakKey = event.code === "Pause" || event.code === "ScrollLock" || event.key === "Cancel";
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    const onControl = event.target.closest?.("button, input, textarea, select, a, summary");
    if (event.ctrlKey && breakKey) {
      event.preventDefault();
      if (!event.repeat) pressBreak();
    } else if (plain && event.key === " " && !onControl) {
      event.preventDefault();
      if (!event.repeat) togglePause();
    } else if ((plain && (event.key === "f" || event.key === "F") && !event.target.closest?.("textarea")) ||
               event.key === "F11") {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
  });
  stage.addEventListener("dblclick", (event) => {
    if (event.target === canvas || event.target === stage) toggleFullScreen();
  });
  pauseButton.addEventListener("click", togglePause);
  embedControl.addEventListener("click", () => (body.dataset.state === "ended" ? requestPlay(kPlayAgain) : togglePause()));
  // A hidden page pauses the show (its timers would crawl at one a second) and resumes it where it
  // was when shown again, unless the visitor had paused it.
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") setPaused(true, true);
    else if (pausedByHiding) setPaused(false);
  });
  byId("full-screen").addEventListener("click", toggleFullScreen);
  crtButton.addEventListener("click", () => {
    lookChosen = true;
    setCrt(!crt);
    wake();
  });
  byId("break").addEventListener("click", pressBreak);
  byId("reload").addEventListener("click", () => location.reload());
  playAgain.addEventListener("click", () => requestPlay(kPlayAgain));
  byId("choose-file").addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    playFile(fileInput.files[0]);
    fileInput.value = "";
  });
  byId("play-text").addEventListener("click", playText);
  byId("play-shipped").addEventListener("click", () => requestPlay(kPlayShipped, null));
  own.addEventListener("toggle", fillBoxWithPlaying);
  moreButton.addEventListener("click", () => {
    const open = controls.classList.toggle("open");
    moreButton.setAttribute("aria-expanded", String(open));
  });
  byId("save-text").addEventListener("click", () => glyphs && save(new Blob([typedFile()]), "surpri~1.txt"));
  creditsText.addEventListener("input", () => {
    if (ownNote.textContent.startsWith("The box is empty")) ownNote.textContent = "";
  });
  byId("copy-link").addEventListener("click", copyLink);
  // The picture at its native size where the canvas shows the sharp picture at another (the show's
  // code keeps it here), else the canvas itself.
  let nativePicture = null;
  byId("save-picture").addEventListener("click", () => {
    let picture = canvas;
    if (nativePicture) {
      picture = document.createElement("canvas");
      [picture.width, picture.height] = [nativePicture.width, nativePicture.height];
      picture.getContext("2d").putImageData(nativePicture, 0, 0);
    }
    picture.toBlob((png) => save(png, fileName("png")), "image/png");
  });
  recordButton.addEventListener("click", () => {
    if (recorder) {
      stopRecording();
    } else {
      recordNextPlay = true;
      requestPlay(kPlayAgain);
    }
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    body.classList.remove("dragging");
    const [first, ...others] = event.dataTransfer.files;
    playFile(first, others.length === 0 ? "" : `${others.length + 1} files were dropped: ${first.name} plays, ` +
             `${others.map((file) => file.name).join(", ")} not. Drop one file at a time.`);
  });

  function setCrt(on) {
    crt = on;
    crtButton.setAttribute("aria-pressed", String(on));
  }

  function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // The first value of URL parameter `name` as its bytes, one character (0-255) each, decoded from
  // the address's %XX without reading them as UTF-8: the show's messages then show bytes that are
  // no UTF-8 as the native program does (\xff), not as replacement characters. Null when absent.
  function parameterBytes(name) {
    const bytesOf = (text) =>
      text.replace(/\+/g, " ").replace(/%([0-9a-fA-F]{2})/g, (_, code) => String.fromCharCode(parseInt(code, 16)));
    for (const pair of location.search.slice(1).split("&")) {
      const equals = pair.indexOf("=");
      if (bytesOf(equals < 0 ? pair : pair.slice(0, equals)) !== name) continue;
      return equals < 0 ? "" : bytesOf(pair.slice(equals + 1));
    }
    return null;
  }

  // Called by the show's code (page_bridge.cpp).
  const outroPage = {
    parameter: parameterBytes,

    codePage(characters) {
      glyphs = Array.from(characters);
    },

    shippedCredits(bytes) {
      shippedFile = bytes;
    },

    clockMs: () => (pausedSince ?? performance.now()) - pausedMs,

    crt: () => crt,
    // The look the URL asks for, unless the visitor chose one before the program started.
    setCrt: (on) => lookChosen || setCrt(on),
    // The canvas's 4:3 place in device pixels, at most `mostWidth` wide (the look's cost grows with it).
    picturePixels(mostWidth) {
      const box = canvas.getBoundingClientRect();
      const scale = Math.min(window.devicePixelRatio || 1, mostWidth / Math.max(box.width, 1));
      return [Math.max(1, Math.round(box.width * scale)), Math.max(1, Math.round(box.height * scale))];
    },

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

    keepNative(rgba, width, height, firstRow, endRow) {
      if (nativePicture?.width !== width || nativePicture?.height !== height) {
        nativePicture = new ImageData(width, height);
        [firstRow, endRow] = [0, height];
      }
      nativePicture.data.set(rgba.subarray(firstRow * width * 4, endRow * width * 4), firstRow * width * 4);
    },
    forgetNative() {
      nativePicture = null;
    },

    showFrame(rgba, width, height, firstRow, endRow) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        [firstRow, endRow] = [0, height];
      }
      const picture = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
      context.putImageData(picture, 0, 0, 0, firstRow, width, endRow - firstRow);
      drawRecording();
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
      playingFile = requestedFile;
      return kind;
    },

    visitorFile: () => visitorFile,

    showStarted() {
      stopRecording();
      if (recordNextPlay) startRecording();
      showStartMs = performance.now();
      setMessage(playNote);
      playNote = "";
      snapshotList.replaceChildren();
      body.dataset.state = "playing";
      body.dataset.plays = String(Number(body.dataset.plays || 0) + 1);
      delete body.dataset.exitStatus;
      showLabel(playAgain, 0);
      fillBoxWithPlaying();
      showEmbedControl();
    },

    showEnded(exitStatus, errorLine, emulatedMs, heapBytes) {
      stopRecording();
      body.dataset.showMs = (performance.now() - showStartMs).toFixed(1);
      body.dataset.emulatedMs = emulatedMs.toFixed(1);
      body.dataset.heapBytes = String(heapBytes);
      body.dataset.exitStatus = String(exitStatus);
      body.dataset.state = "ended";
      if (errorLine) setMessage(errorLine);
      showLabel(playAgain, 1);
      showEmbedControl();
    },

    showMessage(text) {
      setMessage(text);
      body.dataset.state = "stopped";
    },

    fail,

    // Snapshot moments are listed only with ?snapshots=1, each with the SHA-256 of its palette
    // indices, its palette and, on the text screen, its rows.
    snapshot(name, pixels, width, height, palette, textRows) {
      const item = document.createElement("li");
      item.dataset.name = name;
      item.dataset.atMs = (performance.now() - showStartMs).toFixed(1);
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

  setCrt(crt);
  body.classList.remove("no-script");
  if (parameters.get("embed") === "1") body.classList.add("embed");

  // Before the program starts: the credits of a link, and with reduced motion the visitor's go.
  const beforeStart = [];
  if (location.hash) {
    beforeStart.push(credits.fromFragment(location.hash).then((carried) => {
      if (carried?.bytes) {
        requestPlay(kPlayVisitorFile, carried.bytes);
      } else if (carried?.problem) {
        playNote = `${carried.problem}: the shipped credits play instead.`;
      }
    }));
  }
  if (matchMedia("(prefers-reduced-motion: reduce)").matches) {
    const notice = byId("notice");
    notice.hidden = false;
    body.dataset.state = "waiting";
    beforeStart.push(new Promise((go) => byId("start").addEventListener("click", () => {
      notice.hidden = true;
      go();
    })));
    byId("start").focus();
  }

  window.addEventListener("error", (event) => fail(`The page stopped: ${event.message}. Reloading starts it afresh.`));
  window.addEventListener("unhandledrejection", (event) => fail(`The page stopped: ${event.reason}. Reloading starts it afresh.`));

  // The page in one file (outro.html) holds its program as text and its WebAssembly in base64.
  const inlineProgram = byId("program-js");
  const inlineWasm = byId("program-wasm");

  // Browsers do not let a page opened from a file fetch its .wasm: say so instead of staying black.
  if (location.protocol === "file:" && !inlineProgram) {
    setMessage("This page must be served over HTTP to run: in its folder, python3 -m http.server " +
               "--bind 127.0.0.1 8000, then open http://127.0.0.1:8000/ (or open outro.html, the page in one file)");
    body.dataset.state = "stopped";
    return;
  }

  // After one visit the page plays without the network (sw.js keeps its files); a browser that
  // refuses the worker (a private window) just loads them each time.
  if (!inlineProgram && "serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});

  window.Module = {
    outroPage,
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      if (beforeStart.length === 0) return;
      addRunDependency("page");
      Promise.all(beforeStart).then(() => removeRunDependency("page"));
    }],
    onAbort: (what) => fail(/wasm|fetch|instantiate/i.test(String(what)) ?
      "The show's program (outro.wasm) could not be loaded: the page's folder is incomplete or the " +
      "connection broke. Reloading tries again." :
      `The show stopped: ${what}. Reloading starts it afresh.`),
  };

  const program = document.createElement("script");
  if (inlineProgram) {
    Module.wasmBinary = Uint8Array.from(atob(inlineWasm.textContent), (c) => c.charCodeAt(0));
    program.textContent = inlineProgram.textContent;
  } else {
    program.src = "outro.js";
    program.async = true;
    program.onerror = () => fail("The show's program (outro.js) could not be loaded: the page's folder is " +
                                 "incomplete or the connection broke. Reloading tries again.");
  }
  body.append(program);
})();
