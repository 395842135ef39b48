'use strict';
// The three styles and the clock, by the numbers, on a stopped playhead.

const test = require('node:test');
const assert = require('node:assert/strict');
const { serverAndBrowser, makeSong, songFile, openPage, waitOverlay, waitText, waitAnchor, until, frameStats } = require('./support');

const near = (actual, wanted, what, tolerance = 0.01) =>
  assert.ok(Math.abs(actual - wanted) <= tolerance, `${what}: ${actual}, wanted ${wanted}`);
const px = (text) => parseFloat(text);
const LONG = 'Softly the river keeps singing its evening song to the sleepy town below tonight';
const COUNT_LINES = Array.from({ length: 30 }, (_, i) => [10 + 2 * i, `Line ${i}`]);

const singleLayout = (page) => page.evaluate(() => {
  const style = (id) => getComputedStyle(document.getElementById(id));
  const main = document.getElementById('main');
  return {
    mainPx: parseFloat(style('main').fontSize),
    mainHeight: main.getBoundingClientRect().height,
    nextPx: parseFloat(style('next').fontSize),
    boxTop: px(style('mainBox').top), boxHeight: px(style('mainBox').height),
    nextTop: px(style('next').top), nextHeight: px(style('next').height)
  };
  function px(v) { return parseFloat(v); }
});

test('Single Line Text', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);

  await t.test('font sizes and box places follow the stage, with and without Proportional Text', async () => {
    const cases = [
      { width: 400, height: 600, prop: false },
      { width: 844, height: 390, prop: false },
      { width: 400, height: 600, prop: true },
      { width: 1024, height: 768, prop: true }
    ];
    await fixture.pos(1, false);
    for (const { width, height, prop } of cases) {
      await fixture.song(songFile(makeSong({ lines: [[0, 'Short'], [2, 'Soon']], opts: { prop } })));
      const page = await openPage(browser, fixture, { viewport: { width, height } });
      await waitText(page, 'main', 'Short');
      const got = await singleLayout(page);
      const mainPx = prop ? 91.2 * Math.sqrt(width * height / 820800) : 0.12 * height;
      const what = `${width} x ${height}${prop ? ' proportional' : ''}`;
      near(got.mainPx, mainPx, `${what} main font`);
      near(got.nextPx, 0.55 * mainPx, `${what} next font`);
      const boxHeight = Math.round(mainPx * 1.4 * 2);
      const nextHeight = Math.round(0.55 * mainPx * 1.4);
      assert.deepEqual([got.boxTop, got.boxHeight, got.nextTop, got.nextHeight],
        [Math.round(0.4 * height - boxHeight / 2), boxHeight, Math.round(0.8 * height - nextHeight / 2), nextHeight], what);
      await page.context().close();
    }
  });

  await t.test('a main line that needs three lines shrinks to two; one that fits two keeps its size', async () => {
    const fits = 'Rain falls';
    await fixture.song(songFile(makeSong({ lines: [[0, fits], [1, LONG], [2, 'x'.repeat(30)], [3, 'x'.repeat(400)]] })));
    const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 } });
    const check = async (t, text) => {
      await fixture.pos(t, false);
      await waitText(page, 'main', text);
      return page.evaluate(() => {
        const main = document.getElementById('main');
        const size = parseFloat(main.style.fontSize);
        const height = main.getBoundingClientRect().height;
        main.style.fontSize = size / 0.92 + 'px';
        const heightOneUp = main.getBoundingClientRect().height;
        main.style.fontSize = size + 'px';
        return { size, lines: height / (size * 1.2), linesOneUp: heightOneUp / (size / 0.92 * 1.2) };
      });
    };
    const kept = await check(0, fits);
    assert.equal(kept.size, 72);
    assert.ok(kept.lines > 1.5 && kept.lines < 2.1, `two lines at full size: ${kept.lines}`);

    const shrunk = await check(1, LONG);
    const steps = Math.log(shrunk.size / 72) / Math.log(0.92);
    near(steps, Math.round(steps), 'whole shrink steps', 1e-3);
    assert.ok(steps >= 1);
    assert.ok(shrunk.lines < 2.1, `two lines after shrinking: ${shrunk.lines}`);
    assert.ok(shrunk.linesOneUp > 2.1, `three lines one step bigger: ${shrunk.linesOneUp}`);

    // A word too long for the width breaks inside it; one too long for two lines at 8 px ends at
    // the first step not above 8 px.
    const word = await check(2, 'x'.repeat(30));
    assert.ok(word.size < 72 && word.lines > 1.5 && word.lines < 2.1, JSON.stringify(word));
    near((await check(3, 'x'.repeat(400))).size, 72 * Math.pow(0.92, 27), 'the floor', 1e-4);
    await page.context().close();
  });

  await t.test('a long next line stays on one line and ends in an ellipsis; before the first line only it shows', async () => {
    await fixture.song(songFile(makeSong({ lines: [[5, LONG], [8, 'After']] })));
    await fixture.pos(1, false);
    const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 } });
    await waitText(page, 'next', LONG);
    const next = await page.evaluate(() => {
      const n = document.getElementById('next');
      const s = getComputedStyle(n);
      return { main: document.getElementById('main').textContent, clipped: n.scrollWidth > n.clientWidth,
        overflow: s.textOverflow, wrap: s.whiteSpace, height: n.clientHeight, line: parseFloat(s.lineHeight) };
    });
    assert.deepEqual(next, { main: '', clipped: true, overflow: 'ellipsis', wrap: 'nowrap', height: 55, line: 55 });
    await page.context().close();
  });
});

// The fit by bisection against the step loop that it stands for, run on the page's own elements.
test('the main-line fit ends at the size of the 0.92 steps', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  const TEXTS = [
    ['short', 'Rain'],
    ['two lines', 'Rain falls'],
    ['a few steps', LONG],
    ['a long unbreakable word', 'Lanternharbourmeadowemberwindowriver'],
    ['the floor', 'x'.repeat(400)],
    ['CJK', '\u5c71\u306e\u5411\u3053\u3046\u3067\u5ddd\u304c\u9759\u304b\u306b\u6b4c\u3063\u3066\u3044\u308b\u3001\u706f\u308a\u3092\u6301\u3063\u3066\u5e30\u308d\u3046'.repeat(2)],
    ['empty', '']
  ];
  const lines = TEXTS.map(([, text], i) => [i, text]);

  // The fitted size as the page wrote it, and the step loop's size written on the element that the
  // page measures: the line itself in Single Line, its hidden copy for the Scrolling current line.
  const sizes = (page, style, text) => page.evaluate(async ([style, text]) => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
    const shown = style === 0 ? document.getElementById('main') : document.querySelector('#scroll .sli.main');
    if (!shown || shown.textContent !== text) return null;
    const el = style === 0 ? shown : document.getElementById('measure');
    const written = shown.style.fontSize;
    const saved = [el.textContent, el.style.fontSize];
    const base = 0.12 * document.getElementById('stage').clientHeight;
    let size = base;
    el.textContent = text;
    el.style.fontSize = size + 'px';
    while (text !== '' && size > 8 && el.getBoundingClientRect().height > 2 * size * 1.2 * 1.02 + 1) {
      size *= 0.92;
      el.style.fontSize = size + 'px';
    }
    const loop = el.style.fontSize;
    el.textContent = saved[0];
    el.style.fontSize = saved[1];
    return { written, loop, steps: Math.abs(Math.round(Math.log(size / base) / Math.log(0.92))), floor: !(size > 8) };
  }, [style, text]);

  for (const [width, height] of [[390, 844], [1024, 768]]) {
    for (const [styleName, style] of [['Single Line', 0], ['Scrolling', 1]]) {
      await t.test(`${styleName} at ${width} x ${height}`, async () => {
        await fixture.song(songFile(makeSong({ lines, opts: { style } })));
        await fixture.pos(0, false);
        const page = await openPage(browser, fixture, { viewport: { width, height }, hook: true });
        const got = {};
        await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
        for (const [seconds, [name, text]] of TEXTS.entries()) {
          await fixture.pos(seconds, false);
          await waitAnchor(page, seconds);
          got[name] = await until(() => sizes(page, style, text), `the fit of ${name}`);
          assert.equal(got[name].written, got[name].loop, name);
        }
        // A fit measures at its base size, then bisects at most 32 steps: at most six layouts,
        // where the steps one by one take up to 31.
        const frames = frameStats(JSON.parse(await browser.stopTracing()));
        assert.ok(Math.max(...frames.map((f) => f.forced)) <= 6, JSON.stringify(frames.filter((f) => f.forced > 0)));
        // The table reaches every branch: no step, some steps, the floor.
        const steps = (name) => got[name].steps;
        assert.equal(steps('short'), 0);
        assert.equal(steps('empty'), 0);
        assert.ok(steps('a few steps') > 0 && steps('a long unbreakable word') > 0 && steps('CJK') > 0, JSON.stringify(got));
        assert.ok(got['the floor'].floor, JSON.stringify(got));
        await page.context().close();
      });
    }
  }
});

test('Scrolling Text', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(makeSong({ lines: COUNT_LINES, opts: { style: 1 } })));

  // 400 x 600: current line at 150, first upcoming at 300, upcoming 2 x 39.6 apart.
  const CENTRES = { '-1': 0, 0: 150, 1: 300, 2: 379.2, 3: 458.4, 4: 537.6 };
  const OPACITY = { '-1': 0, 0: 1, 1: 0.6, 2: 0.6, 3: 0.6, 4: 0 };

  const slots = (page) => page.evaluate(() => Array.prototype.map.call(document.querySelectorAll('#scroll .sl'), (sl) => {
    const m = /translateY\((-?[\d.]+)px\)/.exec(sl.style.transform);
    return { text: sl.textContent, centre: m ? parseFloat(m[1]) : null, opacity: parseFloat(sl.style.opacity),
      cls: sl.firstChild.className, webkit: sl.style.webkitTransform === sl.style.transform };
  }));
  // on: the slot itself or its text; scale: where a scale of the text starts.
  const transitions = (page) => page.evaluate(() => document.getAnimations().map((a) => {
    const from = /scale\(([\d.]+)\)/.exec(a.effect.getKeyframes()[0].transform || '');
    return {
      text: a.effect.target.closest('.sl').textContent, prop: a.transitionProperty,
      on: a.effect.target.classList.contains('sl') ? 'slot' : 'text', scale: from ? parseFloat(from[1]) : null,
      duration: a.effect.getComputedTiming().duration, easing: a.effect.getTiming().easing
    };
  }));
  const expectAt = (current) => [-1, 0, 1, 2, 3, 4]
    .filter((o) => current + o >= 0 && current + o < COUNT_LINES.length)
    .map((o) => ({ text: `Line ${current + o}`, centre: CENTRES[o], opacity: OPACITY[o], cls: o === 0 ? 'sli main' : 'sli', webkit: true }));
  const sorted = (list) => list.slice().sort((a, b) => (a.text < b.text ? -1 : 1));

  async function stoppedAt(page, index) {
    const seconds = index < 0 ? 0 : 10 + 2 * index;
    await fixture.pos(seconds, false);
    await waitAnchor(page, seconds);
    await page.clock.runFor(20);
  }
  // A change of the stage size lays the slots out again without animation, in the first frame
  // after the browser's resize event, which comes with one of its own frames.
  async function rest(page) {
    for (const height of [601, 600]) {
      const seen = await page.evaluate(() => window.resizes);
      await page.setViewportSize({ width: 400, height });
      await until(() => page.evaluate((count) => window.resizes > count, seen), `the resize to ${height}`);
      await page.clock.runFor(20);
    }
  }
  const countResizes = () => {
    window.resizes = 0;
    window.addEventListener('resize', () => { window.resizes++; });
  };

  const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 }, pausedClock: true, hook: true, init: countResizes });
  t.after(() => page.context().close());
  await waitOverlay(page, null);
  // The transitions' timeline stands still as well, so that they are read however long after their
  // start the test comes to it.
  await (await page.context().newCDPSession(page)).send('Animation.setPlaybackRate', { playbackRate: 0 });

  await t.test('at rest: six slots at their centres and opacities; before the first line three upcoming lines', async () => {
    for (const index of [-1, 0, 3, 28, 29]) {
      await stoppedAt(page, index);
      await rest(page);
      const got = (await slots(page)).map((s) => ({ ...s, centre: Math.round(s.centre * 1000) / 1000 }));
      assert.deepEqual(sorted(got), sorted(expectAt(index)), `current line ${index}`);
      assert.deepEqual(await transitions(page), []);
    }
  });

  await t.test('one line on: every kept line slides, the current one fades out and shrinks, the next grows', async () => {
    await stoppedAt(page, 3);
    await rest(page);
    await stoppedAt(page, 4);
    const moving = await transitions(page);
    for (const m of moving) {
      assert.equal(m.duration, 350);
      assert.equal(m.easing, 'cubic-bezier(0.215, 0.61, 0.355, 1)');
    }
    const of = (prop, on = 'slot') => moving.filter((m) => m.prop === prop && m.on === on).map((m) => m.text).sort();
    assert.deepEqual(of('transform'), ['Line 3', 'Line 4', 'Line 5', 'Line 6', 'Line 7']);
    assert.deepEqual(of('opacity'), ['Line 3', 'Line 4', 'Line 7']);
    // The change of size: each text is laid out at its new size and scaled from the old one.
    assert.deepEqual(of('transform', 'text'), ['Line 3', 'Line 4']);
    const scaleOf = (text) => moving.find((m) => m.on === 'text' && m.text === text).scale;
    near(scaleOf('Line 3'), 72 / 39.6, 'the leaving line from the main size', 1e-4);
    near(scaleOf('Line 4'), 39.6 / 72, 'the new current line from the upcoming size', 1e-4);
    assert.deepEqual(sorted(await slots(page)).filter((s) => s.text !== 'Line 2'), sorted(expectAt(4)));
    await page.clock.runFor(410);
    assert.deepEqual(sorted(await slots(page)).map((s) => s.text), expectAt(4).map((s) => s.text).sort());
  });

  await t.test('a seek: lines already shown slide, lines that enter fade in without sliding, lines that leave fade out', async () => {
    await stoppedAt(page, 4);
    await rest(page);
    await stoppedAt(page, 6);
    const moving = await transitions(page);
    const of = (prop, on = 'slot') => moving.filter((m) => m.prop === prop && m.on === on).map((m) => m.text).sort();
    // Lines 3 to 8 stand at 4; at 6 lines 5 to 10 are wanted: 9 fades in at its place, 10 enters unseen.
    assert.deepEqual(of('transform'), ['Line 5', 'Line 6', 'Line 7', 'Line 8']);
    assert.deepEqual(of('opacity'), ['Line 4', 'Line 5', 'Line 6', 'Line 8', 'Line 9']);
    assert.deepEqual(of('transform', 'text'), ['Line 6']);
    await page.clock.runFor(410);
    assert.deepEqual(sorted(await slots(page)), sorted(expectAt(6)));
  });

  await t.test('while a line change moves, no frame lays the page out; the script reads layout only for the fit', async () => {
    await fixture.pos(16, false);
    const live = await openPage(browser, fixture, { viewport: { width: 400, height: 600 }, hook: true });
    t.after(() => live.context().close());
    await waitAnchor(live, 16);
    const standing = (first, last) => live.evaluate(([a, b]) => {
      const texts = Array.prototype.map.call(document.querySelectorAll('#scroll .sl'), (sl) => sl.textContent);
      return document.getAnimations().length === 0 && texts.length === 6 && texts.indexOf(a) >= 0 && texts.indexOf(b) >= 0;
    }, [first, last]);
    // One change after another, each traced on its own, until three frames have been seen while
    // one moved: the first change has them unless the machine lets the browser draw only a few
    // frames in those 350 ms.
    const moving = [];
    for (let line = 4; line < 12 && moving.length < 3; line++) {
      await until(() => standing(`Line ${line - 2}`, `Line ${line + 3}`), `the slots at line ${line - 1}`);
      await browser.startTracing(live, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
      await fixture.pos(10 + 2 * line, false);
      // Until the line that left is gone, 410 ms after the change, and two frames more.
      await until(() => standing(`Line ${line - 1}`, `Line ${line + 4}`), `the slots at line ${line}`);
      await live.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const frames = frameStats(JSON.parse(await browser.stopTracing()));
      const reading = frames.filter((f) => f.forced > 0);
      assert.equal(reading.length, 1, `one frame reads layout: ${JSON.stringify(reading)}`);
      // Each "Line N" fits at the main size: one measure.
      assert.equal(reading[0].forced, 1);
      moving.push(...frames.filter((f) => f.at > reading[0].at && f.at <= reading[0].at + 350));
    }
    assert.ok(moving.length >= 3, `frames traced during the changes: ${moving.length}`);
    assert.deepEqual(moving.filter((f) => f.layouts > 0), []);
  });
});

test('Teleprompter', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);

  const offsetOf = (page) => page.evaluate(() => {
    const c = document.getElementById('teleContent');
    const m = /translate3d\(0px, (-?[\d.]+)px, 0px\)/.exec(c.style.transform);
    return { offset: m ? 0 - parseFloat(m[1]) || 0 : null, content: c.getBoundingClientRect().height,
      viewport: document.getElementById('tele').clientHeight, rows: c.children.length,
      webkit: c.style.webkitTransform === c.style.transform };
  });
  await t.test('the offset is in proportion to the time from the first to the last timed line', async () => {
    const rows = COUNT_LINES.map((l) => l[1]);
    rows.splice(3, 0, '');
    await fixture.song(songFile(makeSong({ lines: COUNT_LINES, rows, opts: { style: 2 } })));
    const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 } });
    await waitOverlay(page, null);
    await until(() => page.evaluate(() => document.querySelectorAll('#teleContent .tr').length === 31), 'the rows');
    const blank = await page.evaluate(() => document.querySelectorAll('#teleContent .tr')[3].getBoundingClientRect().height);
    near(blank, 72 * 1.4, 'a blank row is one row high', 0.02);
    for (const [seconds, fraction] of [[0, 0], [10, 0], [39, 29 / 58], [52.5, 42.5 / 58], [68, 1], [200, 1]]) {
      await fixture.pos(seconds, false);
      const got = await until(async () => {
        const o = await offsetOf(page);
        const wanted = Math.round(fraction * (o.content - o.viewport) * 100) / 100;
        return Math.abs(o.offset - wanted) < 0.006 && o;
      }, `the offset at ${seconds} s`);
      assert.equal(got.viewport, 500);
      assert.equal(got.webkit, true);
      assert.ok(got.content > got.viewport);
    }
    await page.context().close();
  });

  await t.test('while it scrolls, no frame reads layout, even with the page changed between frames', async () => {
    await fixture.song(songFile(makeSong({ lines: COUNT_LINES, opts: { style: 2 } })));
    await fixture.pos(20, true);
    const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 } });
    await waitOverlay(page, null);
    await until(() => page.evaluate(() => document.querySelectorAll('#teleContent .tr').length === 30), 'the rows');
    // A held Sync button rewrites the panel's value every 70 ms, from a timer between frames.
    await page.click('#gear');
    await page.hover('#syncPlus');
    await page.mouse.down();
    await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    await page.evaluate(() => new Promise((resolve) => {
      let count = 0;
      const step = () => (++count === 40 ? resolve() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }));
    const frames = frameStats(JSON.parse(await browser.stopTracing()));
    await page.mouse.up();
    assert.notEqual(await page.evaluate(() => document.getElementById('syncVal').textContent), '0 ms');
    assert.ok(frames.length >= 40, `frames traced: ${frames.length}`);
    assert.deepEqual(frames.filter((f) => f.forced > 0), []);
    await page.context().close();
  });

  await t.test('still at the top when the rows fit, when the span is empty, or without timed lines', async () => {
    const cases = [
      { what: 'rows that fit', song: makeSong({ lines: [[0, 'One'], [50, 'Two']], opts: { style: 2 } }), rows: 2 },
      { what: 'first and last at one time', song: makeSong({ lines: COUNT_LINES.map(([, s]) => [30, s]), opts: { style: 2 } }), rows: 30 },
      { what: 'no timed lines', song: makeSong({ lines: [], rows: [], opts: { style: 2 } }), rows: 0 }
    ];
    for (const { what, song, rows } of cases) {
      await fixture.song(songFile(song));
      await fixture.pos(0, false);
      const page = await openPage(browser, fixture, { viewport: { width: 400, height: 600 }, hook: true });
      await waitOverlay(page, null);
      for (const seconds of [0, 30, 49, 100]) {
        await fixture.pos(seconds, false);
        await waitAnchor(page, seconds);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const got = await offsetOf(page);
        assert.equal(got.offset, 0, `${what} at ${seconds} s`);
        assert.equal(got.rows, rows, what);
      }
      await page.context().close();
    }
  });
});

test('the clock shows the device\'s time in 12-hour form', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(makeSong({ lines: [[0, 'Tick']], opts: { clock: true } })));
  for (const [hours, minutes, text] of [[0, 5, '12:05 am'], [12, 0, '12:00 pm'], [13, 7, '01:07 pm'], [11, 59, '11:59 am'], [23, 59, '11:59 pm']]) {
    const context = await browser.newContext({ timezoneId: 'UTC' });
    const page = await context.newPage();
    await page.clock.setFixedTime(new Date(Date.UTC(2026, 5, 1, hours, minutes, 30)));
    await page.goto(fixture.url);
    await waitText(page, 'clock', text);
    const box = await page.evaluate(() => {
      const c = document.getElementById('clock');
      const range = document.createRange();
      range.selectNodeContents(c);
      return { display: getComputedStyle(c).display, width: range.getBoundingClientRect().width, size: parseFloat(getComputedStyle(c).fontSize) };
    });
    assert.equal(box.display, 'flex');
    assert.ok(box.width <= 72 && box.size <= 60, `the clock text fits its 72 px: ${JSON.stringify(box)}`);
    await context.close();
  }
});
