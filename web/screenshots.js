// The pictures of docs/web.md, taken in headless Chromium: the interactive program after
// the README's water session, and the calculator with a stack, an inverse answer and a
// reaction. Run by scripts/web.sh screenshots (which builds and serves the pages).
'use strict';

const path = require('node:path');
const fs = require('node:fs');
const { chromium } = require('playwright-core');

const [origin, outDir] = process.argv.slice(2);
const keys = ['1', 'Enter', '2', 'Enter', 'n', 'Enter', ...'2 1 1.008', 'Enter', ...'1 8 16', 'Enter',
              'Control+KeyS', '1', 'Enter', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Enter', '1', '0', '0', 'Enter',
              'ArrowLeft', 'Enter'];
const calculation = new URLSearchParams([
  ['ion', '12C'], ['material', 'mylar'], ['energies', '10MeV/u, 50MeV/u'], ['omega', '250'], ['model', 'fit'],
  ['layer', 'mylar 2um'], ['layer', 'isobutane 50mbar 6cm'], ['layer', 'Si 300um'], ['loss', '30MeV'], ['loss-in', '3'],
  ['reaction', '12C(d,p)13C'], ['beam', '15MeV'], ['excitation', '3.089MeV'], ['angles', '0:60:10'],
  ['target', 'C 1mg/cm2'], ['detectors', 'Si 300um'],
]).toString();

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--proxy-server=127.0.0.1:9'],
  });
  const page = await browser.newPage({ viewport: { width: 1320, height: 900 } });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('screen').dataset.idle === '1');
  await page.selectOption('#scale', '2');
  await page.click('#screen');
  for (const k of keys) await page.keyboard.press(k);
  await page.waitForFunction(() => document.getElementById('screen').dataset.idle === '1');
  await page.screenshot({ path: path.join(outDir, 'web-ravost.png'), fullPage: true });

  await page.setViewportSize({ width: 1320, height: 1000 });
  await page.goto(`${origin}/calculator.html#${calculation}`);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  await page.screenshot({ path: path.join(outDir, 'web-calculator.png'), fullPage: true });
  await browser.close();
  for (const f of ['web-ravost.png', 'web-calculator.png']) console.log(path.join(outDir, f), fs.statSync(path.join(outDir, f)).size, 'bytes');
})();
