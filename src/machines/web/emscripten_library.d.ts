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
declare const HEAPU32: Uint32Array;
declare function UTF8ToString(at: ZoltPointer): string;
declare function _zolt_errno_no_file(): number;
declare function _zolt_errno_bad_handle(): number;
declare function zoltFile(fd: number): ZoltOpenFile | null;
declare function _free(at: ZoltPointer): void;
declare function stackRestore(at: number): void;
declare function stackSave(): number;
