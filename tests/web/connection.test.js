'use strict';
// The connection cycle against the real server: overlay texts, retries, admission, silence.

const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { serverAndBrowser, makeSong, songFile, openPage, countRequests, waitLoss, stopServer, quietRelay, overlayState,
  waitOverlay, until } = require('./support');

const SONG = songFile(makeSong({ lines: [[0, 'Morning comes'], [2, 'over the hill']], opts: { style: 1, clock: true } }));

const RED_SONG = songFile(makeSong({ lines: [[0, 'Morning comes']], font: { colour: '#ff0000' }, opts: { style: 0 } }));

// A raw event stream from another source address, standing for another device.
function holdStream(port, localAddress) {
  return new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port, path: '/events', localAddress, agent: false }, (response) => {
      response.on('data', () => {});
      resolve({ status: response.statusCode, close: () => request.destroy() });
    });
    request.on('error', reject);
  });
}

async function pressed(page) {
  return page.evaluate(() => ({
    style: Array.prototype.map.call(document.querySelectorAll('#styleSeg button'), (b) => b.getAttribute('aria-pressed')),
    scroll: document.getElementById('scroll').style.display,
    tele: document.getElementById('tele').style.display
  }));
}

test('connection', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);

  // Each case starts from a new server of its own and closes its page even when it fails, so that
  // a case that fails leaves nothing behind.
  await t.test('"Connecting..." until the first song, which hides the overlay', async (t) => {
    await fixture.fresh();
    // Stopped, the page's clock counts no silence however long the test takes.
    const page = await openPage(browser, fixture, { pausedClock: true });
    t.after(() => page.context().close());
    await until(() => fixture.streams().then((n) => n === 1), 'the page to open its stream');
    assert.deepEqual(await overlayState(page), { shown: true, cls: 'pending', text: 'Connecting...' });
    await fixture.song(SONG);
    await waitOverlay(page, null);
    await page.context().close();
  });

  await t.test('a stopped server gives "Server Off" and a retry every 3 s; a restart brings the plug-in\'s options back', async (t) => {
    await fixture.fresh();
    await fixture.song(SONG);
    const page = await openPage(browser, fixture, { pausedClock: true });
    t.after(() => page.context().close());
    await waitOverlay(page, null);
    // A choice made on the device lasts until the next connection.
    await page.evaluate(() => { document.getElementById('gear').click(); document.querySelector('#styleSeg [data-style="2"]').click(); });
    assert.deepEqual(await pressed(page), { style: ['false', 'false', 'true'], scroll: 'none', tele: 'block' });
    await fixture.song(RED_SONG);
    await until(() => page.evaluate(() => getComputedStyle(document.body).color === 'rgb(255, 0, 0)'), 'the red song');
    assert.deepEqual(await pressed(page), { style: ['false', 'false', 'true'], scroll: 'none', tele: 'block' }, 'kept over a new song');

    const counter = countRequests(page);
    await stopServer(fixture, page);
    assert.deepEqual(await waitOverlay(page, 'Server Off'), { shown: true, cls: 'off', text: 'Server Off' });
    await waitLoss(counter, 1);
    for (let retry = 1; retry <= 3; retry++) {
      await page.clock.runFor(2900);
      assert.equal(counter.events, retry - 1, 'no retry before 3 s');
      await page.clock.runFor(100);
      await waitLoss(counter, retry + 1);
      assert.equal(counter.events, retry, `retry ${retry}`);
      await waitOverlay(page, 'Server Off');
    }
    await fixture.restart();
    await fixture.song(SONG);
    await page.clock.runFor(3000);
    await waitOverlay(page, null);
    assert.deepEqual(await pressed(page), { style: ['false', 'true', 'false'], scroll: 'block', tele: 'none' });
    await page.context().close();
  });

  await t.test('three streams from other addresses give "Server Full", and admission once one ends', async (t) => {
    await fixture.fresh();
    await fixture.song(SONG);
    const others = [];
    for (const address of ['127.0.0.2', '127.0.0.3', '127.0.0.4']) {
      const stream = await holdStream(fixture.port, address);
      assert.equal(stream.status, 200);
      others.push(stream);
    }
    const page = await openPage(browser, fixture, { pausedClock: true });
    t.after(() => page.context().close());
    const counter = countRequests(page);
    assert.deepEqual(await waitOverlay(page, 'Server Full'), { shown: true, cls: 'full', text: 'Server Full' });
    // The first refusal may have come before the counting began.
    const [events, status] = [counter.events, counter.status];
    await page.clock.runFor(3000);
    await waitLoss(counter, status + 1);
    assert.equal(counter.events, events + 1);
    await waitOverlay(page, 'Server Full');

    others.pop().close();
    await fixture.waitStreams(2);
    await page.clock.runFor(3000);
    await waitOverlay(page, null);
    for (const s of others) s.close();
    await page.context().close();
    await fixture.waitStreams(0);
  });

  await t.test('a browser without EventSource is told so and never connects', async (t) => {
    await fixture.fresh();
    const context = await browser.newContext();
    t.after(() => context.close());
    const page = await context.newPage();
    const counter = countRequests(page);
    await page.addInitScript(() => { delete window.EventSource; });
    await page.goto(fixture.url);
    await page.waitForLoadState('load');
    assert.deepEqual(await overlayState(page), { shown: true, cls: 'off', text: 'This browser is not supported' });
    assert.equal(counter.events, 0);
    await context.close();
  });

  await t.test('12 s without any event counts as lost', async (t) => {
    await fixture.fresh();
    await fixture.song(SONG);
    // The page's stream goes quiet after the song, the server's heartbeats with it, so the stretch
    // is silent whatever real time the clock's steps take.
    const relay = await quietRelay(fixture);
    t.after(() => relay.close());
    const page = await openPage(browser, relay, { pausedClock: true });
    t.after(() => page.context().close());
    await waitOverlay(page, null);
    const counter = countRequests(page);
    await page.clock.runFor(11000);
    const at11 = { shown: (await overlayState(page)).shown, events: counter.events };
    await page.clock.runFor(3000);
    assert.deepEqual(at11, { shown: false, events: 0 });
    // The server still runs and has room: "/status" says so.
    assert.deepEqual(await waitOverlay(page, 'Reconnecting...'), { shown: true, cls: 'pending', text: 'Reconnecting...' });
    await page.clock.runFor(3000);
    await until(() => counter.events === 1, 'the reconnect');
    await waitOverlay(page, null);
    await page.context().close();
  });
});
