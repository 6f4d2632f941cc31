// The commands the window already calls that the core does not register yet (the
// recitation: downloads and the player). The contract test fails when one of them
// lands in the core and is still listed here, so the list only shrinks.
export const STILL_TO_COME: ReadonlySet<string> = new Set([
  "player_set_reciter",
  "player_set_queue",
  "player_play",
  "player_pause",
  "player_stop",
  "player_next",
  "player_prev",
  "player_state",
]);
