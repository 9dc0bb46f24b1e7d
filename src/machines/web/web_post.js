// @ts-check
// Inside the module: what the page needs to drop a run whose stack sleeps.
/** @param {number} idleStack */
Module['zoltAbandon'] = function (idleStack) {
  if (Asyncify.currData) {
    _free(Asyncify.currData);
    Asyncify.currData = null;
  }
  Asyncify.state = Asyncify.State.Normal;
  stackRestore(idleStack);
};
