// SPDX-License-Identifier: MIT
// The visitor's files: block files (.snd) and Score files (.qvs) kept in the
// page's own storage (IndexedDB, one record per file, by its name), copied
// into the program's folder where the editor's Load finds them, listed beside
// the picture with a download link and a way to delete each. A file the
// editor saves is stored before the program counts it saved; a file dropped
// on the page or opened is checked by the program's own checks and stored
// under a name the editor's file name entry can type.
'use strict';

// The storage: IndexedDB, or where the browser gives the page none (a
// setting, a private window), the page's memory, and then it says so.
window.QuavexStorage = class QuavexStorage {
  static DATABASE = 'quavex';
  static STORE = 'files';
  // How long the page waits for the storage before it goes on without it.
  static OPEN_WAIT_MS = 5000;

  // Opens the storage; a new one gets the `seed` files ({name, bytes}).
  // The browser may hold the storage back without a word: a page of this
  // site left while it was creating the storage and kept frozen in the
  // tab's history holds it until the browser drops that page. Meanwhile the
  // files stay in memory (`waiting`), and once the storage answers, the
  // files this page changed go into it and `onLate()` is called.
  static open(seed, onLate) {
    const opening = new Promise((resolve, reject) => {
      const request = indexedDB.open(QuavexStorage.DATABASE, 1);
      request.onupgradeneeded = () => {
        const store = request.result.createObjectStore(QuavexStorage.STORE, {keyPath: 'name'});
        for (const file of seed) store.put(file);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('another tab holds the storage'));
    });
    let timer;
    const waited = new Promise((resolve) => {
      timer = setTimeout(resolve, QuavexStorage.OPEN_WAIT_MS, null);
    });
    return Promise.race([opening, waited]).then((database) => {
      clearTimeout(timer);
      if (database) return new QuavexStorage(database);
      const storage = QuavexStorage.inMemory(seed, new Error('it has not answered yet'));
      storage.waiting = true;
      opening.then((late) => storage.adopt(late)).then(onLate, (error) => {
        storage.waiting = false;
        if (!storage.database) storage.why = error && error.message ? error.message : String(error);
        onLate();
      });
      return storage;
    }, (error) => {
      clearTimeout(timer);
      return QuavexStorage.inMemory(seed, error);
    });
  }

  static inMemory(seed, error) {
    const storage = new QuavexStorage(null);
    storage.why = error && error.message ? error.message : String(error);
    for (const file of seed) storage.memory.set(file.name, file);
    return storage;
  }

  constructor(database) {
    this.database = database;
    this.memory = new Map();
    this.changed = new Set();  // the names put or removed while in memory
    this.why = null;           // why the files live only in memory, or null
    this.waiting = false;      // while the storage may still answer
  }

  // The storage that answered late takes over, with what changed here
  // meanwhile, in one transaction made before any other can be.
  adopt(database) {
    const changes = [...this.changed].map((name) => this.memory.get(name) || name);
    this.database = database;
    this.memory.clear();
    this.changed.clear();
    this.why = null;
    this.waiting = false;
    return this.request('readwrite', (store) => {
      let last = null;
      for (const change of changes)
        last = typeof change === 'string' ? store.delete(change) : store.put(change);
      return last || store.count();
    });
  }

  // One request in a transaction, settled when the transaction is done.
  request(mode, make) {
    return new Promise((resolve, reject) => {
      const transaction = this.database.transaction(QuavexStorage.STORE, mode);
      const request = make(transaction.objectStore(QuavexStorage.STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error || request.error);
      transaction.onabort = () => reject(transaction.error || new Error('aborted'));
    });
  }

  // Every file, {name, bytes}, by name.
  async all() {
    const files = this.database ? await this.request('readonly', (store) => store.getAll())
                                : [...this.memory.values()];
    return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  async put(name, bytes) {
    const file = {name, bytes: new Uint8Array(bytes)};
    if (this.database) {
      await this.request('readwrite', (store) => store.put(file));
    } else {
      this.memory.set(name, file);
      this.changed.add(name);
    }
  }

  async remove(name) {
    if (this.database) {
      await this.request('readwrite', (store) => store.delete(name));
    } else {
      this.memory.delete(name);
      this.changed.add(name);
    }
  }
};

window.QuavexFiles = class QuavexFiles {
  static KINDS = {1: {extension: 'snd', what: 'block file', load: 'b'},
                  2: {extension: 'qvs', what: 'Score file', load: 'd'}};
  static BLOCK_BYTES = 145;
  static SCORE_BYTES = 6090;
  // The editor's file name entry types small letters, digits and "_", eight of them.
  static NAME_LENGTH = 8;

  // storage: a QuavexStorage. fs, dir: the program's file system and the
  // folder its Load reads. kindOf(bytes): the program's check (1 a block
  // file, 2 a Score file, 0 neither). onChange(): the list changed.
  constructor({storage, fs, dir, kindOf, onChange}) {
    this.storage = storage;
    this.fs = fs;
    this.dir = dir;
    this.kindOf = kindOf;
    this.onChange = onChange;
    this.files = [];
    this.links = [];
    this.list = document.getElementById('files-list');
    this.none = document.getElementById('files-none');
    this.status = document.getElementById('files-status');
    this.deleted = null;  // {name, bytes} of the last file deleted, for its undo
    // Other tabs of the page change the same storage: each tells the others.
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('quavex-files')
                                                          : null;
    if (this.channel) this.channel.onmessage = () => this.refresh(false);
    fs.mkdir(dir);
  }

  // The storage's files into the program's folder (and nothing else there).
  async refresh(tell = true) {
    this.files = await this.storage.all();
    const names = new Set(this.files.map((file) => file.name));
    for (const entry of this.fs.readdir(this.dir)) {
      if (entry !== '.' && entry !== '..' && !names.has(entry)) this.fs.unlink(this.dir + '/' + entry);
    }
    for (const file of this.files) this.fs.writeFile(this.dir + '/' + file.name, file.bytes);
    if (tell && this.channel) this.channel.postMessage('changed');
    this.render();
  }

  // A file the editor saves: 0 stored, 1 the storage is full, 2 it refused.
  async store(name, bytes) {
    try {
      await this.storage.put(name, bytes);
    } catch (error) {
      console.warn('quavex: not stored:', name, error);
      return error && error.name === 'QuotaExceededError' ? 1 : 2;
    }
    await this.refresh();
    return 0;
  }

  // A name the file name entry can type for a file called `fileName`: small
  // letters, digits and "_", at most eight.
  static baseName(fileName) {
    const base = fileName.replace(/\.[^.]*$/, '').normalize('NFKD').replace(/[\u0300-\u036f]/g, '')
        .toLowerCase().replace(/[^a-z0-9_]+/g, '_').replace(/^_+/, '')
        .slice(0, QuavexFiles.NAME_LENGTH).replace(/_+$/, '');
    return base || 'file';
  }

  // The name a new file takes: its own, or with a number at its end where a
  // different file has it. {name, same} (same: that very file is stored).
  freeName(base, extension, bytes) {
    const taken = new Map(this.files.map((file) => [file.name, file.bytes]));
    for (let n = 1; n < 1000; ++n) {
      const suffix = n === 1 ? '' : String(n);
      const name = base.slice(0, QuavexFiles.NAME_LENGTH - suffix.length) + suffix + '.' +
                   extension;
      const there = taken.get(name);
      if (!there) return {name, same: false};
      if (there.length === bytes.length && there.every((byte, i) => byte === bytes[i]))
        return {name, same: true};
    }
    return null;
  }

  // Files a visitor dropped on the page or opened: each checked and stored.
  async add(fileList) {
    const said = [];
    for (const file of fileList) said.push(await this.addOne(file));
    this.say(said.join(' '));
  }

  async addOne(file) {
    const given = '"' + file.name + '"';
    if (file.size !== QuavexFiles.BLOCK_BYTES && file.size !== QuavexFiles.SCORE_BYTES) {
      return given + ' is not stored: it is neither a block file (145 bytes) nor a Score ' +
             'file (6090 bytes).';
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const kind = QuavexFiles.KINDS[this.kindOf(bytes)];
    if (!kind) {
      const what = bytes.length === QuavexFiles.BLOCK_BYTES ? 'a block file' : 'a Score file';
      return given + ' is not stored: it has the size of ' + what + ' but not its contents.';
    }
    const free = this.freeName(QuavexFiles.baseName(file.name), kind.extension, bytes);
    if (!free) return given + ' is not stored: every name for it is taken.';
    const name = free.name;
    if (!free.same) {
      try {
        await this.storage.put(name, bytes);
      } catch (error) {
        return given + ' is not stored: ' + (error.message || error) + '.';
      }
      await this.refresh();
    }
    const base = name.replace(/\.[^.]*$/, '');
    return given + (free.same ? ' is stored already' : ' is stored') + ' as ' + name + ', a ' +
           kind.what + ': the editor loads it with F10, l, ' + kind.load + ' and the name ' +
           base + '.';
  }

  async remove(name) {
    const file = this.files.find((f) => f.name === name);
    if (!file) return;
    await this.storage.remove(name);
    this.deleted = file;
    await this.refresh();
    this.say(name + ' is deleted.', {label: 'Undo', action: () => this.undo()});
  }

  async undo() {
    const file = this.deleted;
    this.deleted = null;
    if (!file) return;
    const free = this.freeName(file.name.replace(/\.[^.]*$/, ''),
                               file.name.replace(/^.*\./, ''), file.bytes);
    if (!free) return;
    if (!free.same) await this.storage.put(free.name, file.bytes);
    await this.refresh();
    this.say(free.name + ' is back.');
  }

  // The panel's line of news: text, perhaps a button after it, or nothing.
  say(text, button) {
    const parts = [text];
    if (button) {
      const element = document.createElement('button');
      element.type = 'button';
      element.textContent = button.label;
      element.addEventListener('click', button.action);
      parts.push(' ', element);
    }
    this.status.replaceChildren(...parts);
    this.onChange();
  }

  // Shown in the status line: an element (the share link's box) or text.
  show(...nodes) {
    this.status.replaceChildren(...nodes);
    this.onChange();
  }

  hasNews() {
    return this.status.childNodes.length > 0;
  }

  render() {
    for (const url of this.links) URL.revokeObjectURL(url);
    this.links = [];
    const items = this.files.map((file) => {
      const item = document.createElement('li');
      const link = document.createElement('a');
      const url = URL.createObjectURL(new Blob([file.bytes], {type: 'application/octet-stream'}));
      this.links.push(url);
      link.href = url;
      link.download = file.name;
      link.textContent = file.name;
      link.title = 'Download ' + file.name;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Delete';
      remove.setAttribute('aria-label', 'Delete ' + file.name);
      remove.addEventListener('click', () => this.remove(file.name));
      item.append(link, ' ', remove);
      return item;
    });
    this.list.replaceChildren(...items);
    this.none.hidden = items.length > 0;
    this.onChange();
  }
};
