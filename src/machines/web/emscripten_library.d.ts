// What web_library.js and web_post.js see inside emscripten's build of
// zolt.js, for the type check.

declare const LibraryManager: { library: object };
declare function mergeInto(library: object, functions: object): void;
declare const Asyncify: {
  handleSleep(start: (wakeUp: () => void) => void): void;
  currData: ZoltPointer | null;
  state: number;
  State: { Normal: number };
};
declare const Module: ZoltModule & ZoltHooks;
declare const HEAPU8: Uint8Array;
declare function _free(at: ZoltPointer): void;
declare function stackRestore(at: number): void;
declare function stackSave(): number;
/** emscripten's file system, as far as web_post.js uses it. */
declare const FS: {
  streams: Array<{ path: string, flags: number, position: number } | null>;
  close(stream: object): void;
  open(path: string, flags: number, mode: number, fdStart: number, fdEnd: number): { position: number };
};
