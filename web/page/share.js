// SPDX-License-Identifier: MIT
// A Score in a link, with no server: the fragment (after "#", which the
// browser never sends) holds the Blocks that have anything in them.
//
//   index.html#score=FORM DATA
//
// DATA is base64url (no padding) of a list of records, one per such Block
// in rising order: the Block's number (1 to 42) and its 144 cells row after
// row, as a block file holds them. FORM "z" has the list deflated (raw
// deflate, the browser's CompressionStream), "r" has it as it is; a link
// takes the shorter. Every other Block is empty.
'use strict';

window.QuavexShare = (() => {
  const BLOCKS = 42;
  const CELLS = 144;
  const RECORD = 1 + CELLS;  // a block file: the marker, the cells
  const MARKER = 0xff;
  const SCORE_BYTES = BLOCKS * RECORD;
  const KEY = 'score=';
  // The longest fragment a whole Score could need (42 records unpacked in
  // base64), with room to spare; a longer one is no link of this page.
  const MAX_FRAGMENT = KEY.length + 1 + Math.ceil(SCORE_BYTES * 4 / 3) + 64;
  const PACKING = 'deflate-raw';

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  // The bytes through a (de)compression stream, at most `limit` of them out:
  // null when there would be more.
  async function through(bytes, stream, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  function canPack() {
    try {
      new CompressionStream(PACKING);
      return true;
    } catch (error) {
      return false;
    }
  }

  // The records of a Score file's Blocks that hold anything.
  function recordsOf(scoreFile) {
    const records = [];
    for (let b = 0; b < BLOCKS; ++b) {
      const cells = scoreFile.subarray(b * RECORD + 1, (b + 1) * RECORD);
      if (cells.some((cell) => cell !== 0)) records.push(b + 1, ...cells);
    }
    return Uint8Array.from(records);
  }

  // The link for a Score file's 6090 bytes: {url, blocks}, with blocks the
  // number of Blocks it holds (0: the Score is empty).
  async function linkFor(scoreFile, pageUrl) {
    const records = recordsOf(scoreFile);
    let form = 'r', data = records;
    if (canPack()) {
      const packed = await through(records, new CompressionStream(PACKING), Infinity);
      if (packed.length < records.length) {
        form = 'z';
        data = packed;
      }
    }
    const url = new URL(pageUrl);
    url.hash = KEY + form + toBase64Url(data);
    return {url: url.href, blocks: records.length / RECORD};
  }

  // The Score of a fragment ("#score=..."): {score, blocks} with the bytes of
  // a Score file, or {error} saying what is wrong with it, or null when the
  // fragment is no share link at all. `kindOf(bytes)` is the program's check
  // of a file (2: a good Score file).
  async function scoreFrom(fragment, kindOf) {
    let text = fragment.replace(/^#/, '');
    if (!text.startsWith(KEY)) return null;
    if (text.length > MAX_FRAGMENT) return {error: 'it is too long to hold a Score'};
    try {
      text = decodeURIComponent(text);
    } catch (error) {
      return {error: 'it is damaged'};
    }
    const form = text.charAt(KEY.length);
    let data;
    try {
      data = fromBase64Url(text.slice(KEY.length + 1));
    } catch (error) {
      data = null;
    }
    if (!data || (form !== 'z' && form !== 'r')) return {error: 'it is damaged'};
    if (form === 'z') {
      if (typeof DecompressionStream !== 'function')
        return {error: 'this browser cannot unpack it'};
      try {
        data = await through(data, new DecompressionStream(PACKING), SCORE_BYTES);
      } catch (error) {
        return {error: 'it is damaged'};
      }
      if (!data) return {error: 'it holds more than a Score'};
    }
    if (data.length > SCORE_BYTES) return {error: 'it holds more than a Score'};
    if (data.length % RECORD !== 0) return {error: 'it is damaged'};
    const score = new Uint8Array(SCORE_BYTES);
    for (let b = 0; b < BLOCKS; ++b) score[b * RECORD] = MARKER;
    let last = 0;
    for (let at = 0; at < data.length; at += RECORD) {
      const block = data[at];
      if (block <= last || block > BLOCKS) return {error: 'it is damaged'};
      score.set(data.subarray(at + 1, at + RECORD), (block - 1) * RECORD + 1);
      last = block;
    }
    if (kindOf(score) !== 2) return {error: 'it holds a note or a note value out of range'};
    return {score, blocks: data.length / RECORD};
  }

  return {linkFor, scoreFrom, SCORE_BYTES};
})();
