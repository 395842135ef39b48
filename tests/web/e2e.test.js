'use strict';
// The whole road: the real Cantabel.vst3 in the preview host (window open under Xvfb, Remote
// Display on) plays the example song, and the page in Chromium follows it, a seek and a stop.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const readline = require('node:readline');
const { OUT_DIR, launchBrowser, until, sleep } = require('./support');

const HOST = process.env.CANTABEL_PREVIEW_HOST;
const SONG = process.env.CANTABEL_EXAMPLE_SONG || path.resolve(__dirname, '../../examples/example-song.lrc');

// The timed lines as the plug-in reads them: a ten-character tag at the start of a trimmed line.
function timedLines(text) {
  const lines = [];
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const m = /^\[(\d\d):(\d\d)\.(\d\d)\](.*)$/.exec(raw.trim());
    if (m) lines.push({ t: Number(m[1]) * 60 + Number(m[2]) + Number(m[3]) / 100, s: m[4].trim() });
  }
  return lines.sort((a, b) => a.t - b.t);
}

function lineAt(lines, t) {
  let found = '';
  for (const l of lines) if (l.t <= t) found = l.s;
  return found;
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
  });
}

// Records every change of the main line with its wall-clock time, and sets up the test hook.
function observeMain() {
  window.cantabelTestHook = {};
  window.cantabelMainChanges = [];
  document.addEventListener('DOMContentLoaded', () => {
    const main = document.getElementById('main');
    new MutationObserver(() => {
      window.cantabelMainChanges.push({ text: main.textContent, at: performance.timeOrigin + performance.now() });
    }).observe(main, { childList: true, characterData: true, subtree: true });
  });
}

// The main line as the page's next frame draws it: read between two frames, the text is the one
// that the page drew for an earlier time, however long ago the machine let it draw.
const drawnMain = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => resolve(document.getElementById('main').textContent));
}));

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The preview host with the example song, stopped at its start, and the Remote Display on a free
// port, under a display of its own; its transport prints are collected with their arrival times.
async function startHost() {
  const port = await freePort();
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', 'sh', '-c',
    'openbox >/dev/null 2>&1 & sleep 0.5; exec "$@"', 'sh', HOST, '--song', SONG, '--remote', String(port)],
  { stdio: ['pipe', 'pipe', 'inherit'], detached: true });
  const prints = [];
  const said = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    said.push(line);
    const m = /^transport\s+(-?[\d.]+) s\s+(playing|stopped)/.exec(line);
    if (m) prints.push({ t: Number(m[1]), playing: m[2] === 'playing', at: Date.now() });
  });
  const gone = new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    child.stdin.end('q');
    const quit = await Promise.race([gone.then(() => true), sleep(10000).then(() => false)]);
    if (!quit) process.kill(-child.pid, 'SIGTERM');
  };
  return { port, prints, said, stop, write: (text) => child.stdin.write(text) };
}

test('end to end through the plug-in in the preview host', { skip: !HOST && 'CANTABEL_PREVIEW_HOST is not set' }, async (t) => {
  const lines = timedLines(fs.readFileSync(SONG, 'utf8'));
  const songEnd = lines[lines.length - 1].t;
  // A free port can be taken by another process's connection before the plug-in's server binds
  // it; the host is then started again on another port.
  let host;
  let port;
  for (let attempt = 1; !host; attempt++) {
    const started = await startHost();
    t.after(() => started.stop());
    await until(() => started.said.some((line) => /window open/.test(line)), 'the host to say that its window is open', 100, 100);
    const serving = await until(() => fetch(`http://127.0.0.1:${started.port}/status`).then((r) => r.ok, () => false),
      'the Remote Display server', 50, 100).then(() => true, (error) => {
      if (attempt === 3) throw error;
      return false;
    });
    if (serving) {
      host = started;
      port = started.port;
    } else {
      await started.stop();
    }
  }
  const { prints } = host;
  const browser = await launchBrowser();
  t.after(() => browser.close());

  const context = await browser.newContext({ viewport: { width: 844, height: 390 } });
  const page = await context.newPage();
  await page.addInitScript(observeMain);
  await page.goto(`http://127.0.0.1:${port}/`);
  await until(() => page.evaluate(() => getComputedStyle(document.getElementById('overlay')).display === 'none'), 'the song');
  // The host plays once the page is live, so that the page follows the whole song however long the
  // host and the browser took to start.
  host.write(' ');

  await t.test('the page shows the host\'s line through the song; its changes follow the host\'s', async () => {
    // The page as drawn at each one-second print of the transport, and when it was read.
    const reads = [];
    for (let i = 0; i < 200; i++) {
      const last = prints[prints.length - 1];
      if (last && last.t > songEnd + 2) break;
      const before = prints.length;
      await until(() => prints.length > before, 'the next transport print', 100, 25);
      const p = prints[prints.length - 1];
      reads.push({ p, shown: await drawnMain(page), at: Date.now() });
    }

    // The host's clock near a song time: of the prints within 3 s of it, the one that arrived
    // soonest after its time was taken (a busy test process takes a print in late). Taken near
    // each line, since a starved host's transport falls behind the wall clock as the song goes on.
    const playing = prints.filter((p) => p.playing);
    const offsetNear = (t) => {
      const near = playing.filter((p) => Math.abs(p.t - t) <= 3);
      return Math.min(...(near.length ? near : playing).map((p) => p.at - p.t * 1000));
    };
    const wallClockAt = (t) => offsetNear(t) + t * 1000;

    // Each print: the page shows the line of that time, unless a line changes from 200 ms before it
    // to 200 ms after the host's time by which the page was read.
    const checked = reads.filter(({ p, at }) => {
      const readBy = (at - offsetNear(p.t)) / 1000;
      return p.playing && lines.every((l) => l.t < p.t - 0.2 || l.t > readBy + 0.2);
    }).map(({ p, shown }) => ({ t: p.t, shown, wanted: lineAt(lines, p.t) }));
    assert.ok(checked.length > 50, `transport prints compared: ${checked.length}`);
    assert.deepEqual(checked.filter((c) => c.shown !== c.wanted), []);

    const changes = await page.evaluate(() => window.cantabelMainChanges);
    const delays = [];
    lines.forEach((line, i) => {
      const hostAt = wallClockAt(line.t);
      if (i === 0 || line.s === lines[i - 1].s) return;
      const nextAt = i + 1 < lines.length ? wallClockAt(lines[i + 1].t) : Infinity;
      const seen = changes.find((c) => c.text === line.s && c.at > hostAt - 1000 && c.at < nextAt);
      assert.ok(seen, `the page never showed "${line.s}"`);
      delays.push(seen.at - hostAt);
    });
    const figure = { lineChanges: delays.length, medianDelayMs: Math.round(median(delays) * 10) / 10,
      minMs: Math.round(Math.min(...delays)), maxMs: Math.round(Math.max(...delays)) };
    fs.mkdirSync(OUT_DIR, { recursive: true });
    fs.writeFileSync(path.join(OUT_DIR, 'e2e-delay.json'), JSON.stringify(figure, null, 2) + '\n');
    t.diagnostic(JSON.stringify(figure));
  });

  await t.test('a seek and a stop in the host', async () => {
    // Looked for among the changes that the page records itself: the line after the seek shows for
    // two seconds of the host's time only, which a slow read could miss.
    const before = await page.evaluate(() => window.cantabelMainChanges.length);
    host.write('30\n');
    await until(() => page.evaluate(([from, wanted]) => window.cantabelMainChanges.slice(from).some((c) => c.text === wanted),
      [before, lineAt(lines, 30.5)]), 'the line after the seek', 200, 25);
    host.write(' ');
    const stopped = await until(() => prints.find((p, i) => i > 0 && !p.playing && p.t > 30), 'the stopped transport', 200, 50);
    const anchor = await until(() => page.evaluate(() => {
      const a = window.cantabelTestHook.anchor();
      return a && !a.playing && a;
    }), 'the page to stop');
    assert.ok(Math.abs(anchor.t - stopped.t) < 0.02, `page stopped at ${anchor.t}, host at ${stopped.t}`);
    // The line of the page's own stopped time: the host prints its time rounded to 10 ms.
    assert.equal(await drawnMain(page), lineAt(lines, anchor.t));
  });
});
