// The page's front end, appended to Emscripten's script: the canvas, the browser's keys, pads and
// clock, pausing, sound, and the replay buttons, over the exports of src/web/web_exports.cpp.
//
// The page sleeps between the game's ticks: it wakes when the next tick or queued key is due (a
// timeout, never an animation frame), on the player's events, and every animation frame only while
// a gamepad is plugged in (the Gamepad API has no events for buttons). Paused or hidden, nothing runs.
(function () {
  'use strict';

  const W = 559, H = 359;
  // Standard gamepad buttons as pads::Button numbers (A B X Y Back Guide Start LS RS LB RB Up Down Left Right).
  const PAD_BUTTONS = { 0: 0, 1: 1, 2: 2, 3: 3, 8: 4, 16: 5, 9: 6, 10: 7, 11: 8, 4: 9, 5: 10, 12: 11, 13: 12, 14: 13, 15: 14 };
  // Keys whose default would scroll the page or move the focus while the game is played.
  const KEPT_FROM_BROWSER = new Set(['F1', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'PageUp', 'PageDown',
    'Home', 'End', 'Slash', 'Quote', 'Backspace']);
  const KEYS_HELP = 'Left player W A D X (T gives up), right player the arrow keys (P gives up); Space starts, ' +
    'Escape goes back; on the menu C and L choose the computer; Pause pauses; M mutes; F1 helps.';
  // The desktop's pan: the near side whole, the far side about 8 dB lower (cues::Place order:
  // centre, left, right, both).
  const FAR = 96 / 255;
  const PAN = [[1, 1], [1, FAR], [FAR, 1], [1, 1]];
  const VOICES = 8;  // as the desktop's mixer: a ninth cue while eight sound is dropped

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(W, H);

  let page = 0;          // the session's handle
  let kept = 0;          // what is saved in the browser, for every session; 0 with ?fresh
  let origin = 0;        // performance.now() when the session started
  let pausedFor = 0;     // ms the clock has stood still
  let pausedAt = null;   // performance.now() when the current pause began
  let message = '';      // what the last action told the player, shown until the next one
  let firstFrameAt = null;
  const pads = new Map(); // gamepad index -> last buttons and axes sent
  let wake = null;       // the timeout of the next due tick
  let padFrame = null;   // the animation frame that polls plugged-in pads
  let shownTitle = '';
  // The sound: on or off as saved; the AudioContext is made at the player's first gesture, as
  // browsers allow sound only after one.
  const sound = { on: true, context: null, buffers: [], voices: 0 };

  // The game's clock at performance time t: ms since the start, paused time left out.
  function clock(t) {
    const until = pausedAt === null ? t : Math.min(t, pausedAt);
    return Math.max(0, Math.floor(until - origin - pausedFor));
  }

  function present() {
    if (!page) return;
    const bytes = _vorlix_frame(page);
    if (!bytes) return;
    image.data.set(HEAPU8.subarray(bytes, bytes + W * H * 4));
    context.putImageData(image, 0, 0);
    if (firstFrameAt === null) firstFrameAt = performance.now();
  }

  // The frame at the largest whole scale that fits, in device pixels so that every frame pixel is
  // a square of whole screen pixels.
  function fit() {
    const stage = $('stage');
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / W, stage.clientHeight * ratio / H)));
    canvas.style.width = (W * scale / ratio) + 'px';
    canvas.style.height = (H * scale / ratio) + 'px';
    // Centred on whole device pixels: a half-pixel offset would blur every edge.
    canvas.style.left = Math.floor((stage.clientWidth * ratio - W * scale) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((stage.clientHeight * ratio - H * scale) / 2) / ratio + 'px';
    canvas.dataset.scale = String(scale);
    canvas.style.visibility = 'visible';
    // The touch buttons take the room beside the game, and at least a thumb's width.
    const side = Math.max(72, Math.floor((stage.clientWidth - W * scale / ratio) / 2)) + 'px';
    $('side-left').style.width = $('side-right').style.width = side;
  }

  function touchLayout() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    fit();
  }

  function tell(text) {
    message = text;
    showStatus();
  }

  function showStatus() {
    if (!page) return;
    const title = UTF8ToString(_vorlix_caption(page));
    if (title !== shownTitle) document.title = shownTitle = title;
    let text = _vorlix_replaying(page) ? (demoStage ? 'Demo of stage ' + demoStage + ': the keyboard takes over when the stage is cleared.'
      : 'Replaying a recording: the keyboard takes over at its end.') : KEYS_HELP;
    if (pads.size) text += ' Gamepads: ' + pads.size + '.';
    if (message) text = message + ' ' + text;
    if ($('status').textContent !== text) $('status').textContent = text;
  }

  let demoStage = 0;

  // A new session from its start; false (and the old one plays on) when the demo or replay cannot be played.
  function open(options) {
    const problemSize = 512;
    const problem = _malloc(problemSize);
    const replay = options.replay === undefined ? null : options.replay;
    const handle = ccall('vorlix_open', 'number', ['number', 'number', 'string', 'number', 'number', 'number'],
      [Date.now(), options.demo || 0, replay, kept, problem, problemSize]);
    const why = UTF8ToString(problem);
    _free(problem);
    if (!handle) {
      tell(why);
      return false;
    }
    if (page) _vorlix_close(page);
    page = handle;
    demoStage = options.demo || 0;
    origin = performance.now();
    pausedFor = 0;
    pausedAt = null;
    // Pads already plugged in arrive again in the new session.
    pads.clear();
    _vorlix_set_sound(page, sound.on ? 1 : 0);
    present();
    showStatus();
    schedule();
    return true;
  }

  function pause() {
    if (pausedAt !== null || !page) return;
    const now = clock(performance.now());
    _vorlix_focus_lost(page, now, now);
    pausedAt = performance.now();
    _vorlix_set_paused(page, 1);
    after();
    schedule();
    // A paused page holds its sound, whose mixing would otherwise run on through the pause.
    if (sound.context && sound.context.state === 'running') sound.context.suspend();
  }

  function resume() {
    if (pausedAt === null) return;
    pausedFor += performance.now() - pausedAt;
    pausedAt = null;
    _vorlix_set_paused(page, 0);
    after();
    schedule();
    if (sound.on && sound.context && sound.context.state === 'suspended') sound.context.resume().catch(() => {});
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch((e) => tell('Fullscreen is not allowed here: ' + e.message));
  }

  function onKey(e, down) {
    if (!page) return;
    if (e.code === 'F11') {
      if (down && !e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    // The browser's own shortcuts, and typing into the page's controls, stay the browser's.
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.target instanceof HTMLInputElement) return;
    if (KEPT_FROM_BROWSER.has(e.code)) e.preventDefault();
    // M mutes on every screen, also over the help and in a pause, and never reaches the game or its recording.
    if (ccall('vorlix_mute_key', 'number', ['number', 'string', 'string'], [page, e.code, e.key])) {
      if (down && !e.repeat) toggleSound();
      e.preventDefault();
      return;
    }
    // The help and a paused game take their keys first (web_guide.h).
    const guided = ccall('vorlix_guide_key', 'number', ['number', 'string', 'number', 'number'], [page, e.code, down ? 1 : 0, e.repeat ? 1 : 0]);
    if (guided) {
      e.preventDefault();
      if (guided === 2) pause();
      else if (guided === 3) resume();
      else present();
      return;
    }
    if (e.code === 'Pause') {
      if (down && !e.repeat) pause();
      e.preventDefault();
      return;
    }
    if (pausedAt !== null) return;
    const now = clock(performance.now());
    const took = ccall('vorlix_key', 'number', ['number', 'number', 'string', 'string', 'number', 'number', 'number'],
      [page, down ? 1 : 0, e.code, e.key, e.repeat ? 1 : 0, clock(e.timeStamp), now]);
    if (took) e.preventDefault();
    after();
    schedule();
  }

  // True when a pad came, went or changed.
  function pollPads(now) {
    if (!navigator.getGamepads) return false;
    let changed = false;
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      seen.add(pad.index);
      let last = pads.get(pad.index);
      if (!last) {
        last = { buttons: [], axes: [0, 0] };
        pads.set(pad.index, last);
        _vorlix_pad_added(page, pad.index, now);
        changed = true;
      }
      // (No destructuring in for-of: Emscripten's minifier drops it.)
      for (const standard in PAD_BUTTONS) {
        const button = PAD_BUTTONS[standard];
        const pressed = !!(pad.buttons[standard] && pad.buttons[standard].pressed);
        if (pressed !== !!last.buttons[standard]) {
          _vorlix_pad_button(page, pad.index, button, pressed ? 1 : 0, now);
          changed = true;
        }
        last.buttons[standard] = pressed;
      }
      for (let axis = 0; axis < 2; ++axis) {
        const value = Math.max(-32768, Math.min(32767, Math.round((pad.axes[axis] || 0) * 32767)));
        if (value !== last.axes[axis]) {
          _vorlix_pad_axis(page, pad.index, axis, value, now);
          changed = true;
        }
        last.axes[axis] = value;
      }
    }
    for (const index of [...pads.keys()]) {
      if (seen.has(index)) continue;
      pads.delete(index);
      _vorlix_pad_removed(page, index, now);
      changed = true;
    }
    return changed;
  }

  // After anything that ran the game: its cues heard, its frame shown, the status kept.
  function after() {
    if (taps.length) setTimeout(pumpTaps, 0);
    heardCues();
    present();
    showStatus();
  }

  // One wake: the game up to now, then sleep until its next tick.
  function step() {
    wake = null;
    if (page && pausedAt === null) {
      const now = clock(performance.now());
      pollPads(now);
      _vorlix_advance(page, now);
      after();
    }
    schedule();
  }

  // Sleeps until the game's next tick or queued key (none while paused or with nothing due).
  function schedule() {
    if (wake !== null) clearTimeout(wake);
    wake = null;
    if (!page || pausedAt !== null) return;
    if (pads.size && padFrame === null) padFrame = requestAnimationFrame(padPoll);
    const due = _vorlix_next_due(page);
    if (due < 0) return;
    // performance.now() of the due time; a wake a moment early finds nothing due and sleeps again.
    const wait = Math.ceil(origin + pausedFor + due - performance.now());
    wake = setTimeout(step, Math.max(0, wait));
  }

  function padPoll() {
    padFrame = null;
    if (!page || pausedAt !== null || !pads.size) return;
    const now = clock(performance.now());
    if (pollPads(now)) {
      after();
      schedule();
    }
    if (pads.size && padFrame === null) padFrame = requestAnimationFrame(padPoll);
  }

  // The sound of every cue the game named since the last look, played now.
  function heardCues() {
    if (!page) return;
    const at = _vorlix_take_cues(page) >> 2;
    const count = HEAP32[at];
    for (let i = 0; i < count; ++i) play(HEAP32[at + 2 + 3 * i], HEAP32[at + 3 + 3 * i]);
  }

  function play(cue, place) {
    const context = sound.context, buffer = sound.buffers[cue];
    if (!sound.on || !context || context.state !== 'running' || !buffer || sound.voices >= VOICES) return;
    const source = new AudioBufferSourceNode(context, { buffer: buffer });
    const merger = new ChannelMergerNode(context, { numberOfInputs: 2 });
    PAN[place].forEach((gain, side) => {
      const g = new GainNode(context, { gain: gain, channelCount: 1, channelCountMode: 'explicit' });
      source.connect(g);
      g.connect(merger, 0, side);
    });
    merger.connect(context.destination);
    ++sound.voices;
    source.onended = () => {
      --sound.voices;
      merger.disconnect();
    };
    source.start();
  }

  // Called in a player's gesture: the browser lets the page's sound start now.
  function startAudio() {
    if (!sound.on) return;
    if (sound.context) {
      if (sound.context.state === 'suspended' && pausedAt === null) sound.context.resume().catch(() => {});
      return;
    }
    if (!window.AudioContext) return;
    try {
      sound.context = new AudioContext({ latencyHint: 'interactive' });
    } catch (e) {
      tell('No sound: ' + e.message + '.');
      return;
    }
    const count = _vorlix_cue_count();
    for (let i = 0; i < count; ++i) {
      const name = UTF8ToString(_vorlix_cue_sound(i));
      fetch('sounds/' + name + '.wav')
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((bytes) => sound.context.decodeAudioData(bytes))
        .then((buffer) => { sound.buffers[i] = buffer; })
        .catch(() => { /* that cue stays silent; the rest play */ });
    }
  }

  // M or the button: the sound off or on, kept for the next visit.
  function toggleSound() {
    sound.on = !sound.on;
    if (page) _vorlix_set_sound(page, sound.on ? 1 : 0);
    if (kept) _vorlix_memory_keep_sound(kept, sound.on ? 1 : 0);
    if (sound.on) startAudio();
    else if (sound.context && sound.context.state === 'running') sound.context.suspend();
    showSound();
  }

  function showSound() {
    $('sound').textContent = sound.on ? 'Sound: on (M)' : 'Sound: off (M)';
    $('t-sound').textContent = sound.on ? 'Sound: on' : 'Sound: off';
  }

  // --- Touch: a swipe on a well is its player's move, a tap on the menu a line or a value ---

  // settings::Action numbers of each well's up, down, left and right, and of its give-up.
  const MOVES = [[0, 1, 2, 3], [5, 6, 7, 8]];
  const GIVE_UP = [4, 9];
  const SWIPE = 24;        // CSS pixels a finger travels before it is a swipe
  // The menu's lines: the first's top in the frame, their pitch, the values' left edge and widths.
  const MENU_TOP = 148, MENU_PITCH = 24, VALUE_X = 296, VALUE_WIDTHS = [145, 121, 121, 105, 73, 73];
  const swipes = new Map();  // pointer id -> { x, y, well, action, dead }
  const taps = [];           // keys to tap on the menu, one a tick: [code, key]
  let tapSeenAfter = -1;     // the game's time by which the last tap has been seen

  function frameAt(e) {
    const r = canvas.getBoundingClientRect();
    return { x: (e.clientX - r.left) * W / r.width, y: (e.clientY - r.top) * H / r.height };
  }

  function now() {
    return clock(performance.now());
  }

  function key(code, typed, down) {
    const t = now();
    ccall('vorlix_key', 'number', ['number', 'number', 'string', 'string', 'number', 'number', 'number'],
      [page, down ? 1 : 0, code, typed, 0, t, t]);
  }

  // A key pressed and let go at once: the game holds a tapped key until a tick has seen it.
  function tapKey(code, typed) {
    if (!page || pausedAt !== null) return;
    key(code, typed, true);
    key(code, typed, false);
    after();
    schedule();
  }

  // A player's action at the event time `at` (now when not given), as a key is applied at its event's.
  function act(action, down, at) {
    const t = now();
    _vorlix_action(page, action, down ? 1 : 0, at === undefined ? t : Math.min(at, t), t);
    after();
    schedule();
  }

  // The menu's keys one a tick, so that each is seen.
  function pumpTaps() {
    if (!taps.length || !page || _vorlix_time(page) < tapSeenAfter) return;
    const [code, typed] = taps.shift();
    tapKey(code, typed);
    tapSeenAfter = _vorlix_next_due(page);
  }

  // A tap on a menu line moves the cursor there; on its value, the half tapped lowers or raises it.
  function menuTap(at) {
    const view = _vorlix_touch_view(page);
    if (!(view & 16)) return;
    const line = Math.floor((at.y - MENU_TOP) / MENU_PITCH);
    if (line < 0 || line > 5 || at.x < 112 || at.x > VALUE_X + VALUE_WIDTHS[line]) return;
    const cursor = (view >> 8) & 15;
    for (let i = cursor; i < line + 1; ++i) taps.push(['ArrowDown', 'ArrowDown']);
    for (let i = cursor; i > line + 1; --i) taps.push(['ArrowUp', 'ArrowUp']);
    if (at.x >= VALUE_X) taps.push(at.x >= VALUE_X + VALUE_WIDTHS[line] / 2 ? ['ArrowRight', 'ArrowRight'] : ['ArrowLeft', 'ArrowLeft']);
    pumpTaps();
  }

  function onPointerDown(e) {
    if (e.pointerType === 'mouse' || !page) return;
    e.preventDefault();
    touchLayout();
    const at = frameAt(e);
    const view = _vorlix_touch_view(page);
    // A single player's game has one well: the whole screen is its.
    const well = (view & 32) && (view & 15) === 0 ? 1 : at.x < W / 2 ? 0 : 1;
    swipes.set(e.pointerId, { x: e.clientX, y: e.clientY, at, well, action: -1, dead: false });
    canvas.setPointerCapture(e.pointerId);
  }

  function onPointerMove(e) {
    const s = swipes.get(e.pointerId);
    if (!s || s.dead || s.action >= 0 || pausedAt !== null) return;
    const dx = e.clientX - s.x, dy = e.clientY - s.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < SWIPE) return;
    // Clearly one way or the other: a diagonal is no move at all.
    if (Math.abs(dx) < 2 * Math.abs(dy) && Math.abs(dy) < 2 * Math.abs(dx)) {
      s.dead = true;
      return;
    }
    const way = Math.abs(dy) > Math.abs(dx) ? (dy < 0 ? 0 : 1) : (dx < 0 ? 2 : 3);
    s.action = MOVES[s.well][way];
    // Held while the finger stays down, as a held key is.
    act(s.action, true, clock(e.timeStamp));
  }

  function onPointerUp(e) {
    const s = swipes.get(e.pointerId);
    if (!s) return;
    swipes.delete(e.pointerId);
    if (s.action >= 0) act(s.action, false, clock(e.timeStamp));
    else if (!s.dead && e.type === 'pointerup' && Math.hypot(e.clientX - s.x, e.clientY - s.y) < SWIPE) {
      if (pausedAt !== null) resume();
      else menuTap(s.at);
    }
  }

  function touchButtons() {
    const click = (id, f) => $(id).addEventListener('click', (e) => { e.preventDefault(); f(); });
    click('t-start', () => tapKey('Space', ' '));
    click('t-back', () => tapKey('Escape', 'Escape'));
    click('t-pause', () => (pausedAt === null ? pause : resume)());
    click('t-computer', () => tapKey('KeyC', 'c'));
    click('t-giveup-left', () => { act(GIVE_UP[0], true); act(GIVE_UP[0], false); });
    click('t-giveup-right', () => { act(GIVE_UP[1], true); act(GIVE_UP[1], false); });
    click('t-sound', () => toggleSound());
    click('t-fullscreen', () => toggleFullscreen());
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
    // A phone held upright shows only the notice to turn it, and the game waits.
    const upright = window.matchMedia('(orientation: portrait)');
    const check = () => { if (document.body.classList.contains('touch') && upright.matches) pause(); };
    upright.addEventListener('change', check);
    if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) touchLayout();
    check();
  }

  // "Watch how": the solution of the stage the menu shows, then the keyboard plays on.
  function watchHow() {
    if (!page) return;
    const stage = _vorlix_stage(page);
    if (open({ demo: stage })) tell('Watch how stage ' + stage + ' is cleared.');
  }

  function saveReplay() {
    if (!page) return;
    const text = UTF8ToString(_vorlix_recording(page));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    link.download = 'vorlix-' + stamp + '.vsc';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    tell('The session is saved as ' + link.download + '; vorlix --replay or vorlix-script plays it.' +
      (_vorlix_restored(page) ? ' This game began from your saved progress, which a replay does not hold, so it' +
        ' replays from a fresh start; add ?fresh to the address to play games that replay exactly.' : ''));
  }

  async function loadReplay(file) {
    if (!file) return;
    const text = await file.text();
    if (open({ replay: text })) tell('Replaying ' + file.name + '.');
    else tell(file.name + ' cannot be replayed (' + message + '); the game plays on.');
    canvas.focus();
  }

  // The service worker keeps this build's files for offline play; a new build served takes over at
  // once in the worker, and the page says that the next load brings it.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    const had = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (had) tell('A new version of the game is here: it starts when the page is loaded again.');
    });
    navigator.serviceWorker.register('sw.js').catch(() => { /* the page plays on, online only */ });
  }

  function start() {
    const query = new URLSearchParams(location.search);
    const demo = parseInt(query.get('demo') || '0', 10);
    // ?fresh: nothing saved enters the game and nothing is saved, as the desktop's --fresh.
    if (!query.has('fresh')) kept = _vorlix_memory_open();
    sound.on = kept ? _vorlix_memory_sound(kept) !== 0 : true;
    showSound();
    const warnings = kept ? UTF8ToString(_vorlix_memory_warnings(kept)).trim() : '';
    if (!(demo && open({ demo: demo }))) {
      const why = message;
      open({});
      if (demo) tell(why);
    }
    if (warnings) tell('Saved settings: ' + warnings.split('\n').join(' ') + '.');
    fit();
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    // Leaving the window lets go of the keys, as a window losing the keyboard does.
    window.addEventListener('blur', () => {
      if (!page || pausedAt !== null) return;
      const now = clock(performance.now());
      _vorlix_focus_lost(page, now, now);
      after();
      schedule();
    });
    // A hidden tab stops the clock, as a minimised window does, until the player plays on.
    document.addEventListener('visibilitychange', () => { if (document.hidden) pause(); });
    canvas.addEventListener('mousedown', () => resume());
    // The gestures after which a browser lets a page's sound start.
    for (const type of ['keydown', 'pointerdown', 'touchend']) window.addEventListener(type, startAudio, true);
    $('sound').addEventListener('click', () => { toggleSound(); canvas.focus(); });
    window.addEventListener('gamepadconnected', () => step());
    $('save').addEventListener('click', () => { saveReplay(); canvas.focus(); });
    $('watch').addEventListener('click', () => { watchHow(); canvas.focus(); });
    $('t-watch').addEventListener('click', () => watchHow());
    touchButtons();
    $('fullscreen').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });
    $('load').addEventListener('change', (e) => { loadReplay(e.target.files[0]); e.target.value = ''; });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      loadReplay(e.dataTransfer.files[0]);
    });
    window.vorlixPage = {
      // For the page's tests and benchmarks: what the game holds, never a way to play it.
      state: () => JSON.parse(UTF8ToString(_vorlix_state(page))),
      time: () => _vorlix_time(page),
      paused: () => pausedAt !== null,
      firstFrameAt: () => firstFrameAt,
      clock: () => clock(performance.now()),
      helpOpen: () => _vorlix_help_open(page) !== 0,
      ownFrame: () => {
        const at = _vorlix_own_frame(page);
        return Array.from(HEAPU8.subarray(at, at + W * H * 4));
      },
      sound: () => ({ on: sound.on, state: sound.context ? sound.context.state : 'none',
        loaded: sound.buffers.filter(Boolean).length }),
    };
    canvas.focus();
    schedule();
    keepOffline();
  }

  Module.onRuntimeInitialized = start;
  Module.onAbort = (what) => { $('status').textContent = 'The game stopped: ' + what; };
})();
