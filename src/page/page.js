// The page's script. It runs twice: in the page, where it builds the list
// of files and hands each to a worker, and in that worker, made from this
// same script's text, where the module converts the files. engine.js comes
// before it, and MODULE_BASE64, the module, before both.
'use strict';

if (typeof document === 'undefined') {
  runWorker();
} else {
  runPage();
}

// The worker: compiles the module, then converts and lists each file that
// the page sends, one at a time.
function runWorker() {
  let engine = null;
  const bytes = Uint8Array.from(atob(MODULE_BASE64), (c) => c.charCodeAt(0));
  WebAssembly.compile(bytes).then((module) => {
    engine = new RtetrkEngine(module);
    self.postMessage({type: 'ready'});
  }, (error) => {
    self.postMessage({type: 'unsupported', message: String(error)});
  });

  self.onmessage = async (event) => {
    const job = event.data;
    const file = job.file;
    let readAt;
    if (typeof FileReaderSync === 'function') {
      const reader = new FileReaderSync();
      readAt = (position, length) => new Uint8Array(
          reader.readAsArrayBuffer(file.slice(position, position + length)));
    } else {
      let whole;
      try {
        whole = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        // The file is reported as failed, and the next one goes on.
        self.postMessage({type: 'done', id: job.id, ok: false, messages: '',
                          error: 'Unexpected error: ' + error.message + '\n',
                          svg: '', output: null, listing: ''});
        return;
      }
      readAt = (position, length) =>
          whole.subarray(position, position + length);
    }
    let told = 0;
    const progress = (phase) => (done) => {
      const now = Date.now();
      if (now - told < 100 && done < file.size) return;
      told = now;
      self.postMessage({type: 'progress', id: job.id, phase: phase,
                        done: done, total: file.size});
    };
    let converted;
    try {
      converted = engine.convert(file.name, file.size, readAt, job.options,
                                 progress('Converting'));
    } catch (error) {
      converted = {ok: false, output: [], messages: '', svg: '',
                   error: 'Unexpected error: ' + error.message + '\n'};
    }
    const result = {type: 'done', id: job.id, ok: converted.ok,
                    outputName: converted.outputName,
                    messages: converted.messages, error: converted.error,
                    svg: converted.svg, output: null, listing: ''};
    if (converted.ok) {
      result.output = new Blob(converted.output,
                               {type: 'application/octet-stream'});
    }
    converted = null;
    try {
      told = 0;
      result.listing = engine.list(file.name, file.size, readAt, job.options,
                                   progress('Listing the records'))
                           .listing;
    } catch (error) {
      result.listing = file.name + ': Unexpected error: ' + error.message +
                       '\n';
    }
    self.postMessage(result);
  };
}

// The page: the file picker, the drop zone, the options, and a section for
// each file.
function runPage() {
  const script = document.currentScript.textContent;
  const noSupport = document.getElementById('no-support');
  const picker = document.getElementById('files');
  const drop = document.getElementById('drop');
  const results = document.getElementById('results');

  function unsupported(why) {
    noSupport.hidden = false;
    if (why) {
      const detail = document.createElement('p');
      detail.textContent = 'The browser said: ' + why;
      noSupport.appendChild(detail);
    }
    picker.disabled = true;
  }

  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function' ||
      typeof Blob !== 'function' || typeof URL.createObjectURL !== 'function') {
    unsupported();
    return;
  }

  let worker;
  try {
    worker = new Worker(URL.createObjectURL(
        new Blob([script], {type: 'text/javascript'})));
  } catch (error) {
    unsupported(String(error));
    return;
  }

  const waiting = [];  // sections of files not yet converted, in order
  let working = null;  // the section being converted
  let ready = false;
  let stopped = false;

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  // What the options say now, as the converter takes them; or a usage
  // error's message.
  function readOptions() {
    const maxPoints = document.getElementById('max-points');
    const value = maxPoints.value.trim();
    if (!/^[0-9]+$/.test(value) || Number(value) < 2 ||
        Number(value) > 1000000) {
      return {error: 'Option \'--max-points\' takes a whole number from 2 ' +
                     'to 1000000, not \'' + maxPoints.value + '\'\n'};
    }
    return {
      maxPoints: Number(value),
      longRoute: document.querySelector('input[name="long-route"]:checked')
                     .value,
      keepRoutes: document.getElementById('keep-routes').checked,
      draw: document.getElementById('draw').checked,
    };
  }

  function addFiles(files) {
    for (const file of files) {
      const section = element('section', 'file');
      section.dataset.name = file.name;
      section.appendChild(element('h2', null, file.name));
      const status = element('p', 'status', 'Waiting');
      status.setAttribute('role', 'status');
      section.appendChild(status);
      section.file = file;
      results.appendChild(section);
      waiting.push(section);
    }
    next();
  }

  function fail(section, text) {
    section.querySelector('.status').textContent =
        'Failed: this file could not be converted.';
    section.appendChild(element('pre', 'error', text));
    section.dataset.state = 'failed';
  }

  function next() {
    if (working || !ready || stopped) return;
    const section = waiting.shift();
    if (!section) return;
    const options = readOptions();
    if (options.error) {
      fail(section, options.error);
      next();
      return;
    }
    working = section;
    section.querySelector('.status').textContent = 'Converting';
    worker.postMessage({id: 0, file: section.file, options: options});
    section.file = null;
  }

  function percent(done, total) {
    return total === 0 ? 100 : Math.floor(100 * done / total);
  }

  function finish(section, result) {
    const status = section.querySelector('.status');
    if (result.ok) {
      status.textContent = 'Converted: ' + result.outputName +
                           ' is ready to download.';
      const link = element('a', 'download', 'Download ' + result.outputName);
      link.download = result.outputName;
      link.href = URL.createObjectURL(result.output);
      section.appendChild(link);
      section.appendChild(element('h3', null, 'What became of the routes'));
      section.appendChild(element('pre', 'messages', result.messages));
      if (result.svg) {
        section.appendChild(element('h3', null, 'Drawing'));
        const drawing = element('div', 'drawing');
        drawing.appendChild(svgOf(result.svg));
        section.appendChild(drawing);
      }
    } else {
      status.textContent = 'Failed: this file could not be converted.';
      // The lines of the routes converted before the failure, if any.
      if (result.messages) {
        section.appendChild(element('pre', 'messages', result.messages));
      }
      section.appendChild(element('pre', 'error', result.error));
    }
    section.appendChild(element('h3', null, 'Records in the file'));
    const listing = element('pre', 'listing', result.listing);
    // A wide listing scrolls within itself, with the keyboard too.
    listing.tabIndex = 0;
    section.appendChild(listing);
    section.dataset.state = result.ok ? 'done' : 'failed';
  }

  // The drawing as SVG elements: parsed as XML, with anything that could
  // run or fetch left out.
  function svgOf(text) {
    const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = parsed.documentElement;
    if (root.localName !== 'svg') {
      return element('p', null, 'The drawing could not be shown.');
    }
    for (const unwanted of root.querySelectorAll(
             'script, foreignObject, image, use, a')) {
      unwanted.remove();
    }
    for (const node of root.querySelectorAll('*')) {
      for (const attribute of Array.from(node.attributes)) {
        if (/^on/i.test(attribute.name)) node.removeAttribute(attribute.name);
      }
    }
    const svg = document.importNode(root, true);
    svg.setAttribute('role', 'img');
    return svg;
  }

  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'ready') {
      ready = true;
      next();
    } else if (message.type === 'unsupported') {
      stopped = true;
      unsupported(message.message);
    } else if (message.type === 'progress' && working) {
      working.querySelector('.status').textContent = message.phase + ': ' +
          percent(message.done, message.total) + '%';
    } else if (message.type === 'done' && working) {
      const section = working;
      working = null;
      finish(section, message);
      next();
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (!ready) {
      // The worker never started: nothing can be converted here.
      stopped = true;
      unsupported(event.message || 'the worker could not start');
      return;
    }
    if (working) {
      const section = working;
      working = null;
      fail(section, 'Unexpected error: ' + (event.message || 'in the worker') +
                        '\n');
    }
    next();
  };

  picker.addEventListener('change', () => {
    addFiles(Array.from(picker.files));
    picker.value = '';
  });

  // Files dropped anywhere on the page are not opened by the browser in
  // its place; those dropped on the zone are converted.
  for (const name of ['dragover', 'drop']) {
    document.addEventListener(name, (event) => event.preventDefault());
  }
  drop.addEventListener('dragover', (event) => {
    event.dataTransfer.dropEffect = 'copy';
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    drop.classList.remove('over');
    addFiles(Array.from(event.dataTransfer.files));
  });
}
