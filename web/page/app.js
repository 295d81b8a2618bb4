// The interactive ravost on a canvas: the program runs in WebAssembly (ravost-app.js);
// this script shows its screen, hands it the keys, plays its speaker and offers the
// files it writes as downloads.
'use strict';

function startRavostPage() {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const soundBox = document.getElementById('sound');
  const scaleSelect = document.getElementById('scale');
  const restart = document.getElementById('restart');
  const fileList = document.getElementById('file-list');
  const filesSection = document.getElementById('files');
  let app = null;
  let finished = false;

  // ---- the picture: whole device pixels per machine pixel, sharp ----------------------
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const box = document.getElementById('screen-box');
    let scale;
    if (scaleSelect.value === 'auto') {
      // The largest whole number of device pixels that fits the width, or overflows it by
      // a little (the box scrolls): at 200 % zoom in a window not quite 1280 device pixels
      // wide, two device pixels a dot rather than one, which would halve the picture as
      // the page grows.
      const available = Math.max(box.clientWidth, 320) * ratio;
      scale = Math.max(1, Math.floor(available / canvas.width + 0.15));
    } else {
      scale = Number(scaleSelect.value) * Math.max(1, Math.round(ratio));
    }
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', layout);
  scaleSelect.addEventListener('change', layout);

  // ---- sound: the speaker's square wave through Web Audio -----------------------------
  let audio = null, oscillator = null, gain = null, speakerHz = 0;
  function ensureAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    gain = audio.createGain();
    gain.gain.value = 0;
    gain.connect(audio.destination);
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.connect(gain);
    oscillator.start();
  }
  function applySpeaker() {
    if (!audio) return;
    const on = speakerHz > 0 && soundBox.checked;
    if (on) oscillator.frequency.setValueAtTime(speakerHz, audio.currentTime);
    gain.gain.setValueAtTime(on ? 0.08 : 0, audio.currentTime);
  }
  soundBox.addEventListener('change', applySpeaker);

  // ---- files written by the program: offered as downloads ----------------------------
  const seen = new Map();  // name -> modification time
  function offerFiles() {
    const FS = app.FS;
    const dir = FS.cwd();
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..' || name.startsWith('.')) continue;
      const path = dir + '/' + name;
      let st;
      try {
        st = FS.lstat(path);
      } catch (error) {
        continue;  // gone again (a file put in place under another name)
      }
      if (!FS.isFile(st.mode)) continue;
      const stamp = st.mtime.getTime() + ':' + st.size;
      if (seen.get(name) === stamp) continue;
      seen.set(name, stamp);
      const bytes = FS.readFile(path);
      const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
      let item = fileList.querySelector(`li[data-name="${CSS.escape(name)}"]`);
      if (!item) {
        item = document.createElement('li');
        item.dataset.name = name;
        fileList.appendChild(item);
      }
      item.innerHTML = '';
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.textContent = `Download ${name}`;
      item.append(link, ` (${bytes.length} bytes)`);
      filesSection.hidden = false;
      status.textContent = `${name} written: download it below the screen.`;
    }
  }

  // ---- keys ---------------------------------------------------------------------------
  canvas.addEventListener('keydown', (event) => {
    if (!ready || finished) return;
    ensureAudio();
    if (audio && audio.state === 'suspended') audio.resume();
    const mods = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0) |
                 (event.metaKey ? 8 : 0) |
                 (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    const taken = app.ccall('nt_key_down', 'number', ['string', 'string', 'number'],
                            [event.key, event.code, mods]);
    if (taken) {
      canvas.dataset.idle = '0';
      event.preventDefault();
    }
  });
  canvas.addEventListener('pointerdown', () => { canvas.focus(); ensureAudio(); });
  canvas.addEventListener('focus', () => { if (!finished && ready) status.textContent = 'The keys go to ravost.'; });
  canvas.addEventListener('blur', () => { if (!finished && ready) status.textContent = 'Click the screen to type into ravost.'; });
  restart.addEventListener('click', () => location.reload());

  const hooks = {
    ntPresent(pointer, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        layout();
      }
      const pixels = new Uint8ClampedArray(app.HEAPU8.buffer, pointer, width * height * 4);
      context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
      canvas.dataset.frames = String(Number(canvas.dataset.frames || 0) + 1);
    },
    ntSpeaker(hz) {
      speakerHz = hz;
      applySpeaker();
      // Every change of the speaker, for whoever checks what the page played.
      canvas.dataset.speaker = (canvas.dataset.speaker ? canvas.dataset.speaker + ' ' : '') + hz;
    },
    ntWaiting() {
      canvas.dataset.idle = '1';
      try {
        offerFiles();
      } catch (error) {
        console.error('ravost: the files written could not be offered: ' + error);
      }
    },
    ntFinished(code) {
      finished = true;
      speakerHz = 0;
      applySpeaker();
      status.textContent = `ravost has ended (exit status ${code}).`;
      restart.hidden = false;
      restart.focus();
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  // The factory makes `hooks` the module itself: the program starts inside it and calls
  // the hooks before the promise resolves.
  let ready = false;
  app = hooks;
  hooks.onRuntimeInitialized = () => { ready = true; };
  createRavostApp(hooks).then(() => {
    ready = true;
    status.textContent = 'Click the screen to type into ravost.';
    canvas.focus();
  }, (error) => {
    status.textContent = 'ravost could not start: ' + error;
  });
  layout();
}

window.addEventListener('DOMContentLoaded', startRavostPage);
