// The calculator page: the form's inputs become ravost and kintab command lines, which
// the programs' own code runs in WebAssembly (calculator.js); their JSON output becomes
// tables and charts, their CSV and JSON the downloads. The inputs live in the page's
// address (after '#'), so a link restores the calculation.
'use strict';

const FIELDS = ['ion', 'z', 'a', 'material', 'density', 'pressure', 'temperature', 'ivalue',
                'energies', 'grid', 'omega', 'model', 'residual', 'loss', 'loss-in', 'want',
                'reaction', 'beam', 'excitation', 'angles', 'target', 'depth', 'detectors'];
// The energies of the chart of S, R and REL, MeV/u.
const CHART_GRID = '0.1:1000:log81';

const $ = (id) => document.getElementById(id);
// A new element with its text and class.
function el(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}
let calc = null;  // the WebAssembly module

// ---- running the programs --------------------------------------------------------------

function toList(values) {
  const list = new calc.StringList();
  for (const v of values) list.push_back(String(v));
  return list;
}

// Runs `ravost ARGS` or `kintab ARGS`; returns {status, output, errors}.
function run(program, args) {
  const list = toList(args);
  try {
    return program === 'kintab' ? calc.kintab(list) : calc.ravost(list);
  } finally {
    list.delete();
  }
}

// The command line as it is typed in a shell.
function shellLine(program, args) {
  const quote = (a) => (/^[A-Za-z0-9_./:=+,-]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'");
  return [program, ...args].map(quote).join(' ');
}

// ---- the form ---------------------------------------------------------------------------

function value(id) { return $(id).value.trim(); }

// Energies: separated by commas or semicolons, else by blanks.
function splitList(text) {
  const t = text.trim();
  if (!t) return [];
  const parts = /[,;]/.test(t) ? t.split(/[,;]/) : t.split(/\s+/);
  return parts.map((p) => p.trim()).filter((p) => p);
}

function layerTexts() {
  return [...document.querySelectorAll('#layers tbody input')].map((i) => i.value.trim()).filter((t) => t);
}

function ionText() {
  const z = value('z'), a = value('a');
  if (z && a) {
    const r = calc.ionName(Number(z), Number(a));
    if (r.status !== 0) throw new Error(r.errors);
    return r.output;
  }
  return value('ion');
}

function materialText() {
  return [value('material'), value('density'), value('pressure'), value('temperature'),
          value('ivalue') ? 'I=' + value('ivalue') : ''].filter((t) => t).join(' ');
}

function conditions() {
  const args = [];
  if (value('omega')) args.push('--omega', value('omega'));
  args.push('--model', $('model').value);
  return args;
}

function layerArgs() {
  return layerTexts().flatMap((l) => ['--layer', l]);
}

function addLayerRow(text) {
  const body = document.querySelector('#layers tbody');
  const row = document.createElement('tr');
  row.innerHTML = '<td class="n"></td><td><input aria-label="Layer"></td>' +
    '<td><button type="button" data-act="up" aria-label="Move up">↑</button> ' +
    '<button type="button" data-act="down" aria-label="Move down">↓</button> ' +
    '<button type="button" data-act="remove" aria-label="Remove layer">✕</button></td>';
  row.querySelector('input').value = text || '';
  body.appendChild(row);
  numberLayers();
  return row;
}

function numberLayers() {
  document.querySelectorAll('#layers tbody tr').forEach((row, i) => {
    row.querySelector('.n').textContent = String(i + 1);
    row.querySelector('input').setAttribute('aria-label', `Layer ${i + 1}`);
  });
}

document.querySelector('#layers tbody').addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  const row = button.closest('tr');
  if (button.dataset.act === 'remove') {
    const next = row.nextElementSibling || row.previousElementSibling;
    row.remove();
    if (next) next.querySelector('input').focus(); else $('add-layer').focus();
  } else if (button.dataset.act === 'up' && row.previousElementSibling) {
    row.parentNode.insertBefore(row, row.previousElementSibling);
    button.focus();
  } else if (button.dataset.act === 'down' && row.nextElementSibling) {
    row.parentNode.insertBefore(row.nextElementSibling, row);
    button.focus();
  }
  numberLayers();
});
$('add-layer').addEventListener('click', () => addLayerRow('').querySelector('input').focus());

// ---- the page's address -----------------------------------------------------------------

function stateToHash() {
  const p = new URLSearchParams();
  for (const id of FIELDS) if (value(id)) p.set(id, value(id));
  for (const l of layerTexts()) p.append('layer', l);
  return '#' + p.toString();
}

function hashToState(hash) {
  const p = new URLSearchParams(hash.replace(/^#/, ''));
  if (![...p.keys()].length) return false;
  for (const id of FIELDS) $(id).value = p.has(id) ? p.get(id) : (id === 'model' ? 'fit' : '');
  document.querySelector('#layers tbody').innerHTML = '';
  for (const l of p.getAll('layer')) addLayerRow(l);
  return true;
}

// ---- results ----------------------------------------------------------------------------

function download(name, text, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

function formatCell(v) {
  if (v === null || v === undefined) return '';
  if (typeof v === 'number') return Number.isInteger(v) ? String(v) : v.toPrecision(6);
  if (typeof v === 'boolean') return v ? 'yes' : 'no';
  return String(v);
}

function tableElement(doc) {
  const table = document.createElement('table');
  table.className = 'data';
  const head = table.createTHead().insertRow();
  for (const c of doc.meta.columns) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = c.name;
    if (c.unit) {
      const small = document.createElement('small');
      small.textContent = c.unit;
      th.appendChild(small);
    }
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const row of doc.rows) {
    const tr = body.insertRow();
    for (const c of doc.meta.columns) {
      const td = tr.insertCell();
      td.textContent = formatCell(row[c.name]);
      if (typeof row[c.name] === 'number') td.title = String(row[c.name]);
    }
  }
  return table;
}

// One result: its title, its command line, its table and its downloads; or its error.
function showResult(container, heading, program, args, name) {
  const section = el('section');
  section.appendChild(el('h2', heading));
  const jsonArgs = [...args, '--format', 'json'];
  const command = el('p', '$ ' + shellLine(program, jsonArgs), 'command');
  const r = run(program, jsonArgs);
  let doc = null;
  if (r.status === 0) {
    try { doc = JSON.parse(r.output); } catch (e) { r.errors = 'unreadable output: ' + e; }
  }
  if (!doc) {
    const error = el('p', (r.errors || `${program} ended with status ${r.status}`).trim(), 'error');
    error.setAttribute('role', 'alert');
    section.append(command, error);
    container.appendChild(section);
    return null;
  }
  section.dataset.command = doc.meta.command;
  section.dataset.name = name;
  if (doc.meta.title) section.appendChild(el('p', doc.meta.title));
  const downloads = el('div', undefined, 'downloads');
  const csvButton = el('button', 'Download CSV');
  csvButton.type = 'button';
  csvButton.dataset.download = 'csv';
  csvButton.addEventListener('click', () => {
    const c = run(program, [...args, '--format', 'csv']);
    if (c.status === 0) download(`${name}.csv`, c.output, 'text/csv');
  });
  const jsonButton = el('button', 'Download JSON');
  jsonButton.type = 'button';
  jsonButton.dataset.download = 'json';
  jsonButton.addEventListener('click', () => download(`${name}.json`, r.output, 'application/json'));
  downloads.append(csvButton, jsonButton);
  const scroll = el('div', undefined, 'scroll');
  scroll.appendChild(tableElement(doc));
  section.append(command, scroll, downloads);
  container.appendChild(section);
  return doc;
}

function chart(container, caption, width, opts, data) {
  const figure = el('figure');
  figure.appendChild(el('figcaption', caption));
  container.appendChild(figure);
  // eslint-disable-next-line no-new
  new uPlot({ width, height: 300, ...opts }, data, figure);
}

function chartWidth(box) {
  return Math.max(300, Math.min(560, Math.floor((box.clientWidth || 600) / 2) - 16));
}

function rangeCharts(container, doc) {
  const box = el('div', undefined, 'charts');
  container.appendChild(box);
  const x = doc.rows.map((r) => r['E/A']);
  const col = (n) => doc.rows.map((r) => r[n]);
  const w = chartWidth(container);
  const logAxes = { x: { distr: 3, time: false }, y: { distr: 3 } };
  chart(box, `Stopping power S and REL (omega ${doc.meta.omega_eV} eV), ${doc.meta.title}`, w, {
    scales: logAxes,
    axes: [{ label: 'E/A (MeV/u)' }, { label: 'MeV/(mg/cm²)', size: 70 }],
    series: [{ label: 'E/A' }, { label: 'S', stroke: '#0b5cad', width: 2 },
             { label: 'REL', stroke: '#c0392b', width: 2, dash: [6, 4] }],
  }, [x, col('S'), col('REL')]);
  chart(box, `Range R, ${doc.meta.title}`, w, {
    scales: logAxes,
    axes: [{ label: 'E/A (MeV/u)' }, { label: 'R (mg/cm²)', size: 70 }],
    series: [{ label: 'E/A' }, { label: 'R', stroke: '#1e8449', width: 2 }],
  }, [x, col('R')]);
}

// The energy through the stack for the first incident energy against the depth, every
// layer in 40 slices traversed by the library, the layers' faces marked.
function stackChart(container, ion, layers, energy) {
  const slices = 40;
  const list = toList(layers);
  let profile;
  try {
    const omega = Number(value('omega') || '250');
    const r = calc.stackProfile(ion, list, energy, omega, $('model').value, slices);
    if (r.status !== 0) return;
    profile = JSON.parse(r.output);
  } finally {
    list.delete();
  }
  const box = el('div', undefined, 'charts');
  container.appendChild(box);
  const faceMarks = profile.energy.map((e, i) => (i % slices === 0 ? e : null));
  chart(box, `Energy through the stack, ${ion} at ${energy} (points: the layers' faces)`,
        Math.min(600, 2 * chartWidth(container)), {
    scales: { x: { time: false } },
    axes: [{ label: 'depth (mg/cm²)' }, { label: 'E (MeV)', size: 60 }],
    series: [{ label: 'depth' },
             { label: 'E', stroke: '#7d3c98', width: 2 },
             { label: 'faces', stroke: '#7d3c98', width: 0, points: { show: true, size: 7 }, paths: () => null }],
  }, [profile.depth, profile.energy, faceMarks]);
}

function reactionChart(container, doc) {
  const rows = doc.rows.filter((r) => r.branch !== 'low');
  if (!rows.length) return;
  const box = el('div', undefined, 'charts');
  container.appendChild(box);
  const series = [{ label: 'theta3' }, { label: 'E3', stroke: '#0b5cad', width: 2 }];
  const data = [rows.map((r) => r.theta3), rows.map((r) => r.E3)];
  if ('E3_rest' in rows[0]) {
    series.push({ label: 'E3 behind the detectors', stroke: '#c0392b', width: 2, dash: [6, 4] });
    data.push(rows.map((r) => (typeof r.E3_rest === 'number' ? r.E3_rest : null)));
  }
  chart(box, `Ejectile energy against its angle, ${doc.meta.title}`, chartWidth(container), {
    scales: { x: { time: false } },
    axes: [{ label: 'theta3 (deg)' }, { label: 'MeV', size: 60 }],
    series,
  }, data);
}

function calculate() {
  const results = $('results');
  results.innerHTML = '';
  const status = $('calc-status');
  let ion;
  try {
    ion = ionText();
  } catch (e) {
    status.textContent = '';
    const p = el('p', e.message, 'error');
    p.setAttribute('role', 'alert');
    results.appendChild(p);
    return;
  }
  const material = materialText();
  const energies = splitList(value('energies'));
  const grid = value('grid');
  const layers = layerArgs();
  const cond = conditions();
  let shown = 0;

  if (ion && material && (energies.length || grid)) {
    const args = ['range', ion, material, ...energies];
    if (grid) args.push('--energies', grid);
    if (showResult(results, 'Range, stopping power and REL', 'ravost', [...args, ...cond], 'range')) {
      const chartDoc = (() => {
        const r = run('ravost', ['range', ion, material, '--energies', CHART_GRID, ...cond, '--format', 'json']);
        return r.status === 0 ? JSON.parse(r.output) : null;
      })();
      if (chartDoc) rangeCharts(results, chartDoc);
    }
    shown++;
  }
  if (ion && material && energies.length && value('want')) {
    showResult(results, 'Thickness for the wanted residual energy', 'ravost',
               ['thickness', ion, material, energies[0], value('want'), ...cond], 'thickness');
    shown++;
  }
  if (ion && layers.length) {
    if (energies.length) {
      const doc = showResult(results, 'Through the stack', 'ravost', ['stack', ion, ...energies, ...layers, ...cond], 'stack');
      if (doc) stackChart(results, ion, layerTexts(), energies[0]);
    }
    showResult(results, 'Punch-through energy', 'ravost', ['punch', ion, ...layers, ...cond], 'punch');
    if (value('residual')) {
      showResult(results, 'Incident energy for the residual energy', 'ravost',
                 ['incident', ion, ...layers, '--residual', value('residual'), ...cond], 'incident-residual');
    }
    if (value('loss')) {
      showResult(results, 'Incident energy for the loss', 'ravost',
                 ['incident', ion, ...layers, '--loss', value('loss'), '--in', value('loss-in') || '1', ...cond],
                 'incident-loss');
    }
    shown++;
  }
  if (value('reaction')) {
    const args = ['reaction', value('reaction')];
    if (value('beam')) args.push('--energy', value('beam'));
    if (value('excitation')) args.push('--excitation', value('excitation'));
    if (value('angles')) args.push('--angles', value('angles'));
    if (value('target')) args.push('--target-layer', value('target'));
    if (value('depth')) args.push('--reaction-depth', value('depth'));
    for (const d of splitDetectors(value('detectors'))) args.push('--detector', d);
    args.push('--model', $('model').value);
    const doc = showResult(results, 'Reaction kinematics', 'kintab', args, 'reaction');
    if (doc) reactionChart(results, doc);
    shown++;
  }
  const errors = results.querySelectorAll('.error').length;
  const answers = results.querySelectorAll('section').length - errors;
  status.textContent = !shown ? 'Give an ion with a material and energies, a stack, or a reaction.'
    : `Done: ${answers} ${answers === 1 ? 'answer' : 'answers'}` +
      (errors ? `, ${errors} ${errors === 1 ? 'input' : 'inputs'} not understood (see below).` : '.');
}

function splitDetectors(text) {
  return text.split(';').map((t) => t.trim()).filter((t) => t);
}

// ---- the material table: names to choose from, search while typing ---------------------

function materialRows(text) {
  const r = run('ravost', text ? ['materials', text, '--format', 'json'] : ['materials', '--format', 'json']);
  return r.status === 0 ? JSON.parse(r.output).rows : [];
}

function fillMaterialNames() {
  const list = $('material-names');
  for (const m of materialRows('')) {
    const option = document.createElement('option');
    option.value = m.name;
    option.label = `${m.formula} (${m.phase})`;
    list.appendChild(option);
  }
}

let searchTimer = 0;
function searchMaterials() {
  const text = value('material').split(/\s+/)[0];
  const list = $('material-matches');
  list.innerHTML = '';
  if (text.length < 2) return;
  const rows = materialRows(text).slice(0, 40);
  for (const m of rows) {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = m.name;
    b.addEventListener('click', () => { $('material').value = m.name; list.innerHTML = ''; $('material').focus(); });
    li.append(b, ` ${m.formula}, ${m.phase}, ${m.density} g/cm³${m.aliases ? ' (' + m.aliases + ')' : ''}`);
    list.appendChild(li);
  }
}
$('material').addEventListener('input', () => {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(searchMaterials, 200);
});

// ---- start --------------------------------------------------------------------------------

function submit(event) {
  if (event) event.preventDefault();
  const hash = stateToHash();
  if (location.hash !== hash) history.replaceState(null, '', hash);
  calculate();
}

$('copy-link').addEventListener('click', async () => {
  history.replaceState(null, '', stateToHash());
  try {
    await navigator.clipboard.writeText(location.href);
    $('calc-status').textContent = 'Link copied.';
  } catch (e) {
    $('calc-status').textContent = 'The link is in the address bar.';
  }
});

createCalculator().then((module) => {
  calc = module;
  $('go').disabled = false;
  $('calc').addEventListener('submit', submit);
  window.addEventListener('hashchange', () => { if (hashToState(location.hash)) calculate(); });
  fillMaterialNames();
  if (hashToState(location.hash)) {
    calculate();
  } else {
    addLayerRow('mylar 2um');
    addLayerRow('isobutane 50mbar 6cm');
    addLayerRow('Si 300um');
    calculate();
  }
  document.body.dataset.ready = '1';
}, (error) => {
  $('calc-status').textContent = 'The calculator could not start: ' + error;
});
$('go').disabled = true;
