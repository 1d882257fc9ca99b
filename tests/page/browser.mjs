// What the browser tests share: their command line, what they need before
// they can run, and a Chromium started as they start it.
//
// A test that lacks something it needs (Chromium, the npm packages, the
// page, xmllint) exits with SKIP, which ctest reports as skipped, and says
// what is missing; with RTETRK_REQUIRE_PAGE_TESTS=1 in the environment, as
// the continuous integration sets it, that is a failure instead.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const SKIP = 77;

// --name value pairs into an object; every name in `required` must be there.
export function parseArguments(required) {
  const values = {};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    if (!args[i].startsWith('--') || i + 1 >= args.length) {
      fail(`bad argument '${args[i]}'`);
    }
    values[args[i].slice(2)] = args[i + 1];
  }
  for (const name of required) {
    if (values[name] === undefined) fail(`--${name} is missing`);
  }
  return values;
}

export function fail(why) {
  console.error(`FAILED: ${why}`);
  process.exit(1);
}

// Skips the test, or fails it where the tests are required to run.
export function skip(why) {
  if (process.env.RTETRK_REQUIRE_PAGE_TESTS === '1') {
    fail(`${why} (RTETRK_REQUIRE_PAGE_TESTS=1: the browser tests must run)`);
  }
  console.log(`SKIPPED: ${why}`);
  process.exit(SKIP);
}

export function requireFile(file, what) {
  if (!file || !fs.existsSync(file)) skip(`${what} not found${file ? `: ${file}` : ''}`);
}

// playwright-core, installed by `npm ci` at the top of the source tree.
export async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (error) {
    skip('the npm package playwright-core is not installed: run `npm ci` ' +
         `at the top of the source tree (${error.code || error.message})`);
  }
}

// Chromium's own executable, with a new empty profile (Playwright makes
// one for each launch and removes it after) and nothing that would reach
// the network by itself.
export async function launchChromium(chromium, executable) {
  return chromium.launch({
    executablePath: executable,
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
}

// A fresh, empty folder.
export function freshFolder(folder) {
  fs.rmSync(folder, {recursive: true, force: true});
  fs.mkdirSync(folder, {recursive: true});
  return folder;
}

export function temporaryFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'rtetrk-page-'));
}

// Counts checks and collects failures, so that one run reports them all.
export class Checks {
  constructor() {
    this.failures = [];
    this.passed = 0;
  }
  check(ok, what) {
    if (ok) {
      this.passed += 1;
    } else {
      this.failures.push(what);
      console.error(`not ok: ${what}`);
    }
    return ok;
  }
  equal(actual, expected, what) {
    if (actual === expected) return this.check(true, what);
    return this.check(false, `${what}\n--- expected\n${expected}\n--- actual\n${actual}`);
  }
  finish() {
    if (this.failures.length > 0) {
      console.error(`${this.failures.length} checks failed, ${this.passed} passed`);
      process.exit(1);
    }
    console.log(`all ${this.passed} checks passed`);
  }
}
