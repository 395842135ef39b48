'use strict';
// Frame cost of the page in each style, from Chromium's own trace: script time per animation
// frame and layouts per frame, at a phone and a tablet size, unthrottled and with the CPU slowed
// down four times (a mid-range phone). Reports figures, never judges them.
//
//   node frame-bench.js            10 s traced per case, every case
//   node frame-bench.js --short    2 s per case at the phone size, for a quick look
//
// Needs CANTABEL_REMOTE_FIXTURE, as the tests do.

const { Fixture, launchBrowser, lrcFile, openPage, waitOverlay, frameStats, sleep } = require('./support');

const SHORT = process.argv.includes('--short');
const TRACE_MS = SHORT ? 2000 : 10000;
const SIZES = SHORT ? [[390, 844]] : [[390, 844], [1024, 768]];
const STYLES = [['Single Line', 0], ['Scrolling', 1], ['Teleprompter', 2]];
const RATES = [1, 4];
// The playhead starts so that the traced stretch holds the longest line's change.
const START_SECONDS = SHORT ? 36 : 30;

// 300 lines, one a second, mostly three to nine words; every 25th is long, and every other one of
// those needs the smallest size in Single Line on a phone.
const WORDS = ['river', 'lantern', 'morning', 'quiet', 'window', 'harbour', 'ember', 'meadow'];
const LINES = Array.from({ length: 300 }, (_, i) => {
  const count = i % 50 === 12 ? 60 : i % 50 === 37 ? 200 : 3 + (i % 7);
  return [i, Array.from({ length: count }, (_, j) => WORDS[(i + j * 3) % WORDS.length]).join(' ')];
});

const quantile = (values, q) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
};

async function traceCase(browser, fixture, { width, height, rate }) {
  await fixture.pos(START_SECONDS, true);
  const page = await openPage(browser, fixture, { viewport: { width, height } });
  await waitOverlay(page, null);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  // Past the first build, so that the trace shows the steady state with its line changes.
  await sleep(500);
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  await sleep(TRACE_MS);
  const frames = frameStats(JSON.parse(await browser.stopTracing()));
  await page.context().close();
  return frames;
}

function row(name, width, height, rate, frames) {
  const script = frames.map((f) => f.scriptMs);
  const limit = rate === 1 ? 2 : 8;
  const over = script.filter((ms) => ms > limit).length;
  return {
    style: name, size: `${width} x ${height}`, cpu: rate === 1 ? '1x' : `${rate}x`,
    frames: frames.length,
    medianMs: quantile(script, 0.5).toFixed(2), p99Ms: quantile(script, 0.99).toFixed(2),
    over: `${over} (${(100 * over / Math.max(1, frames.length)).toFixed(1)} %) > ${limit} ms`,
    mostLayouts: Math.max(0, ...frames.map((f) => f.layouts)),
    mostForced: Math.max(0, ...frames.map((f) => f.forced))
  };
}

async function main() {
  const fixture = await Fixture.start();
  const browser = await launchBrowser();
  const lrc = lrcFile(LINES);
  const rows = [];
  try {
    for (const rate of RATES) {
      for (const [width, height] of SIZES) {
        for (const [name, style] of STYLES) {
          await fixture.lrc(lrc, style, 0, 0);
          const frames = await traceCase(browser, fixture, { width, height, rate });
          rows.push(row(name, width, height, rate, frames));
        }
      }
    }
  } finally {
    await browser.close();
    await fixture.quit();
  }
  console.log('| style | size | CPU | frames | script per frame, median / p99 | frames over the limit | most layouts in one frame (forced by script) |');
  console.log('|---|---|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.style} | ${r.size} | ${r.cpu} | ${r.frames} | ${r.medianMs} / ${r.p99Ms} ms | ${r.over} | ${r.mostLayouts} (${r.mostForced}) |`);
  }
}

main().catch((error) => { console.error(error); process.exitCode = 1; });
