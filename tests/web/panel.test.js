'use strict';
// The options panel: opening, closing, the choices and hold-to-repeat.

const test = require('node:test');
const assert = require('node:assert/strict');
const { serverAndBrowser, makeSong, songFile, pauseClock, openPage, waitOverlay, waitAnchor, textOf } = require('./support');

const panelShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('panel')).display);

test('options panel', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);
  await fixture.song(songFile(makeSong({ lines: [[0, 'Hello there'], [3, 'and goodbye']] })));
  await fixture.pos(1, false);

  const page = await openPage(browser, fixture, { viewport: { width: 390, height: 844 }, pausedClock: true, hook: true });
  await waitOverlay(page, null);
  t.after(() => page.context().close());

  await t.test('the gear opens it; "Done", the backdrop and Escape close it; a tap on the card does not', async () => {
    const closers = [
      ['"Done"', () => page.click('#panelClose'), 'none'],
      ['the backdrop', () => page.mouse.click(5, 830), 'none'],
      ['Escape', () => page.keyboard.press('Escape'), 'none'],
      ['the card', async () => { const b = await page.locator('#card').boundingBox(); await page.mouse.click(b.x + 6, b.y + 6); }, 'flex'],
      ['the hint', () => page.click('#card .hint'), 'flex']
    ];
    for (const [what, close, after] of closers) {
      assert.equal(await panelShown(page), 'none');
      await page.click('#gear');
      assert.equal(await panelShown(page), 'flex');
      await close();
      assert.equal(await panelShown(page), after, what);
      if (after !== 'none') await page.keyboard.press('Escape');
    }
  });

  await t.test('style buttons show their style; toggles switch with aria-pressed and keep their classes', async () => {
    await page.click('#gear');
    const state = () => page.evaluate(() => {
      const shown = (id) => document.getElementById(id).style.display;
      const button = (el) => [el.className, el.getAttribute('aria-pressed')];
      return {
        containers: [shown('single'), shown('scroll'), shown('tele')],
        style: Array.prototype.map.call(document.querySelectorAll('#styleSeg button'), button),
        prop: button(document.getElementById('propBtn')),
        clock: [button(document.getElementById('clockBtn')), getComputedStyle(document.getElementById('clock')).display],
        main: parseFloat(document.getElementById('main').style.fontSize)
      };
    });
    const before = await state();
    assert.deepEqual(before.style, [['on', 'true'], ['', 'false'], ['', 'false']]);
    for (const [style, containers] of [[1, ['none', 'block', 'none']], [2, ['none', 'none', 'block']], [0, ['block', 'none', 'none']]]) {
      await page.click(`#styleSeg [data-style="${style}"]`);
      const got = await state();
      assert.deepEqual(got.containers, containers);
      assert.deepEqual(got.style, [0, 1, 2].map((s) => (s === style ? ['on', 'true'] : ['', 'false'])));
    }
    assert.deepEqual([before.prop, before.clock], [['tog', 'false'], [['tog', 'false'], 'none']]);
    await page.click('#propBtn');
    await page.click('#clockBtn');
    await page.clock.runFor(50);
    const toggled = await state();
    assert.deepEqual([toggled.prop, toggled.clock], [['tog on', 'true'], [['tog on', 'true'], 'flex']]);
    // 390 x 844 proportional: 91.2 x sqrt(390 x 844 / 820800).
    assert.ok(Math.abs(toggled.main - 91.2 * Math.sqrt(390 * 844 / 820800)) < 0.01, String(toggled.main));
    await page.click('#propBtn');
    await page.click('#clockBtn');
    await page.click('#panelClose');
  });

  await t.test('holding a Sync button repeats after 400 ms, every 70 ms, until released or left', async () => {
    await page.click('#gear');
    const cases = [
      { button: 'syncPlus', hold: 0, shown: '+10 ms' },
      { button: 'syncPlus', hold: 469, shown: '+10 ms' },
      { button: 'syncPlus', hold: 470, shown: '+20 ms' },
      { button: 'syncPlus', hold: 1000, shown: '+90 ms' },
      { button: 'syncMinus', hold: 1000, shown: '-90 ms' },
      { button: 'syncMinus', hold: 8000, shown: '-1000 ms' },
      { button: 'syncPlus', hold: 540, leave: true, shown: '+30 ms' }
    ];
    for (const [i, { button, hold, leave, shown }] of cases.entries()) {
      // A position now and then keeps the silence watchdog quiet while the page's clock jumps ahead.
      await fixture.pos(i + 0.5, false);
      await waitAnchor(page, i + 0.5);
      await page.click('#syncReset');
      assert.equal(await textOf(page, 'syncVal'), '0 ms');
      const box = await page.locator('#' + button).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.clock.runFor(hold);
      if (leave) {
        await page.mouse.move(box.x + box.width / 2, box.y - 40);
        await page.clock.runFor(1000);
      }
      await page.mouse.up();
      await page.clock.runFor(200);
      assert.equal(await textOf(page, 'syncVal'), shown, `${button} held ${hold} ms${leave ? ', then left' : ''}`);
      assert.equal(await page.evaluate(() => localStorage.getItem('cantabel.remote.syncMs')), shown.replace(/[+ ms]/g, ''));
    }
  });

  await t.test('a touch hold repeats the same way, and a tap makes one step, not a second by mouse', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
    await pauseClock(context);
    const touchPage = await context.newPage();
    await touchPage.addInitScript(() => { window.cantabelTestHook = {}; });
    await touchPage.goto(fixture.url);
    await waitOverlay(touchPage, null);
    await touchPage.tap('#gear');
    const cdp = await context.newCDPSession(touchPage);
    const box = await touchPage.locator('#syncPlus').boundingBox();
    const point = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
    for (const [hold, shown] of [[0, '+10 ms'], [1000, '+100 ms']]) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
      await touchPage.clock.runFor(hold);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await touchPage.clock.runFor(200);
      assert.equal(await textOf(touchPage, 'syncVal'), shown, `touch held ${hold} ms`);
    }
    await context.close();
  });
});
