'use strict';
// The three files as they are embedded and served: ES5, plain ASCII, nothing global.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');
const { serverAndBrowser, WEB_DIR, makeSong, songFile, openPage, waitOverlay } = require('./support');

const FILES = [
  { route: '/', name: 'index.html', type: 'text/html; charset=utf-8' },
  { route: '/remote.css', name: 'remote.css', type: 'text/css; charset=utf-8' },
  { route: '/remote.js', name: 'remote.js', type: 'application/javascript; charset=utf-8' }
];

test('remote.js parses as ES5 and is one immediately invoked function', () => {
  const source = fs.readFileSync(path.join(WEB_DIR, 'remote.js'), 'utf8');
  const program = acorn.parse(source, { ecmaVersion: 5, sourceType: 'script' });
  assert.equal(program.body.length, 1);
  const only = program.body[0];
  assert.equal(only.type, 'ExpressionStatement');
  assert.equal(only.expression.type, 'CallExpression');
  assert.equal(only.expression.callee.type, 'FunctionExpression');
});

test('the three files are plain ASCII', () => {
  for (const { name } of FILES) {
    const bytes = fs.readFileSync(path.join(WEB_DIR, name));
    const high = bytes.findIndex((b) => b > 0x7e || (b < 0x20 && b !== 0x0a && b !== 0x09));
    assert.equal(high, -1, `${name} has a byte outside printable ASCII at ${high}`);
  }
  assert.match(fs.readFileSync(path.join(WEB_DIR, 'index.html'), 'utf8'), /&minus;/);
});

test('served files', async (t) => {
  const { fixture, browser } = await serverAndBrowser(t);

  await t.test('each route serves the embedded file with its type and size', async () => {
    for (const file of FILES) {
      const response = await fetch(fixture.url.replace(/\/$/, file.route));
      const body = Buffer.from(await response.arrayBuffer());
      assert.equal(response.status, 200);
      assert.equal(response.headers.get('content-type'), file.type);
      assert.equal(Number(response.headers.get('content-length')), body.length);
      assert.ok(body.equals(fs.readFileSync(path.join(WEB_DIR, file.name))), `${file.name} differs`);
    }
  });

  await t.test('the page loads only its style sheet and script', async () => {
    const requested = [];
    const context = await browser.newContext();
    const page = await context.newPage();
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(fixture.url);
    await page.waitForLoadState('load');
    await context.close();
    assert.deepEqual(requested.filter((p) => p !== '/events' && p !== '/favicon.ico'),
      ['/', '/remote.css', '/remote.js']);
  });

  await t.test('after the page has run, the window has no new global names', async () => {
    await fixture.song(songFile(makeSong({ lines: [[0, 'A first line']] })));
    const globals = async (withScript) => {
      const context = await browser.newContext();
      const page = await context.newPage();
      if (!withScript) await page.route('**/remote.js', (route) => route.fulfill({ body: '', contentType: 'application/javascript' }));
      await page.goto(fixture.url);
      if (withScript) await waitOverlay(page, null);
      const names = await page.evaluate(() => Object.getOwnPropertyNames(window));
      await context.close();
      return names;
    };
    const before = new Set(await globals(false));
    const added = (await globals(true)).filter((n) => !before.has(n));
    assert.deepEqual(added, []);
  });
});
