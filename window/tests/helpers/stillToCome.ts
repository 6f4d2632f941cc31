// The commands the window already calls that the core does not register yet (the
// recitation's downloads and stored audio). The contract test fails when one of them
// lands in the core and is still listed here, so the list only shrinks.
export const STILL_TO_COME: ReadonlySet<string> = new Set([
  "remove_reciter",
  "audio_bytes",
  "audio_window",
]);
