// The program's picture on the page: the canvas scaled by whole numbers, the fullscreen button,
// the end screen, the message box, and the services the program's web host asks for them.

function fnv1a(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) {
    hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function createScreen(params, stats) {
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  // ?timing=1 keeps the time of every present, for measuring a frame's cost.
  const timing = params.get('timing') === '1' ? [] : null;
  window.ordinelTiming = timing;
  const hashAt = new Set((params.get('hash') || '').split(',').filter(x => x).map(Number));

  // Whole-number scaling in device pixels, so that every program pixel stays square and sharp.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / 640,
                                                  innerHeight * ratio / 400)));
    canvas.style.width = (640 * scale / ratio) + 'px';
    canvas.style.height = (400 * scale / ratio) + 'px';
  }
  addEventListener('resize', fit);
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', fit);
  fit();

  document.getElementById('fullscreen').addEventListener('click', event => {
    event.stopPropagation();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  let image = null;
  let dirty = false;
  function draw() {
    if (dirty) {
      context2d.putImageData(image, 0, 0);
      dirty = false;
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
      if (open || !params.has('effect')) {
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
      if (!params.has('effect')) {
        document.getElementById('end').hidden = false;
      }
      document.body.dataset.ended = '1';
    },
  };
}
