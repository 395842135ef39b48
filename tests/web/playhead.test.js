'use strict';
// Songs and positions as the page takes them in, the playhead prediction and the Sync nudge.

const test = require('node:test');
const assert = require('node:assert/strict');
const { serverAndBrowser, makeSong, songFile, pauseClock, openPage, countRequests, waitLoss, waitOverlay, waitText, textOf,
  until } = require('./support');

const LINES = [[0, 'zero'], [1, 'one'], [2, 'two'], [5, 'five'], [6, 'six'], [10, 'ten'], [20, 'twenty'], [30, 'thirty'], [40, 'forty']];
const SONG = makeSong({ lines: LINES });

const posEvent = (fields) => `event: pos\ndata: ${JSON.stringify({ v: 1, ms: 0, ...fields })}\n\n`;
const songEvent = (song) => `event: song\ndata: ${JSON.stringify(song)}\n\n`;

// Answers each "/events" request with the next ready body; the stream then ends.
async function scriptedEvents(page, bodies) {
  let call = 0;
  await page.route('**/events', (route) => route.fulfill({
    status: 200, contentType: 'text/event-stream', body: bodies[Math.min(call++, bodies.length - 1)]
  }));
}

const anchorOf = (page) => page.evaluate(() => window.cantabelTestHook.anchor());

// With the page's clock paused, frames run only while the test moves the clock on.
const waitDrawn = (page, wanted, what = `the line "${wanted}"`) =>
  until(async () => { await page.clock.runFor(20); return (await textOf(page, 'main')) === wanted; }, what);

test('song and positions', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(SONG));

  await t.test('a lower or equal "seq" is dropped, and a "seq" as text; the first after a reconnect is accepted', async () => {
    const context = await browser.newContext();
    await pauseClock(context);
    const page = await context.newPage();
    const counter = countRequests(page);
    await scriptedEvents(page, [
      songEvent(SONG) + posEvent({ seq: 5, t: 10, p: 0 }) + posEvent({ seq: 5, t: 20, p: 0 }) +
        posEvent({ seq: 4, t: 30, p: 0 }) + posEvent({ seq: '9', t: 40, p: 0 }),
      songEvent(SONG) + posEvent({ seq: 1, t: 20, p: 0 })
    ]);
    await page.goto(fixture.url);
    await waitDrawn(page, 'ten');
    await waitLoss(counter, 1);
    await page.clock.runFor(3000);
    await waitDrawn(page, 'twenty');
    await context.close();
  });

  await t.test('a malformed song or position is dropped or read with defaults, and the frames go on', async () => {
    const cases = [
      { what: 'a song that is no JSON', event: 'song', data: '{"v": 1, "lines": [', main: 'six' },
      { what: 'a song that is null', event: 'song', data: 'null', main: 'six' },
      { what: 'a song that is a text', event: 'song', data: '"lines"', main: 'six' },
      { what: 'a song without members', event: 'song', data: '{}', main: '' },
      { what: '"lines" that is no array', event: 'song', data: '{"lines": "zero", "tele": {"rows": 5}}', main: '' },
      { what: 'lines without time or text', event: 'song', data: '{"lines": [{"s": "first"}, null, {"t": "late", "s": 6}]}', main: '6' },
      { what: 'members of the wrong kind', event: 'song', data: '{"font": 5, "opts": "x", "tele": "y", "lines": [{"t": 6, "s": "kept"}]}', main: 'kept' },
      { what: 'a position that is null', event: 'pos', data: 'null', main: 'six' },
      { what: 'a position that is a number', event: 'pos', data: '5', main: 'six' }
    ];
    // One page: each case is one stream, and the page's own reconnect after 3 s fetches the next.
    const context = await browser.newContext();
    await pauseClock(context);
    const page = await context.newPage();
    const counter = countRequests(page);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.addInitScript(() => { window.cantabelTestHook = {}; });
    const last = (i) => 6 + i / 100;
    await scriptedEvents(page, cases.map(({ event, data }, i) => songEvent(SONG) + posEvent({ seq: 1, t: 5, p: 0 }) +
      `event: ${event}\ndata: ${data}\n\n` + posEvent({ seq: 2, t: last(i), p: 0 })));
    await page.goto(fixture.url);
    for (const [i, { what, main }] of cases.entries()) {
      await until(async () => { const a = await anchorOf(page); return a && a.t === last(i); }, `the last position after ${what}`);
      await page.clock.runFor(50);
      assert.equal(await textOf(page, 'main'), main, what);
      await waitLoss(counter, i + 1);
      await page.clock.runFor(3000);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  await t.test('"p" counts as playing only as the number 1', async () => {
    for (const [p, playing] of [[1, true], [true, false], ['1', false], [0, false]]) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.addInitScript(() => { window.cantabelTestHook = {}; });
      await scriptedEvents(page, [songEvent(SONG) + posEvent({ seq: 1, t: 10, p })]);
      await page.goto(fixture.url);
      const anchor = await until(() => anchorOf(page), 'the position');
      assert.equal(anchor.playing, playing, `p = ${JSON.stringify(p)}`);
      await context.close();
    }
  });

  await t.test('a "t" of -1 shows no current line (and no next line)', async () => {
    const page = await openPage(browser, fixture);
    await fixture.pos(2, false);
    await waitText(page, 'main', 'two');
    await fixture.pos(-1, false);
    await waitText(page, 'main', '');
    assert.equal(await textOf(page, 'next'), '');
    await page.context().close();
  });

  await t.test('colours: six hexadecimal digits after "#" in either case, else the defaults', async () => {
    const page = await openPage(browser, fixture);
    const cases = [
      ['#A0B1C2', '#0A0B0C', 'rgb(160, 177, 194)', 'rgb(10, 11, 12)'],
      ['#a0b1c2', '#0a0b0c', 'rgb(160, 177, 194)', 'rgb(10, 11, 12)'],
      ['a0b1c2', '0a0b0c', 'rgb(224, 224, 224)', 'rgb(0, 0, 0)'],
      ['#abc', '#123', 'rgb(224, 224, 224)', 'rgb(0, 0, 0)'],
      ['red', 'white', 'rgb(224, 224, 224)', 'rgb(0, 0, 0)'],
      ['#a0b1c2 ', '#0a0b0c0', 'rgb(224, 224, 224)', 'rgb(0, 0, 0)']
    ];
    for (const [colour, bg, wantColour, wantBg] of cases) {
      await fixture.song(songFile(makeSong({ lines: LINES, font: { colour, bg } })));
      const got = await until(async () => {
        const c = await page.evaluate(() => { const s = getComputedStyle(document.body); return [s.color, s.backgroundColor]; });
        return c[0] === wantColour && c[1] === wantBg && c;
      }, `colours for ${colour} / ${bg}`);
      assert.deepEqual(got, [wantColour, wantBg]);
    }
    await page.context().close();
  });

  await t.test('a family with quotes and backslashes is cleaned; the fallbacks always follow', async () => {
    const page = await openPage(browser, fixture);
    const cases = [
      ['Deja"Vu\\ Serif', '"DejaVu Serif", Arial, Helvetica, sans-serif'],
      ['"; color: red; x:"', '"; color: red; x:", Arial, Helvetica, sans-serif'],
      ['', 'Arial, Helvetica, sans-serif'],
      ['<Sans-Serif>', '"<Sans-Serif>", Arial, Helvetica, sans-serif']
    ];
    for (const [family, wanted] of cases) {
      await fixture.song(songFile(makeSong({ lines: LINES, font: { family } })));
      await until(async () => (await page.evaluate(() => document.body.style.fontFamily)) === wanted, `the family for ${family}`);
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).color), 'rgb(224, 224, 224)');
    }
    await page.context().close();
  });
});

test('prediction', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(SONG));

  // With the page's clock paused, no time passes between two positions: the error is exactly the offset.
  async function pausedPage(options = {}) {
    const page = await openPage(browser, fixture, { hook: true, pausedClock: true, ...options });
    await waitOverlay(page, null);
    return page;
  }
  async function sendAndAnchor(page, seconds, playing) {
    const before = await anchorOf(page);
    await fixture.pos(seconds, playing);
    return until(async () => { const a = await anchorOf(page); return a && (!before || a !== before && JSON.stringify(a) !== JSON.stringify(before)) && a; }, `the anchor after ${seconds}`);
  }

  await t.test('an error below 50 ms is slewed by a quarter, from 50 ms it is replaced', async () => {
    const page = await pausedPage();
    const cases = [[0.03, 0.0075], [-0.03, -0.0075], [0.049, 0.01225], [0.05, 0.05], [-0.05, -0.05], [0.2, 0.2]];
    for (const [i, [offset, moved]] of cases.entries()) {
      const base = 100 + 10 * i;
      assert.equal((await sendAndAnchor(page, base, true)).t, base);
      const anchor = await sendAndAnchor(page, (base + offset).toFixed(3), true);
      assert.ok(Math.abs(anchor.t - (base + moved)) < 1e-9, `offset ${offset}: anchor ${anchor.t}`);
      assert.equal(anchor.playing, true);
    }
    await page.context().close();
  });

  await t.test('playing, the time runs on; stopped, it stands still', async () => {
    const page = await pausedPage();
    const shownAt = () => page.evaluate(() => window.cantabelTestHook.timeAt(window.cantabelTestHook.now()));
    await sendAndAnchor(page, 10, true);
    await page.clock.runFor(2500);
    assert.ok(Math.abs((await shownAt()) - 12.5) < 1e-9);
    await sendAndAnchor(page, 20, false);
    await page.clock.runFor(5000);
    assert.equal(await shownAt(), 20);
    assert.equal(await textOf(page, 'main'), 'twenty');
    await page.context().close();
  });

  await t.test('a nudge shifts the shown time: +1000 ms runs a second ahead, -1000 ms hides the start', async () => {
    const cases = [
      { sync: '1000', host: 5, main: 'six' },
      { sync: '1000', host: 0, main: 'one' },
      { sync: '-1000', host: 0.5, main: '' },
      { sync: '-1000', host: 0.99, main: '' },
      { sync: '-1000', host: 1.0, main: 'zero' },
      { sync: '-1000', host: 6, main: 'five' }
    ];
    for (const { sync, host, main } of cases) {
      const page = await pausedPage({ storage: sync });
      await sendAndAnchor(page, host, false);
      await page.clock.runFor(50);
      assert.equal(await textOf(page, 'main'), main, `nudge ${sync} at ${host} s`);
      await page.context().close();
    }
  });
});

test('sync nudge', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(SONG));

  await t.test('a stored value is rounded and clamped on load and not written back', async () => {
    const cases = [
      ['15', '+20 ms'], ['-15', '-10 ms'], ['37', '+40 ms'], ['-34', '-30 ms'], ['5000', '+1000 ms'],
      ['-5000', '-1000 ms'], ['-0', '0 ms'], ['-4', '0 ms'], ['', '0 ms'], ['soon', '0 ms'], ['Infinity', '0 ms']
    ];
    const page = await openPage(browser, fixture);
    for (const [stored, shown] of cases) {
      await page.evaluate((value) => localStorage.setItem('cantabel.remote.syncMs', value), stored);
      await page.reload();
      assert.equal(await textOf(page, 'syncVal'), shown, `stored "${stored}"`);
      assert.equal(await page.evaluate(() => localStorage.getItem('cantabel.remote.syncMs')), stored);
    }
    await page.context().close();
  });

  await t.test('the buttons step by 10 ms, clamp at both ends and store every step', async () => {
    const cases = [
      { stored: '990', button: 'syncPlus', presses: 3, shown: '+1000 ms' },
      { stored: '-990', button: 'syncMinus', presses: 3, shown: '-1000 ms' },
      { stored: '10', button: 'syncMinus', presses: 4, shown: '-30 ms' },
      { stored: '-10', button: 'syncPlus', presses: 1, shown: '0 ms' },
      { stored: '-730', button: 'syncReset', presses: 1, shown: '0 ms' }
    ];
    // Stopped, the page's clock never reaches its hold delay, however long a click takes.
    const page = await openPage(browser, fixture, { pausedClock: true });
    for (const { stored, button, presses, shown } of cases) {
      await page.evaluate((value) => localStorage.setItem('cantabel.remote.syncMs', value), stored);
      await page.reload();
      await waitOverlay(page, null);
      await page.click('#gear');
      for (let i = 0; i < presses; i++) await page.click('#' + button);
      assert.equal(await textOf(page, 'syncVal'), shown);
      assert.equal(await page.evaluate(() => localStorage.getItem('cantabel.remote.syncMs')), shown.replace(/[+ ms]/g, ''));
    }
    await page.context().close();
  });
});
