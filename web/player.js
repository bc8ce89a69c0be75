// What a viewer can do while the demo plays: Space pauses and resumes it, M mutes it, keys 1 to 5
// start it again at that scene, Escape or the end control ends it, and "copy link" gives the
// address of the scene on screen. A tap or a move of the mouse shows the controls, which fade
// again.
const controlsShownFor = 3000;
const wordShownFor = 2500;

// The program's own exports are called directly: the program is asleep in a wait between its
// frames, and ccall would hand back a promise then.
export function createPlayer({output, scenes, sceneSeconds}) {
  const controls = document.getElementById('controls');
  const pauseButton = document.getElementById('pause');
  const muteButton = document.getElementById('mute');
  const word = document.getElementById('word');
  let run = null;  // {module, scene, startedAt}: the run playing now
  let paused = false;
  let muted = false;
  let onScene = null;  // starts the demo again at a scene: (scene) => void
  let controlsTimer = 0;
  let wordTimer = 0;

  // One line over the picture; a lasting one stays until the next.
  function say(text, lasting = false) {
    clearTimeout(wordTimer);
    word.textContent = text;
    word.hidden = text === '';
    if (!lasting && text !== '') {
      wordTimer = setTimeout(() => {
        word.hidden = true;
      }, wordShownFor);
    }
  }

  function showControls() {
    if (!run) {
      return;
    }
    controls.hidden = false;
    controls.classList.remove('faded');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => {
      if (!controls.contains(document.activeElement)) {
        controls.classList.add('faded');
      }
    }, controlsShownFor);
  }

  function setPaused(pause) {
    if (!run || pause === paused) {
      return;
    }
    paused = pause;
    run.module._ordinel_page_pause(pause ? 1 : 0);
    pauseButton.textContent = pause ? 'Resume' : 'Pause';
    pauseButton.setAttribute('aria-pressed', String(pause));
    document.body.dataset.paused = pause ? '1' : '';
    say(pause ? 'Paused: Space to go on' : '', pause);
  }

  function setMuted(mute) {
    muted = mute;
    output.setMuted(mute);
    muteButton.textContent = mute ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-pressed', String(mute));
    say(mute ? 'Sound off: M to turn it on' : 'Sound on');
  }

  function end() {
    if (run) {
      run.module._ordinel_page_end();
    }
  }

  // The scene on screen, from the program's own time.
  function currentScene() {
    if (!run) {
      return 1;
    }
    const seconds = run.module._ordinel_page_seconds();
    return Math.min(scenes, run.scene + Math.floor(seconds / sceneSeconds));
  }

  function sceneLink(scene) {
    const url = new URL(location.pathname, location.href);
    if (scene > 1) {
      url.searchParams.set('scene', String(scene));
    }
    return url.href;
  }

  async function copyLink() {
    const link = sceneLink(currentScene());
    try {
      await navigator.clipboard.writeText(link);
      say(`Link copied: ${link}`);
    } catch (error) {
      // Where the page may not write the clipboard, the link is shown to be copied by hand.
      say(`Link: ${link}`, true);
    }
  }

  pauseButton.addEventListener('click', () => setPaused(!paused));
  muteButton.addEventListener('click', () => setMuted(!muted));
  document.getElementById('copy-link').addEventListener('click', copyLink);
  document.getElementById('stop').addEventListener('click', end);
  addEventListener('pointerdown', showControls);
  addEventListener('pointermove', event => {
    if (event.pointerType === 'mouse') {
      showControls();
    }
  });

  addEventListener('keydown', event => {
    if (!run || event.ctrlKey || event.altKey || event.metaKey || event.repeat) {
      return;
    }
    // Keys on a focused control are the control's own.
    if (event.target instanceof HTMLButtonElement && (event.key === ' ' || event.key === 'Enter')) {
      return;
    }
    if (event.key === ' ') {
      event.preventDefault();
      setPaused(!paused);
    } else if (event.key === 'm' || event.key === 'M') {
      setMuted(!muted);
    } else if (event.key === 'Escape' && paused) {
      end();
    } else if (/^[1-9]$/.test(event.key) && Number(event.key) <= scenes && onScene) {
      onScene(Number(event.key));
    }
  });

  return {
    // The run now playing, or null once it has ended.
    playing(module, scene) {
      run = module ? {module, scene} : null;
      paused = false;
      pauseButton.textContent = 'Pause';
      document.body.dataset.paused = '';
      if (run) {
        showControls();
      } else {
        controls.hidden = true;
        say('');
      }
    },
    onScene(callback) {
      onScene = callback;
    },
    end,
    get muted() {
      return muted;
    },
    say,
  };
}
