// The page's side of the web host: what web_video.cpp and web_audio.cpp call. Module.ordinelPage
// is the page's own object (web/page.js); the functions marked as waiting let the browser run
// while the program's call is suspended.
mergeInto(LibraryManager.library, {
  // The program gives the browser its turn through one message channel, whose message comes back
  // at once and, not being a timer, keeps timers from nesting (browsers hold a timer nested five
  // deep back by 4 ms). A timer follows it, for the rest asked for or none: a page that only
  // posts messages keeps some engines from refreshing the screen, and a new channel for every
  // turn slows others down as they pile up.
  $ordinelGiveTurn: function (milliseconds, wakeUp) {
    let turn = ordinelGiveTurn.turn;
    if (!turn) {
      turn = ordinelGiveTurn.turn = {channel: new MessageChannel(), milliseconds: 0, wakeUp: null};
      turn.channel.port1.onmessage = () => setTimeout(turn.wakeUp, turn.milliseconds);
    }
    turn.milliseconds = milliseconds;
    turn.wakeUp = wakeUp;
    turn.channel.port2.postMessage(0);
  },
  // The page keeps the newest picture and puts it on the canvas at its next animation frame, or
  // at once where now is set.
  ordinel_web_picture: function (rgba, width, height, now) {
    Module.ordinelPage.picture(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                               now);
  },
  ordinel_web_window: function (open) {
    Module.ordinelPage.window(open !== 0);
  },
  ordinel_web_hidden: function () {
    return document.hidden ? 1 : 0;
  },
  // Lets the browser run for a moment.
  ordinel_web_yield__deps: ['$ordinelGiveTurn'],
  ordinel_web_yield: function () {
    return Asyncify.handleSleep(wakeUp => ordinelGiveTurn(0, wakeUp));
  },
  // Rests for the given milliseconds, the browser running meanwhile.
  ordinel_web_rest__deps: ['$ordinelGiveTurn'],
  ordinel_web_rest: function (milliseconds) {
    return Asyncify.handleSleep(wakeUp => ordinelGiveTurn(milliseconds, wakeUp));
  },
  // 1 when woken, 0 when the time ran out.
  ordinel_web_wait: function (milliseconds) {
    return Asyncify.handleSleep(wakeUp => {
      const timer = setTimeout(() => {
        Module.ordinelWake = null;
        wakeUp(0);
      }, milliseconds);
      // Woken from inside an event handler that called into the program: the program goes on
      // once that call has returned.
      Module.ordinelWake = () => {
        Module.ordinelWake = null;
        clearTimeout(timer);
        queueMicrotask(() => wakeUp(1));
      };
    });
  },
  ordinel_web_wake: function () {
    if (Module.ordinelWake) {
      Module.ordinelWake();
    }
  },
  ordinel_web_message_box: function (caption, text) {
    return Asyncify.handleSleep(wakeUp => {
      Module.ordinelPage.messageBox(UTF8ToString(caption), UTF8ToString(text))
          .then(shown => wakeUp(shown ? 1 : 0));
    });
  },
  ordinel_web_scene: function (scene, picture, music) {
    Module.ordinelPage.sceneStarted(scene, picture, music);
  },
  ordinel_web_exit: function (status) {
    console.log('ordinel: exit status ' + status);
    Module.ordinelPage.ended(status);
  },

  // The sample rate of the page's audio output, 0 where there is none.
  ordinel_web_audio_open: function (wanted) {
    return Module.ordinelPage.openAudio(wanted);
  },
  ordinel_web_audio_start: function () {
    Module.ordinelPage.startAudio();
  },
  // How many frames the worklet needs now to stay its lead ahead of the speaker.
  ordinel_web_audio_wanted: function () {
    return Module.ordinelPage.audioWanted();
  },
  ordinel_web_audio_play: function (samples, frames) {
    Module.ordinelPage.playAudio(HEAPF32.slice(samples >> 2, (samples >> 2) + 2 * frames));
  },
  ordinel_web_audio_heard: function (now) {
    return Module.ordinelPage.audioHeard(now);
  },
  ordinel_web_audio_close: function () {
    Module.ordinelPage.closeAudio();
  },
  ordinel_web_audio_offline: function (samples, frames) {
    Module.ordinelPage.offlineAudio(HEAPF32.slice(samples >> 2, (samples >> 2) + 2 * frames));
  },
});
