// Browser tests of the two pages in headless Chromium (Debian's, driven by playwright-core;
// nothing is downloaded): the interactive program's screen against the headless run of
// the same keys, the calculator's numbers against the command-line programs' JSON, a CSV
// download, a shared link, and no request leaving the page's origin.
//
// Run by scripts/web.sh test (after the build). Needs web/dist/, the native programs in
// build/ and chromium on PATH (or CHROMIUM=/path/to/chromium).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const {
  ravostBin, waterSession, findBrowser, startServer, parseKeys, headlessRun, headlessScreen, compareScreen,
  assertSameScreen, hashOf, SHARED, SHARED_COMMANDS, commandJson, assertSameNumbers,
} = require('./helpers');

let server, origin, browser;
const foreign = [];  // requests that left the origin

before(async () => {
  ({ origin, server } = await startServer());
  browser = await chromium.launch({
    executablePath: findBrowser('CHROMIUM', ['chromium', 'chromium-browser'], 'scripts/setup.sh --web'),
    // Whatever the browser itself would still ask of another host goes to a proxy on this
    // machine that is not there (the loopback address, where the pages are, bypasses it).
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--proxy-server=127.0.0.1:9'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  assert.deepEqual(foreign, [], 'requests left the page\'s origin');
});

async function newPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 }, acceptDownloads: true, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) foreign.push(url);
  });
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon/.test(m.location().url)) problems.push(m.text()); });
  page.problems = problems;
  return page;
}

// ---- the interactive program ----------------------------------------------------------

// A key file as Playwright's key presses.
function keyPresses(text) {
  const names = { Enter: 'Enter', Esc: 'Escape', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp',
                  Down: 'ArrowDown', Backspace: 'Backspace', Tab: 'Tab' };
  return parseKeys(text).map((k) => (k.char !== undefined ? k.char
    : k.key ? names[k.key] : `${k.modifier}+Key${k.letter.toUpperCase()}`));
}

// Waits until the program waits for a key with nothing left to take.
async function idle(page) {
  await page.waitForFunction(() => document.getElementById('screen').dataset.idle === '1', null, { timeout: 20000 });
}

async function typeKeys(page, text) {
  for (const key of keyPresses(text)) await page.keyboard.press(key);
  await idle(page);
}

test('the interactive program after the water session shows the headless run\'s screen, pixel for pixel', async () => {
  const keys = fs.readFileSync(waterSession, 'utf8');
  const page = await newPage();
  await page.goto(`${origin}/index.html`);
  await idle(page);
  await page.click('#screen');
  await typeKeys(page, keys);
  assertSameScreen(await page.evaluate(compareScreen, headlessScreen(keys)));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a table file the program writes is offered as a download, the same bytes as the headless run\'s', async () => {
  // Tabulate material 1, then Ctrl+Q and Enter: He-4.tab in the current folder.
  const keys = fs.readFileSync(waterSession, 'utf8') + '<Right><Right><Right><Right>\n1\n<Ctrl-Q>\n';
  const dir = headlessRun(keys);
  const expected = fs.readFileSync(path.join(dir, 'He-4.tab'));
  fs.rmSync(dir, { recursive: true, force: true });

  const page = await newPage();
  await page.goto(`${origin}/index.html`);
  await idle(page);
  await page.click('#screen');
  await typeKeys(page, keys);
  const link = page.locator('#file-list a', { hasText: 'He-4.tab' });
  await link.waitFor();
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.equal(download.suggestedFilename(), 'He-4.tab');
  const got = fs.readFileSync(await download.path());
  assert.match(got.toString('latin1'), /^ He-4 in 2-H;1-O;Solid\r\n/);
  assert.ok(got.equals(expected), 'the same bytes as the headless run\'s He-4.tab');
  await page.context().close();
});

test('the speaker plays the headless run\'s tones: clicks and the one-second error tone', async () => {
  // A table file name in a folder that does not exist: "Error file-name !!!" and a tone.
  const keys = fs.readFileSync(waterSession, 'utf8') + '<Right><Right><Right><Right>\n1\n<Ctrl-Q>no/such/folder.tab\n';
  const dir = headlessRun(keys, '--sound-log', 'tones.txt');
  const tones = fs.readFileSync(path.join(dir, 'tones.txt'), 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
  fs.rmSync(dir, { recursive: true, force: true });
  assert.ok(tones.some(([hz, ms]) => ms === 1000), 'the headless run has the one-second tone');

  const page = await newPage();
  await page.goto(`${origin}/index.html`);
  await idle(page);
  await page.click('#screen');
  const started = Date.now();
  await typeKeys(page, keys);
  assert.ok(Date.now() - started >= 1000, 'the error tone lasts its second in real time');
  const changes = (await page.locator('#screen').getAttribute('data-speaker')).split(' ').map(Number);
  // On, off, on, off...: the frequencies of the tones in order, as the headless run logs them.
  assert.deepEqual(changes.filter((hz, i) => i % 2 === 0), tones.map(([hz]) => hz));
  assert.ok(changes.filter((hz, i) => i % 2 === 1).every((hz) => hz === 0));
  await page.context().close();
});

// ---- the calculator ---------------------------------------------------------------------

async function openCalculator(page, state) {
  // A new document each time: a change of the address's '#' alone would not reload it.
  if (page.url().includes('/calculator.html')) await page.goto('about:blank');
  await page.goto(`${origin}/calculator.html${state ? hashOf(state) : ''}`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 30000 });
}

// The JSON a result section offers for download.
async function sectionJson(page, name) {
  const button = page.locator(`section[data-name="${name}"] button[data-download="json"]`);
  const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
  return JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
}

test('the calculator\'s results equal the command line\'s JSON', async () => {
  const page = await newPage();
  await openCalculator(page, SHARED);
  for (const [name, bin, args] of SHARED_COMMANDS) {
    const shown = await page.locator(`section[data-name="${name}"] .command`).textContent();
    assert.ok(shown.includes(args[0]) && shown.endsWith('--format json'), `${name}: the command shown: ${shown}`);
    const expected = commandJson(bin, args);
    const got = await sectionJson(page, name);
    assert.ok(expected.rows.length > 0, `${name}: rows`);
    assertSameNumbers(got, expected, name);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a CSV download parses: the provenance header, the columns and a row per energy', async () => {
  const page = await newPage();
  await openCalculator(page, SHARED);
  const button = page.locator('section[data-name="range"] button[data-download="csv"]');
  const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
  assert.equal(download.suggestedFilename(), 'range.csv');
  const lines = fs.readFileSync(await download.path(), 'utf8').trimEnd().split('\n');
  const header = lines.filter((l) => l.startsWith('#'));
  const body = lines.filter((l) => !l.startsWith('#'));
  assert.ok(header[0].startsWith('# ravost '), header[0]);
  assert.ok(header.some((l) => l === '# ion: C-12'));
  assert.deepEqual(body[0].split(','), ['E/A', 'E', 'R', 'R_um', 'S', 'REL']);
  assert.equal(body.length, 3);
  const rows = body.slice(1).map((l) => l.split(',').map(Number));
  assert.deepEqual(rows.map((r) => r[0]), [10, 100]);
  for (const r of rows) assert.ok(r.every((v) => Number.isFinite(v) && v > 0), `row ${r}`);
  // The same numbers as the command line's CSV.
  const native = execFileSync(ravostBin, ['range', '12C', 'mylar', '10MeV/u', '100MeV/u', '--format', 'csv'], { encoding: 'utf8' })
    .trimEnd().split('\n').filter((l) => !l.startsWith('#')).slice(1).map((l) => l.split(',').map(Number));
  assertSameNumbers(rows, native, 'csv');
  await page.context().close();
});

test('a shared link restores the inputs and the results', async () => {
  const page = await newPage();
  await openCalculator(page);
  await page.fill('#ion', '4He');
  await page.fill('#material', 'Si');
  await page.fill('#energies', '5MeV, 20MeV');
  // The stack edited row by row: the second default layer out, one added at the end.
  await page.click('#layers tbody tr:nth-child(2) button[data-act="remove"]');
  await page.click('#add-layer');
  await page.locator('#layers tbody tr:last-child input').fill('Al 10um');
  await page.fill('#residual', '2MeV');
  await page.click('#go');
  await page.waitForSelector('section[data-name="incident-residual"]');
  const link = page.url();
  const results = await page.locator('#results').innerText();
  assert.match(results, /He-4 in Si/);

  const other = await newPage();
  await other.goto(link);
  await other.waitForFunction(() => document.body.dataset.ready === '1');
  assert.equal(await other.inputValue('#ion'), '4He');
  assert.equal(await other.inputValue('#material'), 'Si');
  assert.equal(await other.inputValue('#residual'), '2MeV');
  const layers = await other.locator('#layers tbody input').evaluateAll((inputs) => inputs.map((i) => i.value));
  assert.deepEqual(layers, ['mylar 2um', 'Si 300um', 'Al 10um']);
  assert.equal(await other.locator('#results').innerText(), results);
  await page.context().close();
  await other.context().close();
});

test('a bad input gets the command line\'s message, naming it', async () => {
  const page = await newPage();
  await openCalculator(page, { ion: '12C', material: 'mylr', energies: '10MeV/u' });
  const error = await page.locator('#results .error').first().textContent();
  assert.match(error, /mylr/);
  assert.match(error, /mylar/);
  // The ion by Z and A: named by the library; a Z beyond its table refused, naming it.
  await openCalculator(page, { z: '6', a: '12', material: 'Si', energies: '10MeV/u' });
  assert.match(await page.locator('section[data-name="range"] .command').textContent(), /^\$ ravost range C-12 Si /);
  await openCalculator(page, { z: '200', a: '400', material: 'Si', energies: '10MeV/u' });
  assert.match(await page.locator('#results .error').first().textContent(), /Z = 200/);
  await page.context().close();
});
