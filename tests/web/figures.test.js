'use strict';
// Screenshots of every style and overlay state, and the page's figures (frame script time,
// bytes, time to the first line). The figures are written out and printed, never asserted on.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { serverAndBrowser, OUT_DIR, lrcFile, openPage, stopServer, quietRelay, waitOverlay, until, sleep } = require('./support');

const SIZES = [['phone-portrait', 390, 844], ['phone-landscape', 844, 390], ['tablet', 1024, 768]];
const STYLES = [['single-line', 0], ['scrolling', 1], ['teleprompter', 2]];
const SONG = [
  [null, 'Lantern Road'],
  [4.0, 'We left the lantern burning by the gate'],
  [8.5, 'and walked the long road home beneath the rain'],
  [null, ''],
  [13.0, 'Every window we passed was singing'],
  [17.25, 'a tune we almost knew'],
  [21.5, 'Hold the light, hold the light, the night is long and the hills are wide'],
  [26.0, 'we will find our way'],
  [null, ''],
  [30.0, 'Morning folds the mist away'],
  [34.5, 'and the lantern still is burning'],
  [39.0, 'by the gate']
];

fs.mkdirSync(OUT_DIR, { recursive: true });
const shot = (page, name) => page.screenshot({ path: path.join(OUT_DIR, `${name}.png`) });

test('screenshots', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  const lrc = lrcFile(SONG);

  await t.test('every style with the clock at phone and tablet sizes', async () => {
    await fixture.pos(22.5, false);
    for (const [styleName, style] of STYLES) {
      await fixture.lrc(lrc, style, 0, 1);
      for (const [sizeName, width, height] of SIZES) {
        const page = await openPage(browser, fixture, { viewport: { width, height } });
        await waitOverlay(page, null);
        await until(() => page.evaluate(() => document.getElementById('clock').textContent !== ''), 'the clock');
        // The style sheet's transitions run in real time.
        await until(() => page.evaluate(() => document.getAnimations().length === 0), 'the transitions to end');
        await shot(page, `${styleName}-${sizeName}`);
        await page.context().close();
      }
    }
  });

  await t.test('the overlay states and the options panel', async (t) => {
    await fixture.lrc(lrc, 0, 1, 1);
    let page = await openPage(browser, fixture);
    await waitOverlay(page, null);
    await page.click('#gear');
    await shot(page, 'panel-phone-portrait');
    await page.setViewportSize({ width: 844, height: 390 });
    await shot(page, 'panel-phone-landscape');
    await page.context().close();

    await fixture.stop();
    await fixture.restart();
    page = await openPage(browser, fixture);
    await until(() => fixture.streams().then((n) => n === 1), 'the stream');
    await shot(page, 'overlay-connecting');
    await stopServer(fixture, page);
    await waitOverlay(page, 'Server Off');
    await shot(page, 'overlay-server-off');
    await page.context().close();

    await fixture.restart();
    await fixture.lrc(lrc, 0, 0, 0);
    const held = [];
    for (const localAddress of ['127.0.0.2', '127.0.0.3', '127.0.0.4']) {
      held.push(await new Promise((resolve) => {
        const r = http.get({ host: '127.0.0.1', port: fixture.port, path: '/events', localAddress, agent: false }, () => resolve(r));
      }));
    }
    page = await openPage(browser, fixture);
    await waitOverlay(page, 'Server Full');
    await shot(page, 'overlay-server-full');
    for (const r of held) r.destroy();
    await page.context().close();
    await fixture.waitStreams(0);

    // A stream that goes quiet after the song, and a clock that moves only by the test: the page
    // counts its 12 s of silence and waits for its retry, whatever real time the test takes.
    const relay = await quietRelay(fixture);
    t.after(() => relay.close());
    page = await openPage(browser, relay, { pausedClock: true });
    await waitOverlay(page, null);
    await page.clock.runFor(14000);
    await waitOverlay(page, 'Reconnecting...');
    await shot(page, 'overlay-reconnecting');
    await page.context().close();
  });
});

// Wraps the animation-frame callbacks before the page runs and records the script time of each.
function timeFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  const samples = [];
  window.cantabelFrameTimes = samples;
  window.requestAnimationFrame = (callback) => raf((stamp) => {
    const begin = performance.now();
    callback(stamp);
    samples.push(performance.now() - begin);
  });
}

// Records when the main line first shows a text, in ms since the navigation started.
function watchFirstLine() {
  new MutationObserver((changes, observer) => {
    const main = document.getElementById('main');
    if (main && main.textContent !== '') {
      window.cantabelFirstLine = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const quantile = (values, q) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const round = (x) => Math.round(x * 1000) / 1000;

test('figures', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  const figures = {};
  const words = ['river', 'lantern', 'morning', 'quiet', 'window', 'harbour', 'ember', 'meadow'];
  const long = Array.from({ length: 300 }, (_, i) =>
    [i * 0.5, Array.from({ length: 3 + (i % 7) }, (_, j) => words[(i + j * 3) % words.length]).join(' ')]);
  const lrc = lrcFile(long);

  await t.test('script time per animation frame, 300 lines', async () => {
    for (const [styleName, style] of STYLES) {
      await fixture.lrc(lrc, style, 0, 1);
      await fixture.pos(10, true);
      const page = await openPage(browser, fixture, { viewport: { width: 390, height: 844 }, init: timeFrames });
      await waitOverlay(page, null);
      await page.evaluate(() => { window.cantabelFrameTimes.length = 0; });
      // About 600 frames at 60 Hz; bounded both in frames and in time.
      for (let i = 0; i < 100; i++) {
        if ((await page.evaluate(() => window.cantabelFrameTimes.length)) >= 600) break;
        await sleep(100);
      }
      const samples = await page.evaluate(() => window.cantabelFrameTimes.slice());
      assert.ok(samples.length > 100, `frames seen: ${samples.length}`);
      figures[styleName] = { frames: samples.length, medianMs: round(quantile(samples, 0.5)), p99Ms: round(quantile(samples, 0.99)) };
      await page.context().close();
    }
  });

  await t.test('page bytes and time to the first drawn line', async () => {
    await fixture.lrc(lrc, 0, 0, 0);
    await fixture.pos(10, false);
    const loads = [];
    let bytes = null;
    for (let i = 0; i < 5; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      const sizes = {};
      page.on('response', async (r) => {
        const p = new URL(r.url()).pathname;
        if (p !== '/events') sizes[p] = (await r.body()).length;
      });
      await page.addInitScript(watchFirstLine);
      await page.goto(fixture.url);
      loads.push(await until(() => page.evaluate(() => window.cantabelFirstLine), 'the first line'));
      await until(() => Object.keys(sizes).length === 3, 'the three files');
      bytes = { ...sizes, total: Object.values(sizes).reduce((a, b) => a + b, 0) };
      await context.close();
    }
    figures.bytes = bytes;
    figures.firstLineMs = { median: round(quantile(loads, 0.5)), all: loads.map(round) };
  });

  t.after(() => {
    fs.writeFileSync(path.join(OUT_DIR, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
    t.diagnostic(JSON.stringify(figures));
  });
});
