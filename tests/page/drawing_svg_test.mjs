// The pictures that `rtetrk --draw` writes are well-formed XML (xmllint)
// and show something in Chromium:
//
//   node tests/page/drawing_svg_test.mjs --rtetrk RTETRK
//       --make-cases MAKE_PAGE_CASES --example EXAMPLE --xmllint XMLLINT
//       --work FOLDER --screenshots FOLDER [--chromium CHROMIUM]
//
// Each picture is drawn from a file of make_page_cases: the example, a
// route cut short, a split route, a simplified detour, and routes whose
// names hold control bytes and bytes that are not UTF-8, which XML can't
// hold as they are. Chromium opens each from file://, and its screenshot,
// kept in the screenshots folder, must not be all white; the picture may
// ask for nothing from anywhere.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Checks, fail, freshFolder, launchChromium, loadPlaywright,
        parseArguments, requireFile} from './browser.mjs';
import {countNonWhite, decodePng} from './png.mjs';

const args = parseArguments(['rtetrk', 'make-cases', 'example', 'xmllint',
                             'work', 'screenshots']);
const chromiumPath = args.chromium || '/usr/bin/chromium';
requireFile(chromiumPath, 'Chromium (on Debian: apt-get install chromium)');
requireFile(args.xmllint, 'xmllint (on Debian: apt-get install libxml2-utils)');
const {chromium} = await loadPlaywright();

const checks = new Checks();
const work = freshFolder(path.resolve(args.work));
const screenshots = path.resolve(args.screenshots);
fs.mkdirSync(screenshots, {recursive: true});

function run(program, programArgs, cwd) {
  const result = spawnSync(program, programArgs, {cwd});
  if (result.error) fail(`${program}: ${result.error.message}`);
  return {status: result.status, stdout: result.stdout.toString('utf8'),
          stderr: result.stderr.toString('utf8')};
}

const caseFolder = path.join(work, 'cases');
fs.mkdirSync(caseFolder);
const made = run(args['make-cases'], [caseFolder]);
if (made.status !== 0) fail(`make_page_cases: ${made.stderr}`);
fs.copyFileSync(args.example, path.join(caseFolder, 'trip.gdb'));

const PICTURES = [
  {input: 'trip.gdb', args: []},
  {input: 'drawing-cut.gdb', args: ['--max-points', '8']},
  {input: 'drawing-simplify.gdb', args: ['--max-points', '8', '--simplify']},
  {input: 'routes-m.gdb', args: ['--max-points', '5', '--split']},
  {input: 'names-k.gdb', args: ['--max-points', '5']},
  {input: 'names-m.gdb', args: ['--keep-routes']},
];

const browser = await launchChromium(chromium, chromiumPath);
const context = await browser.newContext({viewport: {width: 800, height: 600}});
const requests = [];
context.on('request', (request) => requests.push(request.url()));
const page = await context.newPage();
try {
  for (const picture of PICTURES) {
    const stem = picture.input.replace(/\.gdb$/, '');
    const what = `rtetrk --draw ${[...picture.args, picture.input].join(' ')}`;
    const converted = run(args.rtetrk, ['--draw', ...picture.args, picture.input,
                                        `${stem}-out.gdb`], caseFolder);
    const svg = path.join(caseFolder, `${stem}-out.svg`);
    if (!checks.check(converted.status === 0 && fs.existsSync(svg),
                      `${what} writes ${stem}-out.svg (status ${converted.status}` +
                      `${converted.stderr ? `: ${converted.stderr.trim()}` : ''})`)) {
      continue;
    }
    const linted = run(args.xmllint, ['--noout', svg]);
    checks.check(linted.status === 0 && linted.stderr === '',
                 `${what}: the SVG is well-formed XML${linted.stderr ? `\n${linted.stderr}` : ''}`);
    await page.goto(pathToFileURL(svg).href);
    const shot = path.join(screenshots, `svg-${stem}.png`);
    await page.screenshot({path: shot, fullPage: true});
    const drawn = countNonWhite(decodePng(fs.readFileSync(shot)));
    console.log(`${what}: ${fs.statSync(svg).size} bytes, ${drawn} pixels drawn`);
    checks.check(drawn > 100, `${what}: Chromium draws the SVG (${drawn} pixels not white)`);
  }
} finally {
  await browser.close();
}
for (const url of requests.filter((u) => !u.startsWith('file:'))) {
  checks.check(false, `a picture asked for ${url}`);
}
checks.finish();
