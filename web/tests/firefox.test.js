// The two pages in headless Firefox (Debian's firefox-esr), driven through WebDriver BiDi,
// the browser's own remote protocol: Playwright drives Firefox only through a patched
// build of its own, which would have to be downloaded. The program's screen after the
// water session, Alt+M and a range table against the headless run's, and the calculator's
// JSON against the command line's.
//
// Run by scripts/web.sh test (node --experimental-websocket: Node.js 20 keeps its
// WebSocket behind that flag). Needs firefox-esr on PATH (or FIREFOX=/path/to/firefox).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  waterSession, findBrowser, startServer, parseKeys, headlessScreen, compareScreen, assertSameScreen, hashOf,
  SHARED, SHARED_COMMANDS, commandJson, assertSameNumbers,
} = require('./helpers');

// ---- a WebDriver BiDi session with one browsing context ----------------------------------

class Firefox {
  static async launch() {
    if (typeof WebSocket !== 'function') throw new Error('no WebSocket in this Node.js: run it with --experimental-websocket');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'firefox-'));
    // No first-run pages, no updates, no telemetry, and whatever is still asked of another
    // host goes to a proxy on this machine that is not there (the loopback address, where
    // the pages are, is never sent to a proxy): nothing leaves the machine.
    fs.writeFileSync(path.join(profile, 'user.js'), [
      'user_pref("network.proxy.type", 1);',
      'user_pref("network.proxy.http", "127.0.0.1");',
      'user_pref("network.proxy.http_port", 9);',
      'user_pref("network.proxy.ssl", "127.0.0.1");',
      'user_pref("network.proxy.ssl_port", 9);',
      'user_pref("network.proxy.allow_hijacking_localhost", false);',
      'user_pref("network.dns.disablePrefetch", true);',
      'user_pref("network.trr.mode", 5);',
      'user_pref("browser.shell.checkDefaultBrowser", false);',
      'user_pref("app.update.enabled", false);',
      'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
      'user_pref("toolkit.telemetry.enabled", false);',
      'user_pref("network.captive-portal-service.enabled", false);',
      'user_pref("network.connectivity-service.enabled", false);',
      'user_pref("browser.safebrowsing.update.enabled", false);',
      'user_pref("extensions.update.enabled", false);',
      'user_pref("remote.prefs.recommended", true);',
    ].join('\n') + '\n');
    const process_ = spawn(findBrowser('FIREFOX', ['firefox-esr', 'firefox'], 'scripts/setup.sh --web'),
                           ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
                           { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, HOME: profile } });
    const url = await new Promise((resolve, reject) => {
      let text = '';
      const look = (chunk) => {
        text += chunk;
        const m = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(text);
        if (m) resolve(m[1]);
      };
      process_.stdout.on('data', look);
      process_.stderr.on('data', look);
      process_.on('exit', (code) => reject(new Error(`firefox ended with ${code} before it listened:\n${text}`)));
      setTimeout(() => reject(new Error(`firefox did not listen within 60 s:\n${text}`)), 60000).unref();
    });
    const firefox = new Firefox(process_, profile, new WebSocket(url + '/session'));
    await new Promise((resolve, reject) => {
      firefox.socket.onopen = resolve;
      firefox.socket.onerror = () => reject(new Error(`no WebDriver BiDi session at ${url}`));
    });
    firefox.version = (await firefox.send('session.new', { capabilities: {} })).capabilities.browserVersion;
    firefox.context = (await firefox.send('browsingContext.getTree', {})).contexts[0].context;
    await firefox.send('browsingContext.setViewport', { context: firefox.context, viewport: { width: 1300, height: 1000 } });
    await firefox.send('session.subscribe', { events: ['network.beforeRequestSent'], contexts: [firefox.context] });
    return firefox;
  }

  constructor(process_, profile, socket) {
    this.process = process_;
    this.profile = profile;
    this.socket = socket;
    this.pending = new Map();
    this.lastId = 0;
    this.requests = [];  // every URL the page asked for
    socket.onmessage = (event) => {
      const m = JSON.parse(event.data);
      if (m.type === 'event' && m.method === 'network.beforeRequestSent') this.requests.push(m.params.request.url);
      const p = this.pending.get(m.id);
      if (!p) return;
      this.pending.delete(m.id);
      if (m.type === 'error') p.reject(new Error(`${p.method}: ${m.error}: ${m.message}`));
      else p.resolve(m.result);
    };
  }

  send(method, params) {
    return new Promise((resolve, reject) => {
      const id = ++this.lastId;
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer within 60 s`));
      }, 60000);
      const settle = (f) => (value) => { clearTimeout(timer); f(value); };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  async goto(url) {
    await this.send('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
  }

  // The value of a JavaScript expression in the page (strings, numbers and booleans).
  async evaluate(expression) {
    const r = await this.send('script.evaluate', {
      expression, target: { context: this.context }, awaitPromise: true, resultOwnership: 'none',
    });
    if (r.type === 'exception') throw new Error(`in the page: ${r.exceptionDetails.text}`);
    return r.result.value;
  }

  async waitFor(expression, what, ms = 30000) {
    const start = Date.now();
    while (!(await this.evaluate(expression))) {
      if (Date.now() - start > ms) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  async click(selector) {
    const [x, y] = JSON.parse(await this.evaluate(`(() => {
      const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return JSON.stringify([Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]);
    })()`));
    await this.send('input.performActions', { context: this.context, actions: [{ type: 'pointer', id: 'mouse', actions: [
      { type: 'pointerMove', x, y }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  }

  // The keys of a key file, one after the other, as a keyboard types them.
  async type(text) {
    const codes = { Enter: '\uE007', Esc: '\uE00C', Left: '\uE012', Up: '\uE013', Right: '\uE014', Down: '\uE015',
                    Backspace: '\uE003', Tab: '\uE004', Control: '\uE009', Alt: '\uE00A' };
    const actions = [];
    for (const k of parseKeys(text)) {
      const value = k.char ?? codes[k.key] ?? k.letter;
      if (k.modifier) actions.push({ type: 'keyDown', value: codes[k.modifier] });
      actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
      if (k.modifier) actions.push({ type: 'keyUp', value: codes[k.modifier] });
    }
    await this.send('input.performActions', { context: this.context, actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async close() {
    await this.send('session.end', {}).catch(() => {});
    this.socket.close();
    await new Promise((resolve) => {
      if (this.process.exitCode !== null) return resolve();
      this.process.on('exit', resolve);
      this.process.kill();
      setTimeout(() => this.process.kill('SIGKILL'), 10000).unref();
    });
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

let server, origin, firefox;

before(async () => {
  ({ origin, server } = await startServer());
  firefox = await Firefox.launch();
});

after(async () => {
  if (firefox) await firefox.close();
  if (server) server.kill();
  if (!firefox) return;
  const foreign = firefox.requests.filter((url) => !url.startsWith(origin + '/') && !/^(blob|data|about):/.test(url));
  assert.deepEqual(foreign, [], 'requests left the page\'s origin');
  assert.ok(firefox.requests.some((url) => url.endsWith('/calculator.wasm')), 'the page\'s own requests are seen');
});

const idle = "document.getElementById('screen').dataset.idle === '1'";

test('in Firefox: the interactive program after the water session, Alt+M and a range table shows the headless run\'s screen', async () => {
  // Alt+M (thicknesses in micrometres): an Alt key the browser must leave to the page.
  const keys = fs.readFileSync(waterSession, 'utf8') + '<Alt-M><Right><Right><Right><Right>\n1\n';
  await firefox.goto(`${origin}/index.html`);
  await firefox.waitFor(idle, 'the first screen');
  await firefox.click('#screen');
  await firefox.type(keys);
  await firefox.waitFor(`${idle} && document.activeElement.id === 'screen'`, 'the program to take the keys');
  const result = await firefox.evaluate(`(${compareScreen})(${JSON.stringify(headlessScreen(keys))}).then(JSON.stringify)`);
  assertSameScreen(JSON.parse(result));
});

test('in Firefox: the calculator\'s results equal the command line\'s JSON', async () => {
  await firefox.goto(`${origin}/calculator.html${hashOf(SHARED)}`);
  await firefox.waitFor("document.body.dataset.ready === '1'", 'the calculator');
  for (const [name, bin, args] of SHARED_COMMANDS) {
    // What the section's "Download JSON" would save: the file behind the link it makes.
    const text = await firefox.evaluate(`(async () => {
      const click = HTMLAnchorElement.prototype.click, createObjectURL = URL.createObjectURL;
      let link = null, file = null;
      HTMLAnchorElement.prototype.click = function () { link = this; };
      URL.createObjectURL = (blob) => { file = blob; return createObjectURL.call(URL, blob); };
      try {
        document.querySelector('section[data-name="${name}"] button[data-download="json"]').click();
      } finally {
        HTMLAnchorElement.prototype.click = click;
        URL.createObjectURL = createObjectURL;
      }
      return link && link.download === '${name}.json' && file ? await file.text() : 'no download offered';
    })()`);
    const expected = commandJson(bin, args);
    assert.ok(expected.rows.length > 0, `${name}: rows`);
    assertSameNumbers(JSON.parse(text), expected, name);
  }
});
