// @ts-check
// The page's side of the machine's waits (see web_main.cpp). The page sets
// Module.zoltWait(next, quiet, wakeUp), Module.zoltChoiceWait(wakeUp) and
// Module.zoltExit(code) before a run.
mergeInto(LibraryManager.library, {
  zolt_wait__deps: ['$Asyncify'],
  /** @param {number} next @param {number} quiet */
  zolt_wait: function (next, quiet) {
    Asyncify.handleSleep(function (wakeUp) { Module.zoltWait(next, quiet, wakeUp); });
  },
  zolt_choice_wait__deps: ['$Asyncify'],
  zolt_choice_wait: function () {
    Asyncify.handleSleep(function (wakeUp) { Module.zoltChoiceWait(wakeUp); });
  },
  zolt_exit__deps: ['$Asyncify'],
  /** @param {number} code */
  zolt_exit: function (code) {
    // The run's stack is unwound and never rewound.
    Asyncify.handleSleep(function () { Module.zoltExit(code); });
  },
  /** @param {ZoltPointer} bytes @param {number} length */
  zolt_stdout: function (bytes, length) {
    Module.zoltStdout(HEAPU8.slice(bytes, bytes + length));
  },

  // The program's files without emscripten's file system (a fifth of the
  // module): it only opens a text file by name, reads it through and closes
  // it. The page names the files in Module.zoltFiles (path: bytes); what
  // is not there does not exist. Handles count from 3, after the standard ones.
  /** @param {number} fd @returns {{ bytes: Uint8Array, at: number } | null} */
  $zoltFile: function (fd) {
    return (Module.zoltOpen && Module.zoltOpen[fd - 3]) || null;
  },
  /** @param {ZoltPointer} path @returns {number} a handle or -errno */
  __syscall_open: function (path) {
    const bytes = Module.zoltFiles && Module.zoltFiles.get(UTF8ToString(path));
    if (!bytes) return -_zolt_errno_no_file();
    const open = Module.zoltOpen || (Module.zoltOpen = []);
    let i = open.indexOf(null);
    if (i < 0) i = open.push(null) - 1;
    open[i] = { bytes, at: 0 };
    return i + 3;
  },
  // A file's status: all zero, a plain file (the program only asks whether
  // it is a folder). The flags: none to read or change.
  __syscall_fstat64__deps: ['$zoltFile'],
  /** @param {number} fd @returns {number} */
  __syscall_fstat64: function (fd) { return zoltFile(fd) ? 0 : -_zolt_errno_bad_handle(); },
  __syscall_fstatat64: function () { return -_zolt_errno_no_file(); },
  __syscall_fcntl64__deps: ['$zoltFile'],
  /** @param {number} fd @returns {number} */
  __syscall_fcntl64: function (fd) { return zoltFile(fd) ? 0 : -_zolt_errno_bad_handle(); },
  fd_read__deps: ['$zoltFile'],
  /** @param {number} fd @param {ZoltPointer} iov @param {number} count @param {ZoltPointer} read */
  fd_read: function (fd, iov, count, read) {
    const f = zoltFile(fd);
    if (!f) return _zolt_errno_bad_handle();
    let n = 0;
    for (let i = 0; i < count; i++) {
      const at = HEAPU32[(iov + 8 * i) >> 2], length = HEAPU32[(iov + 8 * i + 4) >> 2];
      const part = f.bytes.subarray(f.at, f.at + length);
      HEAPU8.set(part, at);
      f.at += part.length;
      n += part.length;
      if (part.length < length) break;
    }
    HEAPU32[read >> 2] = n;
    return 0;
  },
  fd_close__deps: ['$zoltFile'],
  /** @param {number} fd */
  fd_close: function (fd) {
    if (!zoltFile(fd)) return _zolt_errno_bad_handle();
    /** @type {Array<{ bytes: Uint8Array, at: number } | null>} */ (Module.zoltOpen)[fd - 3] = null;
    return 0;
  },
});
