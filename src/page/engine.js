// Runs the converter's WebAssembly module (page_api.cc): the page's worker
// and the Node test use it alike.
//
// The module imports the input and the output ("rtetrk" "read" and "write")
// and three calls of the WASI C library, which only its error paths use.
// They are given exactly those; each throws when called, with what the
// module tried to print, so nothing fails quietly.
'use strict';

// Module names of the imports.
const RTETRK_IMPORTS = 'rtetrk';
const WASI_IMPORTS = 'wasi_snapshot_preview1';

// The texts of the last call (page_api.cc).
const TEXT_MESSAGES = 0;
const TEXT_ERROR = 1;
const TEXT_DRAWING = 2;
const TEXT_LISTING = 3;

const LONG_ROUTE_CODES = {cut: 0, split: 1, simplify: 2};

// How much of the input is read from its source at once.
const READ_AHEAD = 4 << 20;

class RtetrkEngine {
  // `module` is the compiled module (WebAssembly.Module).
  constructor(module) {
    this.module = module;
    this.instance = null;
    this.job = null;
  }

  // Makes a fresh instance: at first, and after a call that trapped, whose
  // memory can't be trusted.
  start() {
    const engine = this;
    const memory = () => engine.instance.exports.memory;
    const stopped = (call) => function () {
      throw new Error('The converter stopped in the system call ' + call);
    };
    const imports = {};
    imports[RTETRK_IMPORTS] = {
      read(pointer, size) {
        const job = engine.job;
        try {
          const bytes = job.read(size);
          new Uint8Array(memory().buffer, pointer, bytes.length).set(bytes);
          return bytes.length;
        } catch (error) {
          job.readError = error;
          return -1;
        }
      },
      write(pointer, size) {
        engine.job.output.push(
            new Uint8Array(memory().buffer, pointer, size).slice());
        return 1;
      },
    };
    imports[WASI_IMPORTS] = {
      // Writing to standard error: the C library's last words before it
      // stops. They go into the error thrown.
      fd_write(fd, iovs, count) {
        const view = new DataView(memory().buffer);
        let text = '';
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(
              new Uint8Array(memory().buffer, base, length));
        }
        throw new Error('The converter stopped writing to file ' + fd +
                        (text ? ': ' + text.trim() : ''));
      },
      fd_seek: stopped('fd_seek'),
      fd_close: stopped('fd_close'),
    };
    this.instance = new WebAssembly.Instance(this.module, imports);
    this.instance.exports._initialize();
  }

  // Converts the file `name` of `size` bytes, whose bytes `readAt(position,
  // length)` gives (a Uint8Array; it throws when the file can't be read).
  // `options` are {maxPoints, longRoute ('cut', 'split' or 'simplify'),
  // keepRoutes, draw}; `progress(bytesRead)` is told as reading goes on.
  // Returns {ok, output (an array of Uint8Arrays), outputName, messages,
  // error, svg}.
  convert(name, size, readAt, options, progress) {
    const outputName = outputNameOf(name);
    return this.call(name, size, readAt, progress, (exports, names) => {
      const status = exports.rtetrk_convert(
          names[0].pointer, names[0].length, names[1].pointer,
          names[1].length, size, options.maxPoints,
          LONG_ROUTE_CODES[options.longRoute] || 0, options.keepRoutes ? 1 : 0,
          options.draw ? 1 : 0);
      return {
        ok: status === 0,
        outputName: outputName,
        messages: this.text(TEXT_MESSAGES),
        error: this.text(TEXT_ERROR),
        svg: this.text(TEXT_DRAWING),
      };
    }, [name, outputName]);
  }

  // Lists the file as rtetrk --list does: {ok, listing, error}.
  list(name, size, readAt, options, progress) {
    return this.call(name, size, readAt, progress, (exports, names) => {
      const status = exports.rtetrk_list(
          names[0].pointer, names[0].length, size, options.maxPoints,
          LONG_ROUTE_CODES[options.longRoute] || 0,
          options.keepRoutes ? 1 : 0);
      return {
        ok: status === 0,
        listing: this.text(TEXT_LISTING),
        error: this.text(TEXT_ERROR),
      };
    }, [name]);
  }

  call(name, size, readAt, progress, work, strings) {
    if (!this.instance) this.start();
    const exports = this.instance.exports;
    const job = {
      output: [],
      readError: null,
      position: 0,
      buffer: new Uint8Array(0),
      bufferAt: 0,
      read(length) {
        // Served from a block read ahead, so that the source is asked
        // rarely.
        let offset = this.position - this.bufferAt;
        if (offset >= this.buffer.length) {
          this.bufferAt = this.position;
          this.buffer = readAt(this.position,
                               Math.min(READ_AHEAD, size - this.position));
          offset = 0;
        }
        const bytes = this.buffer.subarray(offset, offset + length);
        this.position += bytes.length;
        if (progress) progress(this.position);
        return bytes;
      },
    };
    this.job = job;
    const encoder = new TextEncoder();
    const names = [];
    try {
      for (const text of strings) {
        const bytes = encoder.encode(text);
        const pointer = exports.rtetrk_allocate(bytes.length);
        new Uint8Array(exports.memory.buffer, pointer, bytes.length)
            .set(bytes);
        names.push({pointer: pointer, length: bytes.length});
      }
      const result = work(exports, names);
      result.output = job.output;
      for (const held of names) exports.rtetrk_release(held.pointer);
      return result;
    } catch (error) {
      // A trap: the instance is not used again.
      this.instance = null;
      throw error;
    } finally {
      this.job = null;
    }
  }

  text(which) {
    const exports = this.instance.exports;
    const pointer = exports.rtetrk_text(which);
    const length = exports.rtetrk_text_size(which);
    return new TextDecoder().decode(
        new Uint8Array(exports.memory.buffer, pointer, length));
  }
}

// The name of a file's download, as a batch names its output: the name up to
// its last '.' (all of it when that '.' comes first), then "-track.gdb".
function outputNameOf(name) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '-track.gdb';
}

if (typeof module !== 'undefined') {
  module.exports = {RtetrkEngine, outputNameOf};
}
