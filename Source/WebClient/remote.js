/* Cantabel Remote: follows the plug-in's song and playhead over Server-Sent Events
   and draws the lyrics. ES5 only, nothing global, so older iPhones and iPads can run it. */
(function () {
  'use strict';

  var SILENCE_MS = 12000;
  var WATCHDOG_MS = 2000;
  var RETRY_MS = 3000;
  var STATUS_TIMEOUT_MS = 4000;
  var SNAP_SECONDS = 0.05;
  var SLEW_FRACTION = 0.25;
  var SYNC_MAX_MS = 1000;
  var SYNC_STEP_MS = 10;
  var SYNC_STORAGE_KEY = 'cantabel.remote.syncMs';
  var STYLE_SINGLE = 0;
  var STYLE_SCROLLING = 1;
  var STYLE_TELEPROMPTER = 2;

  var MAIN_HEIGHT_RATIO = 0.12;
  var NEXT_FONT_RATIO = 0.55;
  var REF_WIDTH = 1080;
  var REF_HEIGHT = 760;
  var MAIN_CENTRE = 0.40;
  var NEXT_CENTRE = 0.80;
  var MAIN_MAX_LINES = 2;
  var SHRINK_STEP = 0.92;
  var MIN_FONT_PX = 8;
  var LINE_HEIGHT = 1.2;
  var BOX_HEIGHT_FACTOR = 1.4;
  var SCROLL_MAIN_CENTRE = 0.25;
  var SCROLL_UP0_CENTRE = 0.50;
  var SCROLL_SPACING_FACTOR = 2;
  var SCROLL_TRANSITION_MS = 350;
  var TELE_ROW_FACTOR = 1.4;
  var CLOCK_TEXT_WIDTH = 72;
  var CLOCK_TEXT_HEIGHT = 72;
  var CLOCK_REFRESH_MS = 500;
  var HOLD_DELAY_MS = 400;
  var HOLD_REPEAT_MS = 70;
  var FALLBACK_FRAME_MS = 16;
  var DEFAULT_FAMILY = 'Arial, Helvetica, sans-serif';
  var DEFAULT_COLOUR = '#e0e0e0';
  var DEFAULT_BACKGROUND = '#000000';
  var COLOUR_PATTERN = /^#[0-9a-fA-F]{6}$/;

  function byId(id) { return document.getElementById(id); }

  var stage = byId('stage');
  var single = byId('single');
  var mainBox = byId('mainBox');
  var main = byId('main');
  var next = byId('next');
  var scroll = byId('scroll');
  var tele = byId('tele');
  var teleContent = byId('teleContent');
  var clock = byId('clock');
  var measure = byId('measure');
  var clockMeasure = byId('clockMeasure');
  var overlay = byId('overlay');
  var gear = byId('gear');
  var panel = byId('panel');
  var styleButtons = byId('styleSeg').getElementsByTagName('button');
  var propBtn = byId('propBtn');
  var clockBtn = byId('clockBtn');
  var syncVal = byId('syncVal');
  var syncMinus = byId('syncMinus');
  var syncPlus = byId('syncPlus');
  var syncReset = byId('syncReset');
  var panelClose = byId('panelClose');

  var perf = window.performance;
  var perfNow = (perf && typeof perf.now === 'function')
    ? function () { return perf.now(); }
    : function () { return Date.now(); };

  // Connection and playhead state.
  var source = null;
  var retryTimer = null;
  var lastRx = 0;
  var live = false;
  var song = null;
  var anchor = null;
  var lastSeq = 0;
  var opts = { style: STYLE_SINGLE, prop: false, clock: false };
  var optsPending = true;
  var syncMs = 0;

  // Drawing state.
  var mainBasePx = 0;
  var nextPx = 0;
  var fontsDirty = true;
  var singleDirty = true;
  var scrollDirty = true;
  var teleDirty = true;
  var renderedMain = null;
  var renderedNext = null;
  var lastWidth = -1;
  var lastHeight = -1;
  var sizeDirty = true;
  var slotMap = {};
  var scrollIdx = -2;
  var teleContentH = 0;
  var teleViewportH = 0;
  var teleOffsetPx = null;
  var clockText = '';
  var lastClockAt = -1e9;

  function setOverlay(cssClass, text) {
    overlay.className = cssClass;
    overlay.textContent = text;
    overlay.style.display = 'flex';
  }

  function hideOverlay() {
    overlay.style.display = 'none';
  }

  // ---- Connection -------------------------------------------------------

  function connect() {
    if (retryTimer !== null) {
      clearTimeout(retryTimer);
      retryTimer = null;
    }
    if (source) {
      source.close();
      source = null;
    }
    if (!window.EventSource) {
      setOverlay('off', 'This browser is not supported');
      return;
    }
    // A new stream may come from a restarted server whose numbering and time start again.
    anchor = null;
    lastSeq = 0;
    optsPending = true;
    lastRx = Date.now();

    var es = new window.EventSource('/events');
    source = es;
    es.addEventListener('song', function (e) {
      lastRx = Date.now();
      try {
        applySong(JSON.parse(e.data));
      } catch (err) {
        return;
      }
      live = true;
      hideOverlay();
    }, false);
    es.addEventListener('pos', function (e) {
      lastRx = Date.now();
      try {
        onPos(JSON.parse(e.data));
      } catch (err) {
        // An unusable position is dropped; the next one follows shortly.
      }
    }, false);
    es.addEventListener('hb', function () {
      lastRx = Date.now();
    }, false);
    // Reconnection is ours, never the browser's: it gives up after a 503 anyway.
    es.onerror = function () {
      if (source === es) {
        lost();
      }
    };
  }

  function lost() {
    live = false;
    if (source) {
      source.close();
      source = null;
    }
    checkStatus();
    if (retryTimer !== null) {
      clearTimeout(retryTimer);
    }
    retryTimer = setTimeout(function () {
      retryTimer = null;
      connect();
    }, RETRY_MS);
  }

  function checkStatus() {
    var done = false;
    var xhr = new XMLHttpRequest();

    function finish(cssClass, text) {
      // A late answer must never cover a display that has come back.
      if (done || live) {
        done = true;
        return;
      }
      done = true;
      setOverlay(cssClass, text);
    }

    xhr.onreadystatechange = function () {
      if (xhr.readyState !== 4 || xhr.status === 0) {
        return;
      }
      var state = null;
      if (xhr.status === 200) {
        try {
          state = JSON.parse(xhr.responseText);
        } catch (err) {
          state = null;
        }
      }
      if (!state) {
        finish('off', 'Server Off');
      } else if (state.state === 'full') {
        finish('full', 'Server Full');
      } else {
        finish('pending', 'Reconnecting...');
      }
    };
    xhr.onerror = function () { finish('off', 'Server Off'); };
    xhr.ontimeout = function () { finish('off', 'Server Off'); };
    xhr.open('GET', '/status', true);
    xhr.timeout = STATUS_TIMEOUT_MS;
    xhr.send();
  }

  function startWatchdog() {
    setInterval(function () {
      if (source && Date.now() - lastRx > SILENCE_MS) {
        lost();
      }
    }, WATCHDOG_MS);
  }

  // ---- Song -------------------------------------------------------------

  function member(obj, key) {
    return (obj !== null && typeof obj === 'object') ? obj[key] : undefined;
  }

  function asText(value) {
    return (value === undefined || value === null) ? '' : String(value);
  }

  function asNumber(value) {
    var n = Number(value);
    return isFinite(n) ? n : 0;
  }

  function asList(value) {
    return Array.isArray(value) ? value : [];
  }

  function colourOr(value, fallback) {
    return (typeof value === 'string' && COLOUR_PATTERN.test(value)) ? value : fallback;
  }

  function applySong(data) {
    if (data === null || typeof data !== 'object') {
      throw new Error('song is not an object');
    }
    var font = member(data, 'font');
    var family = asText(member(font, 'family')).replace(/["\\]/g, '');
    var lines = [];
    var rows = [];
    var i;
    var src = asList(member(data, 'lines'));
    for (i = 0; i < src.length; i++) {
      lines.push({ t: asNumber(member(src[i], 't')), s: asText(member(src[i], 's')) });
    }
    var teleSrc = member(data, 'tele');
    src = asList(member(teleSrc, 'rows'));
    for (i = 0; i < src.length; i++) {
      rows.push({ s: asText(member(src[i], 's')), sp: member(src[i], 'sp') === 1 });
    }
    var start = member(teleSrc, 'start');
    var end = member(teleSrc, 'end');

    var body = document.body.style;
    body.fontFamily = family ? '"' + family + '", ' + DEFAULT_FAMILY : DEFAULT_FAMILY;
    body.color = colourOr(member(font, 'colour'), DEFAULT_COLOUR);
    body.backgroundColor = colourOr(member(font, 'bg'), DEFAULT_BACKGROUND);

    song = {
      rev: data.rev,
      lines: lines,
      tele: {
        valid: member(teleSrc, 'valid') === true && rows.length > 0,
        start: typeof start === 'number' ? start : 0,
        end: typeof end === 'number' ? end : 0,
        rows: rows
      }
    };

    if (optsPending) {
      optsPending = false;
      var o = member(data, 'opts');
      var style = Number(member(o, 'style'));
      opts.style = (style === STYLE_SCROLLING || style === STYLE_TELEPROMPTER) ? style : STYLE_SINGLE;
      opts.prop = member(o, 'prop') === true;
      opts.clock = member(o, 'clock') === true;
      applyStyleVisibility();
      updateClockVisibility();
      refreshPanel();
    }
    fitClockFont();
    markAllDirty();
  }

  // ---- Playhead ---------------------------------------------------------

  function onPos(pos) {
    var seq = pos.seq;
    if (typeof seq !== 'number' || !(seq > lastSeq)) {
      return;
    }
    lastSeq = seq;
    var t = Number(pos.t);
    if (!isFinite(t)) {
      t = -1;
    }
    var playing = pos.p === 1;
    var now = perfNow();
    if (anchor && anchor.playing && anchor.t >= 0 && playing && t >= 0) {
      var predicted = anchor.t + (now - anchor.at) / 1000;
      var error = t - predicted;
      // Small errors are network jitter: slew a quarter of them instead of jumping.
      if (Math.abs(error) < SNAP_SECONDS) {
        anchor = { t: predicted + SLEW_FRACTION * error, playing: true, at: now };
        return;
      }
    }
    anchor = { t: t, playing: playing, at: now };
  }

  function timeAt(at) {
    if (!anchor || anchor.t < 0) {
      return -1;
    }
    var t = anchor.t;
    if (anchor.playing) {
      t += (at - anchor.at) / 1000;
    }
    return t + syncMs / 1000;
  }

  // ---- Sync nudge -------------------------------------------------------

  function formatSync(ms) {
    return (ms > 0 ? '+' : '') + ms + ' ms';
  }

  function setSync(ms, save) {
    var v = Math.floor(ms / SYNC_STEP_MS + 0.5) * SYNC_STEP_MS;
    v = Math.max(-SYNC_MAX_MS, Math.min(SYNC_MAX_MS, v));
    if (v === 0) {
      v = 0; // no "-0 ms"
    }
    syncMs = v;
    syncVal.textContent = formatSync(v);
    if (save) {
      try {
        window.localStorage.setItem(SYNC_STORAGE_KEY, String(v));
      } catch (err) {
        // Private browsing: the nudge lasts for this page only.
      }
    }
  }

  function loadSync() {
    var stored = null;
    try {
      stored = window.localStorage.getItem(SYNC_STORAGE_KEY);
    } catch (err) {
      return;
    }
    if (stored === null) {
      return;
    }
    var n = Number(stored);
    if (isFinite(n)) {
      setSync(n, false);
    }
  }

  // ---- Drawing ----------------------------------------------------------

  function setTransform(el, value) {
    el.style.webkitTransform = value;
    el.style.transform = value;
  }

  function markAllDirty() {
    fontsDirty = true;
    singleDirty = true;
    scrollDirty = true;
    teleDirty = true;
    renderedMain = null;
    renderedNext = null;
  }

  function computeFonts() {
    if (opts.prop) {
      mainBasePx = REF_HEIGHT * MAIN_HEIGHT_RATIO *
        Math.sqrt(lastWidth * lastHeight / (REF_WIDTH * REF_HEIGHT));
    } else {
      mainBasePx = MAIN_HEIGHT_RATIO * lastHeight;
    }
    nextPx = NEXT_FONT_RATIO * mainBasePx;
  }

  function findLineIndex(lines, t) {
    var lo = 0;
    var hi = lines.length - 1;
    var found = -1;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1;
      if (lines[mid].t <= t) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return found;
  }

  function fitsAt(el, size) {
    el.style.fontSize = size + 'px';
    return !(el.getBoundingClientRect().height > MAIN_MAX_LINES * size * LINE_HEIGHT * 1.02 + 1);
  }

  // Shrinks el's font by steps of 0.92 until its text wraps to at most two lines; the last step may
  // end just below 8 px. Each measure costs a layout, so the step is found by bisection: a text never
  // needs more lines at a smaller size, and the sizes are those of the step loop, multiplied alike.
  function fitElement(el, basePx) {
    var sizes = [basePx];
    if (el.textContent !== '') {
      while (sizes[sizes.length - 1] > MIN_FONT_PX) {
        sizes.push(sizes[sizes.length - 1] * SHRINK_STEP);
      }
    }
    var tooBig = 0;
    var taken = sizes.length - 1; // fits, or is the last step and taken unmeasured
    if (taken > 0 && fitsAt(el, sizes[0])) {
      taken = 0;
    }
    while (taken - tooBig > 1) {
      var mid = (tooBig + taken) >> 1;
      if (fitsAt(el, sizes[mid])) {
        taken = mid;
      } else {
        tooBig = mid;
      }
    }
    el.style.fontSize = sizes[taken] + 'px';
    return sizes[taken];
  }

  function fitMain(text, basePx) {
    measure.textContent = text;
    return fitElement(measure, basePx);
  }

  function layoutAndFitSingle() {
    var boxH = Math.round(mainBasePx * BOX_HEIGHT_FACTOR * MAIN_MAX_LINES);
    mainBox.style.height = boxH + 'px';
    mainBox.style.top = Math.round(MAIN_CENTRE * lastHeight - boxH / 2) + 'px';
    var nextH = Math.round(nextPx * BOX_HEIGHT_FACTOR);
    next.style.height = nextH + 'px';
    next.style.top = Math.round(NEXT_CENTRE * lastHeight - nextH / 2) + 'px';
    next.style.lineHeight = nextH + 'px';
    next.style.fontSize = nextPx + 'px';
    fitElement(main, mainBasePx);
  }

  function renderSingle(t) {
    var mainText = '';
    var nextText = '';
    if (song && t >= 0) {
      var idx = findLineIndex(song.lines, t);
      if (idx >= 0) {
        mainText = song.lines[idx].s;
      }
      if (idx + 1 < song.lines.length) {
        nextText = song.lines[idx + 1].s;
      }
    }
    if (singleDirty) {
      main.textContent = mainText;
      layoutAndFitSingle();
      next.textContent = nextText;
      singleDirty = false;
    } else {
      if (mainText !== renderedMain) {
        main.textContent = mainText;
        layoutAndFitSingle();
      }
      if (nextText !== renderedNext) {
        next.textContent = nextText;
      }
    }
    renderedMain = mainText;
    renderedNext = nextText;
  }

  function slotCentre(offset) {
    var mainY = SCROLL_MAIN_CENTRE * lastHeight;
    var up0 = SCROLL_UP0_CENTRE * lastHeight;
    var spacing = SCROLL_SPACING_FACTOR * nextPx;
    if (offset < 0) {
      return mainY - (up0 - mainY);
    }
    if (offset === 0) {
      return mainY;
    }
    return up0 + spacing * (offset - 1);
  }

  function slotOpacity(offset) {
    if (offset === 0) {
      return '1';
    }
    return (offset >= 1 && offset <= 3) ? '0.6' : '0';
  }

  function placeSlot(slot, offset) {
    // Measured before the slot's own style changes, so that a new slot starts at its place.
    var size = offset === 0 ? fitMain(slot.text, mainBasePx) : nextPx;
    slot.inner.className = offset === 0 ? 'sli main' : 'sli';
    slot.inner.style.fontSize = size + 'px';
    slot.size = size;
    setTransform(slot.outer, 'translateY(' + slotCentre(offset) + 'px)');
  }

  // The text is laid out once at its new size; a scale from the old size shows the change, so
  // that the frames of the transition lay nothing out.
  function scaleText(inner, scale, animate) {
    var transition = animate ? '' : 'none';
    inner.style.webkitTransition = transition;
    inner.style.transition = transition;
    setTransform(inner, 'translateY(-50%) scale(' + scale + ')');
  }

  // Makes the styles set so far the ones that transitions start from. A computed opacity needs
  // the styles only, not a layout.
  function commitStyles(el) {
    void window.getComputedStyle(el).opacity;
  }

  function removeElement(el) {
    if (el.parentNode) {
      el.parentNode.removeChild(el);
    }
  }

  function removeAllSlots() {
    while (scroll.firstChild) {
      scroll.removeChild(scroll.firstChild);
    }
    slotMap = {};
  }

  function layoutScroll(idx, animate) {
    var lines = song.lines;
    var wanted = {};
    var key;
    var offset;
    for (offset = -1; offset <= 4; offset++) {
      var i = idx + offset;
      if (i >= 0 && i < lines.length) {
        wanted[i] = offset;
      }
    }
    if (!animate) {
      scroll.className = 'noanim';
    }
    for (key in slotMap) {
      if (slotMap.hasOwnProperty(key) && !wanted.hasOwnProperty(key)) {
        retireSlot(slotMap[key], animate);
        delete slotMap[key];
      }
    }
    // First every slot's start: where it stands, how it looks before its transitions.
    var resized = [];
    var started = null;
    for (key in wanted) {
      if (wanted.hasOwnProperty(key)) {
        offset = wanted[key];
        var slot = slotMap[key];
        var created = !slot;
        if (created) {
          slot = { outer: document.createElement('div'), inner: document.createElement('div'), text: lines[key].s, size: 0 };
          slot.outer.className = 'sl';
          slot.inner.className = 'sli';
          slot.inner.textContent = slot.text;
          slot.outer.appendChild(slot.inner);
          slotMap[key] = slot;
        }
        var oldSize = slot.size;
        placeSlot(slot, offset);
        if (created) {
          scroll.appendChild(slot.outer);
          if (animate && offset >= 0 && offset <= 3) {
            // Fade in where it stands instead of sliding in.
            slot.outer.style.opacity = '0';
            started = slot.outer;
          }
        } else if (animate && oldSize !== slot.size) {
          scaleText(slot.inner, oldSize / slot.size, false);
          resized.push(slot.inner);
          started = slot.inner;
        }
      }
    }
    if (started !== null) {
      commitStyles(started);
    }
    // Then where each goes.
    for (key in wanted) {
      if (wanted.hasOwnProperty(key)) {
        slotMap[key].outer.style.opacity = slotOpacity(wanted[key]);
      }
    }
    for (var r = 0; r < resized.length; r++) {
      scaleText(resized[r], 1, true);
    }
    if (!animate) {
      commitStyles(scroll);
      scroll.className = '';
    }
  }

  function retireSlot(slot, animate) {
    if (!animate) {
      removeElement(slot.outer);
      return;
    }
    slot.outer.style.opacity = '0';
    setTimeout(function () { removeElement(slot.outer); }, SCROLL_TRANSITION_MS + 60);
  }

  function renderScrolling(t) {
    if (!song) {
      return;
    }
    var idx = t >= 0 ? findLineIndex(song.lines, t) : -1;
    if (scrollDirty) {
      removeAllSlots();
      layoutScroll(idx, false);
      scrollIdx = idx;
      scrollDirty = false;
    } else if (idx !== scrollIdx) {
      layoutScroll(idx, true);
      scrollIdx = idx;
    }
  }

  function buildTele() {
    teleContent.innerHTML = '';
    teleOffsetPx = null;
    teleContentH = 0;
    if (!song || !song.tele.valid) {
      return;
    }
    teleContent.style.fontSize = mainBasePx + 'px';
    var rowH = TELE_ROW_FACTOR * mainBasePx + 'px';
    var fragment = document.createDocumentFragment();
    var rows = song.tele.rows;
    for (var i = 0; i < rows.length; i++) {
      var row = document.createElement('div');
      row.className = 'tr';
      row.style.lineHeight = rowH;
      row.style.minHeight = rowH;
      if (!rows[i].sp) {
        row.textContent = rows[i].s;
      }
      fragment.appendChild(row);
    }
    teleContent.appendChild(fragment);
    teleContentH = teleContent.getBoundingClientRect().height;
    teleViewportH = tele.clientHeight;
  }

  function renderTeleprompter(t) {
    if (teleDirty) {
      buildTele();
      teleDirty = false;
    }
    var offset = 0;
    var span = song ? song.tele : null;
    if (span && span.valid && teleContentH > teleViewportH && span.end - span.start > 0.0001 && t >= 0) {
      var fraction = Math.max(0, Math.min(1, (t - span.start) / (span.end - span.start)));
      offset = fraction * (teleContentH - teleViewportH);
    }
    offset = Math.round(offset * 100) / 100;
    if (offset !== teleOffsetPx) {
      setTransform(teleContent, 'translate3d(0, ' + (-offset) + 'px, 0)');
      teleOffsetPx = offset;
    }
  }

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function formatClock(date) {
    var hours = date.getHours();
    var h12 = hours % 12 === 0 ? 12 : hours % 12;
    return twoDigits(h12) + ':' + twoDigits(date.getMinutes()) + ' ' + (hours < 12 ? 'am' : 'pm');
  }

  function fitClockFont() {
    var width100 = clockMeasure.getBoundingClientRect().width;
    if (!(width100 > 0)) {
      return;
    }
    var px = Math.min(100 * CLOCK_TEXT_WIDTH / width100, CLOCK_TEXT_HEIGHT / LINE_HEIGHT);
    clock.style.fontSize = Math.floor(px * 10) / 10 + 'px';
  }

  function updateClockVisibility() {
    if (opts.clock) {
      clock.style.display = 'flex';
      clockText = '';
      lastClockAt = -1e9;
    } else {
      clock.style.display = 'none';
    }
  }

  function renderClock(now) {
    if (!opts.clock || now - lastClockAt < CLOCK_REFRESH_MS) {
      return;
    }
    lastClockAt = now;
    var text = formatClock(new Date());
    if (text !== clockText) {
      clock.textContent = text;
      clockText = text;
    }
  }

  function applyStyleVisibility() {
    single.style.display = opts.style === STYLE_SINGLE ? 'block' : 'none';
    scroll.style.display = opts.style === STYLE_SCROLLING ? 'block' : 'none';
    tele.style.display = opts.style === STYLE_TELEPROMPTER ? 'block' : 'none';
    markAllDirty();
  }

  function render() {
    // Read only when it may have changed: a read in every frame would lay the page out inside
    // the script whenever a transition changes a size.
    if (sizeDirty) {
      sizeDirty = false;
      var w = stage.clientWidth;
      var h = stage.clientHeight;
      if (w !== lastWidth || h !== lastHeight) {
        lastWidth = w;
        lastHeight = h;
        markAllDirty();
      }
    }
    if (fontsDirty) {
      computeFonts();
      fontsDirty = false;
    }
    var now = perfNow();
    var t = timeAt(now);
    if (opts.style === STYLE_SCROLLING) {
      renderScrolling(t);
    } else if (opts.style === STYLE_TELEPROMPTER) {
      renderTeleprompter(t);
    } else {
      renderSingle(t);
    }
    renderClock(now);
  }

  var requestFrame = window.requestAnimationFrame || window.webkitRequestAnimationFrame;

  function frame() {
    try {
      render();
    } catch (err) {
      // One bad frame must never stop the display.
    }
    if (requestFrame) {
      requestFrame.call(window, frame);
    } else {
      setTimeout(frame, FALLBACK_FRAME_MS);
    }
  }

  // ---- Options panel ----------------------------------------------------

  function setOn(el, on) {
    if (on) {
      el.classList.add('on');
    } else {
      el.classList.remove('on');
    }
    el.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function refreshPanel() {
    for (var i = 0; i < styleButtons.length; i++) {
      setOn(styleButtons[i], Number(styleButtons[i].getAttribute('data-style')) === opts.style);
    }
    setOn(propBtn, opts.prop);
    setOn(clockBtn, opts.clock);
    syncVal.textContent = formatSync(syncMs);
  }

  function closePanel() {
    panel.style.display = 'none';
  }

  var holdDelay = null;
  var holdRepeat = null;

  function stopHold() {
    if (holdDelay !== null) {
      clearTimeout(holdDelay);
      holdDelay = null;
    }
    if (holdRepeat !== null) {
      clearInterval(holdRepeat);
      holdRepeat = null;
    }
  }

  function holdButton(el, stepMs) {
    function step() {
      setSync(syncMs + stepMs, true);
    }
    function press() {
      stopHold();
      step();
      holdDelay = setTimeout(function () {
        holdDelay = null;
        holdRepeat = setInterval(step, HOLD_REPEAT_MS);
      }, HOLD_DELAY_MS);
    }
    el.addEventListener('mousedown', press, false);
    el.addEventListener('touchstart', function (e) {
      e.preventDefault(); // no emulated mouse events after the touch
      press();
    }, false);
    el.addEventListener('mouseleave', stopHold, false);
  }

  function onStyleButton(e) {
    var style = Number(e.currentTarget.getAttribute('data-style'));
    if (style !== opts.style) {
      opts.style = style;
      applyStyleVisibility();
      refreshPanel();
    }
  }

  function watchStageSize() {
    function changed() {
      sizeDirty = true;
    }
    window.addEventListener('resize', changed, false);
    window.addEventListener('orientationchange', changed, false);
  }

  function initPanel() {
    gear.addEventListener('click', function () {
      refreshPanel();
      panel.style.display = 'flex';
    }, false);
    panelClose.addEventListener('click', closePanel, false);
    panel.addEventListener('click', function (e) {
      if (e.target === panel) {
        closePanel();
      }
    }, false);
    document.addEventListener('keydown', function (e) {
      if (e.keyCode === 27) {
        closePanel();
      }
    }, false);
    for (var i = 0; i < styleButtons.length; i++) {
      styleButtons[i].addEventListener('click', onStyleButton, false);
    }
    propBtn.addEventListener('click', function () {
      opts.prop = !opts.prop;
      markAllDirty();
      refreshPanel();
    }, false);
    clockBtn.addEventListener('click', function () {
      opts.clock = !opts.clock;
      updateClockVisibility();
      refreshPanel();
    }, false);
    holdButton(syncMinus, -SYNC_STEP_MS);
    holdButton(syncPlus, SYNC_STEP_MS);
    document.addEventListener('mouseup', stopHold, false);
    document.addEventListener('touchend', stopHold, false);
    document.addEventListener('touchcancel', stopHold, false);
    syncReset.addEventListener('click', function () { setSync(0, true); }, false);
  }

  // Tests may set up a hook object before the page runs; without one nothing is exposed.
  var hook = window.cantabelTestHook;
  if (hook !== null && typeof hook === 'object') {
    hook.timeAt = timeAt;
    hook.now = perfNow;
    hook.anchor = function () { return anchor; };
  }

  startWatchdog();
  watchStageSize();
  loadSync();
  initPanel();
  applyStyleVisibility();
  refreshPanel();
  fitClockFont();
  connect();
  frame();
}());
