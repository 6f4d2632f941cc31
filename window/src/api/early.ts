// Answers asked for before the component that shows them exists. Start-up asks
// for everything the first frame shows together, instead of one request after
// another as each component appears and runs its effects.
//
// An early answer goes to the first call of the same command with the same
// arguments (see invoke.ts), which then does not reach the core; a later call asks
// the core again. An answer nobody called for within EARLY_FRESH_MS is dropped,
// so a view that appears later never shows data older than that.
import { send } from "./send";
import { transport, type Transport } from "./transport";

type Args = Record<string, string | number | boolean>;

interface Early {
  promise: Promise<unknown>;
  asked: number;
  /** The connection it came through: another one (tests) does not use it. */
  via: Transport;
  /** Set once the answer has arrived. */
  arrived?: { value: unknown };
}

export const EARLY_FRESH_MS = 5000;

const kept = new Map<string, Early>();

/** One key per command and arguments, whatever the order of the arguments. */
function keyOf(cmd: string, args: Record<string, unknown>): string {
  const names = Object.keys(args).sort();
  return `${cmd}\u0000${JSON.stringify(names.map((name) => [name, args[name]]))}`;
}

function fresh(key: string): Early | undefined {
  const entry = kept.get(key);
  if (entry && (performance.now() - entry.asked > EARLY_FRESH_MS || entry.via !== transport())) {
    kept.delete(key);
    return undefined;
  }
  return entry;
}

/** Sends a read-only command now and keeps its answer for the first call that asks for it. */
export function askEarly(cmd: string, args: Args = {}): Promise<unknown> {
  const key = keyOf(cmd, args);
  const known = fresh(key);
  if (known) return known.promise;
  const entry: Early = { promise: send(cmd, args), asked: performance.now(), via: transport() };
  entry.promise.then(
    (value) => {
      entry.arrived = { value };
    },
    () => undefined,
  );
  kept.set(key, entry);
  return entry.promise;
}

/**
 * The early answer for this call, if one was asked for: the entry is used up.
 * Called by invoke before it sends anything.
 */
export function takeEarly(cmd: string, args: Record<string, unknown>): Promise<unknown> | undefined {
  const key = keyOf(cmd, args);
  const entry = fresh(key);
  if (!entry) return undefined;
  kept.delete(key);
  return entry.promise;
}

/**
 * An early answer that has already arrived, for a component's first drawing,
 * without using it up: the component's own call then receives the very same
 * value, so setting it as state again changes nothing.
 */
export function arrivedEarly<T>(cmd: string, args: Args = {}): T | undefined {
  return fresh(keyOf(cmd, args))?.arrived?.value as T | undefined;
}
