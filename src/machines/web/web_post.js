// @ts-check
// Inside the module: what the page needs to drop a run whose stack sleeps,
// and to keep and put back the little of a sleeping run that lives outside
// the memory.
/** @param {number} idleStack */
Module['zoltAbandon'] = function (idleStack) {
  if (Asyncify.currData) {
    _free(Asyncify.currData);
    Asyncify.currData = null;
  }
  Asyncify.state = Asyncify.State.Normal;
  stackRestore(idleStack);
};

// While the run sleeps at a wait, its stack is unwound into the memory; what
// is left outside is the stack pointer, Asyncify's data pointer and the files
// the program holds open (their positions live in web_library.js's handles).
Module['zoltSleeping'] = function () {
  const files = (Module.zoltOpen || []).map((f) => f && { bytes: f.bytes, at: f.at });
  return { stack: stackSave(), data: /** @type {ZoltPointer} */ (Asyncify.currData), files };
};

// Puts those back once the memory holds the run again; waking it is then an
// ordinary wake-up of its wait: the wake-up the wait was given serves again,
// since Asyncify's handleSleep rewinds from Asyncify.currData, not from what
// the wake-up itself holds (emscripten 3.1; to be checked on another version).
/** @param {ZoltSleep} sleep */
Module['zoltSleepAgain'] = function (sleep) {
  Module.zoltOpen = sleep.files.map((f) => f && { bytes: f.bytes, at: f.at });
  Asyncify.currData = sleep.data;
  Asyncify.state = Asyncify.State.Normal;
  stackRestore(sleep.stack);
};
