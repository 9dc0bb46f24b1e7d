// @ts-check
// The page's side of the machine's waits (see web_main.cpp). The page sets
// Module.zoltWait(next, wakeUp), Module.zoltChoiceWait(wakeUp) and
// Module.zoltExit(code) before a run.
mergeInto(LibraryManager.library, {
  zolt_wait__deps: ['$Asyncify'],
  /** @param {number} next */
  zolt_wait: function (next) {
    Asyncify.handleSleep(function (wakeUp) { Module.zoltWait(next, wakeUp); });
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
});
