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
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const dist = path.join(root, 'web', 'dist');
const ravostBin = process.env.RAVOST || path.join(root, 'build', 'ravost', 'shell', 'ravost');
const kintabBin = process.env.KINTAB || path.join(root, 'build', 'kintab', 'kintab');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('chromium not found on PATH: install it (scripts/setup.sh --web) or set CHROMIUM');
}

let server, origin, browser;
const foreign = [];  // requests that left the origin

before(async () => {
  server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), '--port', '0', '--quiet', '--dir', dist],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
  origin = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve(`http://127.0.0.1:${m[1]}`);
    });
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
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

// A key file (as `ravost --keys` reads it) as Playwright key presses: characters as
// themselves, a line end as Enter, the named keys of the file.
function keyPresses(text) {
  const names = { Enter: 'Enter', Esc: 'Escape', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp',
                  Down: 'ArrowDown', Backspace: 'Backspace', Tab: 'Tab' };
  const presses = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\n') { presses.push('Enter'); continue; }
    if (c === '<') {
      const end = text.indexOf('>', i);
      const name = text.slice(i + 1, end);
      i = end;
      const mod = /^(Ctrl|Alt)-([A-Z])$/i.exec(name);
      if (mod) presses.push(`${mod[1] === 'Ctrl' ? 'Control' : 'Alt'}+Key${mod[2].toUpperCase()}`);
      else if (names[name]) presses.push(names[name]);
      else throw new Error(`key <${name}> not known to this test`);
      continue;
    }
    presses.push(c);
  }
  return presses;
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
  const keys = fs.readFileSync(path.join(__dirname, 'water-session.keys'), 'utf8');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ravost-web-'));
  const png = path.join(dir, 'headless.png');
  try {
    execFileSync(ravostBin, ['--keys', path.join(__dirname, 'water-session.keys'), '--screenshot', png], { cwd: dir });
  } catch (e) {
    assert.equal(e.status, 3, 'the headless run ends waiting for a key');
  }
  const page = await newPage();
  await page.goto(`${origin}/index.html`);
  await idle(page);
  await page.click('#screen');
  await typeKeys(page, keys);
  const result = await page.evaluate(async (dataUrl) => {
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    const ref = document.createElement('canvas');
    ref.width = image.width;
    ref.height = image.height;
    const refContext = ref.getContext('2d');
    refContext.drawImage(image, 0, 0);
    const expected = refContext.getImageData(0, 0, ref.width, ref.height).data;
    let differing = 0, first = -1;
    if (shown.length === expected.length) {
      for (let i = 0; i < shown.length; i += 4) {
        if (shown[i] !== expected[i] || shown[i + 1] !== expected[i + 1] || shown[i + 2] !== expected[i + 2]) {
          if (first < 0) first = i / 4;
          differing++;
        }
      }
    }
    return { size: [canvas.width, canvas.height], refSize: [ref.width, ref.height], differing, first };
  }, 'data:image/png;base64,' + fs.readFileSync(png).toString('base64'));
  assert.deepEqual(result.size, result.refSize);
  assert.deepEqual(result.size, [640, 480]);
  assert.equal(result.differing, 0, `pixels differ, the first at x ${result.first % 640}, y ${Math.floor(result.first / 640)}`);
  assert.deepEqual(page.problems, []);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.context().close();
});

test('a table file the program writes is offered as a download, the same bytes as the headless run\'s', async () => {
  // Tabulate material 1, then Ctrl+Q and Enter: He-4.tab in the current folder.
  const keys = fs.readFileSync(path.join(__dirname, 'water-session.keys'), 'utf8') + '<Right><Right><Right><Right>\n1\n<Ctrl-Q>\n';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ravost-web-'));
  fs.writeFileSync(path.join(dir, 'tab.keys'), keys);
  try {
    execFileSync(ravostBin, ['--keys', 'tab.keys'], { cwd: dir, stdio: 'ignore' });
  } catch (e) {
    assert.equal(e.status, 3, 'the headless run ends waiting for a key');
  }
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
  const keys = fs.readFileSync(path.join(__dirname, 'water-session.keys'), 'utf8') +
               '<Right><Right><Right><Right>\n1\n<Ctrl-Q>no/such/folder.tab\n';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ravost-web-'));
  fs.writeFileSync(path.join(dir, 'bad.keys'), keys);
  try {
    execFileSync(ravostBin, ['--keys', 'bad.keys', '--sound-log', 'tones.txt'], { cwd: dir, stdio: 'ignore' });
  } catch (e) {
    assert.equal(e.status, 3, 'the headless run ends waiting for a key');
  }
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

function hashOf(state) {
  const p = new URLSearchParams();
  for (const [k, v] of Object.entries(state)) {
    if (Array.isArray(v)) for (const x of v) p.append(k, x); else p.set(k, v);
  }
  return '#' + p.toString();
}

const SHARED = {
  ion: '12C', material: 'mylar', energies: '10MeV/u, 100MeV/u', omega: '250', model: 'fit',
  layer: ['mylar 2um', 'isobutane 50mbar 6cm', 'Si 300um'],
  loss: '30MeV', 'loss-in': '3',
  reaction: '12C(d,p)13C', beam: '15MeV', excitation: '3.089MeV', angles: '0:60:10',
  target: 'C 1mg/cm2', detectors: 'Si 300um',
};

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

// The numbers agree to the last bits a different instruction set may change: the browser's
// WebAssembly has no fused multiply-add, which the native build uses where the machine has it.
function assertSameNumbers(got, expected, where) {
  if (typeof expected === 'number' && typeof got === 'number') {
    const scale = Math.max(Math.abs(expected), Number.MIN_VALUE);
    assert.ok(Math.abs(got - expected) <= 1e-12 * scale, `${where}: ${got} against ${expected}`);
  } else if (expected && typeof expected === 'object') {
    assert.equal(typeof got, 'object', where);
    assert.deepEqual(Object.keys(got ?? {}), Object.keys(expected), `${where}: the fields`);
    for (const k of Object.keys(expected)) assertSameNumbers(got[k], expected[k], `${where}.${k}`);
  } else {
    assert.equal(got, expected, where);
  }
}

test('the calculator\'s results equal the command line\'s JSON', async () => {
  const page = await newPage();
  await openCalculator(page, SHARED);
  const cases = [
    ['range', ravostBin, ['range', '12C', 'mylar', '10MeV/u', '100MeV/u', '--omega', '250', '--model', 'fit', '--format', 'json']],
    ['stack', ravostBin, ['stack', '12C', '10MeV/u', '100MeV/u', '--layer', 'mylar 2um', '--layer', 'isobutane 50mbar 6cm',
                          '--layer', 'Si 300um', '--omega', '250', '--model', 'fit', '--format', 'json']],
    ['incident-loss', ravostBin, ['incident', '12C', '--layer', 'mylar 2um', '--layer', 'isobutane 50mbar 6cm',
                                  '--layer', 'Si 300um', '--loss', '30MeV', '--in', '3', '--omega', '250', '--model', 'fit',
                                  '--format', 'json']],
    ['reaction', kintabBin, ['reaction', '12C(d,p)13C', '--energy', '15MeV', '--excitation', '3.089MeV', '--angles', '0:60:10',
                             '--target-layer', 'C 1mg/cm2', '--detector', 'Si 300um', '--model', 'fit', '--format', 'json']],
  ];
  for (const [name, bin, args] of cases) {
    const shown = await page.locator(`section[data-name="${name}"] .command`).textContent();
    assert.ok(shown.includes(args[0]) && shown.endsWith('--format json'), `${name}: the command shown: ${shown}`);
    const expected = JSON.parse(execFileSync(bin, args, { encoding: 'utf8' }));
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
