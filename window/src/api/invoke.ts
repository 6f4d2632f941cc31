// One command call: the answer asked for early (see early.ts) when there is
// one, otherwise the core's own (see send.ts).
import { takeEarly } from "./early";
import { refusalOf, send } from "./send";

/**
 * Calls a core command. Resolves with the command's result; rejects with an
 * AppError when the command failed, the core refused the call, no core is
 * attached, the arguments cannot be sent, or no answer came within the command's
 * time limit. An answer asked for early is used instead of a new call.
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  // Checked before the early answers are looked up: their key is the arguments as JSON.
  const refusal = refusalOf(cmd, args);
  if (refusal) return Promise.reject(refusal);
  return (takeEarly(cmd, args) as Promise<T> | undefined) ?? send<T>(cmd, args);
}
