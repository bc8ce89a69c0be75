// The program's picture on the page: the canvas fitted to the window, the fullscreen button, the
// end screen, the message box, and the services the program's web host asks for them.

function fnv1a(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) {
    hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function createScreen(query, stats) {
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  // ?timing=1 keeps the time of every present, for measuring a frame's cost.
  const timing = query.timing ? [] : null;
  window.ordinelTiming = timing;
  const hashAt = new Set(query.hashAt);

  // The largest picture that fits, its aspect kept; F switches to the largest whole number of
  // device pixels a program pixel, where every pixel is square and sharp. Between whole numbers
  // the picture is smoothed, which evens out the dither's pattern instead of beating against it.
  let wholeNumbers = false;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const fitted = Math.min(innerWidth * ratio / 640, innerHeight * ratio / 400);
    const scale = wholeNumbers && fitted >= 1 ? Math.floor(fitted) : fitted;
    // Whole device pixels, so that a whole-number scale starts on a pixel's edge.
    const width = Math.round(640 * scale);
    const height = Math.round(400 * scale);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((innerWidth * ratio - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((innerHeight * ratio - height) / 2) / ratio + 'px';
    canvas.classList.toggle('exact', Number.isInteger(scale));
    document.body.dataset.scale = scale.toFixed(3);
  }
  addEventListener('resize', fit);
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', fit);
  fit();
  addEventListener('keydown', event => {
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.altKey &&
        !event.metaKey && !event.repeat && query.mode === 'demo') {
      wholeNumbers = !wholeNumbers;
      fit();
    }
  });

  // Full screen where the browser has it (not every phone's does), under either of its names;
  // in full screen the first Escape only leaves it, which the page says.
  const root = document.documentElement;
  const requestFullscreen = root.requestFullscreen || root.webkitRequestFullscreen;
  const exitFullscreen = document.exitFullscreen || document.webkitExitFullscreen;
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  const fullscreenButton = document.getElementById('fullscreen');
  fullscreenButton.hidden = !requestFullscreen ||
      !(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  fullscreenButton.addEventListener('click', event => {
    event.stopPropagation();
    try {
      const done = fullscreenElement() ? exitFullscreen.call(document)
                                       : requestFullscreen.call(root);
      if (done && done.catch) {
        done.catch(() => {});
      }
    } catch (error) {
      fullscreenButton.hidden = true;
    }
  });
  const escapeWord = document.getElementById('escape-word');
  let escapeTimer = 0;
  function fullscreenChanged() {
    const full = Boolean(fullscreenElement());
    fullscreenButton.textContent = full ? 'Leave full screen' : 'Full screen';
    clearTimeout(escapeTimer);
    escapeWord.hidden = !full;
    if (full) {
      escapeTimer = setTimeout(() => {
        escapeWord.hidden = true;
      }, 4000);
    }
    document.body.dataset.fullscreen = full ? '1' : '';
  }
  document.addEventListener('fullscreenchange', fullscreenChanged);
  document.addEventListener('webkitfullscreenchange', fullscreenChanged);

  let image = null;
  let dirty = false;
  function draw() {
    if (dirty) {
      context2d.putImageData(image, 0, 0);
      dirty = false;
      ++stats.drawn;
    }
    requestAnimationFrame(draw);
  }
  requestAnimationFrame(draw);

  return {
    picture(view, width, height, now) {
      if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
      }
      image.data.set(view);
      dirty = true;
      if (now) {
        context2d.putImageData(image, 0, 0);
        dirty = false;
        return;
      }
      ++stats.presents;
      if (timing) {
        timing.push(performance.now());
      }
      if (stats.presents === 1) {
        stats.firstFrameAt = performance.now();
      }
      if (hashAt.has(stats.presents)) {
        stats.hashes[stats.presents] = fnv1a(view);
      }
    },
    // A still stays on the canvas after its run has closed the window.
    window(open) {
      if (open || query.mode !== 'still') {
        canvas.hidden = !open;
      }
    },
    messageBox(caption, text) {
      return new Promise(resolve => {
        const overlay = document.createElement('div');
        overlay.className = 'overlay';
        overlay.setAttribute('role', 'alertdialog');
        const box = document.createElement('div');
        box.className = 'box';
        const title = document.createElement('h2');
        title.textContent = caption;
        const body = document.createElement('p');
        body.textContent = text;
        const ok = document.createElement('button');
        ok.type = 'button';
        ok.textContent = 'OK';
        ok.addEventListener('click', () => {
          overlay.remove();
          resolve(true);
        });
        box.append(title, body, ok);
        overlay.append(box);
        document.body.append(overlay);
        ok.focus();
      });
    },
    ended(status) {
      stats.exitStatus = status;
      document.body.dataset.ended = '1';
    },
    showEnd() {
      document.getElementById('end').hidden = false;
      document.body.dataset.ended = '1';
    },
  };
}
