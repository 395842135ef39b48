'use strict';
// Shared pieces of the browser tests: the real server through remote-fixture,
// Debian's Chromium through playwright-core, song files, and bounded polling.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const WEB_DIR = path.resolve(__dirname, '../../Source/WebClient');
const OUT_DIR = process.env.CANTABEL_WEB_OUT || path.join(os.tmpdir(), 'cantabel-web-out');
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'
];

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls until check() gives a truthy value; bounded in count, so a fault fails instead of hanging.
async function until(check, what, tries = 200, pauseMs = 25) {
  let last;
  for (let i = 0; i < tries; i++) {
    last = await check();
    if (last) return last;
    await sleep(pauseMs);
  }
  throw new Error(`gave up waiting for ${what} (last value: ${JSON.stringify(last)})`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

class Fixture {
  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.waiting = [];
    this.running = true;
    this.lines = readline.createInterface({ input: child.stdout });
    this.lines.on('line', (line) => {
      const next = this.waiting.shift();
      if (next) next.resolve(line.trim());
    });
    child.on('exit', () => {
      for (const w of this.waiting.splice(0)) w.reject(new Error('remote-fixture exited'));
    });
  }

  // A free port can be taken by another process's connection before the fixture binds it, so a
  // start that fails is tried again on another port; a fixture that did not start is ended, or
  // its pipes would keep the test process alive.
  static async start() {
    const exe = process.env.CANTABEL_REMOTE_FIXTURE;
    if (!exe) throw new Error('CANTABEL_REMOTE_FIXTURE must name the built remote-fixture');
    let first = '';
    for (let attempt = 0; attempt < 5; attempt++) {
      const port = await freePort();
      const child = spawn(exe, ['--port', String(port)], { stdio: ['pipe', 'pipe', 'inherit'] });
      const fixture = new Fixture(child, port);
      first = await fixture.answer();
      if (first === `listening ${port}`) return fixture;
      await fixture.quit();
    }
    throw new Error(`remote-fixture did not start: ${first}`);
  }

  answer() {
    return new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
  }

  async send(command) {
    const reply = this.answer();
    this.child.stdin.write(command + '\n');
    return reply;
  }

  async expect(command, wanted) {
    const reply = await this.send(command);
    if (reply !== wanted) throw new Error(`"${command}" answered "${reply}", not "${wanted}"`);
    return reply;
  }

  song(file) { return this.expect(`song ${file}`, 'ok'); }
  lrc(file, style = 0, prop = 0, clock = 0) { return this.expect(`lrc ${file} ${style} ${prop} ${clock}`, 'ok'); }
  pos(seconds, playing) { return this.expect(`pos ${seconds} ${playing ? 1 : 0}`, 'ok'); }
  async stop() { await this.expect('stop', 'stopped'); this.running = false; }
  async restart() { await this.expect(`start ${this.port}`, `listening ${this.port}`); this.running = true; }
  // A new server, without a song or streams, whatever an earlier case left behind.
  async fresh() {
    if (this.running) await this.stop();
    await this.restart();
  }
  async streams() { return Number(await this.send('streams')); }

  // The server notices a departed browser at its next write, so positions are sent meanwhile.
  async waitStreams(count, seconds = 0) {
    return until(async () => {
      await this.pos(seconds, false);
      return (await this.streams()) === count;
    }, `${count} open streams`, 100, 50);
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  async quit() {
    if (this.child.exitCode !== null) return;
    const gone = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.stdin.end('quit\n');
    await gone;
  }
}

function launchBrowser() {
  // Playwright gives every launch a fresh temporary profile.
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// The real server and a browser for one test file, both ended when the test ends.
async function serverAndBrowser(t) {
  const fixture = await Fixture.start();
  const browser = await launchBrowser();
  t.after(async () => { await browser.close(); await fixture.quit(); });
  return { fixture, browser };
}

// A "song" payload in the server's shape; lines as [time, text] pairs, rows default to the lines.
function makeSong({ lines = [], rows, font = {}, opts = {}, tele = {} } = {}) {
  const lineObjects = lines.map(([t, s]) => ({ t, s }));
  const rowObjects = (rows || lines.map((l) => l[1])).map((s) => (s === '' ? { s: '', sp: 1 } : { s }));
  return {
    v: 1,
    rev: 1,
    font: { family: 'DejaVu Sans', colour: '#e0e0e0', bg: '#000000', ...font },
    lines: lineObjects,
    tele: {
      valid: lineObjects.length > 0,
      start: lineObjects.length ? lineObjects[0].t : 0,
      end: lineObjects.length ? lineObjects[lineObjects.length - 1].t : 0,
      rows: rowObjects,
      ...tele
    },
    opts: { style: 0, prop: false, clock: false, ...opts }
  };
}

const tempDir = fs.mkdtempSync(path.join(os.tmpdir(), 'cantabel-web-'));
let fileCount = 0;

function writeTemp(name, text) {
  const file = path.join(tempDir, `${++fileCount}-${name}`);
  fs.writeFileSync(file, text);
  return file;
}

function songFile(song) {
  return writeTemp('song.json', typeof song === 'string' ? song : JSON.stringify(song));
}

function lrcFile(lines) {
  const tag = (t) => {
    const cs = Math.round(t * 100);
    const mm = String(Math.floor(cs / 6000)).padStart(2, '0');
    const ss = String(Math.floor(cs / 100) % 60).padStart(2, '0');
    return `[${mm}:${ss}.${String(cs % 100).padStart(2, '0')}]`;
  };
  return writeTemp('song.lrc', lines.map(([t, s]) => (t === null ? s : tag(t) + s)).join('\n') + '\n');
}

// The instant at which every paused fake clock of the tests stands when its page starts.
const CLOCK_START = Date.UTC(2026, 0, 5, 9, 0, 0);

// Stops the context's fake clock before the context has a page, so that only runFor moves it. A
// pause sent to a running page names its instant by the test's clock, which the page's own may
// have passed by the time it takes the call in; made first, the pause reaches no page, and each
// page of the context starts from it.
async function pauseClock(context) {
  if (context.pages().length !== 0) throw new Error('the fake clock is paused before the context has a page');
  await context.clock.pauseAt(CLOCK_START);
}

// Opens the page of `site` (the fixture or a relay in front of it); `hook` sets up the test seam
// before the script runs, `storage` presets localStorage, `pausedClock` stops the fake clock.
async function openPage(browser, site, { viewport = { width: 390, height: 844 }, hook = false,
  storage = null, pausedClock = false, timezoneId = 'UTC', init = null } = {}) {
  const context = await browser.newContext({ viewport, timezoneId });
  if (pausedClock) await pauseClock(context);
  const page = await context.newPage();
  page.on('pageerror', (error) => { page.errors = (page.errors || []).concat(String(error)); });
  if (hook) await page.addInitScript(() => { window.cantabelTestHook = {}; });
  if (storage !== null) {
    await page.addInitScript((value) => {
      if (!sessionStorage.getItem('preset')) {
        localStorage.setItem('cantabel.remote.syncMs', value);
        sessionStorage.setItem('preset', '1');
      }
    }, storage);
  }
  if (init) await page.addInitScript(init);
  await page.goto(site.url);
  return page;
}

// Counts the page's requests to "/events" and to "/status". The page asks for the status as it
// takes in a lost stream, in the task that sets its retry timer.
function countRequests(page) {
  const counter = { events: 0, status: 0 };
  page.on('request', (r) => {
    const route = new URL(r.url()).pathname;
    if (route === '/events') counter.events++;
    if (route === '/status') counter.status++;
  });
  return counter;
}

// Waits until the page has taken in its count-th lost stream. A paused clock is moved on to the
// retry only after that: a retry timer set after the step would fire a step late.
function waitLoss(counter, count) {
  return until(() => counter.status === count, `the loss to be taken in (status request ${count})`);
}

// Stops the fixture's server, the page's "/status" requests held until the stop is complete: the
// server ends its streams before it stops listening, and a question that the page asked in between
// would still be answered.
async function stopServer(fixture, page) {
  let stopped;
  const done = new Promise((resolve) => { stopped = resolve; });
  await page.route('**/status', async (route) => { await done; await route.continue(); });
  await fixture.stop();
  stopped();
}

// A loopback relay in front of the fixture that passes every connection through, except the first
// event stream, which goes quiet once its first event has passed: a dead link on which the page
// hears nothing more, not even the server's heartbeats, however long the test takes, until the
// page ends the stream itself. Later streams pass through.
async function quietRelay(fixture) {
  const sockets = new Set();
  let streams = 0;
  const relay = net.createServer((page) => {
    const server = net.connect(fixture.port, '127.0.0.1');
    for (const end of [page, server]) {
      sockets.add(end);
      end.on('error', () => {}); // a reset is followed by the close below
      end.on('close', () => sockets.delete(end));
    }
    // What the server sent reaches the page before the page's end closes; the page's close ends
    // the server's side at once.
    server.on('close', () => page.end());
    page.on('close', () => server.destroy());
    let request = Buffer.alloc(0);
    let answer = null; // on the stream that goes quiet: its answer until the first event has passed
    let quiet = false;
    page.on('data', (chunk) => {
      if (request !== null) {
        request = Buffer.concat([request, chunk]);
        const line = request.indexOf('\r\n');
        if (line >= 0) {
          if (/^GET \/events[ ?]/.test(request.toString('latin1', 0, line)) && streams++ === 0) answer = Buffer.alloc(0);
          request = null;
        }
      }
      server.write(chunk);
    });
    server.on('data', (chunk) => {
      if (quiet) return;
      if (answer === null) {
        page.write(chunk);
        return;
      }
      answer = Buffer.concat([answer, chunk]);
      const head = answer.indexOf('\r\n\r\n');
      const event = head < 0 ? -1 : answer.indexOf('\n\n', head + 4);
      if (event >= 0) {
        page.write(answer.subarray(0, event + 2));
        quiet = true;
      }
    });
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${relay.address().port}/`,
    close() {
      for (const end of sockets) end.destroy();
      return new Promise((resolve) => relay.close(resolve));
    }
  };
}

const overlayState = (page) => page.evaluate(() => {
  const o = document.getElementById('overlay');
  return { shown: getComputedStyle(o).display !== 'none', cls: o.className, text: o.textContent };
});

function waitOverlay(page, text) {
  return until(async () => {
    const o = await overlayState(page);
    return (text === null ? !o.shown : o.shown && o.text === text) && o;
  }, text === null ? 'the overlay to hide' : `the overlay "${text}"`);
}

const textOf = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);

function waitText(page, id, wanted) {
  return until(async () => (await textOf(page, id)) === wanted, `#${id} to read "${wanted}"`);
}

// Needs the test hook: the page has taken in a position of exactly these seconds.
function waitAnchor(page, seconds) {
  return until(async () => {
    const anchor = await page.evaluate(() => window.cantabelTestHook.anchor());
    return anchor && anchor.t === seconds && anchor;
  }, `the position ${seconds}`);
}

// The animation frames of a Chromium trace (categories "devtools.timeline" and its disabled-by-default
// part) on the page's main thread: each frame's script time and the layouts from its start to the
// next frame's, those inside the script (forced by a read of layout) counted apart, and the style
// updates forced inside the script.
function frameStats(trace) {
  const events = trace.traceEvents || trace;
  const fired = events.filter((e) => e.name === 'FireAnimationFrame' && e.ph === 'X');
  if (fired.length === 0) return [];
  const { pid, tid } = fired[0];
  const onThread = (e) => e.pid === pid && e.tid === tid;
  const byTime = (a, b) => a.ts - b.ts;
  const frames = fired.filter(onThread).sort(byTime);
  const named = (name) => events.filter((e) => onThread(e) && e.name === name && (e.ph === 'X' || e.ph === 'B')).sort(byTime);
  const layouts = named('Layout');
  const styles = named('UpdateLayoutTree');
  return frames.map((f, i) => {
    const end = i + 1 < frames.length ? frames[i + 1].ts : Infinity;
    const mine = layouts.filter((l) => l.ts >= f.ts && l.ts < end);
    const inScript = (e) => e.ts >= f.ts && e.ts < f.ts + f.dur;
    return { at: f.ts / 1000, scriptMs: f.dur / 1000, layouts: mine.length, forced: mine.filter(inScript).length,
      forcedStyles: styles.filter(inScript).length };
  });
}

module.exports = {
  WEB_DIR, OUT_DIR, Fixture, launchBrowser, frameStats, serverAndBrowser, makeSong, songFile, lrcFile,
  pauseClock, openPage, countRequests, waitLoss, stopServer, quietRelay, overlayState, waitOverlay, textOf, waitText,
  waitAnchor, until, sleep
};
