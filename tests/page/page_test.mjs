// The page, rtetrk.html, in Chromium, against the tool:
//
//   node tests/page/page_test.mjs --page PAGE --rtetrk RTETRK
//       --make-cases MAKE_PAGE_CASES --make-bench MAKE_BENCH_FILE
//       --example EXAMPLE --work FOLDER --screenshots FOLDER
//       [--chromium CHROMIUM] [--big-size 100M]
//
// make_page_cases writes GDB files of every version, whole and damaged; for
// each set of options, the page converts them all at once, opened from
// file://, and each download must be byte for byte the tool's output, its
// messages the lines that `rtetrk -v` prints on standard error, its listing
// what `rtetrk --list` prints, and a damaged file's error the tool's message
// and diagnostic. Then: a generated file of 100 MB converts (the times of
// the page and the tool are printed); every request the page and its worker
// make is recorded, and any to an address other than file:, blob:, data:
// or about: fails the test; Tab reaches the file picker, the options and
// every download, and Enter on them works; at 320 pixels wide the page does
// not scroll sideways; a page without WebAssembly says so. Screenshots of
// the page and of the drawings of a cut and a simplified route go into the
// screenshots folder, and the cut route's picture must show the cut part's
// colour where the route was cut.

import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Checks, fail, freshFolder, launchChromium, loadPlaywright,
        parseArguments, requireFile, skip} from './browser.mjs';
import {decodePng, findColour, parseColour} from './png.mjs';

const args = parseArguments(['page', 'rtetrk', 'make-cases', 'make-bench',
                             'example', 'work', 'screenshots']);
const chromiumPath = args.chromium || '/usr/bin/chromium';
if (args.page === 'page-not-built') {
  skip('the page (rtetrk.html) is not built: it is built only where clang ' +
       'can build for wasm32-wasi (see CONTRIBUTING.md, The page)');
}
requireFile(args.page, 'the page (rtetrk.html)');
requireFile(chromiumPath, 'Chromium (on Debian: apt-get install chromium)');
const {chromium} = await loadPlaywright();

const checks = new Checks();
const work = freshFolder(path.resolve(args.work));
const screenshots = path.resolve(args.screenshots);
fs.mkdirSync(screenshots, {recursive: true});
const pageUrl = pathToFileURL(path.resolve(args.page)).href;
let comparedFiles = 0;

// The option sets: the tool's arguments, and how the page's options are set
// for them (null: as the page starts).
const OPTION_SETS = [
  {name: 'default', args: [], ui: null},
  {name: 'cut', args: ['--max-points', '5'],
   ui: {maxPoints: '5', longRoute: 'cut', keepRoutes: false}},
  {name: 'split', args: ['--max-points', '5', '--split'],
   ui: {maxPoints: '5', longRoute: 'split', keepRoutes: false}},
  {name: 'simplify', args: ['--max-points', '5', '--simplify'],
   ui: {maxPoints: '5', longRoute: 'simplify', keepRoutes: false}},
  {name: 'keep-routes', args: ['--keep-routes'],
   ui: {maxPoints: '10000', longRoute: 'cut', keepRoutes: true}},
  {name: 'keep-routes-split',
   args: ['--keep-routes', '--split', '--max-points', '5'],
   ui: {maxPoints: '5', longRoute: 'split', keepRoutes: true}},
];

// The name a batch gives a file's output: its stem, up to the last '.'
// (all of it where that '.' is the first character), and -track.gdb.
function outputName(input) {
  const dot = input.lastIndexOf('.');
  return (dot > 0 ? input.slice(0, dot) : input) + '-track.gdb';
}

function lines(text) {
  return text.replace(/\n+$/, '');
}

function run(program, programArgs, cwd) {
  const started = process.hrtime.bigint();
  const result = spawnSync(program, programArgs, {cwd, maxBuffer: 1 << 30});
  if (result.error) fail(`${program}: ${result.error.message}`);
  return {
    status: result.status,
    stdout: result.stdout.toString('utf8'),
    stderr: result.stderr.toString('utf8'),
    seconds: Number(process.hrtime.bigint() - started) / 1e9,
  };
}

function sha256(file) {
  const hash = crypto.createHash('sha256');
  const descriptor = fs.openSync(file, 'r');
  const buffer = Buffer.alloc(1 << 20);
  let read;
  while ((read = fs.readSync(descriptor, buffer, 0, buffer.length)) > 0) {
    hash.update(buffer.subarray(0, read));
  }
  fs.closeSync(descriptor);
  return hash.digest('hex');
}

// What the tool makes of each file with these options, converted in the
// two-name form to the name the page offers (so that its lines name the
// same files), and listed. A batch of them all must give the outputs the
// same names and bytes.
function toolResults(caseFolder, names, optionArgs, folder) {
  freshFolder(folder);
  const results = new Map();
  for (const name of names) {
    const input = path.join(folder, name);
    fs.symlinkSync(path.join(caseFolder, name), input);
    const output = outputName(name);
    const converted = run(args.rtetrk, ['-v', ...optionArgs, name, output],
                          folder);
    const listed = run(args.rtetrk, ['--list', ...optionArgs, name], folder);
    results.set(name, {
      ...converted,
      output: converted.status === 0 ? path.join(folder, output) : null,
      listing: listed.stdout,
    });
  }
  const batchFolder = path.join(folder, 'batch');
  fs.mkdirSync(batchFolder);
  const batch = run(args.rtetrk, ['--batch', '--out-dir', 'batch', '-q',
                                  ...optionArgs, '--', ...names], folder);
  for (const line of batch.stdout.split('\n')) {
    const match = /^(.*) -> batch\/(.*)$/.exec(line);
    if (!match) continue;
    const result = results.get(match[1]);
    checks.equal(match[2], outputName(match[1]),
                 `the batch's output name for ${match[1]}`);
    if (result && result.output) {
      checks.check(fs.readFileSync(path.join(batchFolder, match[2]))
                       .equals(fs.readFileSync(result.output)),
                   `the batch and the two-name form convert ${match[1]} alike`);
    }
  }
  return results;
}

// Records every request that the page or its worker makes, and everything
// it logs.
function watch(context, page, label, requests) {
  const record = (request) => requests.push({label, url: request.url()});
  context.on('request', record);
  page.on('worker', (worker) => {
    requests.push({label, url: worker.url()});
  });
  page.on('console', (message) => {
    if (message.type() === 'error') console.log(`[${label} console] ${message.text()}`);
  });
  page.on('pageerror', (error) => {
    checks.check(false, `${label}: an uncaught error in the page: ${error.message}`);
  });
}

const requests = [];

async function openPage(browser, label, viewport = {width: 1000, height: 800}) {
  const context = await browser.newContext({acceptDownloads: true, viewport});
  const page = await context.newPage();
  watch(context, page, label, requests);
  // File choosers are caught, not shown, from the start: caught only from
  // when the test waits for one, the first might open before.
  page.on('filechooser', () => {});
  await page.goto(pageUrl);
  checks.check(await page.locator('#no-support').isHidden(),
               `${label}: #no-support is hidden where WebAssembly and workers are`);
  return {context, page};
}

async function setOptions(page, ui) {
  if (!ui) return;
  await page.fill('#max-points', ui.maxPoints);
  await page.check(`input[name="long-route"][value="${ui.longRoute}"]`);
  await page.setChecked('#keep-routes', ui.keepRoutes);
  if (ui.draw !== undefined) await page.setChecked('#draw', ui.draw);
}

// Waits until `count` files have their sections, all finished.
async function waitForSections(page, count, timeout) {
  await page.waitForFunction((n) => {
    const sections = document.querySelectorAll('section.file');
    return sections.length === n && Array.from(sections).every(
        (s) => s.dataset.state === 'done' || s.dataset.state === 'failed');
  }, count, {timeout, polling: 100});
}

async function sections(page) {
  return page.$$eval('section.file', (all) => all.map((section) => {
    const text = (selector) => {
      const found = section.querySelector(selector);
      return found ? found.textContent : null;
    };
    const link = section.querySelector('a.download');
    return {
      name: section.dataset.name,
      state: section.dataset.state,
      heading: text('h2'),
      status: text('p.status'),
      messages: text('pre.messages'),
      error: text('pre.error'),
      listing: text('pre.listing'),
      svg: !!section.querySelector('div.drawing svg'),
      link: link ? {download: link.getAttribute('download'),
                    href: link.getAttribute('href')} : null,
    };
  }));
}

// Saves the download behind a section's link, and checks its name.
async function download(page, name) {
  const link = page.locator(`section.file[data-name="${CSS.escape(name)}"] a.download`);
  // Chromium lets a click now and then, among many quick downloads, pass
  // without one: the click is tried again.
  let started = null;
  for (let attempt = 0; attempt < 3 && !started; ++attempt) {
    const event = page.waitForEvent('download', {
      predicate: (d) => d.suggestedFilename() === outputName(name),
      timeout: 10000,
    }).catch(() => null);
    await link.click();
    started = await event;
  }
  if (!checks.check(started !== null,
                    `a click on the link of ${name} saves ${outputName(name)}`)) {
    return null;
  }
  const failure = await started.failure();
  if (failure) {
    checks.check(false, `the download of ${name} failed: ${failure}`);
    return null;
  }
  return started.path();
}

// The page's section against the tool's result.
async function compare(page, label, section, tool) {
  const what = `${label}: ${section.name}`;
  checks.equal(section.heading, section.name, `${what}: the heading`);
  if (tool.status !== 0) {
    const message = lines(tool.stdout).split('\n').pop();
    const diagnostics = lines(tool.stderr).split('\n')
                            .filter((line) => line.startsWith('rtetrk: '));
    checks.equal(section.state, 'failed', `${what}: fails as the tool does`);
    checks.equal(section.link, null, `${what}: no download`);
    checks.equal(lines(section.error || ''), [message, ...diagnostics].join('\n'),
                 `${what}: the error is the tool's message and diagnostic`);
  } else {
    checks.equal(section.state, 'done', `${what}: converts as the tool does`);
    checks.equal(lines(section.messages || ''), lines(tool.stderr),
                 `${what}: the messages are the tool's (rtetrk -v)`);
    if (checks.check(section.link !== null, `${what}: a download link`)) {
      checks.equal(section.link.download, outputName(section.name),
                   `${what}: the link's download name`);
      checks.check(/^blob:/.test(section.link.href),
                   `${what}: the link is a blob: address`);
      const saved = await download(page, section.name);
      if (saved) {
        const same = fs.readFileSync(saved).equals(fs.readFileSync(tool.output));
        checks.check(same, `${what}: the download is byte for byte the tool's output`);
        if (same) comparedFiles += 1;
      }
    }
  }
  checks.equal(section.listing, tool.listing,
               `${what}: the listing is the tool's (rtetrk --list)`);
}

// Converts `files` (paths) in a new page with these options; returns the
// page, still open, and its sections.
async function convertAll(browser, label, files, ui, timeout = 120000) {
  const {context, page} = await openPage(browser, label);
  await setOptions(page, ui);
  await page.setInputFiles('#files', files);
  await waitForSections(page, files.length, timeout);
  return {context, page, found: await sections(page)};
}

// Every focusable stop that Tab reaches, from the top of the page round to
// the top again.
async function tabStops(page) {
  await page.evaluate(() => {
    const start = document.createElement('span');
    start.id = 'tab-start';
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
  });
  const stops = [];
  for (let i = 0; i < 500; ++i) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      document.getElementById('tab-start')?.remove();
      const active = document.activeElement;
      if (!active || active === document.body) return null;
      const section = active.closest('section.file');
      return {
        id: active.id, tag: active.localName, type: active.type || '',
        name: active.getAttribute('name') || '',
        className: active.className || '',
        download: active.getAttribute('download') || '',
        file: section ? section.dataset.name : '',
      };
    });
    if (stop === null && stops.length > 0) break;
    if (stop === null) continue;
    if (stops.length > 0 && JSON.stringify(stop) === JSON.stringify(stops[0])) {
      break;
    }
    stops.push(stop);
  }
  return stops;
}

async function checkKeyboard(page, label, expectedDownloads) {
  const stops = await tabStops(page);
  const at = (test) => stops.findIndex(test);
  const picker = at((s) => s.id === 'files');
  const options = [
    ['the --max-points field', at((s) => s.id === 'max-points')],
    ['the long-route choice', at((s) => s.name === 'long-route')],
    ['the keep-routes box', at((s) => s.id === 'keep-routes')],
    ['the drawing box', at((s) => s.id === 'draw')],
  ];
  const downloads = stops.filter((s) => s.tag === 'a' && /\bdownload\b/.test(s.className))
                         .map((s) => s.file);
  checks.check(picker >= 0, `${label}: Tab reaches the file picker`);
  for (const [what, index] of options) {
    checks.check(index >= 0, `${label}: Tab reaches ${what}`);
  }
  checks.equal(downloads.join('\n'), expectedDownloads.join('\n'),
               `${label}: Tab reaches every download, in the files' order`);
  const firstDownload = at((s) => s.tag === 'a' && /\bdownload\b/.test(s.className));
  checks.check(options.every(([, index]) => index > picker && index < firstDownload),
               `${label}: Tab goes to the picker, then the options, then the downloads`);

  // Enter on the picker opens the file chooser, Enter on a download saves it.
  await page.focus('#files');
  const chooser = page.waitForEvent('filechooser', {timeout: 5000});
  await page.keyboard.press('Enter');
  checks.check(await chooser.then(() => true, () => false),
               `${label}: Enter on the file picker opens the file chooser`);
  if (expectedDownloads.length > 0) {
    const name = expectedDownloads[0];
    await page.focus(`section.file[data-name="${CSS.escape(name)}"] a.download`);
    const saved = page.waitForEvent('download', {timeout: 10000}).catch(() => null);
    await page.keyboard.press('Enter');
    checks.equal((await saved)?.suggestedFilename(), outputName(name),
                 `${label}: Enter on a download link saves it`);
  }
}

async function checkNarrow(page, label) {
  await page.setViewportSize({width: 320, height: 640});
  const {scrollWidth, clientWidth} = await page.evaluate(() => ({
    scrollWidth: document.documentElement.scrollWidth,
    clientWidth: document.documentElement.clientWidth,
  }));
  checks.check(scrollWidth <= clientWidth,
               `${label}: at 320 pixels the page does not scroll sideways ` +
               `(scrollWidth ${scrollWidth}, clientWidth ${clientWidth})`);
}

// CSS.escape for Node, as far as the names here need it.
const CSS = {escape: (text) => text.replace(/["\\]/g, '\\$&')};

// --- the cases -----------------------------------------------------------

const caseFolder = path.join(work, 'cases');
fs.mkdirSync(caseFolder);
const made = run(args['make-cases'], [caseFolder]);
if (made.status !== 0) fail(`make_page_cases: ${made.stderr}`);
const caseNames = fs.readdirSync(caseFolder)
                      .filter((name) => !name.startsWith('drawing-')).sort();
const casePaths = caseNames.map((name) => path.join(caseFolder, name));
console.log(`${caseNames.length} files of cases, ${OPTION_SETS.length} option sets`);

const browser = await launchChromium(chromium, chromiumPath);
console.log(`Chromium ${browser.version()}, playwright-core ` +
            `${JSON.parse(fs.readFileSync(new URL(
                import.meta.resolve('playwright-core/package.json')))).version}`);

// The page as served: one file, its policy first in its head.
const pageBytes = fs.statSync(args.page).size;
console.log(`the page: ${pageBytes} bytes`);
checks.check(pageBytes <= 400 * 1024, `the page is at most 400 KB (${pageBytes} bytes)`);

try {
  for (const set of OPTION_SETS) {
    const label = `options ${set.name} (${set.args.join(' ') || 'none'})`;
    const tool = toolResults(caseFolder, caseNames, set.args,
                             path.join(work, 'tool', set.name));
    const {context, page, found} = await convertAll(browser, label, casePaths, set.ui);
    checks.equal(found.map((s) => s.name).join('\n'), caseNames.join('\n'),
                 `${label}: a section for each file, in order`);
    for (const section of found) {
      const expected = tool.get(section.name);
      if (expected) await compare(page, label, section, expected);
    }
    if (set.name === 'default') {
      const downloads = found.filter((s) => s.link).map((s) => s.name);
      await checkKeyboard(page, label, downloads);
      await checkNarrow(page, label);
    }
    await context.close();
  }

  // The drawings: the example dropped on the page, a route cut short and a
  // detour simplified, each with options of its own.
  {
    const label = 'drawings';
    const drawingCases = [
      {file: args.example, args: [], ui: {maxPoints: '10000', longRoute: 'cut',
                                          keepRoutes: false, draw: true}},
      {file: path.join(caseFolder, 'drawing-cut.gdb'), args: ['--max-points', '8'],
       ui: {maxPoints: '8', longRoute: 'cut', keepRoutes: false, draw: true}},
      {file: path.join(caseFolder, 'drawing-simplify.gdb'),
       args: ['--max-points', '8', '--simplify'],
       ui: {maxPoints: '8', longRoute: 'simplify', keepRoutes: false, draw: true}},
    ];
    const {context, page} = await openPage(browser, label, {width: 900, height: 900});
    for (const [index, drawingCase] of drawingCases.entries()) {
      await setOptions(page, drawingCase.ui);
      if (index === 0) {
        // Dropped on the drop zone, as from a file manager.
        const bytes = fs.readFileSync(drawingCase.file).toString('base64');
        const name = path.basename(drawingCase.file);
        const transfer = await page.evaluateHandle(([data, fileName]) => {
          const dropped = new DataTransfer();
          dropped.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))],
                                     fileName));
          return dropped;
        }, [bytes, name]);
        await page.dispatchEvent('#drop', 'drop', {dataTransfer: transfer});
      } else {
        await page.setInputFiles('#files', drawingCase.file);
      }
      await waitForSections(page, index + 1, 60000);
    }
    const found = await sections(page);
    for (const [index, drawingCase] of drawingCases.entries()) {
      const name = path.basename(drawingCase.file);
      const folder = path.join(work, 'tool', `drawing-${index}`);
      const tool = toolResults(path.dirname(drawingCase.file), [name],
                               drawingCase.args, folder).get(name);
      const section = found.find((s) => s.name === name);
      if (checks.check(section !== undefined, `${label}: ${name} has a section`)) {
        await compare(page, label, section, tool);
        checks.check(section.svg, `${label}: ${name} has its drawing`);
      }
    }
    await page.screenshot({path: path.join(screenshots, 'page.png'), fullPage: true});
    const drawingOf = (name) =>
        page.locator(`section.file[data-name="${name}"] div.drawing`);
    await drawingOf('drawing-simplify.gdb').screenshot(
        {path: path.join(screenshots, 'drawing-simplified.png')});
    const cutShot = path.join(screenshots, 'drawing-cut.png');
    await drawingOf('drawing-cut.gdb').screenshot({path: cutShot});
    await checkCutColour(drawingOf('drawing-cut.gdb'), cutShot, label);
    await checkNarrow(page, label);
    await context.close();
  }

  await checkNoSupport(browser);
  await checkBigFile(browser);
} finally {
  await browser.close();
}

// The cut route runs east, where its track is, then north, where it is
// cut. In the drawing, the cut part (drawn dashed, of class "cut") must be
// upright at the east end of the track (of class "track"), and in the
// screenshot its colour must be there and not along the track.
async function checkCutColour(drawing, screenshot, label) {
  const geometry = await drawing.evaluate((div) => {
    const origin = div.getBoundingClientRect();
    const union = (elements) => {
      if (elements.length === 0) return null;
      const boxes = elements.map((element) => element.getBoundingClientRect());
      return {left: Math.min(...boxes.map((b) => b.left)) - origin.left,
              top: Math.min(...boxes.map((b) => b.top)) - origin.top,
              right: Math.max(...boxes.map((b) => b.right)) - origin.left,
              bottom: Math.max(...boxes.map((b) => b.bottom)) - origin.top};
    };
    const cut = Array.from(div.querySelectorAll('svg .cut'));
    const track = Array.from(div.querySelectorAll('svg .track'));
    return {
      scale: window.devicePixelRatio,
      stroke: cut.length > 0 ? getComputedStyle(cut[0]).stroke : null,
      dashed: cut.length > 0 && getComputedStyle(cut[0]).strokeDasharray !== 'none',
      cut: union(cut),
      track: union(track),
    };
  });
  if (!checks.check(geometry.cut !== null && geometry.track !== null,
                    `${label}: the cut route's drawing has its track and its cut part ` +
                    '(elements of class "track" and "cut")')) {
    return;
  }
  checks.check(geometry.dashed, `${label}: the cut part is dashed`);
  const colour = parseColour(geometry.stroke);
  if (!checks.check(colour !== null,
                    `${label}: the cut part's colour ${geometry.stroke} is read`)) {
    return;
  }
  const toPixels = (box) => ({
    left: Math.floor(box.left * geometry.scale) - 1,
    right: Math.ceil(box.right * geometry.scale) + 1,
    top: Math.floor(box.top * geometry.scale) - 1,
    bottom: Math.ceil(box.bottom * geometry.scale) + 1,
  });
  const cut = toPixels(geometry.cut);
  const track = toPixels(geometry.track);
  const cutHeight = cut.bottom - cut.top;
  checks.check(cutHeight >= 3 * (cut.right - cut.left),
               `${label}: the cut part runs north, upright in the picture ` +
               `(${JSON.stringify(cut)})`);
  checks.check(cut.left >= (track.left + track.right) / 2 && cut.bottom >= track.top &&
               cut.top < track.top,
               `${label}: the cut part starts at the east end of the track and ` +
               `rises from it (cut ${JSON.stringify(cut)}, track ${JSON.stringify(track)})`);

  const picture = decodePng(fs.readFileSync(screenshot));
  const inBox = (box) => findColour(picture, colour, 40, box).count;
  const inCut = inBox(cut);
  const inTrack = inBox(track) - inBox({
    left: Math.max(cut.left, track.left), right: Math.min(cut.right, track.right),
    top: Math.max(cut.top, track.top), bottom: Math.min(cut.bottom, track.bottom)});
  console.log(`${label}: the cut part's colour ${geometry.stroke}: ${inCut} pixels ` +
              `where the route was cut, ${inTrack} along the track`);
  checks.check(inCut >= cutHeight / 3,
               `${label}: the cut part's colour is where the route was cut ` +
               `(${inCut} pixels in ${JSON.stringify(cut)})`);
  checks.check(inTrack <= Math.max(4, inCut / 20),
               `${label}: the cut part's colour is not along the track ` +
               `(${inTrack} pixels)`);
}

// Without WebAssembly the page says so.
async function checkNoSupport(browser) {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    delete globalThis.WebAssembly;
  });
  const page = await context.newPage();
  watch(context, page, 'no WebAssembly', requests);
  await page.goto(pageUrl);
  checks.check(await page.locator('#no-support').isVisible(),
               'without WebAssembly the page shows #no-support');
  await context.close();
}

// A generated file of 100 MB (or --big-size), in the page and with the tool.
async function checkBigFile(browser) {
  const size = args['big-size'] || '100M';
  const folder = path.join(work, 'big');
  fs.mkdirSync(folder);
  const name = 'big.gdb';
  const made = run(args['make-bench'], ['routes', 'm', size, path.join(folder, name)]);
  if (!checks.check(made.status === 0, `make_bench_file makes ${size}: ${made.stderr}`)) {
    return;
  }
  const tool = run(args.rtetrk, ['-v', '--draw', name, outputName(name)], folder);
  checks.equal(tool.status, 0, 'the tool converts the large file');
  const label = `the ${size} file`;
  const {context, page} = await openPage(browser, label);
  const started = Date.now();
  await page.setInputFiles('#files', path.join(folder, name));
  await waitForSections(page, 1, 900000);
  const pageSeconds = (Date.now() - started) / 1000;
  const [section] = await sections(page);
  checks.equal(section.state, 'done', `${label}: converts in the page`);
  // The page shows the first 1000 route lines, then how many more there
  // are; the tool names its picture where the page names the input.
  const picture = outputName(name).replace(/\.gdb$/, '.svg');
  const toolLines = lines(tool.stderr).split('\n');
  const routeLines = toolLines.filter((line) => line.startsWith('route "'));
  const expected = routeLines.slice(0, 1000);
  if (routeLines.length > 1000) {
    expected.push(`(${routeLines.length - 1000} more routes not shown here)`);
  }
  for (const line of toolLines) {
    if (!line.startsWith('route "')) expected.push(line.replace(picture, name));
  }
  checks.equal(lines(section.messages || ''), expected.join('\n'),
               `${label}: the messages are the tool's`);
  if (section.link) {
    const saved = await download(page, name);
    const same = saved !== null &&
                 sha256(saved) === sha256(path.join(folder, outputName(name)));
    checks.check(same, `${label}: the download is byte for byte the tool's output`);
    if (same) comparedFiles += 1;
  }
  console.log(`${label} (${fs.statSync(path.join(folder, name)).size} bytes): ` +
              `the page converted it in ${pageSeconds.toFixed(1)} s, ` +
              `the tool in ${tool.seconds.toFixed(1)} s`);
  await context.close();
  fs.rmSync(folder, {recursive: true, force: true});
}

// --- what the page asked for ------------------------------------------------

const allowed = /^(file|blob|data|about):/;
const refused = requests.filter((request) => !allowed.test(request.url));
const schemes = new Map();
for (const request of requests) {
  const scheme = request.url.slice(0, request.url.indexOf(':') + 1);
  schemes.set(scheme, (schemes.get(scheme) || 0) + 1);
}
console.log(`requests recorded: ${requests.length} (` +
            `${Array.from(schemes, ([s, n]) => `${n} ${s}`).join(', ')})`);
checks.check(requests.length > 0, 'the requests of the page were recorded');
for (const request of refused) {
  checks.check(false, `${request.label}: a request to ${request.url}`);
}

console.log(`compared ${comparedFiles} files byte for byte with the tool's outputs`);
checks.finish();
