// What the browser tests share: the pages' server, the browsers on this machine, the
// command-line programs the pages must match, the key files, the screen's comparison
// with a headless run and the numbers' comparison with the command line's JSON.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const dist = path.join(root, 'web', 'dist');
const ravostBin = process.env.RAVOST || path.join(root, 'build', 'ravost', 'shell', 'ravost');
const kintabBin = process.env.KINTAB || path.join(root, 'build', 'kintab', 'kintab');
const waterSession = path.join(__dirname, 'water-session.keys');

// A browser found by its environment variable or on PATH.
function findBrowser(variable, names, install) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error(`${names[0]} not found on PATH: install it (${install}) or set ${variable}`);
}

// web/serve.py on a free port; resolves to {origin, server}.
async function startServer() {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), '--port', '0', '--quiet', '--dir', dist],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const origin = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve(`http://127.0.0.1:${m[1]}`);
    });
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  return { origin, server };
}

// A key file (as `ravost --keys` reads it) as a list of keys: {char} for a character,
// {key} for a named key (Enter for a line end), {modifier, letter} for Ctrl or Alt with a
// letter.
function parseKeys(text) {
  const named = ['Enter', 'Esc', 'Left', 'Right', 'Up', 'Down', 'Backspace', 'Tab'];
  const keys = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\n') { keys.push({ key: 'Enter' }); continue; }
    if (c === '<') {
      const end = text.indexOf('>', i);
      const name = text.slice(i + 1, end);
      i = end;
      const mod = /^(Ctrl|Alt)-([A-Z])$/i.exec(name);
      if (mod) keys.push({ modifier: mod[1] === 'Ctrl' ? 'Control' : 'Alt', letter: mod[2].toLowerCase() });
      else if (named.includes(name)) keys.push({ key: name });
      else throw new Error(`key <${name}> not known to these tests`);
      continue;
    }
    keys.push({ char: c });
  }
  return keys;
}

// Runs `ravost --keys FILE ARGS...` in a new folder, which it returns; the keys end while
// the program waits (exit status 3).
function headlessRun(keysText, ...args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ravost-web-'));
  fs.writeFileSync(path.join(dir, 'session.keys'), keysText);
  try {
    execFileSync(ravostBin, ['--keys', 'session.keys', ...args], { cwd: dir, stdio: 'ignore' });
  } catch (e) {
    assert.equal(e.status, 3, 'the headless run ends waiting for a key');
  }
  return dir;
}

// The headless run's screenshot after `keysText`, as a data: URL of the PNG.
function headlessScreen(keysText) {
  const dir = headlessRun(keysText, '--screenshot', 'screen.png');
  const png = fs.readFileSync(path.join(dir, 'screen.png'));
  fs.rmSync(dir, { recursive: true, force: true });
  return 'data:image/png;base64,' + png.toString('base64');
}

// In the page: compares the program's canvas with the PNG at `dataUrl`, pixel for pixel.
// (Run in the browser: by Playwright's evaluate, or as the text of an expression.)
async function compareScreen(dataUrl) {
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
}

function assertSameScreen(result) {
  assert.deepEqual(result.size, result.refSize);
  assert.deepEqual(result.size, [640, 480]);
  assert.equal(result.differing, 0, `pixels differ, the first at x ${result.first % 640}, y ${Math.floor(result.first / 640)}`);
}

// The calculator's inputs as the address's '#' part.
function hashOf(state) {
  const p = new URLSearchParams();
  for (const [k, v] of Object.entries(state)) {
    if (Array.isArray(v)) for (const x of v) p.append(k, x); else p.set(k, v);
  }
  return '#' + p.toString();
}

// A calculation with every kind of answer, and the command lines that give its answers.
const SHARED = {
  ion: '12C', material: 'mylar', energies: '10MeV/u, 100MeV/u', omega: '250', model: 'fit',
  layer: ['mylar 2um', 'isobutane 50mbar 6cm', 'Si 300um'],
  loss: '30MeV', 'loss-in': '3',
  reaction: '12C(d,p)13C', beam: '15MeV', excitation: '3.089MeV', angles: '0:60:10',
  target: 'C 1mg/cm2', detectors: 'Si 300um',
};
const SHARED_LAYERS = ['--layer', 'mylar 2um', '--layer', 'isobutane 50mbar 6cm', '--layer', 'Si 300um'];
const SHARED_COMMANDS = [
  ['range', ravostBin, ['range', '12C', 'mylar', '10MeV/u', '100MeV/u', '--omega', '250', '--model', 'fit', '--format', 'json']],
  ['stack', ravostBin, ['stack', '12C', '10MeV/u', '100MeV/u', ...SHARED_LAYERS, '--omega', '250', '--model', 'fit',
                        '--format', 'json']],
  ['incident-loss', ravostBin, ['incident', '12C', ...SHARED_LAYERS, '--loss', '30MeV', '--in', '3', '--omega', '250',
                                '--model', 'fit', '--format', 'json']],
  ['reaction', kintabBin, ['reaction', '12C(d,p)13C', '--energy', '15MeV', '--excitation', '3.089MeV', '--angles', '0:60:10',
                           '--target-layer', 'C 1mg/cm2', '--detector', 'Si 300um', '--model', 'fit', '--format', 'json']],
];

function commandJson(bin, args) {
  return JSON.parse(execFileSync(bin, args, { encoding: 'utf8' }));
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

module.exports = {
  root, dist, ravostBin, kintabBin, waterSession, findBrowser, startServer, parseKeys, headlessRun,
  headlessScreen, compareScreen, assertSameScreen, hashOf, SHARED, SHARED_COMMANDS, commandJson,
  assertSameNumbers,
};
