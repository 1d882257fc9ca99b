// The page's WebAssembly module under Node, against the tool:
//
//   node module_test.js MODULE ENGINE TOOL EXAMPLE
//
// MODULE is rtetrk.wasm, ENGINE src/page/engine.js (what the page's worker
// runs it with), TOOL the rtetrk program and EXAMPLE examples/trip.gdb.
// For each file and option set, the module's output is the tool's byte for
// byte, its messages are what `rtetrk -v INPUT NAME-track.gdb` prints on
// standard error, a failure's lines are the tool's message and diagnostic,
// and the listing is what `rtetrk --list INPUT` prints. Prints each check
// that fails and exits with 1 if any did.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [modulePath, enginePath, toolPath, examplePath] = process.argv.slice(2);
const {RtetrkEngine, outputNameOf} = require(path.resolve(enginePath));
const wasmModule = new WebAssembly.Module(fs.readFileSync(modulePath));
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'rtetrk-page-'));
let failures = 0;

function check(what, test) {
  try {
    test();
  } catch (error) {
    ++failures;
    console.log('FAILED: ' + what + '\n' + error.message);
  }
}

// Runs the tool in the test's folder.
function tool(args) {
  const run =
      childProcess.spawnSync(path.resolve(toolPath), args, {cwd: folder});
  return {status: run.status, out: run.stdout.toString(),
          err: run.stderr.toString()};
}

function concat(chunks) {
  return Buffer.concat(chunks.map((chunk) => Buffer.from(chunk)));
}

// GDB files built byte by byte, as tests/support/gdb_builder.h builds them.
class Builder {
  constructor() { this.parts = []; }
  u8(value) { this.parts.push(Buffer.from([value])); return this; }
  u32(value) {
    const bytes = Buffer.alloc(4);
    bytes.writeUInt32LE(value);
    this.parts.push(bytes);
    return this;
  }
  fill(count, value = 0x5a) {
    this.parts.push(Buffer.alloc(count, value));
    return this;
  }
  cstring(text) {
    this.parts.push(Buffer.from(text + '\0', 'latin1'));
    return this;
  }
  bytes(more) { this.parts.push(Buffer.from(more)); return this; }
  record(type, body) {
    return this.u32(body.length).u8(type.charCodeAt(0)).bytes(body);
  }
  build() { return Buffer.concat(this.parts); }
}

function positionBlock(b, flag) {
  b.fill(8).u8(flag);
  if (flag !== 0) b.fill(8);
}

// A version 'm' route of route points [name, links], where links are
// line()'s.
function routeBody(name, points) {
  const b = new Builder();
  b.cstring(name).fill(2);
  positionBlock(b, 0);
  positionBlock(b, 1);
  b.u32(points.length);
  for (const [pointName, links] of points) {
    b.cstring(pointName).fill(46).u32(links.count);
    if (links.count === 0) break;
    b.bytes(links.bytes);
    b.fill(1);
    positionBlock(b, 0);
    positionBlock(b, 0);
    b.fill(10);
  }
  return b.build();
}

function gdbFile(routes) {
  const b = new Builder();
  b.cstring('MsRcf').fill(5, 1).u8('m'.charCodeAt(0)).fill(8, 2);
  for (const text of ['A', 'B', '', 'C']) b.cstring(text);
  b.record('W', new Builder().cstring('Home').fill(24, 0x10).build());
  for (const [name, points] of routes) b.record('R', routeBody(name, points));
  b.record('V', new Builder().u8(0).build());
  return b.build();
}

// `count` link points on a line, from (from, 0) by (step, 7), unflagged.
function line(count, from, step) {
  const bytes = Buffer.alloc(9 * count);
  for (let i = 0; i < count; ++i) {
    bytes.writeUInt32LE((from + i * step) >>> 0, 9 * i);
    bytes.writeUInt32LE(7 * i, 9 * i + 4);
  }
  return {count: count, bytes: bytes};
}
const NO_LINKS = line(0, 0, 0);

// A detour out and back, a long straight run and a short route.
const routesFile = gdbFile([
  ['Detour', [['Out', line(40, 0, 10)], ['Back', line(40, 400, -10)],
              ['End', NO_LINKS]]],
  ['Straight \u00e9', [['A', line(120, 1000, 3)], ['B', NO_LINKS]]],
  ['Short', [['S', line(2, 5, 1)]]],
]);

const files = {
  'trip.gdb': fs.readFileSync(examplePath),
  'routes.gdb': routesFile,
  'my.trip.gdb': routesFile,
  'broken.gdb': fs.readFileSync(examplePath).subarray(0, 100),
  'broken-later.gdb': routesFile.subarray(0, routesFile.length - 600),
  'not-gdb.gdb': Buffer.from('Hello, world\n'),
  'after-end.gdb': Buffer.concat([fs.readFileSync(examplePath),
                                  Buffer.from('trailing')]),
};
const optionSets = [
  {maxPoints: 10000, longRoute: 'cut', keepRoutes: false, args: []},
  {maxPoints: 30, longRoute: 'cut', keepRoutes: false,
   args: ['--max-points', '30']},
  {maxPoints: 30, longRoute: 'split', keepRoutes: true,
   args: ['--max-points', '30', '--split', '--keep-routes']},
  {maxPoints: 4, longRoute: 'simplify', keepRoutes: false,
   args: ['--max-points', '4', '--simplify']},
];

const engine = new RtetrkEngine(wasmModule);

check('the module imports only its input, its output and three WASI calls',
      () => {
        const imports = WebAssembly.Module.imports(wasmModule)
                            .map((i) => i.module + '.' + i.name)
                            .sort();
        const allowed = [
          'rtetrk.read', 'rtetrk.write', 'wasi_snapshot_preview1.fd_close',
          'wasi_snapshot_preview1.fd_seek', 'wasi_snapshot_preview1.fd_write',
        ];
        for (const name of imports) assert.ok(allowed.includes(name), name);
      });

let compared = 0;
for (const [name, bytes] of Object.entries(files)) {
  fs.writeFileSync(path.join(folder, name), bytes);
  const readAt = (position, length) =>
      bytes.subarray(position, position + length);
  for (const options of optionSets) {
    const what = name + ' ' + (options.args.join(' ') || '(no options)');
    check(what, () => {
      const output = outputNameOf(name);
      fs.rmSync(path.join(folder, output), {force: true});
      const expected = tool(['-v', ...options.args, '--', name, output]);
      const got = engine.convert(name, bytes.length, readAt,
                                 Object.assign({draw: true}, options));
      assert.strictEqual(got.outputName, output);
      if (expected.status === 0) {
        assert.ok(got.ok, got.error);
        assert.ok(concat(got.output).equals(
                      fs.readFileSync(path.join(folder, output))),
                  'the output differs');
        assert.strictEqual(got.messages, expected.err);
        assert.match(got.svg, /^<\?xml[^]*<\/svg>\n$/);
        ++compared;
      } else {
        // The message (the last line on standard output, after the limit
        // messages of a cut route), then what the tool prints on standard
        // error after the lines of the routes before the failure.
        assert.ok(!got.ok);
        const message = expected.out.replace(/^[^]*\n(?=.)/, '');
        assert.ok(got.error.startsWith(message), got.error);
        assert.strictEqual(got.messages + got.error.slice(message.length),
                           expected.err);
      }
    });
    check(what + ' --list', () => {
      const expected = tool(['--list', ...options.args, '--', name]);
      const got = engine.list(name, bytes.length, readAt, options);
      assert.strictEqual(got.ok, expected.status === 0);
      assert.strictEqual(got.listing, expected.out);
    });
  }
}

check('a file that can\'t be read is the tool\'s read error', () => {
  const got = engine.convert('gone.gdb', 100, () => {
    throw new Error('The file could not be read');
  }, optionSets[0]);
  assert.ok(!got.ok);
  assert.strictEqual(got.error,
                     'Can\'t read input file\nrtetrk: gone.gdb: read error: ' +
                         'I/O error\n');
});

// Memory runs short: the module's memory is grown as far as it goes, so
// that the allocator gets no more of it. A route that needs more than is
// left fails as the tool says it, and the next conversion works again.
check('a route that memory can\'t hold is Not enough memory', () => {
  const big = gdbFile([['Big', [['P', line(2000000, 0, 1)], ['End', NO_LINKS]]]]);
  const readAt = (position, length) => big.subarray(position, position + length);
  const options = {maxPoints: 1000000, longRoute: 'simplify',
                   keepRoutes: false, draw: false};
  const trip = files['trip.gdb'];
  const tripAt = (position, length) =>
      trip.subarray(position, position + length);
  engine.convert('trip.gdb', trip.length, tripAt, optionSets[0]);
  const memory = engine.instance.exports.memory;
  for (let pages = 65536; pages >= 1; pages = Math.floor(pages / 2)) {
    try {
      while (true) memory.grow(pages);
    } catch (error) {
      // As much as that step gives.
    }
  }
  const got = engine.convert('big.gdb', big.length, readAt, options);
  assert.ok(!got.ok, 'converted with no memory to grow');
  assert.strictEqual(got.error, 'Not enough memory\n');
  engine.start();
  const again = engine.convert('trip.gdb', trip.length, tripAt, optionSets[0]);
  assert.ok(again.ok, again.error);
});

// A file of many records: the page shows the first 1000 rows of its
// listing and lines of its routes, then how many more there are, and the
// totals in full; the tool's listing of it is the same but for the rows
// left out.
check('a file of many routes shows 1000 rows and lines, and the totals', () => {
  const many = gdbFile(Array.from({length: 1500},
                                  (_, i) => ['R' + i, [['P', line(2, i, 1)]]]));
  const readAt = (position, length) =>
      many.subarray(position, position + length);
  const converted = engine.convert('many.gdb', many.length, readAt,
                                   optionSets[0]);
  assert.ok(converted.ok, converted.error);
  const lines = converted.messages.split('\n');
  assert.strictEqual(lines.filter((l) => l.startsWith('route ')).length, 1000);
  assert.ok(converted.messages.includes('(500 more routes not shown here)\n'),
            converted.messages.slice(-300));
  assert.ok(lines[lines.length - 2].startsWith(
                'many.gdb -> many-track.gdb: 1500 routes'),
            lines[lines.length - 2]);
  const listed = engine.list('many.gdb', many.length, readAt, optionSets[0]);
  fs.writeFileSync(path.join(folder, 'many.gdb'), many);
  const expected = tool(['--list', 'many.gdb']).out.split('\n');
  // The heading and 1000 rows, the line of the 502 rows left out (1500
  // routes, a waypoint and the end record), then the totals as the tool's.
  const got = listed.listing.split('\n');
  assert.deepStrictEqual(got.slice(0, 1002), expected.slice(0, 1002));
  assert.strictEqual(got[1002], '(502 more records not shown here)');
  assert.deepStrictEqual(got.slice(1003), expected.slice(1504));
});

fs.rmSync(folder, {recursive: true, force: true});
console.log(compared + ' conversions compared byte for byte with the tool');
if (compared === 0) ++failures;
process.exit(failures === 0 ? 0 : 1);
